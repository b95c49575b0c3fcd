// The Load button: the listing shown as it was written, Cancel, refused images, file failures and
// the report of a trace that had to be cut.

#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "ModalDriver.h"
#include "TestImages.h"
#include "WindowFixture.h"

namespace {
// Tells whether the trace's memory is still as a fresh window has it, before any Load has filled
// it.
bool MemoryIsZero(const Workspace& Work) {
  return std::all_of(Work.Trace.Memory.begin(), Work.Trace.Memory.end(),
                     [](Byte Value) { return Value == 0; });
}

// One line stands for one zero byte, so callers pass the distance between two addresses: 0xC010 -
// 0xC00D gives 3 lines, for C00D, C00E and C00F.
QByteArray DataLines(int Count) { return QByteArray("\t.DB 00\r\n").repeated(Count); }

// The listing of SmallProgramImage: its seven blocks as code, every other byte as data.
QByteArray SmallProgramListing() {
  // Each gap runs from the first byte after a block to the start of the next. The RTI at C030
  // takes one byte, so the last gap starts at C031 and ends before FFFA, where the vectors begin:
  // 0xFFFA - 0xC031 is 16329 lines. The two EA bytes at C014 and C015 lie between blocks and are
  // therefore data too.
  return QByteArray(
             "C000:\tSEI\r\n\tLDX #$FF\r\n\tTXS\r\n\tJSR C010\r\nC007:\tDEX\r\n"
             "\tBNE C007\r\nC00A:\tJMP C00A\r\n") +
         DataLines(0xC010 - 0xC00D) +
         QByteArray("C010:\tLDA #$00\r\n\tBEQ C016\r\n\t.DB EA\r\n\t.DB EA\r\nC016:\tRTS\r\n") +
         DataLines(0xC020 - 0xC017) + QByteArray("C020:\tRTI\r\n") + DataLines(0xC030 - 0xC021) +
         QByteArray("C030:\tRTI\r\n") + DataLines(0xFFFA - 0xC031);
}

// Hidden entries and folders count as well, so a stray file of either kind upsets the comparison.
// Sorting by name gives a fixed order to compare with. Special files such as FIFOs are left out,
// as QDir::System is not asked for.
QStringList FilesIn(const QString& Folder) {
  return QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
}  // namespace

// Most tests here follow one path: write an image to the temporary folder, queue the answers on a
// ModalDriver, click Load, then compare the view, the files and the messages with what is
// expected. Tests about keeping the old state first run LoadGoodImage, so that there is a listing,
// a filled memory and a set of blocks to lose.
class LoadCommandTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

