// nesdis-cli --project: the project of a whole cartridge rebuilds the image byte for byte (with
// --verify, and with make), on assembled cartridges of each wiring, on generated ones of every
// mapper row, and with a trainer and trailing bytes; the folder rules; what the source says.

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CartridgeBytes.h"
#include "EntryImages.h"
#include "GoneProcess.h"
#include "InesImage.h"
#include "LoadSupport.h"
#include "OpcodeUse.h"
#include "ProgramRun.h"
#include "Project.h"

namespace {
namespace fs = std::filesystem;

class ProjectExport : public FolderTest {
 protected:
  ProgramRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Folder); }

  void ExpectIdentical(const std::string& Image, const std::string& Project = "project") {
    const ProgramRun Got = Run({"--project", Project, "--verify", Image});
    EXPECT_EQ(Got.Status, 0) << Got.Err;
    EXPECT_NE(Got.Out.find(Image + ": round trip: identical"), std::string::npos)
        << Got.Out << Got.Err;
  }

  std::string ProjectFile(const std::string& Name, const std::string& Project = "project") {
    return ReadFileBytes(Folder / Project / Name);
  }
};

bool Holds(const std::string& Text, const std::string& Line) {
  return Text.find(Line) != std::string::npos;
}

TEST_F(ProjectExport, AssembledCartridgesOfEachWiringRebuildIdentically) {
  for (const char* Name :
       {"Nrom32", "Uxrom", "Mmc3", "Axrom", "FlagJoin", "WorkedExample", "TwoBanks"}) {
    SCOPED_TRACE(Name);
    CopyFixture(Name);
    ExpectIdentical(std::string(Name) + ".nes", std::string("p-") + Name);
  }
}

// Random PRG bytes, mostly documented opcodes so that walks run long, vectors into ROM: every
// layout of the table (and an unknown mapper) with much code of every opcode, undocumented
// ones, overlapping instructions, jumps between banks and inferred entries.
TEST_F(ProjectExport, GeneratedCartridgesOfEveryMapperRowRebuildIdentically) {
  std::vector<unsigned> Mappers{99};
  for (const MapperRow* Row : MapperRows()) Mappers.push_back(Row->Number);
  std::uint32_t Seed = 2026;
  for (const unsigned Mapper : Mappers) {
    SCOPED_TRACE(Mapper);
    CartridgeBytes Made(Mapper, 64);
    for (std::uint8_t& Each : Made.Prg) {
      do {
        Seed = Seed * 1664525u + 1013904223u;
        Each = static_cast<std::uint8_t>(Seed >> 24);
      } while (IsUndocumented(Each) && (Seed & 0xF0) != 0);
    }
    Made.Vectors(0x8000 + (Seed & 0x3FFF), 0xC000 + (Seed >> 18), 0xE123);
    const std::string Name = "gen" + std::to_string(Mapper) + ".nes";
    WriteFileBytes(Folder / Name, Made.File());
    ExpectIdentical(Name, "p" + std::to_string(Mapper));
  }
}

// Banks whose vectors place them (MMC1 programs at $C000 beside a game's bank at $8000, 16 KB
// of AxROM at $C000, four 32 KB banks of BNROM): each rebuilds, linked where it runs, and a
// bank's call into its own window is a label of its own.
TEST_F(ProjectExport, BanksPlacedByTheirVectorsRebuildIdenticallyWhereTheyRun) {
  for (const EntryImage& Each : EntryImages()) {
    SCOPED_TRACE(Each.Name);
    WriteFileBytes(Folder / (Each.Name + ".nes"), Each.Bytes.File());
    ExpectIdentical(Each.Name + ".nes", Each.Name);
  }
  const std::string Link = ProjectFile("link.cfg", "mmc1-multi");
  EXPECT_TRUE(Holds(Link, "PRG00:    start = $C000, size = $004000")) << Link;
  EXPECT_TRUE(Holds(Link, "PRG01:    start = $C000, size = $004000")) << Link;
  EXPECT_TRUE(Holds(Link, "PRG02:    start = $8000, size = $004000")) << Link;
  EXPECT_TRUE(Holds(ProjectFile("prg00.s", "mmc1-multi"), "jsr B00_C010\n"));
  EXPECT_TRUE(
      Holds(ProjectFile("link.cfg", "axrom-16k"), "PRG00:    start = $C000, size = $004000"));
}

