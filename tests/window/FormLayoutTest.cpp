// The window as designed: caption, place and size, its parts, their order and their looks.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "ModalDriver.h"
#include "TestImages.h"
#include "WindowFixture.h"

class FormLayoutTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

 private slots:
  void init() { Fixture.Start(); }
  void cleanup() { Fixture.Stop(); }

  void WindowMatchesDesign() {
    TForma& Window = *Fixture.Window;
    QCOMPARE(Forma, &Window);
    QCOMPARE(Window.windowTitle(), QStringLiteral("Forma"));
    QCOMPARE(Window.frameGeometry(), QRect(200, 108, 870, 640));

    QCOMPARE(Window.Button1->geometry(), QRect(272, 8, 75, 25));
    QCOMPARE(Window.Button1->text(), QStringLiteral("Load"));
    QCOMPARE(Window.Button2->geometry(), QRect(272, 40, 75, 25));
    QCOMPARE(Window.Button2->text(), QStringLiteral("Save"));
    QCOMPARE(Window.Memo->geometry(), QRect(8, 8, 257, 601));
    for (QWidget* Part :
         {static_cast<QWidget*>(Window.Button1), static_cast<QWidget*>(Window.Button2),
          static_cast<QWidget*>(Window.Memo)}) {
      QCOMPARE(Part->parentWidget(), &Window);
      QVERIFY(Part->isVisible());
    }
    // The dialogs are built when first used (see DialogsTest).
    QVERIFY(Window.OpenDialog == nullptr);
    QVERIFY(Window.SaveDialog == nullptr);

    // Nothing else: no layout, menu or status bar, and no further controls.
    QVERIFY(Window.layout() == nullptr);
    QVERIFY(Window.findChild<QMenuBar*>() == nullptr);
    QVERIFY(Window.findChild<QStatusBar*>() == nullptr);
    QCOMPARE(Window.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    QCOMPARE(Window.findChildren<QPlainTextEdit*>().size(), 1);

    // Showing and closing the window writes nothing.
    QVERIFY(Window.close());
    QCOMPARE(QDir(Fixture.Temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
  }

  void MemoStartsEmptyEditableAndWrapping() {
    QPlainTextEdit& Memo = *Fixture.Window->Memo;
    QVERIFY(Memo.toPlainText().isEmpty());
    QVERIFY(!Memo.isReadOnly());
    QCOMPARE(Memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Memo.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(Memo.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(Memo.frameShadow(), QFrame::Sunken);
  }

  // The listing's columns rest on TABs: the label "C000:" must fit before the first stop, so
  // that an instruction after a label and one after a bare TAB start in the same column.
  void MemoFontKeepsColumns() {
    QPlainTextEdit& Memo = *Fixture.Window->Memo;
    const QFontInfo Info(Memo.font());
    QVERIFY2(Info.fixedPitch(), qPrintable(Info.family()));
    QCOMPARE(Info.pixelSize(), 13);
    const QFontMetricsF Metrics(Memo.font());
    QCOMPARE(Metrics.horizontalAdvance(QStringLiteral("W")),
             Metrics.horizontalAdvance(QStringLiteral("i")));
    QVERIFY(Metrics.horizontalAdvance(QStringLiteral("C000: ")) <= Memo.tabStopDistance());
    QVERIFY(Memo.tabStopDistance() <= Metrics.horizontalAdvance(QStringLiteral("C000:")) * 2);
  }

  // Smaller than designed, the parts keep their places and sizes; larger, the view takes what
  // was added and the buttons stay to its right.
  void ViewGrowsWithTheWindow() {
    TForma& Window = *Fixture.Window;
    const QSize Designed = Window.size();
    const struct {
      QSize Added;
      QRect Memo;
      int ButtonsLeft;
    } Cases[] = {
        {{330, 260}, {8, 8, 257 + 330, 601 + 260}, 272 + 330},
        {{-570, -440}, {8, 8, 257, 601}, 272},
        {{0, 0}, {8, 8, 257, 601}, 272},
        {{40, -100}, {8, 8, 297, 601}, 312},
    };
    for (const auto& Case : Cases) {
      Window.resize(Designed + Case.Added);
      QTRY_COMPARE(Window.size(), Designed + Case.Added);
      QCOMPARE(Window.Memo->geometry(), Case.Memo);
      QCOMPARE(Window.Button1->geometry(), QRect(Case.ButtonsLeft, 8, 75, 25));
      QCOMPARE(Window.Button2->geometry(), QRect(Case.ButtonsLeft, 40, 75, 25));
    }
  }

  // The title names the image and the bank the view lists; a refused image leaves it.
  void TitleNamesTheListedImageAndBank() {
    TForma& Window = *Fixture.Window;
    WriteBytes(Fixture.InTemp(QStringLiteral("two.nes")), TwoBankImage('\xEA', 0xC000));
    ModalDriver Driver;  // closes any note of the Load
    Window.LoadFile(Fixture.InTemp(QStringLiteral("two.nes")));
    QCOMPARE(Window.windowTitle(), QStringLiteral("Forma - two.nes, bank 0 of 2 (16 KB)"));
    Window.LoadFile(Fixture.InTemp(QStringLiteral("two.nes")), BankChoice{true, 0});
    QCOMPARE(Window.windowTitle(), QStringLiteral("Forma - two.nes, bank 1 of 2 (16 KB)"));
  }

  void TabKeyGoesLoadSaveMemo() {
    TForma& Window = *Fixture.Window;
    Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window));
    Window.Button1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Window.Button1));
    const QList<QWidget*> Expected{Window.Button2, Window.Memo, Window.Button1};
    for (QWidget* Next : Expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), Next);
    }
  }
};

QTEST_MAIN(FormLayoutTest)
#include "FormLayoutTest.moc"
