// The project file DIR/nesdis.toml: each hint changes the source where it says, with a comment,
// and the project still rebuilds the image; the folder alone makes the project again; a file
// that is wrong, or an image that is not the one it records, is told at its place and nothing
// is written; a hint the board or the code contradicts is applied and warned of; and a user's
// session of edits and hints builds what the user wrote.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "LoadSupport.h"
#include "ProgramRun.h"
#include "Project.h"
#include "ProjectFile.h"

namespace {
namespace fs = std::filesystem;

bool Holds(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

std::string Repeated(const std::string& Text, int Times) {
  std::string Out;
  for (int Each = 0; Each < Times; ++Each) Out += Text;
  return Out;
}

std::map<std::string, std::string> FolderFiles(const fs::path& Folder) {
  std::map<std::string, std::string> Files;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
    Files[Entry.path().filename().string()] = ReadFileBytes(Entry.path());
  return Files;
}

class ProjectFileRun : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    CopyFixture("Hints");
  }
  ProgramRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Folder); }
  fs::path In(const std::string& Name) const { return Folder / "p" / Name; }
  // The project of the fixture, with Hints added to the project file it wrote, made again.
  ProgramRun WithHints(const std::string& Hints, const std::vector<std::string>& More = {}) {
    const ProgramRun First = Run({"-q", "--project", "p", "Hints.nes"});
    EXPECT_EQ(First.Status, 0) << First.Err;
    WriteFileBytes(In(ProjectFileName), ReadFileBytes(In(ProjectFileName)) + Hints);
    std::vector<std::string> Arguments{"--project", "p"};
    Arguments.insert(Arguments.end(), More.begin(), More.end());
    return Run(Arguments);
  }
};

// Each hint alone: the lines of the source it changes, and the project rebuilds the image.
TEST_F(ProjectFileRun, EachHintChangesTheSourceWhereItSaysAndTheProjectRebuilds) {
  struct Case {
    const char* Hint;
    const char* File;
    std::vector<std::string> Lines;  // each in the file, in this order
  };
  const Case Cases[] = {
      {"[[code]]\nbank = 0\naddress = 0x8100\n",
       "prg00.s",
       {"; hint: code starts here\nB00_8100:       lda #$01\n"}},
      // Without it the walk takes the bytes the branch skips for lda #$EA.
      {"[[data]]\nbank = 3\naddress = 0xC008\nlast = 0xC009\n",
       "prg03.s",
       {"; hint: data to $C009\nLC008:          .byte $A9,$EA\n"}},
      {"[[data]]\nbank = 3\naddress = 0xC110\nlast = 0xC113\nkind = \"addresses\"\n",
       "prg03.s",
       {"; hint: addresses to $C113\nLC110:          .word Nmi", "                .word LC01B\n"}},
      {"[[data]]\nbank = 3\naddress = 0xC110\nlast = 0xC113\nkind = \"words\"\n",
       "prg03.s",
       {"; hint: words to $C113\nLC110:          .word $C01E,$C01B\n"}},
      // Text without a character table: ASCII, with no .charmap.
      {"[[data]]\nbank = 3\naddress = 0xC015\nlast = 0xC019\nkind = \"text\"\n",
       "prg03.s",
       {"jsr LC080\n; hint: text to $C019\nLC015:          .byte \"HELLO\"\n"}},
      // A table of bank calls: each target in the bank its third byte names.
      {"[[table]]\nbank = 3\naddress = 0xC100\ncount = 2\nstride = 3\nbank_byte = 2\n",
       "prg02.s",
       {"B02_8010:       ldy #$03\n                rts\n"}},
      // Without it the walk runs into the string after the call (pha, eor, jmp).
      {"[[inline]]\nbank = 3\naddress = 0xC080\nkind = \"zero-terminated\"\n",
       "prg03.s",
       {"jsr LC080\n                .byte \"HELLO\", 0\nLC01B:          jmp LC01B\n",
        "; hint: takes a zero-terminated string after its call\nLC080:"}},
      {"[[call]]\ntarget = 0x8000\nbank = 2\n", "prg03.s", {"jsr B02_8000\n"}},
      // By its site: the one call, whatever the bank the code stored says.
      {"[[call]]\nsite_bank = 3\nsite = 0xC00F\nbank = 1\n",
       "prg03.s",
       {"; hint: reaches bank 1\nLC00F:          jsr B01_8000\n"}},
      {"[[call]]\ntarget = 0x8000\nbank = 2\n",
       "prg02.s",
       {"; hint: calls and jumps to $8000 reach this bank\nB02_8000:       ldy #$02\n"}},
      {"[[name]]\nbank = 3\naddress = 0xC000\nname = \"Start\"\ncomment = \"power on\"\n"
       "[[name]]\naddress = 0x0010\nname = \"TextPointer\"\n",
       "prg03.s",
       {"; power on\n; hint: name\nStart:          sei\n", "sta TextPointer\n"}},
      {"# ルームの名前\n[[name]]\nbank = 3\naddress = 0xC000\nname = \"ルーム\"\n",
       "prg03.s",
       {"; was \"ルーム\"\n; hint: name\n_U30EB_U30FC_U30E0: sei\n"}},
      {"[[name]]\nbank = 0\naddress = 0x8102\ncomment = \"the flag code in RAM reads\"\n",
       "prg00.s",
       {"; hint: the flag code in RAM reads\nB00_8102:       .byte $8D,$00,$03,$60\n"}},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Hint);
    fs::remove_all(Folder / "p");
    const ProgramRun Got = WithHints(Each.Hint, {"--verify"});
    EXPECT_EQ(Got.Status, 0) << Got.Err;
    EXPECT_TRUE(Holds(Got.Out, "Hints.nes: round trip: identical")) << Got.Out;
    const std::string Source = ReadFileBytes(In(Each.File));
    std::size_t From = 0;
    for (const std::string& Line : Each.Lines) {
      const std::size_t At = Source.find(Line, From);
      EXPECT_NE(At, std::string::npos) << Line << "\nin\n" << Source;
      From = At == std::string::npos ? From : At + Line.size();
    }
  }
}

