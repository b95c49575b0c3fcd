// nesdis-cli --project with what the user and their emulator know: a code/data log (--cdl) tells
// the analysis where code runs and where only data lies; label files (--labels) give names and
// comments, which the project writes back as the emulators' files, the same after another run.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "InesImage.h"
#include "LoadSupport.h"
#include "ProgramRun.h"

namespace {
namespace fs = std::filesystem;

constexpr std::size_t PrgBytes = 0x4000;
constexpr std::size_t ChrBytes = 0x2000;

// One 16 KB bank at $C000, its code given by address, every vector at $C000.
std::string Image(const std::vector<std::pair<unsigned, ImageData>>& Code) {
  InesImage Made(1, 1);
  for (const auto& [At, Bytes] : Code) Made.Put(At, Bytes);
  return Made.Vectors(0xC000, 0xC000, 0xC000).Text();
}

// A log of FCEUX's shape: the PRG mask, then the CHR mask; Marks set bits on address ranges.
struct Mark {
  unsigned First, Last;
  std::uint8_t Bits;
};
std::string Log(const std::vector<Mark>& Marks) {
  std::string Bytes(PrgBytes + ChrBytes, '\0');
  for (const Mark& Each : Marks)
    for (unsigned At = Each.First; At <= Each.Last; ++At)
      Bytes[At - 0xC000] = static_cast<char>(Each.Bits);
  return Bytes;
}

bool Holds(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

class EmulatorKnowledge : public FolderTest {
 protected:
  ProgramRun Run(std::vector<std::string> Arguments) { return RunCli(Arguments, Folder); }
  std::string ProjectFile(const std::string& Project, const std::string& Name) {
    return ReadFileBytes(Folder / Project / Name);
  }
  // The project's own log: whether the analysis took the byte at Address for code.
  bool ShownAsCode(const std::string& Project, unsigned Address) {
    return (ProjectFile(Project, "game.cdl").at(Address - 0xC000) & 1) != 0;
  }
  void Made(const std::vector<std::string>& Options, const std::string& Project) {
    std::vector<std::string> Arguments{"--project", Project, "--verify"};
    Arguments.insert(Arguments.end(), Options.begin(), Options.end());
    Arguments.push_back("game.nes");
    const ProgramRun Got = Run(Arguments);
    ASSERT_EQ(Got.Status, 0) << Got.Err;
    ASSERT_TRUE(Holds(Got.Out, "round trip: identical")) << Got.Out;
  }
};

// $C000 jumps through a pointer in RAM: no analysis can see that it lands on $C100, but the
// emulator saw the handler run.
TEST_F(EmulatorKnowledge, CodeLoggedAsRunIsCodeFromWhereItsInstructionStarts) {
  WriteFileBytes(Folder / "game.nes", Image({{0xC000, {0x78, 0x6C, 0x00, 0x03}},
                                             {0xC100, {0xA9, 0x01, 0x8D, 0x15, 0x40, 0x60}}}));
  WriteFileBytes(Folder / "game.cdl", Log({{0xC000, 0xC003, 1}, {0xC100, 0xC105, 1}}));
  Made({}, "plain");
  EXPECT_FALSE(ShownAsCode("plain", 0xC100));
  Made({"--cdl", "game.cdl"}, "logged");
  for (const unsigned At : {0xC100u, 0xC102u, 0xC105u})
    EXPECT_TRUE(ShownAsCode("logged", At)) << At;
  const std::string Source = ProjectFile("logged", "prg00.s");
  EXPECT_TRUE(
      Holds(Source, "LC100:          lda #$01\n                sta SND_CHN\n                rts\n"))
      << Source;
  // A run that goes on after a jump: what follows is code from where it starts too.
  WriteFileBytes(Folder / "game.nes",
                 Image({{0xC000, {0x78, 0x6C, 0x00, 0x03, 0xA9, 0x02, 0x60}}}));
  WriteFileBytes(Folder / "game.cdl", Log({{0xC000, 0xC006, 1}}));
  Made({"--cdl", "game.cdl"}, "after");
  EXPECT_TRUE(
      Holds(ProjectFile("after", "prg00.s"), "LC004:          lda #$02\n                rts\n"));
}

// The subroutine at $C010 takes the bytes after its call as arguments and returns past them: the
// analysis walks on after the jsr into them unless the log says they were only read.
TEST_F(EmulatorKnowledge, BytesLoggedOnlyAsDataAreNeverWalked) {
  WriteFileBytes(Folder / "game.nes",
                 Image({{0xC000, {0x20, 0x10, 0xC0, 0xA2, 0x05, 0xA0, 0x06, 0x60}},
                        {0xC010, {0x68, 0x68, 0x60}}}));
  WriteFileBytes(Folder / "game.cdl",
                 Log({{0xC000, 0xC002, 1}, {0xC003, 0xC007, 2}, {0xC010, 0xC012, 1}}));
  Made({}, "plain");
  EXPECT_TRUE(ShownAsCode("plain", 0xC003));
  Made({"--cdl", "game.cdl"}, "logged");
  for (unsigned At = 0xC003; At <= 0xC007; ++At) EXPECT_FALSE(ShownAsCode("logged", At)) << At;
  EXPECT_TRUE(Holds(ProjectFile("logged", "prg00.s"), ".byte $A2,$05,$A0,$06,$60"));
}

TEST_F(EmulatorKnowledge, RefusesALogOfAnotherImageAndALabelFileOfNoKnownKind) {
  WriteFileBytes(Folder / "game.nes", Image({{0xC000, {0x4C, 0x00, 0xC0}}}));
  WriteFileBytes(Folder / "short.cdl", std::string(PrgBytes - 1, '\x01'));
  WriteFileBytes(Folder / "names.txt", "P:0000:Start\n");
  // A bank no PRG offset of 32 bits reaches: no image has it.
  WriteFileBytes(Folder / "game.nes.FFFFFFFF.nl", "$8000#far_away#\n");
  struct Case {
    std::vector<std::string> Arguments;
    const char* Named;  // the file the message names
    int Status;         // a file that is not there is a mistake in the command line
  };
  for (const Case& Each :
       std::vector<Case>{{{"--cdl", "short.cdl"}, "short.cdl", 1},
                         // clang-format off
                                            {{"--cdl", "missing.cdl"}, "missing.cdl", 2},
                                            {{"--labels", "missing.mlb"}, "missing.mlb", 2},
                                            {{"--labels", "names.txt"}, "names.txt", 1},
                                            {{"--labels", "game.nes.FFFFFFFF.nl"}, "game.nes.FFFFFFFF.nl", 1}}) {
    // clang-format on
    std::vector<std::string> Arguments{"--project", "p"};
    Arguments.insert(Arguments.end(), Each.Arguments.begin(), Each.Arguments.end());
    Arguments.push_back("game.nes");
    const ProgramRun Got = Run(Arguments);
    EXPECT_EQ(Got.Status, Each.Status) << Each.Named;
    EXPECT_TRUE(Holds(Got.Err, Each.Named)) << Got.Err;
    EXPECT_FALSE(fs::exists(Folder / "p"));
  }
  EXPECT_EQ(Run({"--cdl", "short.cdl", "game.nes"}).Status, 2);  // the listing does not take it
}

// Names from Mesen's file take the place of the generated ones, in the source and in RAM; a name
// ca65 cannot take is changed and says so; the project's .mlb and .nl files give the same names
// back, run after run.
TEST_F(EmulatorKnowledge, NamesInAndOutAgainAfterEachRun) {
  WriteFileBytes(
      Folder / "game.nes",
      Image({{0xC000, {0x78, 0xA5, 0x10, 0x85, 0x11, 0x20, 0x00, 0xC1, 0x4C, 0x00, 0xC0}},
             {0xC100, {0xA9, 0x01, 0x8D, 0x15, 0x40, 0x60}}}));
  WriteFileBytes(Folder / "game.mlb",
                 "P:0000:my-reset:start here\nP:0100:Handler:plays a "
                 "sound\nR:0010:Pointer:\nP:0050:SND_CHN:\n");
  Made({"--labels", "game.mlb"}, "first");
  const std::string Source = ProjectFile("first", "prg00.s");
  for (const char* Line :
       {"; start here\nmy_reset:       sei\n", "lda Pointer\n", "sta ZP_11\n", "jsr Handler\n",
        "; plays a sound\nHandler:        lda #$01\n", "jmp my_reset\n"})
    EXPECT_TRUE(Holds(Source, Line)) << Line << "\n" << Source;
  EXPECT_TRUE(Holds(Source, "my-reset"));  // the change is said in a comment
  EXPECT_TRUE(Holds(ProjectFile("first", "ram.inc"), "Pointer     := $10\n"));
  // A name of a register is not taken for a label: changed, and said so.
  EXPECT_TRUE(Holds(Source, "\"SND_CHN\"")) << Source;

  const std::string Names = ProjectFile("first", "game.mlb");
  for (const char* Line : {"P:0000:my_reset:start here\n", "P:0100:Handler:plays a sound\n",
                           "R:0010:Pointer\n", "R:0011:ZP_11\n"})
    EXPECT_TRUE(Holds(Names, Line)) << Line << "\n" << Names;
  EXPECT_TRUE(Holds(ProjectFile("first", "game.nes.0.nl"), "$C100#Handler#plays a sound\n"));
  EXPECT_TRUE(Holds(ProjectFile("first", "game.nes.ram.nl"), "$0010#Pointer#\n"));

  // Again from the project's own files: Mesen's, then FCEUX's.
  Made({"--labels", "first/game.mlb"}, "second");
  EXPECT_EQ(ProjectFile("second", "game.mlb"), Names);
  Made({"--labels", "second/game.nes.0.nl", "--labels", "second/game.nes.ram.nl"}, "third");
  EXPECT_EQ(ProjectFile("third", "game.mlb"), Names);
  EXPECT_EQ(ProjectFile("third", "prg00.s"), ProjectFile("second", "prg00.s"));
}

// The code of NamesInAndOutAgainAfterEachRun: RAM $10 and $11, labels LC000 and LC100.
std::string NamedImage() {
  return Image({{0xC000, {0x78, 0xA5, 0x10, 0x85, 0x11, 0x20, 0x00, 0xC1, 0x4C, 0x00, 0xC0}},
                {0xC100, {0xA9, 0x01, 0x8D, 0x15, 0x40, 0x60}}});
}

std::set<std::string> FilesIn(const fs::path& Folder) {
  std::set<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(Folder))
    Names.insert(Entry.path().filename().string());
  return Names;
}

// A name outside the image (a label file of another game, a bank this one lacks) has no byte to
// stand on: it is left out of the sources and of the label files written back, and a note says
// so. The project is the one without it, file for file.
TEST_F(EmulatorKnowledge, NamesOutsideTheImageAreIgnoredWithANoteAndNeverWritten) {
  WriteFileBytes(Folder / "game.nes", NamedImage());
  Made({}, "plain");
  const std::set<std::string> PlainFiles = FilesIn(Folder / "plain");
  std::string Many;
  for (unsigned Offset = 0x10000; Offset < 0x10000 + 300 * 0x4000; Offset += 0x4000) {
    char Line[40];
    std::snprintf(Line, sizeof Line, "P:%X:far_%X\n", Offset, Offset);
    Many += Line;
  }
  struct Case {
    const char* File;
    std::string Text;
    const char* Note;
  };
  const Case Cases[] = {
      {"game.mlb", "P:FFFFFFFF:far_away\n",
       "1 name lies outside the image and is ignored: P:FFFFFFFF far_away"},
      {"game.mlb", "P:FFFFFF:far_away\n",
       "1 name lies outside the image and is ignored: P:FFFFFF far_away"},
      {"game.mlb", "P:4000:far_away\nR:0800:far_ram\nG:10000:far_register\n",
       "3 names lie outside the image and are ignored: P:4000 far_away, R:0800 far_ram, G:10000 "
       "far_register"},
      {"game.nes.5.nl", "$8000#far_away#in bank 5\n",
       "1 name lies outside the image and is ignored: P:14000 far_away"},
      {"game.mlb", Many,
       "300 names lie outside the image and are ignored: P:10000 far_10000, P:14000 far_14000"},
  };
  int Index = 0;
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Text.substr(0, 40));
    WriteFileBytes(Folder / Each.File, Each.Text);
    const std::string Project = "far" + std::to_string(++Index);
    const ProgramRun Got =
        Run({"--project", Project, "--verify", "--labels", Each.File, "game.nes"});
    EXPECT_EQ(Got.Status, 0) << Got.Err;
    EXPECT_TRUE(Holds(Got.Err, std::string("game.nes: note: ") + Each.Note)) << Got.Err;
    EXPECT_EQ(FilesIn(Folder / Project), PlainFiles);
    for (const std::string& Name : FilesIn(Folder / Project))
      EXPECT_FALSE(Holds(ProjectFile(Project, Name), "far_")) << Name;
    fs::remove(Folder / Each.File);
  }
  // A range that runs past the PRG's end is cut there; the name stands.
  WriteFileBytes(Folder / "game.mlb", "P:3FF0-4010:Tail\n");
  const ProgramRun Cut = Run({"--project", "cut", "--verify", "--labels", "game.mlb", "game.nes"});
  EXPECT_EQ(Cut.Status, 0) << Cut.Err;
  EXPECT_FALSE(Holds(Cut.Err, "note:")) << Cut.Err;
  EXPECT_TRUE(Holds(ProjectFile("cut", "game.mlb"), "P:3FF0-3FFF:Tail\n"));
}

