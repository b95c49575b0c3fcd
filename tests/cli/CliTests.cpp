// nesdis-cli run for real: the files it writes, what it prints, and its exit status.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ExpectedOutputs.h"
#include "GoneProcess.h"
#include "LoadSupport.h"
#include "ProgramRun.h"
#include "ReportLines.h"
#include "TextFile.h"

namespace {

class Cli : public FolderTest {
 protected:
  ProgramRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Folder); }
  std::string File(const std::string& Name) { return ReadFileBytes(Folder / Name); }
};

// The state carries across the whole run: FlagCarry after the worked example is traced with Z
// known set, as in the window after those two Loads; the refused image in between changes
// nothing and does not stop the run.
TEST_F(Cli, ListsEveryImageInTurnAndGoesOnAfterARefusal) {
  CopyFixture("WorkedExample");
  WriteFileBytes(Folder / "short.nes", "NES\x1A");
  CopyFixture("FlagCarry");

  const ProgramRun Got = Run({"WorkedExample.nes", "short.nes", "FlagCarry.nes"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Out,
            "WorkedExample.nes: 7 blocks -> WorkedExample.txt\n"
            "FlagCarry.nes: 3 blocks -> FlagCarry.txt\n"
            "3 images: 2 listed, 1 refused, 0 failed\n");
  EXPECT_EQ(Got.Err, "short.nes: File too short\n");
  EXPECT_TRUE(SameText(File("WorkedExample.txt"), WorkedExampleListing()));
  EXPECT_TRUE(SameText(File("FlagCarry.txt"), FlagCarryListing(false)));
  EXPECT_TRUE(SameText(File("1.txt"), FlagCarryBlockFile(false)));
  EXPECT_FALSE(std::filesystem::exists(Folder / "short.txt"));
}

TEST_F(Cli, ExitsWithZeroWhenEveryImageWasListed) {
  CopyFixture("FlagCarry");
  std::filesystem::create_directory(Folder / "roms");
  CopyFixture("Program", "roms/game.nes");

  const ProgramRun Got = Run({"FlagCarry.nes", "roms/game.nes"});

  EXPECT_EQ(Got.Status, 0);
  EXPECT_EQ(Got.Out,
            "FlagCarry.nes: 3 blocks -> FlagCarry.txt\n"
            "roms/game.nes: 17 blocks -> roms/game.txt\n"
            "2 images: 2 listed, 0 refused, 0 failed\n");
  EXPECT_EQ(Got.Err, "");
  EXPECT_TRUE(SameText(File("FlagCarry.txt"), FlagCarryListing(true)));
  // FlagCarry's listing pass leaves Z unknown, which the program's trace never consults
  // before it sets Z itself; its result is the one of a fresh process.
  EXPECT_TRUE(SameText(File("roms/game.txt"), ProgramListing()));
  EXPECT_TRUE(SameText(File("1.txt"), ProgramBlockFile())) << "1.txt in the current directory";
}

TEST_F(Cli, AFileFailureIsPrintedWithItsFullStopAndTheRunGoesOn) {
  CopyFixture("WorkedExample");
  std::filesystem::create_directory(Folder / "WorkedExample.txt");
  CopyFixture("TwoBanks");

  const ProgramRun Got = Run({"WorkedExample.nes", "TwoBanks.nes"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Err, "WorkedExample.nes: WorkedExample.txt: File access denied.\n");
  EXPECT_EQ(Got.Out,
            "TwoBanks.nes: 5 blocks -> TwoBanks.txt\n"
            "2 images: 1 listed, 0 refused, 1 failed\n");
  EXPECT_TRUE(SameText(File("TwoBanks.txt"), TwoBanksListing()));
  EXPECT_TRUE(SameText(File("1.txt"), TwoBanksBlockFile()));
}

// The line names the image and the file that failed: here 1.txt, not the image's listing.
TEST_F(Cli, AFailedBlockFileIsNamed) {
  CopyFixture("WorkedExample", "game.nes");
  std::filesystem::create_directory(Folder / "1.txt");

  const ProgramRun Got = Run({"game.nes"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Out, "");
  EXPECT_EQ(Got.Err, "game.nes: 1.txt: File access denied.\n");
  EXPECT_FALSE(std::filesystem::exists(Folder / "game.txt"));
}

TEST_F(Cli, AFailedSourceFileIsNamedWithItsImage) {
  CopyFixture("WorkedExample", "game.nes");
  std::filesystem::create_directory(Folder / "game.s");

  const ProgramRun Got = Run({"--ca65", "game.nes"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Out, "game.nes: 7 blocks -> game.txt\n");
  EXPECT_EQ(Got.Err, "game.nes: game.s: File access denied.\n");
}

// An error that the tool has no text of its own for also shows the system's.
TEST(CliMessages, AnUnnamedSystemErrorShowsTheSystemsText) {
  EXPECT_EQ(FailureLine("game.nes", IoError(IoCodeFromErrno(EIO), "1.txt", EIO)),
            "game.nes: 1.txt: I/O error 1005 (Input/output error).");
  EXPECT_EQ(FailureLine("game.nes", IoError(IoCodeFromErrno(ENOSPC), "game.txt", ENOSPC)),
            "game.nes: game.txt: Disk full.");
}

TEST_F(Cli, AnImageThatALoadWouldWriteOverIsRefused) {
  CopyFixture("WorkedExample", "game.txt");
  const std::string Image = File("game.txt");

  const ProgramRun Got = Run({"game.txt"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Err,
            "game.txt: The listing file game.txt is the image itself; writing it would destroy "
            "the image\n");
  EXPECT_EQ(File("game.txt"), Image);
  EXPECT_FALSE(std::filesystem::exists(Folder / "1.txt"));
}

// No file a run writes may be one of its images, under any name: not the image itself (through
// a link), not an image named later in the run, which would be gone before its turn. Such an
// image is refused before anything is written, and the others are listed.
TEST_F(Cli, NoFileOfARunIsWrittenOverAnyOfItsImages) {
  struct Case {
    const char* Name;
    std::vector<std::string> Images;  // fixture copies, made before the run
    std::function<void()> Prepare;
    std::vector<std::string> Arguments;
    std::string Out;
    std::string Err;
  };
  const std::vector<Case> Cases = {
      {"SourceThroughALink",
       {"game.s"},
       [this] { std::filesystem::create_symlink("game.s", Folder / "game.nes"); },
       {"--ca65", "game.nes"},
       "",
       "game.nes: The source file game.s is the image itself; writing it would destroy the "
       "image\n"},
      // clang-format off
      {"SourceIsALaterImage", {"a.nes", "a.s"}, [] {}, {"--ca65", "a.nes", "a.s"},
       "a.s: 7 blocks -> a.txt\na.s: ca65 source -> a.s.s\n"
       "2 images: 1 listed, 1 refused, 0 failed\n",
       "a.nes: The source file a.s is the image a.s of this run; writing it would destroy that "
       // clang-format on
       "image\n"},
      // clang-format off
      {"ListingIsALaterImage", {"a.nes", "a.txt"}, [] {}, {"a.nes", "a.txt"},
       "2 images: 0 listed, 2 refused, 0 failed\n",
       "a.nes: The listing file a.txt is the image a.txt of this run; writing it would destroy "
       "that image\n"
       // clang-format on
       "a.txt: The listing file a.txt is the image itself; writing it would destroy the image\n"},
      {"BlockFileIsALaterImageByAHardLink",
       {"a.nes", "b.nes"},
       [this] { std::filesystem::create_hard_link(Folder / "b.nes", Folder / "1.txt"); },
       // clang-format off
       {"a.nes", "b.nes"},
       "2 images: 0 listed, 2 refused, 0 failed\n",
       "a.nes: The block file 1.txt is the image b.nes of this run; writing it would destroy "
       "that image\n"
       // clang-format on
       "b.nes: The block file 1.txt is the image itself; writing it would destroy the image\n"},
  };
  const std::string Image = ReadFileBytes(FixtureImage("WorkedExample"));
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
      std::filesystem::remove_all(Entry.path());
    for (const std::string& Name : Each.Images) CopyFixture("WorkedExample", Name);
    Each.Prepare();

    const ProgramRun Got = Run(Each.Arguments);

    EXPECT_EQ(Got.Status, 1);
    EXPECT_EQ(Got.Out, Each.Out);
    EXPECT_EQ(Got.Err, Each.Err);
    for (const std::string& Name : Each.Images) EXPECT_TRUE(File(Name) == Image) << Name;
  }
}

// Temporaries of runs that were killed go from each folder the run writes into: those whose
// process is gone and those older than a day. Live writers' files and other names stay.
TEST_F(Cli, TemporariesLeftByKilledRunsAreRemovedFromTheFoldersWritten) {
  const pid_t Gone = GoneProcessId();
  ASSERT_GT(Gone, 0);
  const std::string Dead = std::to_string(Gone);
  const std::string Alive = std::to_string(getpid());
  std::filesystem::create_directory(Folder / "roms");
  CopyFixture("WorkedExample", "roms/game.nes");
  const std::vector<std::string> Removed{".nesdis-" + Dead + "-0123abcd.tmp",
                                         "roms/.nesdis-" + Dead + "-89abcdef.tmp",
                                         ".nesdis-" + Alive + "-00000000.tmp"};  // a day old, below
  const std::vector<std::string> Kept{
      ".nesdis-" + Alive + "-0123abcd.tmp",     ".nesdis-" + Dead + "-0123ABCD.tmp",
      ".nesdis-" + Dead + "-0123abcd.tmp.keep", ".nesdis-" + Dead + "-0123abc.tmp",
      "x.nesdis-" + Dead + "-0123abcd.tmp",     ".nesdis--0123abcd.tmp"};
  for (const auto& Names : {Removed, Kept})
    for (const std::string& Name : Names) WriteFileBytes(Folder / Name, "half");
  std::filesystem::last_write_time(
      Folder / Removed.back(),
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));

  const ProgramRun Got = Run({"roms/game.nes"});

  EXPECT_EQ(Got.Status, 0) << Got.Err;
  for (const std::string& Name : Removed)
    EXPECT_FALSE(std::filesystem::exists(Folder / Name)) << Name;
  for (const std::string& Name : Kept) EXPECT_TRUE(std::filesystem::exists(Folder / Name)) << Name;
}

// A FIFO would hold the run until something wrote to it. The time limit only catches a hang.
TEST_F(Cli, AFifoImageIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((Folder / "fifo.nes").c_str(), 0600), 0);

  const ProgramRun Got = RunCli({"fifo.nes"}, Folder, {.Output = {}, .TimeLimitSeconds = 10});

  EXPECT_EQ(Got.Status, 1) << "killed when it hung";
  EXPECT_EQ(Got.Err, "fifo.nes: File not found\n");
}

TEST_F(Cli, OutputThatCannotBeWrittenFailsTheRun) {
  CopyFixture("WorkedExample");

  const ProgramRun Got =
      RunCli({"WorkedExample.nes"}, Folder, {.Output = "/dev/full", .TimeLimitSeconds = 0});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Err, "nesdis-cli: cannot write to the standard output\n");
  EXPECT_TRUE(SameText(File("WorkedExample.txt"), WorkedExampleListing()));
}

TEST_F(Cli, HelpAndVersionThatCannotBeWrittenFailTheRun) {
  for (const char* Option : {"--help", "--version"}) {
    const ProgramRun Got = RunCli({Option}, Folder, {.Output = "/dev/full", .TimeLimitSeconds = 0});

    EXPECT_EQ(Got.Status, 1) << Option;
    EXPECT_EQ(Got.Err, "nesdis-cli: cannot write to the standard output\n") << Option;
  }
}

// A name cannot make a line of its own, nor send the terminal a control sequence.
TEST_F(Cli, ControlCharactersInNamesAreShownEscaped) {
  const std::string Forged = "x.nes: 1 block -> x.txt\nWorkedExample.nes";
  CopyFixture("WorkedExample", Forged);

  const ProgramRun Got = Run({Forged, "\x1B[2Jmissing\t.nes"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Out,
            "x.nes: 1 block -> x.txt\\nWorkedExample.nes: 7 blocks -> "
            "x.nes: 1 block -> x.txt\\nWorkedExample.txt\n"
            "2 images: 1 listed, 1 refused, 0 failed\n");
  EXPECT_EQ(Got.Err, "\\x1B[2Jmissing\\t.nes: File not found\n");
  EXPECT_TRUE(SameText(File("x.nes: 1 block -> x.txt\nWorkedExample.txt"), WorkedExampleListing()));
}

// C1 controls (as characters and as stray bytes) and bidirectional overrides can move the
// cursor or make a name read as another; well-formed text of other kinds passes as it is.
TEST(CliMessages, ControlsAndOverridesInNamesAreShownEscaped) {
  const std::pair<std::string, std::string> Cases[] = {
      // clang-format off
      {"plain.nes", "plain.nes"},
      {"tab\tnew\nline\rdel\x7F.nes", "tab\\tnew\\nline\\rdel\\x7F.nes"},
      {"csi\xC2\x9B" "2J.nes", "csi\\u009B2J.nes"},
      {"nel\xC2\x85.nes", "nel\\u0085.nes"},
      {"raw\x9B" "2J\x80.nes", "raw\\x9B2J\\x80.nes"},
      {"gnp.\xE2\x80\xAE" "nes", "gnp.\\u202Enes"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202A\\u202B\\u202C\\u202D"},
      {"\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8z\xE2\x81\xA9", "\\u2066x\\u2067y\\u2068z\\u2069"},
      {"caf\xC3\xA9 \xE2\x80\xAF \xF0\x9F\x8E\xAE.nes", "caf\xC3\xA9 \xE2\x80\xAF \xF0\x9F\x8E\xAE.nes"},
      {"latin1 caf\xE9 \xFF.nes", "latin1 caf\xE9 \xFF.nes"},
      // Overlong and cut-short forms are not the characters they seem to be.
      {"over\xC0\x9B.nes", "over\xC0\\x9B.nes"},
      {"cut\xE2\x80", "cut\xE2\\x80"},
      // clang-format on
  };
  for (const auto& [Name, Shown] : Cases) EXPECT_EQ(ShownName(Name), Shown) << Name;
}

TEST_F(Cli, AnImageWithoutProgramBanksIsNotListed) {
  InesImage(0, 1).WriteTo(Folder / "chr-only.nes");

  const ProgramRun Got = Run({"chr-only.nes"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Out, "");
  EXPECT_EQ(Got.Err, "chr-only.nes: No PRG bank\n");
  EXPECT_FALSE(std::filesystem::exists(Folder / "1.txt"));
}

TEST_F(Cli, ACutTraceIsListedWithAWarningSayingWhy) {
  CopyFixture("Endless");
  CopyFixture("Blank");

  const ProgramRun Got = Run({"Endless.nes", "Blank.nes"});

  EXPECT_EQ(Got.Status, 0);
  EXPECT_EQ(Got.Out,
            "Endless.nes: 16384 blocks -> Endless.txt\n"
            "Blank.nes: 2 blocks -> Blank.txt\n"
            "2 images: 2 listed, 0 refused, 0 failed\n");
  EXPECT_EQ(Got.Err,
            // clang-format off
            "Endless.nes: warning: the trace was cut short: the table of code blocks filled up "
            "(16384 blocks) with code still to be followed, and 16384 paths through the code "
            "kept coming back to the same place and were stopped there; some code may be "
            "listed as data\n"
            "Blank.nes: warning: the trace was cut short: 2 paths through the code kept coming "
            "back to the same place and were stopped there; some code may be listed as data\n"
            "Blank.nes: note: the vectors point outside $C000-$FFF9 of PRG bank 0 (NMI $0000, "
            // clang-format on
            "RESET $0000, IRQ $0000), so the trace found little or no code\n");
  EXPECT_TRUE(SameText(File("Endless.txt"), EndlessListing()));
  EXPECT_TRUE(SameText(File("Blank.txt"), BlankListing()));
  EXPECT_TRUE(SameText(File("1.txt"), BlankBlockFile()));
}

// Quiet changes what is printed and nothing else: the files are the same bytes.
TEST_F(Cli, QuietPrintsOnlyErrors) {
  CopyFixture("Endless");
  CopyFixture("WorkedExample");

  const ProgramRun Got = Run({"-q", "Endless.nes", "missing.nes", "WorkedExample.nes"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Out, "");
  EXPECT_EQ(Got.Err, "missing.nes: File not found\n");
  EXPECT_TRUE(SameText(File("Endless.txt"), EndlessListing()));
  EXPECT_TRUE(SameText(File("WorkedExample.txt"), WorkedExampleListing()));
  EXPECT_TRUE(SameText(File("1.txt"), WorkedExampleBlockFile()));
}

TEST_F(Cli, HelpAndVersion) {
  const ProgramRun Help = Run({"--help"});
  EXPECT_EQ(Help.Status, 0);
  EXPECT_NE(Help.Out.find("IMAGE"), std::string::npos) << Help.Out;
  EXPECT_NE(Help.Out.find("--quiet"), std::string::npos) << Help.Out;

  const ProgramRun Version = Run({"--version"});
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Out, std::string("nesdis-cli ") + NESDIS_VERSION + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(Folder));
}

// --bank takes "last" in any case and is given once; a second one is an error in the tool's
// own words.
TEST_F(Cli, TheBankIsGivenOnceAndLastInAnyCase) {
  CopyFixture("TwoBanks");
  for (const char* Last : {"LAST", "Last", "last"}) {
    const ProgramRun Got = Run({"--bank", Last, "TwoBanks.nes"});
    EXPECT_EQ(Got.Status, 0) << Last << Got.Err;
    EXPECT_EQ(Got.Out.substr(0, 14), "TwoBanks.nes: ") << Last;
  }
  const ProgramRun Twice = Run({"--bank", "1", "--bank=0", "TwoBanks.nes"});
  EXPECT_EQ(Twice.Status, 2);
  EXPECT_EQ(Twice.Err,
            "--bank: is given more than once; give one bank\nRun with --help for more "
            "information.\n");
}

TEST_F(Cli, UsageErrorsExitWithTwoAndWriteNothing) {
  CopyFixture("WorkedExample");
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{}, {"--bogus", "WorkedExample.nes"}, {"-q"}}) {
    SCOPED_TRACE(::testing::PrintToString(Arguments));
    const ProgramRun Got = Run(Arguments);
    EXPECT_EQ(Got.Status, 2);
    EXPECT_NE(Got.Err, "");
    EXPECT_FALSE(std::filesystem::exists(Folder / "1.txt"));
    EXPECT_FALSE(std::filesystem::exists(Folder / "WorkedExample.txt"));
  }
}

// An empty DIR (an unset variable in a script) or an input file that is not there is a mistake
// in the command: nothing runs, the plain Load included, and nothing is written beside the image.
TEST_F(Cli, AnEmptyProjectFolderOrAMissingInputFileIsAUsageError) {
  CopyFixture("WorkedExample");
  WriteFileBytes(Folder / "game.mlb", "P:0000:Start\n");
  struct Case {
    std::vector<std::string> Arguments;
    const char* FirstLine;
  };
  const Case Cases[] = {
      // clang-format off
      {{"--project", ""}, "--project: expects a folder's name, not an empty one"},
      {{"--project=", "--verify"}, "--project: expects a folder's name, not an empty one"},
      {{"--project", "", "--verify"}, "--project: expects a folder's name, not an empty one"},
      {{"--project", "", "--cdl", "game.mlb"}, "--project: expects a folder's name, not an empty one"},
      {{"--project", "p", "--cdl", "missing.cdl"}, "--cdl: no such file: missing.cdl"},
      {{"--project", "p", "--cdl", ""}, "--cdl: no such file: "},
      {{"--project", "p", "--labels", "game.mlb", "--labels", "missing.mlb"}, "--labels: no such file: missing.mlb"},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    std::vector<std::string> Arguments = Each.Arguments;
    Arguments.push_back("WorkedExample.nes");
    SCOPED_TRACE(::testing::PrintToString(Arguments));
    const ProgramRun Got = Run(Arguments);
    EXPECT_EQ(Got.Status, 2);
    EXPECT_EQ(Got.Out, "");
    EXPECT_EQ(Got.Err.substr(0, Got.Err.find('\n')), Each.FirstLine);
    for (const char* Written : {"1.txt", "WorkedExample.txt", "WorkedExample.s", "p"})
      EXPECT_FALSE(std::filesystem::exists(Folder / Written)) << Written;
  }
}

}  // namespace