// A bank's window given: MMC3's bank 3, which the code calls at $A000 and which the analysis
// would take to run there, runs at $8000, and the call stays a number.
TEST_F(ProjectFileRun, AHomeHintPlacesTheBankWhereTheCallsWouldNot) {
  CopyFixture("Mmc3");
  ASSERT_EQ(Run({"-q", "--project", "m", "Mmc3.nes"}).Status, 0);
  EXPECT_TRUE(Holds(ReadFileBytes(Folder / "m" / "prg07.s"), "jsr B03_A000"));
  WriteFileBytes(Folder / "m" / ProjectFileName, ReadFileBytes(Folder / "m" / ProjectFileName) +
                                                     "[[home]]\nbank = 3\nwindow = 0x8000\n");
  const ProgramRun Got = Run({"--project", "m", "--verify"});
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_TRUE(Holds(Got.Out, "Mmc3.nes: round trip: identical")) << Got.Out;
  EXPECT_TRUE(Holds(ReadFileBytes(Folder / "m" / "prg03.s"),
                    "; PRG bank 3 of 8, at $8000-$9FFF (switched)"));
  EXPECT_TRUE(
      Holds(ReadFileBytes(Folder / "m" / "prg03.s"), "; hint: this bank runs at $8000\nB03_8000:"));
  EXPECT_TRUE(Holds(ReadFileBytes(Folder / "m" / "prg07.s"), "jsr $A000"));
}

