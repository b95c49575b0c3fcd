// The Save button: what the view holds goes to the named file with CR LF line ends.

#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "ModalDriver.h"
#include "TestImages.h"
#include "WindowFixture.h"

// Drives the Save button through a shown window and its file dialog, then compares the bytes on
// disk with what the view held. The fixture gives each test a new window, workspace and temporary
// folder in init, and cleanup takes them away, so no test sees another's files. SaveAs queues the
// answers for the dialogs, clicks, and hands back the messages that were shown; the tests that
// cancel or fail set up their own ModalDriver instead.
class SaveCommandTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

  // Answer, when given, is the answer to the question whether to replace the file.
  QList<ShownMessage> SaveAs(const QString& Name,
                             QMessageBox::StandardButton Answer = QMessageBox::NoButton) {
    // The answers are queued before the click, because the click returns only when the whole
    // command, dialogs included, has run.
    ModalDriver Driver;
    Driver.TypeFileName(Name);
    if (Answer != QMessageBox::NoButton) Driver.AnswerMessage(Answer);
    Fixture.Click(Fixture.Window->Button2);
    // QVERIFY and QCOMPARE leave with a bare return, which would not compile in a function that
    // returns a list; inside the lambda they record the failure and SaveAs still returns the
    // messages.
    [&] {
      QVERIFY(Driver.AllAnswered());
      QCOMPARE(Driver.Unexpected, QStringList());
    }();
    return Driver.Messages;
  }

 private slots:
  void init() { Fixture.Start(); }
  void cleanup() { Fixture.Stop(); }

  // Unedited, the saved text is the listing file again; edited, it holds the edit. The second
  // Save replaces the first only when the user says so; the listing just written is replaced
  // without a question.
  void SaveWritesTheViewWithCrLf() {
    WriteBytes(Fixture.InTemp(QStringLiteral("game.nes")), SmallProgramImage());
    {
      ModalDriver Driver;
      Driver.TypeFileName(Fixture.InTemp(QStringLiteral("game.nes")));
      Fixture.Click(Fixture.Window->Button1);
      QCOMPARE(Driver.Unexpected, QStringList());
    }
    const QByteArray Listing = ReadBytes(Fixture.InTemp(QStringLiteral("game.txt")));
    // ReadBytes gives an empty array for a missing file too, so without this check the comparison
    // below could pass with neither file written.
    QVERIFY(!Listing.isEmpty());

    const QString Saved = Fixture.InTemp(QStringLiteral("saved.txt"));
    SaveAs(Saved);
    QCOMPARE(ReadBytes(Saved), Listing);

    QPlainTextEdit& Memo = *Fixture.Window->Memo;
    Memo.setFocus();
    Memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&Memo, QStringLiteral("; end"));
    Memo.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&Memo, QStringLiteral("; listing"));
    QTest::keyClick(&Memo, Qt::Key_Return);
    const QList<ShownMessage> Asked = SaveAs(Saved, QMessageBox::No);
    QCOMPARE(Asked.size(), 1);
    QCOMPARE(Asked.first().Text, QStringLiteral("saved.txt already exists. Replace it?"));
    QCOMPARE(Asked.first().Buttons,
             QList<QMessageBox::StandardButton>({QMessageBox::Yes, QMessageBox::No}));
    QCOMPARE(ReadBytes(Saved), Listing);
    QVERIFY(Fixture.Window->Memo->document()->isModified());  // not saved
    SaveAs(Saved, QMessageBox::Yes);
    // The listing ends in CR LF, so the first edit fills the empty line after it, and Save ends
    // that line too.
    QCOMPARE(ReadBytes(Saved), QByteArray("; listing\r\n") + Listing + QByteArray("; end\r\n"));

    Memo.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&Memo, QStringLiteral("; more"));
    QVERIFY(SaveAs(Fixture.InTemp(QStringLiteral("game.txt"))).isEmpty());
    // The 6 characters of "; more", the 9 of "; listing" and CR LF make 17.
    QCOMPARE(ReadBytes(Fixture.InTemp(QStringLiteral("game.txt"))).left(17),
             QByteArray("; more; listing\r\n"));
  }

  void SaveBeforeAnyLoadWritesEmptyFile() {
    const QString Saved = Fixture.InTemp(QStringLiteral("empty.txt"));
    SaveAs(Saved);
    // Checked first, since ReadBytes cannot tell an empty file from a missing one.
    QVERIFY(QFileInfo(Saved).isFile());
    QCOMPARE(ReadBytes(Saved), QByteArray());
  }

  void CancelWritesNothing() {
    Fixture.Window->Memo->setPlainText(QStringLiteral("kept"));
    ModalDriver Driver;
    Driver.CancelFileDialog();
    Fixture.Click(Fixture.Window->Button2);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    // Looks at the whole folder, as a cancelled dialog gives no name to look for.
    QCOMPARE(QDir(Fixture.Temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(Fixture.Window->Memo->toPlainText(), QStringLiteral("kept"));
  }

  // A file in a folder that does not exist cannot be created; the next Save still works.
  void SaveFailureIsReported() {
    Fixture.Window->Memo->setPlainText(QStringLiteral("one\ntwo"));
    const QString Unreachable = Fixture.InTemp(QStringLiteral("missing/out.txt"));
    QList<ShownMessage> Messages;
    {
      ModalDriver Driver;
      Driver.TypeFileName(Unreachable);
      Driver.AcknowledgeMessage();
      Fixture.Click(Fixture.Window->Button2);
      QVERIFY(Driver.AllAnswered());
      QCOMPARE(Driver.Unexpected, QStringList());
      Messages = Driver.Messages;
    }
    QCOMPARE(Messages.size(), 1);
    QCOMPARE(Messages.first().Text,
             QStringLiteral("Cannot create file ") + Unreachable + QLatin1Char('.'));
    QCOMPARE(Messages.first().Icon, QMessageBox::Critical);
    QCOMPARE(Messages.first().Title, QGuiApplication::applicationDisplayName());
    QCOMPARE(Messages.first().Buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
    QCOMPARE(Fixture.Window->Memo->toPlainText(), QStringLiteral("one\ntwo"));

    const QString Saved = Fixture.InTemp(QStringLiteral("out.txt"));
    SaveAs(Saved);
    // Save ends the last line even though the view's text has no break after "two".
    QCOMPARE(ReadBytes(Saved), QByteArray("one\r\ntwo\r\n"));
  }
};

QTEST_MAIN(SaveCommandTest)
#include "SaveCommandTest.moc"