// Code that runs on into the vectors: the bytes F0 FF at $FFFA are both the NMI vector ($FFF0)
// and a beq whose operand is the byte $FF. The instruction's operand is its own, never the
// vector word's label (which would rebuild as a branch to $FFF0), in the project and in the
// Load's bank source alike.
TEST_F(ProjectExport, CodeThatRunsIntoTheVectorsKeepsItsOwnOperands) {
  InesImage(1, 1)
      .Put(0xFFF0, {0xA9, 0x01, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA})  // lda #1, nop ...
      .Vectors(0xFFF0, 0xFFF0, 0xFFF0)
      .WriteTo(Folder / "vectors.nes");
  ExpectIdentical("vectors.nes");
  EXPECT_FALSE(Holds(ProjectFile("prg00.s"), "beq LFFF0")) << ProjectFile("prg00.s");
  const ProgramRun Bank = Run({"--ca65", "--verify", "vectors.nes"});
  EXPECT_EQ(Bank.Status, 0) << Bank.Err;
  EXPECT_TRUE(Holds(Bank.Out, "vectors.nes: round trip: identical")) << Bank.Out << Bank.Err;
}

// The Load refuses such an image, saying what it holds and that the project takes it; its
// project keeps both parts as files.
TEST_F(ProjectExport, TrainerAndTrailingBytesAreRebuiltExactly) {
  std::string Image = ReadFileBytes(FixtureImage("Nrom32"));
  Image[6] = static_cast<char>(Image[6] | 0x04);
  const std::string Trainer(512, '\x5A');
  Image.insert(16, Trainer);
  const std::string Trailing = "trailing bytes\n";
  Image += Trailing;
  WriteFileBytes(Folder / "odd.nes", Image);
  const ProgramRun Refused = Run({"odd.nes"});
  EXPECT_NE(Refused.Status, 0);
  EXPECT_EQ(Refused.Err,
            "odd.nes: File is corrupt: a 512-byte trainer before the PRG banks and 15 bytes after "
            "the last CHR bank; --project takes the image whole\n");
  EXPECT_FALSE(fs::exists(Folder / "odd.txt"));
  ExpectIdentical("odd.nes");
  EXPECT_EQ(ProjectFile("trainer.bin"), Trainer);
  EXPECT_EQ(ProjectFile("trailing.bin"), Trailing);
}

TEST_F(ProjectExport, MakeRebuildsTheImageUnderItsOwnName) {
  const std::string Name = "it's $a game";
  CopyFixture("Uxrom", Name + ".nes");
  ASSERT_EQ(Run({"-q", "--project", "project", Name + ".nes"}).Status, 0);
  const ProgramRun Made = RunProgram({"make", "-C", "project"}, Folder);
  ASSERT_EQ(Made.Status, 0) << Made.Out << Made.Err;
  EXPECT_EQ(ProjectFile(Name + ".nes"), ReadFileBytes(Folder / (Name + ".nes")));
  // The built files are the project's own: a second run replaces the project over them.
  EXPECT_EQ(Run({"-q", "--project", "project", Name + ".nes"}).Status, 0);
}