// ca65 ends a source at a byte 0xFF without a word, so a build from it is wrong but made. No
// byte of a name or comment from outside reaches a source as it is: the image's name (in main.s),
// label names and comments of PRG and RAM, in UTF-8 and not.
TEST_F(EmulatorKnowledge, NamesAndCommentsOfAnyBytesGiveSourcesThatBuildTheImage) {
  const std::string Image = "game\xFF.nes";
  WriteFileBytes(Folder / Image, NamedImage());
  using namespace std::string_literals;  // the text holds a NUL
  WriteFileBytes(Folder / "game.mlb",
                 "P:0000:\xFFreset:starts \xFF here\x01\x7F\x00too\n"
                 "P:0100:\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0:\xE3\x82\xB2 in UTF-8\n"
                 "R:0010:\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\xA0:\xFF in RAM\n"
                 "R:0011:\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0:a name the PRG has\n"s);
  const ProgramRun Got = Run({"--project", "p", "--verify", "--labels", "game.mlb", Image});
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_TRUE(Holds(Got.Out, "round trip: identical")) << Got.Out << Got.Err;
  for (const std::string& Name : FilesIn(Folder / "p")) {
    if (Name.ends_with(".s") || Name.ends_with(".inc")) {
      EXPECT_EQ(ProjectFile("p", Name).find('\xFF'), std::string::npos) << Name;
    }
  }
  EXPECT_TRUE(ProjectFile("p", "main.s").starts_with("; game?.nes: the whole cartridge"));
  const std::string Source = ProjectFile("p", "prg00.s");
  for (const char* Line :
       {"; was \"?reset\"\n; starts ? here???too\n_U00FFreset:    sei\n",
        "_U30B2_U30FC_U30E0: lda #$01\n", "lda _U30EB_U30FC_U30E0\n", "sta _U30B2_U30FC_U30E0_2\n"})
    EXPECT_TRUE(Holds(Source, Line)) << Line << "\n" << Source;
  EXPECT_TRUE(Holds(
      ProjectFile("p", "ram.inc"),
      "_U30EB_U30FC_U30E0 := $10  ; was \"\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\xA0\"; ? in RAM\n"));
}

