// Every bank from the window, listed as nesdis-cli --bank lists it, and the question that keeps
// edits of the view from being lost by a Load, "List bank..." or closing the window.

#include <unistd.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "GoneProcess.h"
#include "ModalDriver.h"
#include "TestImages.h"
#include "WindowFixture.h"

namespace {
// Drives the window over small NES images and compares the files it writes with those nesdis-cli
// writes for the same image in a separate "reference" folder. The commands open modal dialogs and
// do not return until these are closed, so a test first queues the answers in a ModalDriver, in
// the order the dialogs will appear, and then clicks or triggers. Afterwards AllAnswered shows
// that the queued dialogs came, and an empty Unexpected that no others did. The fixture is started
// and stopped around each test and each data row, so no files or window state carry over.
void Press(QWidget* Window, Qt::Key Key) { QTest::keyClick(Window->windowHandle(), Key); }

// What is asked of the window while its view holds an edit; each of these would lose the edit if
// carried out without a question.
enum class Command { LoadButton, ListBank, Close };
// Save and SaveCancelled press the same button in the question and part ways in the file dialog
// that follows. Cancel is the button, Escape the key, and both must stop the command.
enum class Answer { Save, SaveCancelled, Discard, Cancel, Escape };
}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name. The helpers therefore stand above the slots section, where they are not taken
// for tests.
class BanksAndEditsTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

  // two.nes in the temporary folder and in its "reference" folder, where nesdis-cli runs.
  void WriteTwoBanks() {
    // mkdir returns false for a folder that already exists, so this helper can run once per test.
    QVERIFY(QDir(Fixture.Temp->path()).mkdir(QStringLiteral("reference")));
    // Two copies of one image, because the outputs land beside the image or in the working folder:
    // with a single copy nesdis-cli would overwrite the window's files and the comparison would
    // prove nothing.
    for (const QString& Name : {QStringLiteral("two.nes"), QStringLiteral("reference/two.nes")})
      WriteBytes(Fixture.InTemp(Name), TwoBankImage('\x60', 0x8000));
  }

  // What nesdis-cli --bank Bank two.nes writes, against what the window wrote and shows.
  void SameAsCommandLine(const QString& Bank) {
    // nesdis-cli runs with this as its working folder, so the relative name two.nes means the
    // reference copy.
    const QString Reference = Fixture.InTemp(QStringLiteral("reference"));
    QCOMPARE(RunCli({QStringLiteral("--bank"), Bank, QStringLiteral("two.nes")}, Reference), 0);
    // Compared as bytes, so a difference in line ends counts too.
    for (const QString& Name : {QStringLiteral("two.txt"), QStringLiteral("1.txt")})
      QCOMPARE(ReadBytes(Fixture.InTemp(Name)), ReadBytes(Reference + QLatin1Char('/') + Name));
    // The view is checked against the file the window itself wrote. Its text goes through
    // AsViewText first, since the file ends lines with CR LF and the view with a bare LF.
    QCOMPARE(Fixture.Window->Memo->toPlainText(),
             WindowFixture::AsViewText(ReadBytes(Fixture.InTemp(QStringLiteral("two.txt")))));
  }

  // Queues two answers and clicks, but does not check them: the caller does that with AllAnswered.
  // The driver comes from the caller, so further answers can be queued on it after the load.
  void LoadTwoBanks(ModalDriver& Driver) {
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("two.nes")));
    Driver.AcknowledgeMessage();  // the vectors are in the other bank
    Fixture.Click(Fixture.Window->Button1);
  }

  // Loads through LoadFile and not the button, so no file dialog opens and no driver is needed.
  void LoadGame() {
    WriteBytes(Fixture.InTemp(QStringLiteral("game.nes")), SmallProgramImage());
    Fixture.Window->LoadFile(Fixture.InTemp(QStringLiteral("game.nes")));
    Fixture.Window->activateWindow();
    // Keys sent to a window reach its focus widget once the window is active, so a test that
    // presses keys afterwards depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(Fixture.Window.get()));
  }

 private slots:
  void init() { Fixture.Start(); }
  void cleanup() { Fixture.Stop(); }

  // The note names no option of the command line; its button lists the last bank at once.
  void BankButtonListsTheLastBank() {
    WriteTwoBanks();
    ModalDriver Driver;
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("two.nes")));
    // Takes the place of AcknowledgeMessage in LoadTwoBanks. The image holds banks 0 and 1, so the
    // last bank is number 1.
    Driver.ClickMessageButton(QStringLiteral("List Bank 1"));
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());  // bank 1 holds its vectors: no second note
    QCOMPARE(Driver.Messages.size(), 1);
    QVERIFY2(!Driver.Messages.first().Text.contains(QStringLiteral("nesdis-cli")),
             qPrintable(Driver.Messages.first().Text));
    // The window was given the number 1 and nesdis-cli gets the word "last"; equal files show that
    // both mean the same bank.
    SameAsCommandLine(QStringLiteral("last"));
  }

  // The two rows differ in the dialogs they bring: bank 0 has its vectors elsewhere and raises the
  // note again, bank 1 does not.
  void ListBankAsksWithTheLastOffered_data() {
    QTest::addColumn<QString>("Bank");
    QTest::newRow("First") << QStringLiteral("0");
    QTest::newRow("Last") << QStringLiteral("1");
  }

  void ListBankAsksWithTheLastOffered() {
    QFETCH(QString, Bank);
    WriteTwoBanks();
    ModalDriver Driver;
    LoadTwoBanks(Driver);
    QVERIFY(Fixture.Window->ListBankAction->isEnabled());
    // Queued after the load on the same driver, whose earlier answers are used up by then.
    Driver.AnswerInput(Bank);
    if (Bank == QStringLiteral("0")) Driver.AcknowledgeMessage();  // the note again
    Fixture.Window->ListBankAction->trigger();
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    // The offered number is 1 in both rows, also where the answer typed over it is 0, and a single
    // entry means the question came once.
    QCOMPARE(Driver.Offered, QStringList({QStringLiteral("1")}));
    // By now two.txt and 1.txt come from the chosen bank and have replaced those of the first
    // load.
    SameAsCommandLine(Bank);
  }

  // The source export writes the listed bank's source as nesdis-cli --ca65 --bank writes it,
  // rebuilds the bank and says so; the temporaries that killed runs left where it writes go
  // first.
  void ExportSourceWritesWhatTheCommandLineWrites() {
    WriteTwoBanks();
    QVERIFY(!Fixture.Window->ExportSourceAction->isEnabled());
    {
      // This driver ends with the block, so that the first message of the next driver is the
      // export's own and not the note of the load.
      ModalDriver Driver;
      LoadTwoBanks(Driver);
      Driver.AnswerInput(QStringLiteral("1"));
      Fixture.Window->ListBankAction->trigger();
      QVERIFY(Driver.AllAnswered());
      QCOMPARE(Driver.Unexpected, QStringList());
    }
    const pid_t Gone = GoneProcessId();
    QVERIFY(Gone > 0);
    const QString Stale = Fixture.InTemp(QStringLiteral(".nesdis-%1-0123abcd.tmp").arg(Gone));
    // Written after the load, because a Load clears such files as well: had it been there earlier,
    // its absence at the end would not show that the export removed it.
    WriteBytes(Stale, "half");
    ModalDriver Driver;
    Driver.AcknowledgeMessage();
    Fixture.Window->ExportSourceAction->trigger();
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QVERIFY(!QFile::exists(Stale));
    const ShownMessage& Told = Driver.Messages.first();
    QCOMPARE(Told.Icon, QMessageBox::Information);
    const QString Source = Fixture.InTemp(QStringLiteral("two.s"));
    // Both places marked %1 take the image's path, so the message has two lines that begin with
    // it, and %2 takes the path of the source.
    QCOMPARE(Told.Text, QStringLiteral("%1: ca65 source -> %2\n%1: round trip: identical")
                            .arg(Fixture.InTemp(QStringLiteral("two.nes")), Source));

    const QString Reference = Fixture.InTemp(QStringLiteral("reference"));
    // Bank 1 is named here because it is the bank the window listed last, through the answer "1"
    // above.
    QCOMPARE(RunCli({QStringLiteral("--bank"), QStringLiteral("1"), QStringLiteral("--ca65"),
                     QStringLiteral("two.nes")},
                    Reference),
             0);
    QCOMPARE(ReadBytes(Source), ReadBytes(Reference + QStringLiteral("/two.s")));
  }

  // A Load that fails after its trace leaves another bank in the workspace than the view
  // lists: no source is exported from it until a Load succeeds again. A refused image changes
  // nothing, the export stays.
  void ASourceExportWaitsForALoadThatSucceeds() {
    LoadGame();
    QVERIFY(Fixture.Window->ExportSourceAction->isEnabled());
    {
      ModalDriver Driver;
      Driver.AcknowledgeMessage();
      // The image does not exist, so the load is refused before it touches the workspace and
      // game.nes stays exportable.
      Fixture.Window->LoadFile(Fixture.InTemp(QStringLiteral("missing.nes")));
      QVERIFY(Driver.AllAnswered());
    }
    QVERIFY(Fixture.Window->ExportSourceAction->isEnabled());
    WriteBytes(Fixture.InTemp(QStringLiteral("other.nes")), EveryByteImage());
    // A folder takes the name that the listing of other.nes needs. The image itself is good, so
    // the load gets through its trace and fails when it comes to write.
    QVERIFY(QDir(Fixture.Temp->path()).mkdir(QStringLiteral("other.txt")));
    {
      ModalDriver Driver;
      Driver.AcknowledgeMessage();  // other.txt: File access denied.
      Fixture.Window->LoadFile(Fixture.InTemp(QStringLiteral("other.nes")));
      QVERIFY(Driver.AllAnswered());
      QCOMPARE(Driver.Unexpected, QStringList());
    }
    QVERIFY(!Fixture.Window->ExportSourceAction->isEnabled());
    // Triggering a disabled action does nothing in Qt. No driver stands ready here, so no dialog
    // may open either.
    Fixture.Window->ExportSourceAction->trigger();
    QVERIFY(!QFile::exists(Fixture.InTemp(QStringLiteral("game.s"))));
    // A load that succeeds brings the view and the workspace together again, and the export comes
    // back with it.
    LoadGame();
    QVERIFY(Fixture.Window->ExportSourceAction->isEnabled());
  }

  // The export writes what nesdis-cli --project writes, checks its build, and says where it is.
  void ExportProjectWritesWhatTheCommandLineWrites() {
    WriteTwoBanks();
    const QString Folder = Fixture.InTemp(QStringLiteral("project"));
    // The folder exists beforehand here, while ExportProjectTakesTheAddressesAndReportBoxes names
    // one that is not there yet; the export has to cope with both.
    QVERIFY(QDir(Fixture.Temp->path()).mkdir(QStringLiteral("project")));
    QVERIFY(!Fixture.Window->ExportProjectAction->isEnabled());
    {
      ModalDriver Driver;
      LoadTwoBanks(Driver);
      QVERIFY(Driver.AllAnswered());
    }
    ModalDriver Driver;
    Driver.TypeFileName(Folder);
    // The progress dialog comes between the folder dialog and the closing message, so it is queued
    // between them. It is left to run to its end; ExportProjectCancelStopsTheBuild passes a
    // callback to interfere.
    Driver.LetRun("ProjectExportDialog");
    Driver.AcknowledgeMessage();
    Fixture.Window->ExportProjectAction->trigger();
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    const ShownMessage& Told = Driver.Messages.first();
    QCOMPARE(Told.Icon, QMessageBox::Information);
    QVERIFY2(
        Told.Text.contains(QStringLiteral("round trip: identical")) && Told.Text.contains(Folder),
        qPrintable(Told.Text));

    const QString Reference = Fixture.InTemp(QStringLiteral("reference"));
    QCOMPARE(
        RunCli({QStringLiteral("--project"), QStringLiteral("project"), QStringLiteral("two.nes")},
               Reference),
        0);
    // Hidden files are listed too, so a temporary left behind with a leading dot would show up as
    // a difference. entryList sorts by name, which makes the two lists comparable.
    const QStringList Files = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(Files,
             QDir(Reference + QStringLiteral("/project")).entryList(QDir::Files | QDir::Hidden));
    // Two missing or empty folders would also compare equal; this makes sure that there is
    // something to compare.
    QVERIFY(Files.contains(QStringLiteral("Makefile")));
    for (const QString& Name : Files)
      QCOMPARE(ReadBytes(Folder + QLatin1Char('/') + Name),
               ReadBytes(Reference + QStringLiteral("/project/") + Name));
  }

  // The folder dialog offers --addresses and --report as check boxes, both off; ticked, the
  // export writes what nesdis-cli --project --addresses --report writes.
  void ExportProjectTakesTheAddressesAndReportBoxes() {
    WriteTwoBanks();
    const QString Folder = Fixture.InTemp(QStringLiteral("project"));
    {
      ModalDriver Driver;
      LoadTwoBanks(Driver);
      QVERIFY(Driver.AllAnswered());
    }
    ModalDriver Driver;
    QStringList Offered;
    // The callback gets the folder dialog while it is open, so the boxes can be read and ticked
    // before the folder is accepted. QVERIFY2 returns from the lambda when it fails, so the lambda
    // has to return void.
    Driver.TypeFileName(Folder, {}, [&Offered](QFileDialog* Dialog) {
      for (const char* Name : {"AddressesBox", "ReportBox"}) {
        auto* Box = Dialog->findChild<QCheckBox*>(QString::fromLatin1(Name));
        QVERIFY2(Box != nullptr && Box->isVisible(), Name);
        // Text and state are noted before the click. A box that is off gives 0, as in "Addresses
        // and bytes in the comments 0".
        Offered << QStringLiteral("%1 %2").arg(Box->text()).arg(Box->isChecked());
        // On the box itself, as a user clicks it: the row is wider than its box and text.
        QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
        QVERIFY2(Box->isChecked(), Name);
      }
    });
    Driver.LetRun("ProjectExportDialog");
    Driver.AcknowledgeMessage();
    Fixture.Window->ExportProjectAction->trigger();
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Offered,
             QStringList({QStringLiteral("Addresses and bytes in the comments 0"),
                          QStringLiteral("Write report.txt: what the analysis left open 0")}));
    QCOMPARE(Driver.Messages.first().Icon, QMessageBox::Information);

    const QString Reference = Fixture.InTemp(QStringLiteral("reference"));
    QCOMPARE(RunCli({QStringLiteral("--project"), QStringLiteral("project"),
                     QStringLiteral("--addresses"), QStringLiteral("--report"),
                     QStringLiteral("two.nes")},
                    Reference),
             0);
    const QStringList Files = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
    // Equal folders alone would not show that the boxes had an effect, since both sides could lack
    // the report. This check and the one for "; $" in prg00.s look for what each option adds.
    QVERIFY2(Files.contains(QStringLiteral("report.txt")),
             qPrintable(Files.join(QLatin1Char(' '))));
    QCOMPARE(Files,
             QDir(Reference + QStringLiteral("/project")).entryList(QDir::Files | QDir::Hidden));
    QVERIFY(ReadBytes(Folder + QStringLiteral("/prg00.s")).contains("; $"));
    for (const QString& Name : Files)
      QCOMPARE(ReadBytes(Folder + QLatin1Char('/') + Name),
               ReadBytes(Reference + QStringLiteral("/project/") + Name));
  }

  // The export runs off the window's thread behind a dialog that names its step; Cancel while
  // a slow ca65 runs stops it with all it started, removes the build's folder, says nothing
  // more, and leaves a project folder that a rerun takes as its own.
  void ExportProjectCancelStopsTheBuild() {
    WriteTwoBanks();
    {
      ModalDriver Driver;
      LoadTwoBanks(Driver);
      QVERIFY(Driver.AllAnswered());
    }
    const QDir Temp(Fixture.Temp->path());
    for (const char* Name : {"tools", "tmp", "project"})
      QVERIFY(Temp.mkdir(QString::fromLatin1(Name)));
    const QString Sleeper = Fixture.InTemp(QStringLiteral("sleeper"));
    WriteBytes(Fixture.InTemp(QStringLiteral("tools/ca65")),
               ("#!/bin/sh\nsleep 600 & echo $! > '" + Sleeper + "'\nwait\n").toUtf8());
    // The file was written as plain data and must be made executable before it can be found and
    // run as a program.
    QVERIFY(QFile::setPermissions(Fixture.InTemp(QStringLiteral("tools/ca65")),
                                  QFile::ExeOwner | QFile::ReadOwner));
    const QByteArray SavedPath = qgetenv("PATH");
    const QByteArray SavedTemporary = qgetenv("TMPDIR");
    // The tools folder goes in front, so its ca65 is found before an installed one, while sleep is
    // still found further along the path.
    qputenv("PATH", Fixture.InTemp(QStringLiteral("tools")).toLocal8Bit() + ":" + SavedPath);
    // An empty folder of the test's own for temporaries, so that a build folder left behind can be
    // seen in it.
    qputenv("TMPDIR", Fixture.InTemp(QStringLiteral("tmp")).toLocal8Bit());

    const QString Folder = Fixture.InTemp(QStringLiteral("project"));
    QStringList Steps;
    ModalDriver Driver;
    Driver.TypeFileName(Folder);
    Driver.LetRun("ProjectExportDialog", [&Steps, &Sleeper](QDialog* Dialog) {
      auto* Step = Dialog->findChild<QLabel*>();
      // Cancel must come while the tool runs: the file shows that the script has started, the
      // label that the dialog names this step. The macro keeps events going while it waits, up to
      // 20 seconds, so the dialog can still change its text.
      QTRY_VERIFY_WITH_TIMEOUT(
          QFile::exists(Sleeper) && Step->text().contains(QStringLiteral("ca65")), 20000);
      Steps << Step->text();
      Dialog->findChild<QPushButton*>()->click();
    });
    Fixture.Window->ExportProjectAction->trigger();
    // Restored before the first check, because a failing check leaves the test at once and later
    // tests would run with the changed environment.
    qputenv("PATH", SavedPath);
    // A null value means that the variable was not set at all, which differs from set but empty,
    // so it is removed again.
    if (SavedTemporary.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", SavedTemporary);

    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Driver.Messages.size(), 0);
    QCOMPARE(Steps, QStringList({QStringLiteral("Assembling with ca65...")}));
    const QString Stat = QStringLiteral("/proc/%1/stat").arg(ReadBytes(Sleeper).trimmed().toInt());
    // The process is gone, or a zombie that nobody has collected yet: its stat line then reads
    // like "1234 (sleep) Z 1". The check is repeated because a process may take a moment to end
    // after it is told to.
    QTRY_VERIFY(!QFile::exists(Stat) || ReadBytes(Stat).contains(") Z "));
    QCOMPARE(QDir(Fixture.InTemp(QStringLiteral("tmp")))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
    QVERIFY(QFile::exists(Folder + QStringLiteral("/main.s")));
    // Runs in the temporary folder itself, not in the reference folder, so that "project" is the
    // one the cancelled export left. Status 0 shows that it is accepted and completed, now with
    // the real path restored.
    QCOMPARE(RunCli({QStringLiteral("-q"), QStringLiteral("--project"), QStringLiteral("project"),
                     QStringLiteral("two.nes")},
                    Fixture.Temp->path()),
             0);
  }

  // A Load clears the temporaries that a killed run left where it writes, and only those.
  void ALoadRemovesTemporariesOfKilledRuns() {
    const pid_t Gone = GoneProcessId();
    QVERIFY(Gone > 0);
    const QString Stale = Fixture.InTemp(QStringLiteral(".nesdis-%1-0123abcd.tmp").arg(Gone));
    // Differs from the stale name in the process id alone. This id is the test's own, which is
    // certainly running, so the file counts as in use and must stay.
    const QString Alive = Fixture.InTemp(QStringLiteral(".nesdis-%1-0123abcd.tmp").arg(getpid()));
    WriteBytes(Stale, "half");
    WriteBytes(Alive, "half");
    LoadGame();
    QVERIFY(!QFile::exists(Stale));
    QVERIFY(QFile::exists(Alive));
  }

  void ListBankIsOnlyForMoreThanOneBank() {
    QVERIFY(!Fixture.Window->ListBankAction->isEnabled());
    LoadGame();
    QVERIFY(!Fixture.Window->ListBankAction->isEnabled());
  }

  // GoesOn tells whether the command is carried out after the answer. It is false for Cancel, for
  // Escape and for a Save whose file dialog is cancelled, as nothing has been saved then.
  void EditsAreNeverLostUnasked_data() {
    QTest::addColumn<Command>("Asked");
    QTest::addColumn<Answer>("Given");
    QTest::addColumn<bool>("GoesOn");
    QTest::newRow("LoadSave") << Command::LoadButton << Answer::Save << true;
    QTest::newRow("LoadSaveCancelled") << Command::LoadButton << Answer::SaveCancelled << false;
    QTest::newRow("LoadDiscard") << Command::LoadButton << Answer::Discard << true;
    QTest::newRow("LoadCancel") << Command::LoadButton << Answer::Cancel << false;
    QTest::newRow("LoadEscape") << Command::LoadButton << Answer::Escape << false;
    QTest::newRow("ListBankDiscard") << Command::ListBank << Answer::Discard << true;
    QTest::newRow("ListBankCancel") << Command::ListBank << Answer::Cancel << false;
    QTest::newRow("CloseSave") << Command::Close << Answer::Save << true;
    QTest::newRow("CloseDiscard") << Command::Close << Answer::Discard << true;
    QTest::newRow("CloseEscape") << Command::Close << Answer::Escape << false;
  }

  void EditsAreNeverLostUnasked() {
    QFETCH(Command, Asked);
    QFETCH(Answer, Given);
    QFETCH(bool, GoesOn);
    WriteTwoBanks();
    {
      ModalDriver Driver;
      LoadTwoBanks(Driver);
      QVERIFY(Driver.AllAnswered());
    }
    const QString Listing = Fixture.Window->Memo->toPlainText();
    // The view must start unmodified, or the question could come from the load and not from the
    // key pressed below.
    QVERIFY(!Fixture.Window->Memo->document()->isModified());
    Fixture.Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Fixture.Window.get()));
    Press(Fixture.Window.get(), Qt::Key_X);
    const QString Edited = Fixture.Window->Memo->toPlainText();
    // The key types a small x at the very start of the text, where the cursor stands after a load.
    QCOMPARE(Edited, QStringLiteral("x") + Listing);

    // A fresh driver, so that its first message is the question about the edits and not the note
    // of the load.
    ModalDriver Driver;
    switch (Given) {
      case Answer::Save:
      case Answer::SaveCancelled:
        Driver.AnswerMessage(QMessageBox::Save);
        if (Given == Answer::Save)
          Driver.TypeFileName(Fixture.InTemp(QStringLiteral("edited.txt")));
        else
          Driver.CancelFileDialog();
        break;
      case Answer::Discard:
        Driver.AnswerMessage(QMessageBox::Discard);
        break;
      case Answer::Cancel:
        Driver.AnswerMessage(QMessageBox::Cancel);
        break;
      case Answer::Escape:
        Driver.EscapeMessage();
        break;
    }
    // Queued after the answer to the question, as these dialogs follow it. When the command must
    // stop, nothing more is queued, and a dialog that opened all the same would end up in
    // Unexpected.
    if (GoesOn && Asked == Command::LoadButton) {
      Driver.TypeFileName(Fixture.InTemp(QStringLiteral("two.nes")));
      Driver.AcknowledgeMessage();
    }
    // Bank 1 holds its vectors, so no note follows and the number is the last answer needed.
    if (GoesOn && Asked == Command::ListBank) Driver.AnswerInput(QStringLiteral("1"));
    switch (Asked) {
      case Command::LoadButton:
        Fixture.Click(Fixture.Window->Button1);
        break;
      case Command::ListBank:
        Fixture.Window->ListBankAction->trigger();
        break;
      case Command::Close:
        Fixture.Window->close();
        break;
    }
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    const ShownMessage& Question = Driver.Messages.first();
    QCOMPARE(Question.Text, QStringLiteral("The listing has been edited. Save the edits?"));
    QList<QMessageBox::StandardButton> Buttons = Question.Buttons;
    // The order in which a message box gives its buttons is not fixed, so they are sorted by
    // value: Save is 0x800, Cancel 0x400000 and Discard 0x800000.
    std::sort(Buttons.begin(), Buttons.end());
    QCOMPARE(Buttons, QList<QMessageBox::StandardButton>(  // in the order of their values
                          {QMessageBox::Save, QMessageBox::Cancel, QMessageBox::Discard}));
    // The view separates lines with LF and the saved file with CR LF, so the expected bytes are
    // the edited text with each LF widened.
    if (Given == Answer::Save)
      QCOMPARE(ReadBytes(Fixture.InTemp(QStringLiteral("edited.txt"))),
               Edited.toLatin1().replace("\n", "\r\n"));
    if (Asked == Command::Close) {
      QCOMPARE(Fixture.Window->isVisible(), !GoesOn);
    } else {
      // Gone on: the new Load's listing, from its file.
      const QString Listed =
          WindowFixture::AsViewText(ReadBytes(Fixture.InTemp(QStringLiteral("two.txt"))));
      QCOMPARE(Fixture.Window->Memo->toPlainText(), GoesOn ? Listed : Edited);
      // A stopped command leaves the edit in place and still marked as modified, so the next
      // command would ask again.
      QCOMPARE(Fixture.Window->Memo->document()->isModified(), !GoesOn);
    }
  }

  // Loaded or saved as it stands, the view asks nothing.
  void AnUneditedViewAsksNothing() {
    LoadGame();
    ModalDriver Driver;
    // The first dialog to open is the file dialog itself; a question about edits before it would
    // be unexpected.
    Driver.CancelFileDialog();
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());

    // The same driver goes on: the edit is saved through Button2, and closing straight after must
    // find nothing left to ask about.
    Press(Fixture.Window.get(), Qt::Key_X);
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("saved.txt")));
    Fixture.Click(Fixture.Window->Button2);
    Fixture.Window->close();
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QVERIFY(!Fixture.Window->isVisible());
  }
};

// Builds a main function with a QApplication, which the widgets need, and runs the class in it.
// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(BanksAndEditsTest)
#include "BanksAndEditsTest.moc"