// Text in the game's own encoding: strings of the table's characters, between the .charmap
// lines that make ca65 assemble each as the game's byte and set it back; the project rebuilds.
// A table that cannot be read is told at its line, and nothing is written.
TEST_F(ProjectFileRun, HintedTextIsWrittenThroughTheGamesCharacterTable) {
  std::string Table = "# digits, then letters\n";
  for (int Digit = 0; Digit < 10; ++Digit)
    Table += "0" + std::to_string(Digit) + "=" + std::to_string(Digit) + "\n";
  for (int Letter = 0; Letter < 26; ++Letter) {
    char Line[16];
    std::snprintf(Line, sizeof Line, "%02X=%c\n", 0x0A + Letter, 'A' + Letter);
    Table += Line;
  }
  Table += "FE=<space>\n";  // more than one character: written as its number
  WriteFileBytes(Folder / "game.tbl", Table);
  ASSERT_EQ(Run({"-q", "--project", "p", "Hints.nes"}).Status, 0);
  const std::string Recorded = ReadFileBytes(In(ProjectFileName));
  const auto Lines = std::count(Recorded.begin(), Recorded.end(), '\n');
  fs::remove_all(Folder / "p");
  const ProgramRun Got = WithHints(
      "[text]\ntable = \"../game.tbl\"\n"
      "[[data]]\nbank = 3\naddress = 0xC120\nlast = 0xC12A\nkind = \"text\"\n",
      {"--verify"});
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_TRUE(Holds(Got.Out, "Hints.nes: round trip: identical")) << Got.Out;
  const std::string Source = ReadFileBytes(In("prg03.s"));
  const std::string Set =
      "                .charmap $44, $0D\n                .charmap $45, $0E\n"
      "                .charmap $48, $11\n                .charmap $4C, $15\n"
      "                .charmap $4F, $18\n                .charmap $52, $1B\n"
      "                .charmap $57, $20\n";
  const std::string Back =
      "                .charmap $44, $44\n                .charmap $45, $45\n"
      "                .charmap $48, $48\n                .charmap $4C, $4C\n"
      "                .charmap $4F, $4F\n                .charmap $52, $52\n"
      "                .charmap $57, $57\n";
  EXPECT_TRUE(Holds(Source, "; hint: text to $C12A\n" + Set +
                                "LC120:          .byte \"HELLO\", $FE, \"WORLD\"\n" + Back))
      << Source;
  // The table's own faults, at their lines.
  for (const auto& [Bad, Said] :
       {std::pair<std::string, std::string>{"0A=A\nB=B\n", ":2: expected a line"},
        {"0A=A\n0a=B\n", ":2: byte 0A is given twice"},
        {"0A=\n", ":1: byte 0A has no text"}}) {
    WriteFileBytes(Folder / "game.tbl", Bad);
    const std::map<std::string, std::string> Before = FolderFiles(Folder / "p");
    const ProgramRun Refused = Run({"--project", "p"});
    EXPECT_EQ(Refused.Status, 1);
    EXPECT_TRUE(Holds(Refused.Err, "game.tbl" + Said)) << Refused.Err;
    EXPECT_TRUE(FolderFiles(Folder / "p") == Before);
  }
  fs::remove(Folder / "game.tbl");
  const ProgramRun Missing = Run({"--project", "p"});
  EXPECT_TRUE(Holds(Missing.Err, "p/nesdis.toml:" + std::to_string(Lines + 1) +
                                     ":1: the character table game.tbl cannot be opened"))
      << Missing.Err;
}

// The folder alone makes the same project again, each option as the file records it; an option
// given then takes the recorded one's place. The image is recorded relative to the folder.
TEST_F(ProjectFileRun, TheFolderAloneMakesTheSameProjectAgain) {
  ASSERT_EQ(Run({"-q", "--project", "p", "--addresses", "--report", "Hints.nes"}).Status, 0);
  const std::string File = ReadFileBytes(In(ProjectFileName));
  EXPECT_TRUE(Holds(File, "[image]\npath = \"../Hints.nes\"\nsha256 = \"")) << File;
  EXPECT_TRUE(Holds(File, "addresses = true\nreport = true\n")) << File;
  const std::map<std::string, std::string> First = FolderFiles(Folder / "p");
  const ProgramRun Again = Run({"--project", "p"});
  EXPECT_EQ(Again.Status, 0) << Again.Err;
  EXPECT_EQ(Again.Err, "");
  EXPECT_TRUE(FolderFiles(Folder / "p") == First);
  // Run from elsewhere: the image is found from the folder, not from where the run starts.
  fs::create_directory(Folder / "elsewhere");
  EXPECT_EQ(RunCli({"-q", "--project", "../p"}, Folder / "elsewhere").Status, 0);
  EXPECT_TRUE(FolderFiles(Folder / "p") == First);
}