TEST_F(ProjectExport, WritesOnlyIntoANewEmptyOrItsOwnFolder) {
  CopyFixture("Mmc3");
  CopyFixture("Nrom32");
  fs::create_directories(Folder / "mine");
  WriteFileBytes(Folder / "mine" / "notes.txt", "keep me");
  const ProgramRun Foreign = Run({"--project", "mine", "Mmc3.nes"});
  EXPECT_EQ(Foreign.Status, 1);
  EXPECT_EQ(
      Foreign.Err,
      "Mmc3.nes: mine holds files nesdis did not write (notes.txt); give a new or empty folder.\n");
  EXPECT_EQ(ReadFileBytes(Folder / "mine" / "notes.txt"), "keep me");
  EXPECT_FALSE(fs::exists(Folder / "mine" / "main.s"));

  const ProgramRun IntoImage = Run({"--project", "Nrom32.nes", "Mmc3.nes"});
  EXPECT_EQ(IntoImage.Status, 1);
  EXPECT_EQ(IntoImage.Err, "Mmc3.nes: Nrom32.nes is not a folder.\n");

  // Over its own project of another image: the banks that image does not have go.
  ASSERT_EQ(Run({"-q", "--project", "project", "Mmc3.nes"}).Status, 0);
  EXPECT_TRUE(fs::exists(Folder / "project" / "prg07.s"));
  ASSERT_EQ(Run({"-q", "--project", "project", "Nrom32.nes"}).Status, 0);
  EXPECT_FALSE(fs::exists(Folder / "project" / "prg07.s"));
  EXPECT_FALSE(fs::exists(Folder / "project" / "Mmc3.cdl"));
  EXPECT_TRUE(fs::exists(Folder / "project" / "Nrom32.cdl"));
}

TEST_F(ProjectExport, TheImageInsideTheFolderIsNeverWritten) {
  fs::create_directories(Folder / "project");
  const std::string Image = ReadFileBytes(FixtureImage("Uxrom"));
  WriteFileBytes(Folder / "project" / "chr.bin", Image);  // not the tool's: refused as such
  EXPECT_EQ(Run({"-q", "--project", "project", "project/chr.bin"}).Status, 1);
  EXPECT_EQ(ReadFileBytes(Folder / "project" / "chr.bin"), Image);
}

// A file of its own project that is the image under another name (a link put in its place
// after a run, or the manifest in a folder that holds nothing else) is refused as every output
// of a run that is its image is, and nothing is written.
TEST_F(ProjectExport, AProjectFileThatIsTheImageIsRefused) {
  const struct {
    const char* Name;
    bool Symbolic;
    bool AfterARun;
  } Cases[] = {{"main.s", false, true}, {"main.s", true, true}, {".nesdis-project", false, false}};
  CopyFixture("Uxrom");
  const std::string Image = ReadFileBytes(Folder / "Uxrom.nes");
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Name) + (Case.Symbolic ? " (symbolic link)" : " (hard link)"));
    fs::remove_all(Folder / "project");
    fs::create_directories(Folder / "project");
    if (Case.AfterARun) {
      ASSERT_EQ(Run({"-q", "--project", "project", "Uxrom.nes"}).Status, 0);
    }
    const fs::path Link = Folder / "project" / Case.Name;
    fs::remove(Link);
    if (Case.Symbolic)
      fs::create_symlink(Folder / "Uxrom.nes", Link);
    else
      fs::create_hard_link(Folder / "Uxrom.nes", Link);
    const ProgramRun Refused = Run({"--project", "project", "Uxrom.nes"});
    EXPECT_EQ(Refused.Status, 1);
    EXPECT_EQ(Refused.Out, "");
    EXPECT_EQ(Refused.Err, "Uxrom.nes: The project file project/" + std::string(Case.Name) +
                               " is the image itself; writing it would destroy the image.\n");
    EXPECT_EQ(ReadFileBytes(Folder / "Uxrom.nes"), Image);
    EXPECT_EQ(fs::exists(Folder / "project" / "prg00.s"), Case.AfterARun);
  }
}