  // Loads game.nes from the temporary folder and checks that the view shows its listing.
  void LoadGoodImage() {
    // Written anew on each call, so a test may call this helper more than once, as
    // FileFailureIsReportedAndKeepsView does.
    WriteBytes(Fixture.InTemp(QStringLiteral("game.nes")), SmallProgramImage());
    ModalDriver Driver;
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("game.nes")));
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Fixture.Window->Memo->toPlainText(),
             WindowFixture::AsViewText(ReadBytes(Fixture.InTemp(QStringLiteral("game.txt")))));
  }

 private slots:
  void init() { Fixture.Start(); }
  void cleanup() { Fixture.Stop(); }

  void LoadShowsTheListingFile() {
    LoadGoodImage();
    // A failing QVERIFY or QCOMPARE returns only from the function it stands in, here the helper.
    // Without this check the test would go on after a failed Load.
    if (QTest::currentTestFailed()) return;
    // The helper has matched the view with the file; this matches the file with fixed bytes, so an
    // error common to both would still show.
    QCOMPARE(ReadBytes(Fixture.InTemp(QStringLiteral("game.txt"))), SmallProgramListing());
    // Each pair is a block's start and the address just past its end. Blocks may overlap: C007
    // C00D runs on through the JMP at C00A, which also has its own pair, yet the listing shows
    // those bytes once. The order of the pairs is part of the comparison.
    QCOMPARE(ReadBytes(Fixture.InTemp(QStringLiteral("1.txt"))),
             QByteArray("C030 C031\r\nC000 C00D\r\nC00A C00D\r\nC007 C00D\r\n"
                        "C010 C014\r\nC016 C017\r\nC020 C021\r\n"));
    QCOMPARE(FilesIn(Fixture.Temp->path()),
             QStringList({QStringLiteral("1.txt"), QStringLiteral("game.nes"),
                          QStringLiteral("game.txt")}));
  }

  // The view shows the listing the Load wrote, every line and every byte of it, from memory:
  // the file's CR LF line ends are the view's line breaks, and nothing else differs.
  void TheViewShowsTheListingAsWritten() {
    WriteBytes(Fixture.InTemp(QStringLiteral("every.nes")), EveryByteImage());
    ModalDriver Driver;
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("every.nes")));
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    const QByteArray Written = ReadBytes(Fixture.InTemp(QStringLiteral("every.txt")));
    // Every line ends in CR LF and a data line holds "\t.DB " once, so the difference is the
    // number of instruction lines.
    QVERIFY(Written.count("\r\n") - Written.count("\t.DB ") >= 254);  // every instruction
    QVERIFY(Written.contains("\t.DB FF\r\n"));
    // The view's text is turned back into the file's form here rather than through AsViewText, so
    // this test does not depend on that helper being right.
    QByteArray Shown = Fixture.Window->Memo->toPlainText().toLatin1();
    Shown.replace("\n", "\r\n");
    QCOMPARE(Shown, Written);
    // The text ends with a line break, after which the view has one more, empty block: two lines
    // make three blocks.
    QCOMPARE(Fixture.Window->Memo->document()->blockCount(),
             static_cast<int>(Written.count("\r\n")) + 1);
    // A listing just loaded must not count as edited. After a typed character the next Load asks
    // first, a question KeyboardTest answers with Discard.
    QVERIFY(!Fixture.Window->Memo->document()->isModified());
  }

  void CancelChangesNothing() {
    // setPlainText leaves the document unmodified, so no question comes ahead of the file dialog
    // and one queued answer is enough.
    Fixture.Window->Memo->setPlainText(QStringLiteral("typed before"));
    ModalDriver Driver;
    Driver.CancelFileDialog();
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Fixture.Window->Memo->toPlainText(), QStringLiteral("typed before"));
    QCOMPARE(FilesIn(Fixture.Temp->path()), QStringList());
    // Nothing has been loaded in this window, so zeroed memory and no blocks are the state that
    // Cancel has to leave.
    QVERIFY(MemoryIsZero(*Fixture.Work));
    QCOMPARE(Fixture.Work->Trace.Blocks.BlockCount(), std::size_t{0});
  }

  void CancelAfterLoadKeepsEverything() {
    LoadGoodImage();
    if (QTest::currentTestFailed()) return;
    const QString Shown = Fixture.Window->Memo->toPlainText();
    const auto MemoryBefore = Fixture.Work->Trace.Memory;
    const std::size_t BlocksBefore = Fixture.Work->Trace.Blocks.BlockCount();
    // Both files are set so that a write would show: 1.txt would lose its marker text, and
    // game.txt would come back.
    WriteBytes(Fixture.InTemp(QStringLiteral("1.txt")), "untouched");
    QVERIFY(QFile::remove(Fixture.InTemp(QStringLiteral("game.txt"))));

    ModalDriver Driver;
    Driver.CancelFileDialog();
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Fixture.Window->Memo->toPlainText(), Shown);
    QCOMPARE(ReadBytes(Fixture.InTemp(QStringLiteral("1.txt"))), QByteArray("untouched"));
    QVERIFY(!QFile::exists(Fixture.InTemp(QStringLiteral("game.txt"))));
    QVERIFY(Fixture.Work->Trace.Memory == MemoryBefore);
    QCOMPARE(Fixture.Work->Trace.Blocks.BlockCount(), BlocksBefore);
  }

  void RefusedImageIsReportedAndKeepsListing_data() {
    QTest::addColumn<QByteArray>("Image");  // a null array: no file at all
    QTest::addColumn<QString>("Message");
    QTest::newRow("Missing") << QByteArray() << QStringLiteral("File not found.");
    QTest::newRow("Short") << QByteArray("NES\x1A\x01", 5) << QStringLiteral("File too short.");
    // Only the first four bytes are replaced, with "nes" in lower case; the rest is a good image,
    // so nothing but the magic can cause the refusal.
    QTest::newRow("WrongMagic") << QByteArray("nes\x1A").append(SmallProgramImage().mid(4))
                                << QStringLiteral("Format not supported.");
    // One PRG bank of 16384 bytes and the 16-byte header make 16400; with the last byte cut off
    // the file has 16399.
    QTest::newRow("WrongSize") << SmallProgramImage().chopped(1)
                               << QStringLiteral(
                                      "File is corrupt: the header's 1 PRG and 0 CHR "
                                      "banks take 16400 bytes with the header, the "
                                      "file has 16399.");
    QTest::newRow("NoPrgBank") << NoPrgBankImage() << QStringLiteral("No PRG bank.");
  }

  void RefusedImageIsReportedAndKeepsListing() {
    QFETCH(QByteArray, Image);
    QFETCH(QString, Message);
    // The good image comes first: without a listing, memory and blocks in place, there would be
    // nothing for the refused one to disturb.
    LoadGoodImage();
    if (QTest::currentTestFailed()) return;
    const QString Shown = Fixture.Window->Memo->toPlainText();
    const auto MemoryBefore = Fixture.Work->Trace.Memory;
    const std::size_t BlocksBefore = Fixture.Work->Trace.Blocks.BlockCount();
    // Removed so that its absence at the end shows that the refused Load did not write it.
    QVERIFY(QFile::remove(Fixture.InTemp(QStringLiteral("1.txt"))));
    // isNull, not isEmpty: the row without an image is told by its null array, and for it bad.nes
    // is never created.
    if (!Image.isNull()) WriteBytes(Fixture.InTemp(QStringLiteral("bad.nes")), Image);

    ModalDriver Driver;
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("bad.nes")));
    Driver.AcknowledgeMessage();
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(Driver.Messages.size(), 1);
    const ShownMessage& Box = Driver.Messages.first();
    QCOMPARE(Box.Text, Message);
    QCOMPARE(Box.Icon, QMessageBox::Critical);
    QCOMPARE(Box.Title, QGuiApplication::applicationDisplayName());
    // OK is the only button: these refusals do not offer the project export, unlike the one in
    // RefusedImageOffersTheProjectExport.
    QCOMPARE(Box.Buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));

    QCOMPARE(Fixture.Window->Memo->toPlainText(), Shown);
    QVERIFY(Fixture.Work->Trace.Memory == MemoryBefore);
    QCOMPARE(Fixture.Work->Trace.Blocks.BlockCount(), BlocksBefore);
    QVERIFY(!QFile::exists(Fixture.InTemp(QStringLiteral("1.txt"))));
    QVERIFY(!QFile::exists(Fixture.InTemp(QStringLiteral("bad.txt"))));
  }

  // An image with a trainer or bytes after its last bank: the Load says what it found and
  // writes nothing; the message offers the project export, which takes the image whole, into
  // a folder typed new in its dialog.
  void RefusedImageOffersTheProjectExport() {
    QByteArray Trainer = SmallProgramImage();
    // Bit 2 of header byte 6 announces a trainer, and the 512 bytes go in at offset 16, between
    // the header and the PRG bank. The header must agree with the data, or the image would be
    // refused for another reason.
    Trainer[6] = static_cast<char>(Trainer[6] | 0x04);
    Trainer.insert(16, QByteArray(512, '\x55'));
    WriteBytes(Fixture.InTemp(QStringLiteral("bad.nes")), Trainer + QByteArray(3, '\0'));
    const QString Folder = Fixture.InTemp(QStringLiteral("new-project"));

    ModalDriver Driver;
    // The five answers are queued in the order the windows come up: the image's name, the button
    // on the refusal, the project folder, the export dialog and the final report. Two of these are
    // messages, hence the count of 2 below.
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("bad.nes")));
    Driver.ClickMessageButton(QStringLiteral("Export ca65 Project..."));
    Driver.TypeFileName(Folder);
    Driver.LetRun("ProjectExportDialog");
    Driver.AcknowledgeMessage();
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Driver.Messages.size(), 2);
    QCOMPARE(Driver.Messages[0].Text,
             QStringLiteral("File is corrupt: a 512-byte trainer before the PRG banks and 3 bytes "
                            "after the last CHR bank.\n\nThe ca65 project export takes the image "
                            "whole."));
    QCOMPARE(Driver.Messages[0].Icon, QMessageBox::Critical);
    // Only this phrase of the report is fixed; on failure the whole text is printed.
    QVERIFY2(Driver.Messages[1].Text.contains(QStringLiteral("round trip: identical")),
             qPrintable(Driver.Messages[1].Text));
    QVERIFY(QFile::exists(Folder + QStringLiteral("/Makefile")));
    QVERIFY(!QFile::exists(Fixture.InTemp(QStringLiteral("bad.txt"))));
    QVERIFY(!QFile::exists(Fixture.InTemp(QStringLiteral("1.txt"))));
    QVERIFY(Fixture.Window->Memo->toPlainText().isEmpty());
  }

  // A directory standing where a file must be written makes that write fail.
  void FileFailureIsReportedAndKeepsView_data() {
    QTest::addColumn<QString>("Blocker");
    QTest::addColumn<bool>("BlockFileWritten");
    // The two rows together pin the order of writing: 1.txt comes first, so it is there when the
    // listing fails, while a failure of 1.txt stops the Load before the listing.
    QTest::newRow("ListingFile") << QStringLiteral("game.txt") << true;
    QTest::newRow("BlockFile") << QStringLiteral("1.txt") << false;
  }

  void FileFailureIsReportedAndKeepsView() {
    QFETCH(QString, Blocker);
    QFETCH(bool, BlockFileWritten);
    LoadGoodImage();
    if (QTest::currentTestFailed()) return;
    const QString Shown = Fixture.Window->Memo->toPlainText();
    // The files of the first Load have to go: mkdir fails on a name already taken, and what is
    // found later must come from the second Load.
    QVERIFY(QFile::remove(Fixture.InTemp(QStringLiteral("1.txt"))));
    QVERIFY(QFile::remove(Fixture.InTemp(QStringLiteral("game.txt"))));
    QVERIFY(QDir(Fixture.Temp->path()).mkdir(Blocker));

    // Copied out of the block, so that the messages outlive this driver, which is gone before
    // LoadGoodImage makes its own at the end.
    QList<ShownMessage> Messages;
    {
      ModalDriver Driver;
      Driver.TypeFileName(Fixture.InTemp(QStringLiteral("game.nes")));
      Driver.AcknowledgeMessage();
      Fixture.Click(Fixture.Window->Button1);
      QVERIFY(Driver.AllAnswered());
      QCOMPARE(Driver.Unexpected, QStringList());
      Messages = Driver.Messages;
    }
    QCOMPARE(Messages.size(), 1);
    // The message names the file, as the command line does; its own text is the same.
    const QString Failed = Blocker == QStringLiteral("1.txt")
                               ? QStringLiteral("1.txt")
                               : Fixture.InTemp(QStringLiteral("game.txt"));
    // The block file is reported by its bare name and the listing by its full path.
    QCOMPARE(Messages.first().Text, Failed + QStringLiteral(": File access denied."));
    QCOMPARE(Messages.first().Icon, QMessageBox::Critical);
    QCOMPARE(Messages.first().Title, QGuiApplication::applicationDisplayName());
    QCOMPARE(Fixture.Window->Memo->toPlainText(), Shown);
    // In the BlockFile row 1.txt is the blocking directory, so isFile() gives false, as that row
    // expects.
    QCOMPARE(QFileInfo(Fixture.InTemp(QStringLiteral("1.txt"))).isFile(), BlockFileWritten);
    QVERIFY(QFileInfo(Fixture.InTemp(Blocker)).isDir());
    QVERIFY(!QFileInfo(Fixture.InTemp(QStringLiteral("game.txt"))).isFile());

    // The window goes on: once the way is clear the same Load succeeds.
    QVERIFY(QDir(Fixture.Temp->path()).rmdir(Blocker));
    // Emptied so that the old listing cannot pass for the one the repeated Load has to show.
    Fixture.Window->Memo->clear();
    LoadGoodImage();
  }

  // The warning comes only once the listing is in the view.
  void CutTraceIsReportedAfterListing() {
    WriteBytes(Fixture.InTemp(QStringLiteral("zero.nes")), EndlessWalkImage());
    ModalDriver Driver;
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("zero.nes")));
    QString ShownDuringWarning;
    // The callback runs while the warning is up, so it catches what the view shows at that moment;
    // reading the view after the click could not tell which came first.
    Driver.AcknowledgeMessage([&] { ShownDuringWarning = Fixture.Window->Memo->toPlainText(); });
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    const ShownMessage& Box = Driver.Messages.first();
    QCOMPARE(Box.Icon, QMessageBox::Warning);
    QCOMPARE(Box.Title, QGuiApplication::applicationDisplayName());
    QCOMPARE(Box.Text, QStringLiteral("The trace was cut short: 2 paths through the code kept "
                                      "coming back to the same place and were stopped there; "
                                      "some code may be listed as data."));
    QCOMPARE(ShownDuringWarning,
             WindowFixture::AsViewText(ReadBytes(Fixture.InTemp(QStringLiteral("zero.txt")))));
    // Rules out a match of two empty texts, as when no listing was written and the view was still
    // blank.
    QVERIFY(!ShownDuringWarning.isEmpty());
  }

  // Bank 0 of most cartridges with more banks holds no vector into $C000-$FFF9: the window
  // says so after the listing, on its own or after the report of a cut trace.
  void VectorsNoteIsShownAfterListing_data() {
    QTest::addColumn<QByteArray>("Image");
    QTest::addColumn<QString>("Vector");
    QTest::addColumn<QString>("Before");  // what the message holds ahead of the note
    // The two rows try both sides of the range: 8000 lies below C000, and FFFF lies above FFF9.
    QTest::newRow("Alone") << TwoBankImage('\x60', 0x8000) << QStringLiteral("8000") << QString();
    QTest::newRow("AfterCutTrace") << TwoBankImage('\0', 0xFFFF) << QStringLiteral("FFFF")
                                   << QStringLiteral("The trace was cut short: ");
  }

  void VectorsNoteIsShownAfterListing() {
    QFETCH(QByteArray, Image);
    QFETCH(QString, Vector);
    QFETCH(QString, Before);
    // arg() replaces every %1, so the one value fills all three vectors.
    const QString Note =
        QStringLiteral(
            "The vectors point outside $C000-$FFF9 of PRG bank 0 (NMI $%1, RESET $%1, IRQ $%1), "
            "so the trace found little or no code; the image has 2 PRG banks, and on most "
            "cartridges the last one holds the vectors.")
            .arg(Vector);
    WriteBytes(Fixture.InTemp(QStringLiteral("two.nes")), Image);
    ModalDriver Driver;
    Driver.TypeFileName(Fixture.InTemp(QStringLiteral("two.nes")));
    QString ShownDuringNote;
    Driver.AcknowledgeMessage([&] { ShownDuringNote = Fixture.Window->Memo->toPlainText(); });
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Driver.Messages.size(), 1);
    const ShownMessage& Box = Driver.Messages.first();
    QCOMPARE(Box.Icon, QMessageBox::Warning);
    // Alone, the note must be the whole text. After a cut trace only the opening of the report is
    // compared, so its count of paths is left free, and the note must follow after a blank line.
    if (Before.isEmpty()) {
      QCOMPARE(Box.Text, Note);
    } else {
      QVERIFY2(Box.Text.startsWith(Before), qPrintable(Box.Text));
      QVERIFY2(Box.Text.endsWith(QStringLiteral(".\n\n") + Note), qPrintable(Box.Text));
    }
    QCOMPARE(ShownDuringNote,
             WindowFixture::AsViewText(ReadBytes(Fixture.InTemp(QStringLiteral("two.txt")))));
  }

  // A FIFO would freeze the window until something wrote to it; it is refused at once as a
  // file that cannot be opened. The alarm ends the test if the window hangs.
  void FifoImageIsRefusedAtOnce() {
    const QString Fifo = Fixture.InTemp(QStringLiteral("fifo.nes"));
    // The result has to be checked: a path with nothing at it gives the same "File not found."
    // message, so a FIFO that was never made would look like one refused.
    QCOMPARE(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    ModalDriver Driver;
    Driver.TypeFileName(Fifo);
    Driver.AcknowledgeMessage();
    // If the click hangs, SIGALRM ends the whole process after 10 seconds. alarm(0) follows
    // directly after the click, ahead of checks that may leave the test, so that a pending alarm
    // cannot strike a later one.
    alarm(10);
    Fixture.Click(Fixture.Window->Button1);
    alarm(0);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Driver.Messages.size(), 1);
    QCOMPARE(Driver.Messages.first().Text, QStringLiteral("File not found."));
    QCOMPARE(Driver.Messages.first().Icon, QMessageBox::Critical);
    QCOMPARE(FilesIn(Fixture.Temp->path()), QStringList());  // a FIFO is not listed
  }

  // An image named like its own listing would be written over by it: the Load is refused with
  // the reason, and the image keeps its bytes.
  void ImageNamedLikeItsListingIsRefusedAndKept() {
    const QString Image = Fixture.InTemp(QStringLiteral("game.txt"));
    WriteBytes(Image, SmallProgramImage());
    ModalDriver Driver;
    // The name already has an extension, so the dialog does not add "nes" and the Load gets
    // game.txt itself.
    Driver.TypeFileName(Image, QStringLiteral("All files (*)"));
    Driver.AcknowledgeMessage();
    Fixture.Click(Fixture.Window->Button1);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(Driver.Messages.size(), 1);
    QCOMPARE(Driver.Messages.first().Text,
             QStringLiteral("The listing file ") + Image +
                 QStringLiteral(" is the image itself; writing it would destroy the image."));
    QCOMPARE(Driver.Messages.first().Icon, QMessageBox::Critical);
    QCOMPARE(ReadBytes(Image), SmallProgramImage());
    // 1.txt is missing as well, so the refusal comes before the first write, not just before the
    // listing's.
    QCOMPARE(FilesIn(Fixture.Temp->path()), QStringList({QStringLiteral("game.txt")}));
    QCOMPARE(Fixture.Window->Memo->toPlainText(), QString());
  }
};

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(LoadCommandTest)
#include "LoadCommandTest.moc"