// A changed image is refused, naming the file, the image and both digests; nothing is written.
// Given on the command line, the same image is taken and recorded.
TEST_F(ProjectFileRun, AnImageThatIsNotTheRecordedOneIsRefused) {
  ASSERT_EQ(Run({"-q", "--project", "p", "Hints.nes"}).Status, 0);
  const std::map<std::string, std::string> First = FolderFiles(Folder / "p");
  std::string Image = ReadFileBytes(Folder / "Hints.nes");
  Image[16 + 0x4000 + 1] = '\x07';  // Task1's ldx #$01 becomes ldx #$07
  WriteFileBytes(Folder / "Hints.nes", Image);
  const ProgramRun Refused = Run({"--project", "p"});
  EXPECT_EQ(Refused.Status, 1);
  const std::string Recorded =
      First.at(ProjectFileName).substr(First.at(ProjectFileName).find("sha256 = \"") + 10, 64);
  EXPECT_TRUE(Holds(Refused.Err, "p/nesdis.toml records an image with SHA-256 " + Recorded))
      << Refused.Err;
  EXPECT_TRUE(Holds(Refused.Err, "Hints.nes has ")) << Refused.Err;
  EXPECT_TRUE(FolderFiles(Folder / "p") == First);
  EXPECT_EQ(Run({"-q", "--project", "p", "Hints.nes"}).Status, 0);
  EXPECT_FALSE(ReadFileBytes(In(ProjectFileName)) == First.at(ProjectFileName));
  EXPECT_EQ(Run({"-q", "--project", "p"}).Status, 0);
}

// A file that cannot be read as a project file is named with the line and column of its first
// fault, and nothing is written; with no file, a folder alone says what is missing.
TEST_F(ProjectFileRun, AWrongFileIsToldAtItsLineAndColumnAndNothingIsWritten) {
  struct Case {
    std::string Added;
    int Line;  // in what is added
    int Column;
    const char* Said;
  };
  const Case Cases[] = {
      {"[[code]\nbank = 0\n", 1, 8, "Error while parsing table header"},
      {"[[code]]\nbank = \"one\"\naddress = 0x8100\n", 2, 8, "bank must be a whole number"},
      {"[[code]]\nbank = 4\naddress = 0x8100\n", 1, 1,
       "bank 4 is not in the image (its banks are 0 to 3)"},
      {"[[code]]\nbank = 0\naddress = 0x10000\n", 3, 11, "address must be from 0 to 0xFFFF"},
      {"[[code]]\nbank = 0\nadress = 0x8100\n", 1, 1, "[[code]] needs address"},
      {"[[code]]\nbank = 0\naddress = 0x7FFF\n", 1, 1, "$7FFF is not in ROM ($8000-$FFFF)"},
      {"[[data]]\nbank = 0\naddress = 0x8100\nlast = 0x8101\nkind = \"longs\"\n", 5, 8,
       "kind must be \"bytes\", \"addresses\", \"text\" or \"words\", not \"longs\" (in "
       "[[data]])"},
      {"[[data]]\nbank = 3\naddress = 0xC110\nlast = 0xC112\nkind = \"words\"\n", 1, 1,
       "words have an even number of bytes"},
      {"[[data]]\nbank = 0\naddress = 0xBFFF\nlast = 0xC000\n", 1, 1,
       "the data runs past the end of bank 0"},
      {"[[cod]]\nbank = 0\n", 1, 3, "unknown table cod"},
      {"[[name]]\naddress = 0x8000\nname = \"Rom\"\n", 1, 1, "a name in ROM needs its bank"},
      // Beyond ASCII only in a comment or a string value (the parser's whitespace test fails on
      // such characters elsewhere).
      {"[[name]]\naddress = 0x10\nnamé = \"x\"\n", 3, 4,
       "a character beyond ASCII may stand only in a comment or in a one-line string value"},
      // Seventeen hints over a whole bank each: more than four times the PRG's 64 KB.
      {Repeated("[[data]]\nbank = 0\naddress = 0x8000\nlast = 0xBFFF\n", 17), 65, 1,
       "the data and table hints cover the PRG more than 4 times over"},
  };
  ASSERT_EQ(Run({"-q", "--project", "p", "Hints.nes"}).Status, 0);
  const std::string Recorded = ReadFileBytes(In(ProjectFileName));
  const auto Lines = std::count(Recorded.begin(), Recorded.end(), '\n');
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Added);
    WriteFileBytes(In(ProjectFileName), Recorded + Each.Added);
    const std::map<std::string, std::string> Before = FolderFiles(Folder / "p");
    const std::string Place = "p/nesdis.toml:" + std::to_string(Lines + Each.Line) + ":" +
                              std::to_string(Each.Column) + ": " + Each.Said;
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"--project", "p"},
          std::vector<std::string>{"--project", "p", "Hints.nes"}}) {
      const ProgramRun Got = Run(Arguments);
      EXPECT_EQ(Got.Status, 1);
      EXPECT_TRUE(Holds(Got.Err, Place)) << Place << "\n" << Got.Err;
      EXPECT_TRUE(FolderFiles(Folder / "p") == Before);
    }
  }
  const ProgramRun Missing = Run({"--project", "q"});
  EXPECT_EQ(Missing.Status, 1);
  EXPECT_TRUE(Holds(Missing.Err, "q/nesdis.toml is missing: give the image")) << Missing.Err;
  EXPECT_FALSE(fs::exists(Folder / "q"));
}