// After a run, the folder may hold only the project's own files, as plain files: a user's file
// that looks like the writer's temporary, or a link at a name the project or make writes (which
// would send the next write outside the folder), is refused, and nothing is written.
TEST_F(ProjectExport, LinksAndLookalikesInItsOwnFolderAreRefused) {
  CopyFixture("Nrom32");
  const fs::path Outside = Folder / "outside.txt";
  const struct {
    const char* Name;
    bool Link;  // a symbolic link to Outside, else a file of the user's
    bool Dangling;
  } Cases[] = {{".nesdis-my-notes.tmp", false, false},
               {".nesdis-1-0123ABCD.tmp", false, false},
               {"main.o", true, false},
               {"Nrom32.nes", true, true},
               {"Makefile", true, false},
               {".nesdis-project", true, false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(Folder / "project");
    ASSERT_EQ(Run({"-q", "--project", "project", "Nrom32.nes"}).Status, 0);
    const fs::path At = Folder / "project" / Case.Name;
    // The manifest's link leads to a true copy of it: only being a link is wrong.
    const std::string Kept =
        Case.Name == std::string(ManifestName) ? ReadFileBytes(At) : "the user's";
    WriteFileBytes(Outside, Kept);
    if (Case.Link) {
      fs::remove(At);
      if (Case.Dangling) fs::remove(Outside);
      fs::create_symlink(Outside, At);
    } else {
      WriteFileBytes(At, "notes");
    }
    fs::remove(Folder / "project" / "main.s");  // a run that writes brings it back
    const ProgramRun Refused = Run({"--project", "project", "Nrom32.nes"});
    EXPECT_EQ(Refused.Status, 1);
    EXPECT_EQ(Refused.Err, "Nrom32.nes: project holds files nesdis did not write (" +
                               std::string(Case.Name) + "); give a new or empty folder.\n");
    EXPECT_FALSE(fs::exists(Folder / "project" / "main.s"));
    if (Case.Dangling)
      EXPECT_FALSE(fs::exists(Outside));
    else
      EXPECT_EQ(ReadFileBytes(Outside), Kept);
  }
}

// What killed runs left in the folder (the writer's temporaries, by their exact name) is taken
// as the tool's own and goes; a live writer's stays.
TEST_F(ProjectExport, TemporariesOfKilledRunsInTheFolderAreSwept) {
  CopyFixture("Nrom32");
  ASSERT_EQ(Run({"-q", "--project", "project", "Nrom32.nes"}).Status, 0);
  const pid_t Gone = GoneProcessId();
  ASSERT_GT(Gone, 0);
  const fs::path Stale = Folder / "project" / (".nesdis-" + std::to_string(Gone) + "-0123abcd.tmp");
  const fs::path Alive =
      Folder / "project" / (".nesdis-" + std::to_string(getpid()) + "-0123abcd.tmp");
  WriteFileBytes(Stale, "half");
  WriteFileBytes(Alive, "half");
  const ProgramRun Got = Run({"-q", "--project", "project", "Nrom32.nes"});
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_FALSE(fs::exists(Stale));
  EXPECT_TRUE(fs::exists(Alive));
}

// A manifest edited to name itself is still the folder's manifest after the next run, and
// the run after that takes the folder as its own.
TEST_F(ProjectExport, AManifestThatNamesItselfStays) {
  CopyFixture("Nrom32");
  ASSERT_EQ(Run({"-q", "--project", "project", "Nrom32.nes"}).Status, 0);
  const fs::path Manifest = Folder / "project" / ManifestName;
  const std::string Written = ReadFileBytes(Manifest);
  WriteFileBytes(Manifest, Written + ManifestName + "\n.\n..\n");
  ASSERT_EQ(Run({"-q", "--project", "project", "Nrom32.nes"}).Status, 0);
  EXPECT_EQ(ReadFileBytes(Manifest), Written);
  const ProgramRun Again = Run({"-q", "--project", "project", "Nrom32.nes"});
  EXPECT_EQ(Again.Status, 0) << Again.Err;
}

// A folder named by a link that leads nowhere is told as that, not as the error creating it
// gives.
TEST_F(ProjectExport, AFolderThatIsALinkToNothingIsToldAsSuch) {
  CopyFixture("Nrom32");
  fs::create_symlink(Folder / "gone", Folder / "project");
  const ProgramRun Got = Run({"--project", "project", "Nrom32.nes"});
  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Err, "Nrom32.nes: project is a symbolic link to " + (Folder / "gone").string() +
                         ", which does not exist.\n");
  EXPECT_FALSE(fs::exists(Folder / "gone"));
}

