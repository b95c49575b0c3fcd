// nesdis [IMAGE]: an image named on the command line is loaded as if chosen in the open dialog;
// --help and --version answer on standard output.

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include "ModalDriver.h"
#include "StartUp.h"
#include "TestImages.h"
#include "WindowFixture.h"

namespace {
// Checks the start of the program at two levels. Some tests call ReadCommandLine and ShowWindow in
// this process, so the window's view, focus and dialogs can be looked at; others start the built
// program through QProcess and see its exit status, its output and the files it leaves. Loads are
// compared with a reference made from a copy of the same image, either by LoadImage or by
// nesdis-cli. ShowWindow may return before the load is done, so the tests poll for its result with
// QTRY_VERIFY.
struct ProgramRun {
  // Stays at -1 for a run that crashed, which matches neither of the statuses the tests expect, 0
  // and 1.
  int ExitCode = -1;
  QByteArray Output;
  QByteArray Errors;
};

// Offscreen needs no display but gives Qt a working platform; None leaves Qt with a platform that
// cannot start.
enum class Screen { Offscreen, None };

// Runs the built program to its end and collects both output channels separately, so a test can
// tell an answer from an error message.
ProgramRun RunProgram(const QStringList& Arguments, const QString& Folder = QDir::currentPath(),
                      Screen Where = Screen::Offscreen) {
  QProcess Program;
  Program.setWorkingDirectory(Folder);
  // Starts from a copy of this process's environment, because setProcessEnvironment replaces the
  // whole of it and the program still needs the rest.
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  if (Where == Screen::Offscreen) {
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  } else {
    // A terminal with no display at all: the X11 platform, and nothing to connect to.
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Both variables go, since either could lead to a display of the session the tests run in.
    Environment.remove(QStringLiteral("DISPLAY"));
    Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  }
  Program.setProcessEnvironment(Environment);
  Program.start(QStringLiteral(NESDIS_PROGRAM), Arguments);
  if (!Program.waitForFinished(30000)) Program.kill();
  return {Program.exitStatus() == QProcess::NormalExit ? Program.exitCode() : -1,
          Program.readAllStandardOutput(), Program.readAllStandardError()};
}
}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

 private slots:
  void init() { Fixture.Start(); }
  void cleanup() { Fixture.Stop(); }

  // Named relative to the current directory; the same files as a Load of the same image made
  // from the dialog, and the dialog then starts from that image.
  void NamedImageIsLoadedAsIfChosen() {
    const QByteArray Image = SmallProgramImage();
    QVERIFY(QDir(Fixture.Temp->path()).mkpath(QStringLiteral("roms")));
    QVERIFY(QDir(Fixture.Temp->path()).mkpath(QStringLiteral("reference")));
    WriteBytes(Fixture.InTemp(QStringLiteral("roms/game.nes")), Image);
    // The copy has its own folder, so that the reference load writes its game.txt and 1.txt apart
    // from those of the window.
    WriteBytes(Fixture.InTemp(QStringLiteral("reference/game.nes")), Image);
    Workspace ReferenceWork;
    // The reference is made without a window. The listing goes beside the image, while the place
    // of 1.txt is passed in.
    const LoadResult Reference =
        LoadImage(ReferenceWork, Fixture.InTemp(QStringLiteral("reference/game.nes")).toStdString(),
                  Fixture.InTemp(QStringLiteral("reference/1.txt")).toStdString());
    QVERIFY(Reference.Accepted);

    // The name is relative and no folder goes with it, so the image is found only if the temporary
    // folder is the current directory.
    const StartRequest Named =
        ReadCommandLine({QStringLiteral("nesdis"), QStringLiteral("roms/game.nes")});
    QCOMPARE(Named.Image, QStringLiteral("roms/game.nes"));
    // Without --bank the request stands for bank 0, not for the last one.
    QVERIFY(!Named.Bank.Last && Named.Bank.Number == 0);
    ShowWindow(*Fixture.Window, Named);
    QTRY_VERIFY(!Fixture.Window->Memo->toPlainText().isEmpty());

    const QByteArray Listing = ReadBytes(Fixture.InTemp(QStringLiteral("roms/game.txt")));
    QCOMPARE(Listing, ReadBytes(Fixture.InTemp(QStringLiteral("reference/game.txt"))));
    // The window's 1.txt lands in the current directory and not in roms beside the image, unlike
    // the listing game.txt.
    QCOMPARE(ReadBytes(Fixture.InTemp(QStringLiteral("1.txt"))),
             ReadBytes(Fixture.InTemp(QStringLiteral("reference/1.txt"))));
    QCOMPARE(Fixture.Window->Memo->toPlainText(), WindowFixture::AsViewText(Listing));
    // The focus is on the listing after a load, so keys go to the text at once.
    QCOMPARE(Fixture.Window->focusWidget(), static_cast<QWidget*>(Fixture.Window->Memo));

    ModalDriver Driver;
    QStringList Seen;
    // Notes three things from the open dialog, in this order: its folder, its file filter and the
    // name in its edit field. They are expected to be roms, the NES filter and game.nes, although
    // no dialog was used for the load.
    Driver.InspectFileDialog([&Seen](QFileDialog* Dialog) {
      Seen << Dialog->directory().absolutePath() << Dialog->selectedNameFilter()
           << Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    });
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Seen,
             QStringList({Fixture.InTemp(QStringLiteral("roms")),
                          QStringLiteral("Nintendo ROM (*.nes)"), QStringLiteral("game.nes")}));
  }

  void RefusedImageIsReportedAsFromTheDialog() {
    ModalDriver Driver;
    // Queued before the window is shown, because the message can open as soon as the load is
    // tried.
    Driver.AcknowledgeMessage();
    ShowWindow(*Fixture.Window, StartRequest{QStringLiteral("missing.nes"), {}});
    QTRY_VERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Driver.Messages.size(), 1);
    QCOMPARE(Driver.Messages.first().Text, QStringLiteral("File not found."));
    QCOMPARE(Driver.Messages.first().Icon, QMessageBox::Critical);
    QCOMPARE(Driver.Messages.first().Title, QGuiApplication::applicationDisplayName());
    QVERIFY(Fixture.Window->Memo->toPlainText().isEmpty());
    // A refused image leaves no trace on disk: neither a listing nor an empty 1.txt.
    QCOMPARE(QDir(Fixture.Temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
  }

  // --bank N or last, in any case, lists that bank as nesdis-cli --bank does.
  void BankNamedAtStartIsListedAsByTheCommandLineTool_data() {
    // The first column is what the program is given, the second how nesdis-cli is told the same
    // bank. The rows cover the word in capitals, the form with an equals sign and the number 0.
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("CliBank");
    QTest::newRow("Last") << QStringList{QStringLiteral("--bank"), QStringLiteral("LAST")}
                          << QStringLiteral("last");
    QTest::newRow("Number") << QStringList{QStringLiteral("--bank=1")} << QStringLiteral("1");
    QTest::newRow("Zero") << QStringList{QStringLiteral("--bank"), QStringLiteral("0")}
                          << QStringLiteral("0");
  }

  void BankNamedAtStartIsListedAsByTheCommandLineTool() {
    QFETCH(QStringList, Arguments);
    QFETCH(QString, CliBank);
    QVERIFY(QDir(Fixture.Temp->path()).mkdir(QStringLiteral("reference")));
    for (const QString& Name : {QStringLiteral("two.nes"), QStringLiteral("reference/two.nes")})
      WriteBytes(Fixture.InTemp(Name), TwoBankImage('\x60', 0x8000));
    const QString Reference = Fixture.InTemp(QStringLiteral("reference"));
    QCOMPARE(RunCli({QStringLiteral("--bank"), CliBank, QStringLiteral("two.nes")}, Reference), 0);

    // The program's name comes first, as in a real argument list, then the options, then the
    // image.
    const StartRequest Named = ReadCommandLine(QStringList{QStringLiteral("nesdis")} + Arguments +
                                               QStringList{QStringLiteral("two.nes")});
    QCOMPARE(Named.Image, QStringLiteral("two.nes"));
    ModalDriver Driver;
    if (CliBank == QStringLiteral("0")) Driver.AcknowledgeMessage();  // its vectors are elsewhere
    ShowWindow(*Fixture.Window, Named);
    QTRY_VERIFY(!Fixture.Window->Memo->toPlainText().isEmpty());
    // The text can be in the view before the note has been answered, so this is waited for
    // separately.
    QTRY_VERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    for (const QString& Name : {QStringLiteral("two.txt"), QStringLiteral("1.txt")})
      QCOMPARE(ReadBytes(Fixture.InTemp(Name)), ReadBytes(Reference + QLatin1Char('/') + Name));
  }

  void NoImageLoadsNothing() {
    // A request without an image carries an empty name.
    QCOMPARE(ReadCommandLine({QStringLiteral("nesdis")}).Image, QString());
  }

  void HelpAndVersionAnswerOnStandardOutput_data() {
    QTest::addColumn<Screen>("Where");
    QTest::newRow("Offscreen") << Screen::Offscreen;
    // Here Qt's platform cannot connect to a display, and creating a GUI application would end the
    // program. The row passes only if both options are answered before that.
    QTest::newRow("NoDisplay") << Screen::None;
  }

  void HelpAndVersionAnswerOnStandardOutput() {
    QFETCH(Screen, Where);
    const QString Here = QDir::currentPath();
    // The folder is the default one and is passed just to reach the third parameter.
    const ProgramRun Help = RunProgram({QStringLiteral("--help")}, Here, Where);
    QCOMPARE(Help.ExitCode, 0);
    QVERIFY2(Help.Output.contains("[IMAGE]"), Help.Output.constData());
    QVERIFY2(Help.Output.contains("--version"), Help.Output.constData());
    const ProgramRun Version = RunProgram({QStringLiteral("--version")}, Here, Where);
    QCOMPARE(Version.ExitCode, 0);
    // The whole output is compared, so nothing may be printed besides this one line. The version
    // macro is a string literal that the compiler joins with its neighbours.
    QCOMPARE(Version.Output, QByteArray("nesdis " NESDIS_VERSION "\n"));
  }

  // In BankNegative the value is joined with an equals sign, so that -1 is read as the bank and
  // not as an option of its own. BankWithoutImage has a valid number but nothing to apply it to.
  void UsageErrorsEndWithStatusOne_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::newRow("UnknownOption") << QStringList{QStringLiteral("--frobnicate")};
    QTest::newRow("TwoImages") << QStringList{QStringLiteral("a.nes"), QStringLiteral("b.nes")};
    QTest::newRow("BankNoNumber") << QStringList{QStringLiteral("--bank"), QStringLiteral("x1"),
                                                 QStringLiteral("a.nes")};
    QTest::newRow("BankNegative") << QStringList{QStringLiteral("--bank=-1"),
                                                 QStringLiteral("a.nes")};
    QTest::newRow("BankTwice") << QStringList{QStringLiteral("--bank=0"),
                                              QStringLiteral("--bank=1"), QStringLiteral("a.nes")};
    QTest::newRow("BankWithoutImage") << QStringList{QStringLiteral("--bank=1")};
  }

  void UsageErrorsEndWithStatusOne() {
    QFETCH(QStringList, Arguments);
    const ProgramRun Run = RunProgram(Arguments);
    QCOMPARE(Run.ExitCode, 1);
    // The complaint belongs on the error channel; standard output stays empty, and the check below
    // shows that no file is written either.
    QCOMPARE(Run.Output, QByteArray());
    QVERIFY(!Run.Errors.isEmpty());
    QCOMPARE(QDir(Fixture.Temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
  }

  // The program itself, started with an image: its listing and 1.txt appear.
  void ProgramLoadsTheNamedImage() {
    WriteBytes(Fixture.InTemp(QStringLiteral("game.nes")), SmallProgramImage());
    QProcess Program;
    Program.setWorkingDirectory(Fixture.Temp->path());
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Program.setProcessEnvironment(Environment);
    Program.start(QStringLiteral(NESDIS_PROGRAM), {QStringLiteral("game.nes")});
    QVERIFY(Program.waitForStarted());
    // The listing file can exist before its text is in it, so its size is checked as well. Both
    // conditions are tested anew on each round, for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Fixture.InTemp(QStringLiteral("1.txt"))) &&
                                 QFileInfo(Fixture.InTemp(QStringLiteral("game.txt"))).size() > 0,
                             20000);
    // The program keeps its window open after the load and would not end by itself. It is waited
    // for below, because a QProcess destroyed while its program runs kills it.
    Program.terminate();
    QVERIFY(Program.waitForFinished(10000));
  }
};

QTEST_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