// A hint the code or the board contradicts: applied as given, and warned of with its place on
// the terminal and in the report; the source shows what it did.
TEST_F(ProjectFileRun, AHintTheCodeOrTheBoardContradictsIsAppliedAndWarnedOf) {
  struct Case {
    const char* Hint;  // its table begins the line after the recorded file
    const char* Said;
    const char* File;  // where the source shows the hint applied, or null
    const char* Shown;
  };
  const Case Cases[] = {
      {"[[code]]\nbank = 3\naddress = 0xC002\n",
       "code hinted at bank 3 $C002 lies inside the instruction at $C001, which the walk "
       "reached; the source keeps that one",
       "prg03.s", "; hint: code starts here\nLC002 := * + 1\nLC001:          ldx #$FF\n"},
      {"[[home]]\nbank = 0\nwindow = 0xC000\n",
       "bank 0 cannot be at $C000: the board keeps bank 3 at $C000; the hint is applied as given",
       "prg00.s", "; PRG bank 0 of 4, at $C000-$FFFF (switched)"},
      {"[[call]]\nsite_bank = 3\nsite = 0xC00A\nbank = 1\n",
       "the walk found no call or jump into a switched window at bank 3 $C00A; the hint has no "
       "effect",
       nullptr, nullptr},
      {"[[data]]\nbank = 3\naddress = 0xC003\nlast = 0xC003\n",
       "data hinted at bank 3 $C003-$C003 is run into by the instruction at $C001; kept as data",
       "prg03.s", "; hint: data to $C003\nLC003:          .byte $9A,"},
      {"[[data]]\nbank = 3\naddress = 0xC080\nlast = 0xC0FF\n",
       "data hinted at bank 3 $C080-$C0FF is entered by the code at $C012 (to $C080); kept as "
       "data",
       "prg03.s", "jsr LC080\n"},
  };
  ASSERT_EQ(Run({"-q", "--project", "p", "Hints.nes"}).Status, 0);
  const std::string Recorded = ReadFileBytes(In(ProjectFileName));
  const std::string Place =
      "p/nesdis.toml:" + std::to_string(std::count(Recorded.begin(), Recorded.end(), '\n') + 1) +
      ":1: ";
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Hint);
    WriteFileBytes(In(ProjectFileName), Recorded + Each.Hint);
    const ProgramRun Got = Run({"--project", "p", "--report", "--verify"});
    EXPECT_EQ(Got.Status, 0) << Got.Err;
    EXPECT_TRUE(Holds(Got.Err, "Hints.nes: warning: " + Place + Each.Said + "\n")) << Got.Err;
    const std::string Report = ReadFileBytes(In("report.txt"));
    EXPECT_TRUE(Holds(Report, "each applied as given):\n  " + Place + Each.Said + "\n")) << Report;
    if (Each.File != nullptr) {
      EXPECT_TRUE(Holds(ReadFileBytes(In(Each.File)), Each.Shown)) << ReadFileBytes(In(Each.File));
    }
  }
}