// A run over its own folder removes what the earlier run wrote and it does not, but never the
// image it reads: here the image an earlier project built, reached through a link.
TEST_F(ProjectExport, AnEarlierFileThatIsTheImageIsNotRemoved) {
  CopyFixture("Mmc3");
  ASSERT_EQ(Run({"-q", "--project", "project", "Mmc3.nes"}).Status, 0);
  fs::copy_file(Folder / "Mmc3.nes", Folder / "project" / "Mmc3.nes");  // as make builds it
  fs::create_symlink(Folder / "project" / "Mmc3.nes", Folder / "hack.nes");
  const std::string Image = ReadFileBytes(Folder / "Mmc3.nes");

  const ProgramRun Got = Run({"-q", "--project", "project", "hack.nes"});
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_EQ(ReadFileBytes(Folder / "project" / "Mmc3.nes"), Image);
  EXPECT_FALSE(fs::exists(Folder / "project" / "Mmc3.cdl"));
  EXPECT_TRUE(fs::exists(Folder / "project" / "hack.cdl"));
}

TEST_F(ProjectExport, SourceNamesRegistersLabelsAndInferredEntries) {
  CopyFixture("Uxrom");
  CopyFixture("Mmc3");
  ASSERT_EQ(Run({"-q", "--project", "ux", "Uxrom.nes"}).Status, 0);
  ASSERT_EQ(Run({"-q", "--project", "mmc3", "Mmc3.nes"}).Status, 0);
  const std::string Fixed = ProjectFile("prg03.s", "ux");
  EXPECT_TRUE(Holds(Fixed, "sta UXROM_BANK\n"));
  EXPECT_TRUE(Holds(Fixed, "jsr B01_8000                ; inferred bank 1\n"));
  EXPECT_TRUE(Holds(Fixed, "lda LC100\n"));
  EXPECT_TRUE(Holds(Fixed, ".word Nmi                   ; NMI\n"));
  const std::string Switched = ProjectFile("prg01.s", "ux");
  EXPECT_TRUE(Holds(
      Switched,
      "; an inferred entry: called from another bank into this window, not proven\nB01_8000:"));
  EXPECT_TRUE(Holds(ProjectFile("registers.inc", "ux"), "UXROM_BANK          = $8000\n"));
  EXPECT_TRUE(Holds(ProjectFile("main.s", "ux"),
                    "mapper 2 (UxROM) with 4 PRG banks of 16 KB: $8000 switched, $C000 bank 3"));
  EXPECT_TRUE(
      Holds(ProjectFile("main.s", "ux"), "; flags 6: mapper low nibble 2, vertical mirroring\n"));
  EXPECT_TRUE(Holds(ProjectFile("prg07.s", "mmc3"), "sta MMC3_BANK_SELECT\n"));
  EXPECT_TRUE(Holds(ProjectFile("prg07.s", "mmc3"), "jsr LC000\n"));
  EXPECT_TRUE(Holds(ProjectFile("link.cfg", "mmc3"), "PRG03:    start = $A000, size = $002000"));
}

TEST_F(ProjectExport, CodeDataLogMarksCodeAndDataPerPrgByteThenChr) {
  CopyFixture("Nrom32");
  ASSERT_EQ(Run({"-q", "--project", "project", "Nrom32.nes"}).Status, 0);
  const std::string Log = ProjectFile("Nrom32.cdl");
  ASSERT_EQ(Log.size(), 32768u + 8192u);
  EXPECT_EQ(Log[0x0000], 1);  // SEI at $8000
  EXPECT_EQ(Log[0x0002], 1);  // inside JSR
  EXPECT_EQ(Log[0x0100], 2);  // the table at $8100
  EXPECT_EQ(Log[0x0102], 0);
  EXPECT_EQ(Log[0x7FFA], 2);  // the vectors are read
  EXPECT_TRUE(std::all_of(Log.begin() + 32768, Log.end(), [](char Each) { return Each == 0; }));
}

