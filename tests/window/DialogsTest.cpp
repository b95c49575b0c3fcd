// The two file dialogs: their settings, where they first open, and what they remember.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "ModalDriver.h"
#include "TestImages.h"
#include "WindowFixture.h"

namespace {
// Finds the name field by the object name that Qt's own widget dialog gives it. The pointer is
// used at once, so this suits only a dialog shown with DontUseNativeDialog, as both dialogs here
// are; a native one would have no such child.
QString NameField(QFileDialog* Dialog) {
  return Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
}
}  // namespace

// QtTest runs init() and cleanup() around every test, so each starts with a fresh window whose
// dialogs are not yet built. A test queues its answers on a ModalDriver before the click that
// brings the dialog up, in the order the dialogs will appear, and reads the results after the
// click.
class DialogsTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

 private slots:
  void init() { Fixture.Start(); }
  void cleanup() { Fixture.Stop(); }

  // What the dialogs remember goes to the tests' own settings, never to the user's.
  void DialogHistoryStaysInTheTestsOwnSettings() {
    const QString Config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Must stay ahead of the removal below: a failing QCOMPARE leaves the test, so the file is
    // deleted only once the folder is known to be the tests' own.
    QCOMPARE(QDir(Config).absolutePath(), QDir(QStringLiteral(NESDIS_TEST_CONFIG)).absolutePath());
    // A file left by an earlier run would satisfy the check at the end without this run writing
    // anything.
    QFile::remove(Config + QStringLiteral("/QtProject.conf"));
    WriteBytes(Fixture.InTemp(QStringLiteral("game.nes")), SmallProgramImage());
    {
      ModalDriver Driver;
      Driver.TypeFileName(Fixture.InTemp(QStringLiteral("game.nes")));
      Fixture.Click(Fixture.Window->Button1);
      QVERIFY(Driver.AllAnswered());
    }
    Fixture.Stop();  // the dialogs write their history as they go
    // cleanup() stops the fixture once more after the test, so it is started again here, ahead of
    // the last check, which may leave the test early.
    Fixture.Start();
    QVERIFY(QFile::exists(Config + QStringLiteral("/QtProject.conf")));
  }

  // Neither dialog is built before it is first needed; once built, each is kept.
  void DialogsAreSetUp() {
    QVERIFY(Fixture.Window->OpenDialog == nullptr);
    QVERIFY(Fixture.Window->SaveDialog == nullptr);
    // The search covers a dialog parented to the window that neither pointer knows about.
    QVERIFY(Fixture.Window->findChild<QFileDialog*>() == nullptr);
    ModalDriver Driver;
    QFileDialog* OpenShown = nullptr;
    QFileDialog* SaveShown = nullptr;
    Driver.InspectFileDialog([&OpenShown](QFileDialog* Dialog) { OpenShown = Dialog; });
    Fixture.Click(Fixture.Window->Button1);
    // Load alone has been clicked so far, and showing its dialog must not build the other.
    QVERIFY(Fixture.Window->SaveDialog == nullptr);
    Driver.InspectFileDialog([&SaveShown](QFileDialog* Dialog) { SaveShown = Dialog; });
    Fixture.Click(Fixture.Window->Button2);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(OpenShown, Fixture.Window->OpenDialog);
    QCOMPARE(SaveShown, Fixture.Window->SaveDialog);
    // As children of the window, the dialogs are deleted along with it.
    QCOMPARE(OpenShown->parent(), Fixture.Window.get());
    QCOMPARE(SaveShown->parent(), Fixture.Window.get());
    QCOMPARE(OpenShown->objectName(), QStringLiteral("OpenDialog"));
    QCOMPARE(SaveShown->objectName(), QStringLiteral("SaveDialog"));

    QFileDialog& Open = *OpenShown;
    QCOMPARE(Open.acceptMode(), QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist, which leaves the report to the Load: its
    // "File not found." is checked in LoadCommandTest.
    QCOMPARE(Open.fileMode(), QFileDialog::AnyFile);
    QCOMPARE(Open.defaultSuffix(), QStringLiteral("nes"));
    QCOMPARE(Open.nameFilters(), QStringList({QStringLiteral("Nintendo ROM (*.nes)"),
                                              QStringLiteral("All files (*)")}));
    QVERIFY(Open.testOption(QFileDialog::DontUseNativeDialog));

    QFileDialog& Save = *Fixture.Window->SaveDialog;
    QCOMPARE(Save.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(Save.defaultSuffix(), QStringLiteral("txt"));
    QCOMPARE(Save.nameFilters(),
             QStringList({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}));
    QVERIFY(Save.testOption(QFileDialog::DontUseNativeDialog));
    // The dialog must not ask about an existing file itself; that question comes as a message box
    // of its own, which KeyboardTest answers with Yes.
    QVERIFY(Save.testOption(QFileDialog::DontConfirmOverwrite));

    Driver.CancelFileDialog();
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    // A second showing yields the same pointer, and the count of two rules out a further dialog
    // left beside it.
    QCOMPARE(Fixture.Window->OpenDialog, OpenShown);
    QCOMPARE(Fixture.Window->findChildren<QFileDialog*>().size(), 2);
  }

  // The test runs in its own temporary folder, so the dialogs must not follow the working
  // directory.
  void DialogsFirstOpenInProgramFolder() {
    const QString ProgramFolder = QCoreApplication::applicationDirPath();
    // If the two folders were the same, the test could not tell which of them the dialogs follow.
    QVERIFY(QDir::currentPath() != ProgramFolder);
    QCOMPARE(Fixture.Window->ProgramDir, ProgramFolder + QLatin1Char('/'));

    ModalDriver Driver;
    QStringList Seen;
    // Adds three strings per showing, so Seen ends with six: folder, filter and name of the open
    // dialog, then those of the save dialog.
    const auto Look = [&Seen](QFileDialog* Dialog) {
      Seen << Dialog->directory().absolutePath() << Dialog->selectedNameFilter()
           << NameField(Dialog);
    };
    Driver.InspectFileDialog(Look);
    Fixture.Click(Fixture.Window->Button1);
    Driver.InspectFileDialog(Look);
    Fixture.Click(Fixture.Window->Button2);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Seen, QStringList({ProgramFolder, QStringLiteral("Nintendo ROM (*.nes)"), QString(),
                                ProgramFolder, QStringLiteral("Text files (*.txt)"), QString()}));
  }

  // After a Load both dialogs start in the image's folder: the save dialog too, whether it was
  // built before the Load or after it.
  void DialogsOpenInTheLoadedImagesFolder() {
    QVERIFY(QDir(Fixture.Temp->path()).mkpath(QStringLiteral("roms")));
    const QString Folder = QFileInfo(Fixture.InTemp(QStringLiteral("roms"))).absoluteFilePath();
    WriteBytes(Folder + QStringLiteral("/game.nes"), SmallProgramImage());
    // The false pass has to come first: it needs a window without a save dialog, and its own click
    // on Save builds the one that is then kept.
    for (const bool BuiltBefore : {false, true}) {
      if (BuiltBefore) {
        ModalDriver Driver;
        Driver.CancelFileDialog();
        Fixture.Click(Fixture.Window->Button2);
        QVERIFY(Driver.AllAnswered());
      }
      Fixture.Window->LoadFile(Folder + QStringLiteral("/game.nes"));
      ModalDriver Driver;
      QStringList Seen;
      const auto Look = [&Seen](QFileDialog* Dialog) {
        Seen << Dialog->directory().absolutePath();
      };
      Driver.InspectFileDialog(Look);
      Fixture.Click(Fixture.Window->Button2);
      Driver.InspectFileDialog(Look);
      Fixture.Click(Fixture.Window->Button1);
      QVERIFY(Driver.AllAnswered());
      QCOMPARE(Seen, QStringList({Folder, Folder}));
    }
  }

  // A name typed without an extension gets the dialog's own, and the next showing starts from
  // the file and the filter chosen last.
  void TypedNamesGetExtensionAndAreRemembered() {
    QVERIFY(QDir(Fixture.Temp->path()).mkdir(QStringLiteral("roms")));
    WriteBytes(Fixture.InTemp(QStringLiteral("roms/game.nes")), SmallProgramImage());

    ModalDriver Driver;
    // "game" gets the suffix "nes" although the filter is "All files", so the Load reads
    // roms/game.nes and writes its listing beside it as roms/game.txt, checked below.
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("roms/game")),
                        QStringLiteral("All files (*)"));
    Fixture.Click(Fixture.Window->Button1);
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("notes")));
    Fixture.Click(Fixture.Window->Button2);
    QCOMPARE(Driver.Unexpected, QStringList());
    QVERIFY(QFile::exists(Fixture.InTemp(QStringLiteral("roms/game.txt"))));
    QVERIFY(QFile::exists(Fixture.InTemp(QStringLiteral("notes.txt"))));

    QStringList Seen;
    const auto Look = [&Seen](QFileDialog* Dialog) {
      Seen << Dialog->directory().absolutePath() << Dialog->selectedNameFilter()
           << NameField(Dialog);
    };
    Driver.InspectFileDialog(Look);
    Fixture.Click(Fixture.Window->Button1);
    Driver.InspectFileDialog(Look);
    Fixture.Click(Fixture.Window->Button2);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    // Each dialog keeps its own place: saving notes.txt in the temporary folder does not pull the
    // open dialog out of roms. The name field holds the bare file name, without the folder typed
    // before it.
    QCOMPARE(Seen,
             QStringList({Fixture.InTemp(QStringLiteral("roms")), QStringLiteral("All files (*)"),
                          QStringLiteral("game.nes"), Fixture.Temp->path(),
                          QStringLiteral("Text files (*.txt)"), QStringLiteral("notes.txt")}));
  }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
