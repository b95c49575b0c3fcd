// The keyboard around the commands: the name completion list of the dialogs, where the focus
// goes after a Load, and the Open and Save key sequences. Keys are sent to the window, not to
// a widget, so that they take the road of real ones.

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "ModalDriver.h"
#include "TestImages.h"
#include "WindowFixture.h"

namespace {
QString NameField(QFileDialog* Dialog) {
  return Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
}

// A completion list still up after its dialog has gone takes every key of the window.
QStringList VisibleCompletionLists() {
  QStringList Shown;
  for (QWidget* TopLevel : QApplication::topLevelWidgets())
    for (auto* Completer : TopLevel->findChildren<QCompleter*>())
      if (Completer->popup()->isVisible()) Shown << TopLevel->objectName();
  if (QWidget* Popup = QApplication::activePopupWidget())
    Shown << QStringLiteral("active popup: ") + Popup->metaObject()->className();
  return Shown;
}

void PressOnWindow(QWidget* Window, Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) {
  QTest::keyClick(Window->windowHandle(), Key, Modifiers);
}
}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

  QString WriteGame() {
    const QString Image = Fixture.InTemp(QStringLiteral("game.nes"));
    WriteBytes(Image, SmallProgramImage());
    return Image;
  }

  void ActivateWindow() {
    Fixture.Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Fixture.Window.get()));
  }

 private slots:
  void init() { Fixture.Start(); }
  void cleanup() { Fixture.Stop(); }

  // Return pressed while the completion list shows: the Load runs, the list is gone, and the
  // next keys work in the view at once, not in the hidden dialog's name field.
  void TypedLoadOverCompletionLeavesKeysToView() {
    const QString Image = WriteGame();
    ActivateWindow();
    ModalDriver Driver;
    Driver.TypeFileNameOverCompletion(Image);
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    const QString Listing =
        WindowFixture::AsViewText(ReadBytes(Fixture.InTemp(QStringLiteral("game.txt"))));
    QPlainTextEdit* Memo = Fixture.Window->Memo;
    QCOMPARE(Memo->toPlainText(), Listing);

    QCOMPARE(VisibleCompletionLists(), QStringList());
    QCOMPARE(Fixture.Window->focusWidget(), static_cast<QWidget*>(Memo));
    ActivateWindow();
    PressOnWindow(Fixture.Window.get(), Qt::Key_PageDown);
    PressOnWindow(Fixture.Window.get(), Qt::Key_X);
    const int Typed = Memo->textCursor().position() - 1;
    QVERIFY2(Typed > 0, "Page Down did not move the cursor");
    QCOMPARE(Memo->toPlainText(), QString(Listing).insert(Typed, QLatin1Char('x')));

    // The dialog kept the name it was given, with nothing typed into it since.
    QString NameShown;
    Driver.AnswerMessage(QMessageBox::Discard);  // the "x" typed above
    Driver.InspectFileDialog([&NameShown](QFileDialog* Dialog) { NameShown = NameField(Dialog); });
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(NameShown, QStringLiteral("game.nes"));
  }

  void TypedSaveOverCompletionLeavesNoList() {
    WriteBytes(Fixture.InTemp(QStringLiteral("notes.txt")), "old");
    Fixture.Window->Memo->setPlainText(QStringLiteral("new"));
    ActivateWindow();
    ModalDriver Driver;
    Driver.TypeFileNameOverCompletion(Fixture.InTemp(QStringLiteral("notes.txt")));
    Driver.AnswerMessage(QMessageBox::Yes);  // notes.txt is there already
    Fixture.Click(Fixture.Window->Button2);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(ReadBytes(Fixture.InTemp(QStringLiteral("notes.txt"))), QByteArray("new\r\n"));
    QCOMPARE(VisibleCompletionLists(), QStringList());

    ActivateWindow();
    PressOnWindow(Fixture.Window.get(), Qt::Key_X);
    QString NameShown;
    Driver.InspectFileDialog([&NameShown](QFileDialog* Dialog) { NameShown = NameField(Dialog); });
    Fixture.Click(Fixture.Window->Button2);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(NameShown, QStringLiteral("notes.txt"));
  }

  // Only a Load that shows a listing moves the focus; Cancel leaves it on the button.
  void FocusAfterLoad() {
    const QString Image = WriteGame();
    ActivateWindow();
    Fixture.Window->Button1->setFocus();
    ModalDriver Driver;
    Driver.CancelFileDialog();
    Fixture.Click(Fixture.Window->Button1);
    QCOMPARE(Fixture.Window->focusWidget(), static_cast<QWidget*>(Fixture.Window->Button1));

    Driver.TypeFileName(Image);
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Fixture.Window->focusWidget(), static_cast<QWidget*>(Fixture.Window->Memo));
  }

  void KeySequencesOpenTheirDialogs_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<QString>("FocusOn");
    QTest::addColumn<QString>("Dialog");
    for (const QString& Focus :
         {QStringLiteral("Memo"), QStringLiteral("Button1"), QStringLiteral("Button2")}) {
      QTest::addRow("Ctrl+O on %s", qPrintable(Focus))
          << int(Qt::Key_O) << Focus << QStringLiteral("OpenDialog");
      QTest::addRow("Ctrl+S on %s", qPrintable(Focus))
          << int(Qt::Key_S) << Focus << QStringLiteral("SaveDialog");
    }
  }

  void KeySequencesOpenTheirDialogs() {
    QFETCH(int, Key);
    QFETCH(QString, FocusOn);
    QFETCH(QString, Dialog);
    // The platform's standard sequences, which are Ctrl+O and Ctrl+S here.
    QCOMPARE(QKeySequence(QKeySequence::Open), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(QKeySequence(QKeySequence::Save), QKeySequence(Qt::CTRL | Qt::Key_S));
    ActivateWindow();
    auto* Target = Fixture.Window->findChild<QWidget*>(FocusOn);
    QVERIFY(Target);
    Target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Target);
    const QString Before = Fixture.Window->Memo->toPlainText();

    ModalDriver Driver;
    QString Shown;
    Driver.InspectFileDialog([&Shown](QFileDialog* Opened) { Shown = Opened->objectName(); });
    PressOnWindow(Fixture.Window.get(), static_cast<Qt::Key>(Key), Qt::ControlModifier);
    QTRY_VERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Shown, Dialog);
    QCOMPARE(Fixture.Window->Memo->toPlainText(), Before);
  }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