TEST_F(ProjectExport, TakesOneImageAndVerifyNeedsSomethingToVerify) {
  CopyFixture("Nrom32");
  CopyFixture("Mmc3");
  const ProgramRun Two = Run({"--project", "p", "Nrom32.nes", "Mmc3.nes"});
  EXPECT_EQ(Two.Status, 2);
  EXPECT_EQ(Two.Err, "nesdis-cli: --project takes one image\n");
  EXPECT_EQ(Run({"--project", "p", "--ca65", "Nrom32.nes"}).Status, 2);
  EXPECT_FALSE(fs::exists(Folder / "p"));
}

// The bytes after a call that its routine takes: the call, its data as rows, then the code
// after it under its label; a jump engine's table as its entries' labels.
TEST_F(ProjectExport, DataAfterACallIsWrittenAsRowsAfterTheCall) {
  CopyFixture("InlineData");
  ExpectIdentical("InlineData.nes");
  const std::string Source = ProjectFile("prg00.s");
  EXPECT_TRUE(Holds(Source,
                    "                jsr LC032\n"
                    "                .byte \"HELLO,\", $0A, \"WORLD\", 0\n"
                    "LC014:          jsr LC032\n"
                    "                .byte 0\n"
                    "LC018:          jsr LC053\n"
                    "                .byte $20,$60\n"
                    "LC01D:          jsr LC074\n"
                    "                .byte $03,$4C,$00,$00\n"
                    "LC024:          ldx #$00\n"))
      << Source;
  EXPECT_TRUE(Holds(Source,
                    "LC097:          jsr LC0A0\n"
                    "LC09A:          .addr LC0B5, LC0BB, LC0C1   ; jump engine's table\n"
                    "LC0A0:          asl a\n"))
      << Source;
}
}  // namespace

namespace {
// The vectors' targets are named and the summary says so; --addresses gives each line its CPU
// address and bytes, in the project and in --ca65, and wants one of the two.
TEST_F(ProjectExport, VectorTargetsAreNamedAndAddressesGoIntoTheComments) {
  CopyFixture("Uxrom");
  const ProgramRun Made = Run({"--project", "ad", "--addresses", "--verify", "Uxrom.nes"});
  ASSERT_EQ(Made.Status, 0) << Made.Err;
  EXPECT_TRUE(Holds(Made.Out, "; vectors NMI=Nmi, RESET=Reset, IRQ=Nmi)\n")) << Made.Out;
  const std::string Fixed = ProjectFile("prg03.s", "ad");
  for (const char* Line : {
           "Reset:          lda #$01                    ; $C000: A9 01\n",
           "                jsr B01_8000                ; $C005: 20 00 80 inferred bank 1\n",
           "                .res 241, $EA               ; $C00F: EA (241 bytes)\n",
           ".segment \"PRG03_VECTORS\"\n",
           "                .word Reset                 ; $FFFC: 00 C0    RESET\n",
       })
    EXPECT_TRUE(Holds(Fixed, Line)) << Line << Fixed;
  EXPECT_TRUE(Holds(ProjectFile("link.cfg", "ad"),
                    "    PRG03_VECTORS: load = PRG03, type = ro, start = $FFFA;\n"));

  const ProgramRun Bank = Run({"--ca65", "--addresses", "--verify", "--bank", "last", "Uxrom.nes"});
  ASSERT_EQ(Bank.Status, 0) << Bank.Err;
  EXPECT_TRUE(Holds(ReadFileBytes(Folder / "Uxrom.s"), "; $C002: 8D 00 80\r\n"));

  const ProgramRun Alone = Run({"--addresses", "Uxrom.nes"});
  EXPECT_EQ(Alone.Status, 2);
  EXPECT_TRUE(Holds(Alone.Err, "--addresses: needs --project or --ca65")) << Alone.Err;
}
}  // namespace