// A project file written by hand into a new folder, with the image's path and a hint but no
// digest: the folder alone makes the project, the file stays the user's, nesdis's version of
// it beside it; without a path the image must be given.
TEST_F(ProjectFileRun, AFileWrittenByHandMakesTheProjectOfANewFolder) {
  fs::create_directory(Folder / "p");
  const std::string Users =
      "# my hints\n[image]\npath = \"../Hints.nes\"\n[[code]]\nbank = 0\naddress = 0x8100\n";
  WriteFileBytes(In(ProjectFileName), Users);
  const ProgramRun Got = Run({"--project", "p", "--verify"});
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_TRUE(Holds(ReadFileBytes(In("prg00.s")), "; hint: code starts here\nB00_8100:"));
  EXPECT_EQ(ReadFileBytes(In(ProjectFileName)), Users);
  const std::string Made = ReadFileBytes(In(ProjectFileName + std::string(".new")));
  EXPECT_TRUE(Holds(Made, "[image]\npath = \"../Hints.nes\"\nsha256 = \"")) << Made;
  EXPECT_TRUE(Holds(Made, "\n[[code]]\nbank = 0\naddress = 0x8100\n")) << Made;
  fs::create_directory(Folder / "q");
  WriteFileBytes(Folder / "q" / ProjectFileName, "[[code]]\nbank = 0\naddress = 0x8100\n");
  const ProgramRun Nameless = Run({"--project", "q"});
  EXPECT_EQ(Nameless.Status, 1);
  EXPECT_TRUE(Holds(Nameless.Err, "q/nesdis.toml names no image: give the image")) << Nameless.Err;
  EXPECT_EQ(Run({"-q", "--project", "q", "Hints.nes"}).Status, 0);
}

// A session: the project, an edit of a routine in a bank's source, a hint added to the project
// file, the project made again from its folder, and make: the image is the original but for the
// edit, and the hint took effect in the new version of the sources nesdis wrote.
TEST_F(ProjectFileRun, AUsersEditsAndHintsSurviveARerunAndBuildWhatTheyWrote) {
  ASSERT_EQ(Run({"-q", "--project", "p", "Hints.nes"}).Status, 0);
  std::string Bank1 = ReadFileBytes(In("prg01.s"));
  const std::size_t At = Bank1.find("ldx #$01");
  ASSERT_NE(At, std::string::npos) << Bank1;
  Bank1.replace(At, 8, "ldx #$07");
  WriteFileBytes(In("prg01.s"), Bank1);
  WriteFileBytes(In(ProjectFileName), ReadFileBytes(In(ProjectFileName)) +
                                          "\n# the routine code in RAM calls\n"
                                          "[[code]]\nbank = 0\naddress = 0x8100\n");
  const ProgramRun Again = Run({"--project", "p"});
  EXPECT_EQ(Again.Status, 0) << Again.Err;
  EXPECT_TRUE(Holds(Again.Err, "p/prg01.s was changed since nesdis wrote it: kept")) << Again.Err;
  EXPECT_TRUE(Holds(Again.Err, "p/nesdis.toml was changed since nesdis wrote it: kept"))
      << Again.Err;
  EXPECT_TRUE(Holds(ReadFileBytes(In("prg00.s")), "; hint: code starts here\nB00_8100:"));
  EXPECT_TRUE(Holds(ReadFileBytes(In(ProjectFileName)), "# the routine code in RAM calls"));
  const ProgramRun Made = RunProgram({"make", "-C", "p"}, Folder);
  ASSERT_EQ(Made.Status, 0) << Made.Out << Made.Err;
  std::string Expected = ReadFileBytes(Folder / "Hints.nes");
  Expected[16 + 0x4000 + 1] = '\x07';
  EXPECT_TRUE(ReadFileBytes(In("Hints.nes")) == Expected);
}
}  // namespace