// ca65 refuses a name defined twice ("already defined"): the user's names, of labels and RAM,
// and the generated ones (LC000, ZP_10, the vectors' Reset) are all told apart, whichever meets
// which; a user's name for a vector's target stands in place of Reset.
TEST_F(EmulatorKnowledge, EveryNameTheProjectDefinesIsDefinedOnce) {
  WriteFileBytes(Folder / "game.nes", NamedImage());
  struct Case {
    const char* Labels;
    std::vector<const char*> Lines;  // in prg00.s or ram.inc
  };
  const Case Cases[] = {
      // clang-format off
      {"R:0010:LC100\n", {"LC100_:         lda #$01\n", "lda LC100\n", "LC100       := $10\n"}},
      {"R:0010:Reset\n", {"Reset_:         sei\n", "lda Reset\n", "Reset       := $10\n"}},
      {"P:0000:Start\n", {"Start:          sei\n", ".word Start                 ; RESET\n"}},
      {"R:0010:LC100\nP:0000:LC100\n", {"LC100:          sei\n", "LC100_:         lda #$01\n", "lda LC100_2\n"}},
      {"R:0011:ZP_10\n", {"lda ZP_10_\n", "sta ZP_10\n"}},
      {"P:0100:ZP_10\n", {"ZP_10:          lda #$01\n", "lda ZP_10_\n"}},
      {"R:0010:PPUCTRL\n", {"lda PPUCTRL_2\n"}},
      {"R:0010:Same\nP:0100:Same\n", {"Same:           lda #$01\n", "lda Same_2\n"}},
      // clang-format on
  };
  int Index = 0;
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Labels);
    WriteFileBytes(Folder / "game.mlb", Each.Labels);
    const std::string Project = "once" + std::to_string(++Index);
    Made({"--labels", "game.mlb"}, Project);
    const std::string Text = ProjectFile(Project, "prg00.s") + ProjectFile(Project, "ram.inc");
    for (const char* Line : Each.Lines) EXPECT_TRUE(Holds(Text, Line)) << Line << "\n" << Text;
  }
}
}  // namespace
