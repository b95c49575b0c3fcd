// nesdis-cli --ca65 and --verify: the source's name, its text, ca65's names for the opcodes,
// and the round trip through cl65 on images of every shape the loader accepts.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Ca65Source.h"
#include "Ca65Spelling.h"
#include "ExpectedOutputs.h"
#include "LoadSupport.h"
#include "ProgramRun.h"

namespace {
namespace fs = std::filesystem;

const std::vector<std::string> Cl65Command{"cl65",   "-t", "none",    "--start-addr",
                                           "0xC000", "-o", "bank.bin"};

std::string Lower(std::string Text) {
  for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Text;
}

TEST(Ca65SourcePath, ReplacesTheFileNamesExtensionAndNeverNamesTheImage) {
  const std::pair<const char*, const char*> Cases[] = {
      // clang-format off
      {"game.nes", "game.s"},        {"dir/game.nes", "dir/game.s"},
      {"game.old.nes", "game.old.s"}, {"game", "game.s"},
      {"a.b/game", "a.b/game.s"},     {"game.s", "game.s.s"},
      {".nes", ".nes.s"},             {"/roms/Game.NES", "/roms/Game.s"},
      // clang-format on
  };
  for (const auto& [Image, Source] : Cases) EXPECT_EQ(Ca65SourcePath(Image), Source) << Image;
}

class Ca65Export : public FolderTest {
 protected:
  ProgramRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Folder); }

  // cl65's bytes for a source, assembled as the source's header tells; empty when it fails.
  std::string Assemble(const std::string& Source, const std::string& Name) {
    const fs::path Sub = Folder / Name;
    fs::create_directories(Sub);
    WriteFileBytes(Sub / "op.s", Source);
    std::vector<std::string> Words = Cl65Command;
    Words.push_back("op.s");
    const ProgramRun Got = RunProgram(Words, Sub);
    return Got.Status == 0 ? ReadFileBytes(Sub / "bank.bin") : std::string();
  }
};

// The operand bytes $34 $12 after each opcode, written as a programmer would for ca65.
std::string CandidateLine(const Spelling& Candidate) {
  std::string Line = "        " + Lower(Candidate.Mnemonic);
  switch (Candidate.Form) {
    case OperandForm::Implied:
      break;
    case OperandForm::Immediate:
      Line += " #$34";
      break;
    case OperandForm::ZeroPage:
      Line += " $34";
      break;
    case OperandForm::ZeroPageX:
      Line += " $34,x";
      break;
    case OperandForm::ZeroPageY:
      Line += " $34,y";
      break;
    case OperandForm::IndirectX:
      Line += " ($34,x)";
      break;
    case OperandForm::IndirectY:
      Line += " ($34),y";
      break;
    case OperandForm::Relative:
      Line += " *+2+$34";
      break;
    case OperandForm::JumpTarget:
    case OperandForm::Absolute:
      Line += " $1234";
      break;
    case OperandForm::AbsoluteX:
      Line += " $1234,x";
      break;
    case OperandForm::AbsoluteY:
      Line += " $1234,y";
      break;
    case OperandForm::Indirect:
      Line += " ($1234)";
      break;
  }
  return Line + "\n";
}

std::string OpcodeBytes(int Opcode) {
  const std::string Operand = "\x34\x12";
  const auto Length = static_cast<std::size_t>(InstructionLength(static_cast<Byte>(Opcode)));
  return static_cast<char>(Opcode) + Operand.substr(0, Length - 1);
}

// Every opcode both ways: where the export names an instruction, ca65 must assemble that name
// to the opcode's own bytes; where it writes .byte, ca65 must have no such name for them.
TEST_F(Ca65Export, Ca65NamesAnOpcodeExactlyWhereItAssemblesToTheSameBytes) {
  std::string Named = "        .setcpu \"6502X\"\n";
  std::string Expected;
  std::vector<int> Order;
  for (int Opcode = 0; Opcode < 256; ++Opcode) {
    const auto Spelled = Ca65Spelling(static_cast<Byte>(Opcode));
    if (!Spelled) continue;
    Named += CandidateLine(*Spelled);
    Expected += OpcodeBytes(Opcode);
    Order.push_back(Opcode);
  }
  const std::string Got = Assemble(Named, "named");
  ASSERT_EQ(Got.size(), Expected.size()) << Named;
  for (std::size_t At = 0, Index = 0; Index < Order.size(); ++Index) {
    const std::string Want = OpcodeBytes(Order[Index]);
    EXPECT_EQ(Got.substr(At, Want.size()), Want)
        << "opcode $" << HexByte(static_cast<Byte>(Order[Index])) << ": "
        << CandidateLine(*Ca65Spelling(static_cast<Byte>(Order[Index])));
    At += Want.size();
  }

  // The others in one go when ca65 takes every line, one by one when it refuses some.
  std::string Unnamed = "        .setcpu \"6502X\"\n";
  std::vector<int> Rest;
  for (int Opcode = 0; Opcode < 256; ++Opcode) {
    if (Ca65Spelling(static_cast<Byte>(Opcode))) continue;
    Unnamed += CandidateLine(Ca65Candidate(static_cast<Byte>(Opcode)));
    Rest.push_back(Opcode);
  }
  std::string Together = Assemble(Unnamed, "unnamed");
  std::size_t RestSize = 0;
  for (const int Opcode : Rest) RestSize += OpcodeBytes(Opcode).size();
  // Slots line up only when ca65 gave each line the length of the opcode's own bytes.
  if (Together.size() != RestSize) Together.clear();
  for (std::size_t At = 0, Index = 0; Index < Rest.size(); ++Index) {
    const int Opcode = Rest[Index];
    const std::string Line = CandidateLine(Ca65Candidate(static_cast<Byte>(Opcode)));
    const std::string Want = OpcodeBytes(Opcode);
    const std::string Made = Together.empty() ? Assemble("        .setcpu \"6502X\"\n" + Line,
                                                         "byte-" + std::to_string(Opcode))
                                              : Together.substr(At, Want.size());
    EXPECT_NE(Made, Want) << "opcode $" << HexByte(static_cast<Byte>(Opcode))
                          << " could be written as" << Line;
    At += Want.size();
  }
}

// The whole source of an image made to show what the source has to get right.
TEST_F(Ca65Export, TheSourceIsTheExpectedText) {
  CopyFixture("Export");
  const ProgramRun Got = Run({"--ca65", "Export.nes"});
  EXPECT_EQ(Got.Status, 0);
  EXPECT_EQ(Got.Out,
            "Export.nes: 7 blocks -> Export.txt\n"
            "Export.nes: ca65 source -> Export.s\n");
  EXPECT_TRUE(SameText(ReadFileBytes(Folder / "Export.s"), ExpectedFile("Export.s")));
}

// Every way an operand names the bank is a label (and a write to a mapper register its name),
// so that the source can be changed and rebuilt: one small image per form, each with the lines
// its source must hold. The code is at $C000, where every vector points; the rest is $FF (a
// Load's trace goes on after jmp (ind), so an rts ends the code there).
TEST_F(Ca65Export, EveryReferenceIntoTheBankIsALabel) {
  struct Case {
    const char* Name;
    std::uint8_t Flags6;  // the mapper's low nibble in its high one
    std::vector<std::pair<unsigned, ImageData>> Bytes;
    std::vector<std::string> Lines;
  };
  const Case Cases[] = {
      // clang-format off
      {"absolute", 0x00, {{0xC000, {0xAD, 0x00, 0xD0, 0xBD, 0x10, 0xD0, 0xB9, 0x20, 0xD0, 0x60}}},
       {"LC000:  lda LD000\r\n", "        lda LD010,x\r\n", "        lda LD020,y\r\n", "LD000:  ", "LD010:  ", "LD020:  "}},
      {"indirect", 0x00, {{0xC000, {0x6C, 0x00, 0xD0, 0x60}}}, {"LC000:  jmp (LD000)\r\n", "LD000:  "}},
      // lda #<T / sta ptr / lda #>T / sta ptr+1, read through as a pointer.
      {"pair", 0x00, {{0xC000, {0xA9, 0x00, 0x85, 0x10, 0xA9, 0xD0, 0x85, 0x11, 0xB1, 0x10, 0x60}}},
       {"LC000:  lda #<LD000\r\n", "        lda #>LD000\r\n", "        lda (ZP_10),y\r\n", "LD000:  "}},
      // The RTS trick: the address less one pushed, high byte first.
      {"rts-trick", 0x00, {{0xC000, {0xA9, 0xD0, 0x48, 0xA9, 0x2F, 0x48, 0x60}}},
       {"LC000:  lda #>(LD030-1)\r\n", "        lda #<(LD030-1)\r\n", "LD030:  "}},
      // clang-format on
      // A jump table read as lda T,x / sta zp / lda T+1,x / sta zp+1 / jmp (zp), its two
      // entries at routines that the trace never reached.
      {"word-table",
       0x00,
       {{0xC000,
         {0xA2, 0x00, 0xBD, 0x00, 0xD0, 0x85, 0x10, 0xBD, 0x01, 0xD0, 0x85, 0x11, 0x6C, 0x10, 0x00,
          0x60}},
        {0xD000, {0x00, 0xC8, 0x00, 0xC9}},
        {0xC800, {0x60}},
        {0xC900, {0x60}}},
       {"        lda LD000,x\r\n", "        lda LD000+1,x\r\n",
        "LD000:  .word LC800             ; jump table\r\n", "        .word LC900\r\n",
        "LC800:  .byte $60\r\n", "LC900:  .byte $60\r\n"}},
      // A write into ROM on UxROM is its bank register, whatever code is there.
      // clang-format off
      {"mapper-register", 0x20, {{0xC000, {0x8D, 0x00, 0xC0, 0x60}}},
       {"UXROM_BANK  = $8000\r\n", "LC000:  sta UXROM_BANK+$4000\r\n"}},
      {"rom-write", 0x00, {{0xC000, {0x8D, 0x00, 0xC0, 0x60}}},
       {"LC000:  sta $C000               ; a write to ROM: no register here\r\n"}},
      // clang-format on
  };
  std::vector<std::string> Arguments{"-q", "--ca65", "--verify"};
  for (const Case& Each : Cases) {
    InesImage Image(1, 0, 0xFF);
    for (const auto& [At, Bytes] : Each.Bytes) Image.Put(At, Bytes);
    Image.Vectors(0xC000, 0xC000, 0xC000)
        .SetByte(6, Each.Flags6)
        .WriteTo(Folder / (std::string(Each.Name) + ".nes"));
    Arguments.push_back(std::string(Each.Name) + ".nes");
  }
  const ProgramRun Got = Run(Arguments);
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  for (const Case& Each : Cases) {
    const std::string Source = ReadFileBytes(Folder / (std::string(Each.Name) + ".s"));
    for (const std::string& Line : Each.Lines)
      EXPECT_NE(Source.find(Line), std::string::npos) << Each.Name << ": " << Line << "\n"
                                                      << Source.substr(Source.find("LC000:"), 400);
  }
}

// Images built to hold every shape the source has to get right.
struct Shape {
  const char* Name;
  std::string Image;
};

std::vector<Shape> HandMadeShapes() {
  std::vector<Shape> Shapes;
  // A JSR into the operand of the instruction before it: a block starts inside another
  // block's instruction. A backward branch out of the bank.
  Shapes.push_back(
      {"inside", InesImage(1, 1, 0x60)
                     .Put(0xC000, {0xA9, 0x60, 0x20, 0x01, 0xC0, 0x10, 0x80, 0x4C, 0x05, 0xC0})
                     .Vectors(0xC000, 0xC000, 0xC000)
                     .Text()});
  // Operands below $0100 in absolute form, registers, a JSR into the zero page, JMP indirect,
  // $80 with a target nobody follows, and a JMP into bytes the trace left as data.
  Shapes.push_back(
      {"absolute", InesImage(1, 0, 0x00)
                       .Put(0xC000, {0xAD, 0x12, 0x00, 0x0C, 0x34, 0x00, 0xBD, 0x00, 0x00, 0x99,
                                     0xFF, 0x00, 0x8D, 0x00, 0x20, 0xAD, 0x16, 0x40, 0x9D, 0x00,
                                     0x40, 0x20, 0x80, 0x00, 0x80, 0x10, 0x6C, 0xFF, 0x00, 0x60})
                       .Vectors(0xC000, 0xC000, 0xC000)
                       .Text()});
  // Code running into the vectors: an instruction at $FFF8 that takes $FFFA, one at $FFF9
  // that takes $FFFA-$FFFB, a forward branch that wraps past $FFFF, vectors pointing into
  // themselves at an odd address.
  Shapes.push_back(
      {"vectors-a", InesImage(1, 0, 0x60)
                        .Put(0xFFE0, {0xD0, 0x7F})
                        .Put(0xFFF0, {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0x2C})
                        .Vectors(0xFFE0, 0xFFFB, 0xFFF0)
                        .Text()});
  Shapes.push_back({"vectors-b", InesImage(1, 0, 0xEA)
                                     .Put(0xFFF9, {0x20})
                                     .Put(0xFFD0, {0x38, 0xB0, 0x7E})
                                     .Vectors(0xFFFC, 0xFFD0, 0xFFF9)
                                     .Text()});
  // No code at all: every vector below the bank.
  Shapes.push_back({"data-only", InesImage(1, 2, 0x02).Vectors(0x8000, 0x0000, 0xBFFF).Text()});
  // Every opcode as code: JSRs to each opcode followed by two operand bytes and an RTS, once
  // with operands in the bank and once with operands below $0100.
  for (const auto& [Name, Low, High] :
       {std::tuple{"opcodes-high", 0xEA, 0xEA}, std::tuple{"opcodes-low", 0x12, 0x00},
        std::tuple{"opcodes-registers", 0x16, 0x40}}) {
    InesImage Builder(1, 0, 0x60);
    for (unsigned Opcode = 0; Opcode < 256; ++Opcode) {
      const unsigned Entry = 0xC400 + Opcode * 4;
      Builder.Put(0xC000 + Opcode * 3, {0x20, static_cast<std::uint8_t>(Entry & 0xFF),
                                        static_cast<std::uint8_t>(Entry >> 8)});
      Builder.Put(Entry, {static_cast<std::uint8_t>(Opcode), static_cast<std::uint8_t>(Low),
                          static_cast<std::uint8_t>(High), 0x60});
    }
    Builder.Put(0xC300, {0x4C, 0x00, 0xC3}).Vectors(0xC300, 0xC000, 0xC300);
    Shapes.push_back({Name, Builder.Text()});
  }
  return Shapes;
}

// Banks of random bytes from a fixed seed, with vectors anywhere or into the bank.
std::vector<Shape> RandomShapes(int Count) {
  std::mt19937 Random(20261215);
  std::vector<Shape> Shapes;
  for (int Index = 0; Index < Count; ++Index) {
    InesImage Builder(1, static_cast<std::size_t>(Index % 3), 0x00);
    std::vector<std::uint8_t> Bank(InesPrgBankBytes);
    for (std::uint8_t& Value : Bank) Value = static_cast<std::uint8_t>(Random() & 0xFF);
    Builder.Put(0xC000, Bank);
    if (Index % 2 == 0) {
      auto InBank = [&] { return static_cast<unsigned>(0xC000 + (Random() & 0x3FFF)); };
      Builder.Vectors(InBank(), InBank(), InBank());
    }
    Shapes.push_back({nullptr, Builder.Text()});
  }
  return Shapes;
}

// Each image is exported and rebuilt by cl65 in one run of the tool; every one comes back whole.
TEST_F(Ca65Export, EveryShapeOfImageRoundTripsThroughCl65) {
  std::vector<std::string> Arguments{"--fresh", "--ca65", "--verify"};
  for (const char* Name : {"WorkedExample", "Program", "EndOfBank", "TwoBanks", "FlagCarry",
                           "Blank", "Endless", "Export"}) {
    CopyFixture(Name);
    Arguments.push_back(std::string(Name) + ".nes");
  }
  std::vector<Shape> Shapes = HandMadeShapes();
  const std::vector<Shape> Random = RandomShapes(16);
  Shapes.insert(Shapes.end(), Random.begin(), Random.end());
  for (std::size_t Index = 0; Index < Shapes.size(); ++Index) {
    const std::string Name =
        Shapes[Index].Name ? Shapes[Index].Name : "random-" + std::to_string(Index);
    WriteFileBytes(Folder / (Name + ".nes"), Shapes[Index].Image);
    Arguments.push_back(Name + ".nes");
  }

  const ProgramRun Got = Run(Arguments);
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  for (std::size_t Index = 3; Index < Arguments.size(); ++Index)
    EXPECT_NE(Got.Out.find(Arguments[Index] + ": round trip: identical\n"), std::string::npos)
        << Arguments[Index] << "\n"
        << Got.Err;
}

// With --bank the source is that of the chosen bank, and rebuilds it.
TEST_F(Ca65Export, TheChosenBankRoundTrips) {
  std::mt19937 Random(1983);
  std::vector<std::string> Arguments{"--fresh", "--bank", "last", "--ca65", "--verify"};
  for (int Banks = 2; Banks <= 4; ++Banks) {
    std::string Image = InesImage(static_cast<std::size_t>(Banks), 1).Text();
    for (std::size_t At = InesHeaderBytes;
         At < InesHeaderBytes + InesPrgBankBytes * static_cast<std::size_t>(Banks); ++At)
      Image[At] = static_cast<char>(Random() & 0xFF);
    const std::string Name = "banks-" + std::to_string(Banks) + ".nes";
    WriteFileBytes(Folder / Name, Image);
    Arguments.push_back(Name);
  }
  const ProgramRun Got = Run(Arguments);
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_NE(Got.Out.find("banks-4.nes: round trip: identical\n"), std::string::npos) << Got.Out;
  EXPECT_NE(ReadFileBytes(Folder / "banks-3.s").find("; banks-3.nes, PRG bank 2 of 3,"),
            std::string::npos);
}

// Stand-ins for cl65 on PATH: how --verify reports what it finds.
class Verify : public Ca65Export {
 protected:
  void SetUp() override {
    Ca65Export::SetUp();
    Tools = Folder / "tools";
    fs::create_directories(Tools);
    const char* Path = std::getenv("PATH");
    SavedPath = Path ? Path : "";
    setenv("PATH", Tools.c_str(), 1);
    // All zeros but one byte: the stand-in's zero bank differs at $C123.
    InesImage(1, 0, 0x00).Put(0xC123, {0x01}).WriteTo(Folder / "game.nes");
  }
  void TearDown() override {
    setenv("PATH", SavedPath.c_str(), 1);
    if (SavedTemporary)
      setenv("TMPDIR", SavedTemporary->c_str(), 1);
    else
      unsetenv("TMPDIR");
    Ca65Export::TearDown();
  }
  // The round trip's folders go here, where the test can see what is left.
  fs::path UseOwnTemporaryFolder() {
    if (const char* Named = std::getenv("TMPDIR")) SavedTemporary = Named;
    const fs::path Temporary = Folder / "tmp";
    fs::create_directories(Temporary);
    setenv("TMPDIR", Temporary.c_str(), 1);
    return Temporary;
  }
  void StandIn(const std::string& Script, const std::string& Tool = "cl65") {
    WriteFileBytes(Tools / Tool, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + Script);
    fs::permissions(Tools / Tool, fs::perms::owner_all);
  }

  // For each signal: Tool's stand-in starts a sleeper and sends the signal to the run, which
  // must end by it, its temporary folder empty and the sleeper gone.
  void ExpectEachSignalLeavesNothing(const std::vector<std::string>& Arguments,
                                     const std::string& Tool, std::initializer_list<int> Signals);

  fs::path Tools;
  std::string SavedPath;
  std::optional<std::string> SavedTemporary;
};

// A process that is gone: no such process, or one that has ended and waits to be reaped.
bool Ended(pid_t Process) {
  for (int Try = 0; Try < 200; ++Try) {
    const std::string Stat = ReadFileBytes("/proc/" + std::to_string(Process) + "/stat");
    const std::size_t Close = Stat.rfind(')');
    if (Stat.empty() || (Close != std::string::npos && Stat.substr(Close + 2, 1) == "Z"))
      return true;
    usleep(10000);
  }
  return false;
}

TEST_F(Verify, ReportsTheFirstDifferenceCl65sFailureOrItsAbsence) {
  const std::string Arguments = (Folder / "arguments").string();
  struct Case {
    const char* Script;  // empty: no cl65 at all
    const char* Err;
  };
  const Case Cases[] = {
      {"", "game.nes: round trip: cl65 was not found; it comes with cc65\n"},
      {"echo \"$@\" > '%A'; head -c 16384 /dev/zero > bank.bin\n",
       "game.nes: round trip: first difference at $C123\n"},
      {"head -c 100 /dev/zero > bank.bin\n",
       "game.nes: round trip: cl65 wrote 100 bytes, not 16384\n"},
      {"echo 'game.s(3): Error: no' >&2; exit 1\n",
       "game.nes: round trip: cl65 failed:\ngame.s(3): Error: no\n"},
      {"printf 'a\\033[2Jb\\n\\nc' >&2; exit 1\n",
       "game.nes: round trip: cl65 failed:\na\\x1B[2Jb\n\nc\n"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Script);
    std::string Script = Each.Script;
    if (const std::size_t At = Script.find("%A"); At != std::string::npos)
      Script.replace(At, 2, Arguments);
    if (!Script.empty()) StandIn(Script);
    const ProgramRun Got = Run({"-q", "--ca65", "--verify", "game.nes"});
    EXPECT_EQ(Got.Status, 1);
    EXPECT_EQ(Got.Out, "");
    EXPECT_EQ(Got.Err, Each.Err);
    EXPECT_TRUE(fs::is_regular_file(Folder / "game.s"));
  }
  EXPECT_EQ(ReadFileBytes(Arguments), "-t none --start-addr 0xC000 -o bank.bin game.s\n");
}

// A cl65 that never ends is stopped at the time limit with everything it started, and the
// round trip's folder goes with it.
TEST_F(Verify, ACl65ThatHangsIsStoppedWithAllItStarted) {
  const fs::path Temporary = UseOwnTemporaryFolder();
  const fs::path Sleeper = Folder / "sleeper";
  StandIn("sleep 600 & echo $! > '" + Sleeper.string() + "'\nwait\n");

  const ProgramRun Got = RunCli({"-q", "--verify", "--verify-timeout", "1", "game.nes"}, Folder,
                                {.Output = {}, .TimeLimitSeconds = 60});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Err, "game.nes: round trip: cl65 was stopped after 1 s (--verify-timeout)\n");
  EXPECT_TRUE(fs::is_empty(Temporary));
  ASSERT_TRUE(fs::exists(Sleeper));
  EXPECT_TRUE(Ended(std::stoi(ReadFileBytes(Sleeper))));
}

// The project's build runs the same way: a ca65 that never ends is stopped with all it started.
TEST_F(Verify, AProjectBuildThatHangsIsStoppedWithAllItStarted) {
  const fs::path Temporary = UseOwnTemporaryFolder();
  const fs::path Sleeper = Folder / "sleeper";
  StandIn("sleep 600 & echo $! > '" + Sleeper.string() + "'\nwait\n", "ca65");

  const ProgramRun Got =
      RunCli({"-q", "--project", "p", "--verify", "--verify-timeout", "1", "game.nes"}, Folder,
             {.Output = {}, .TimeLimitSeconds = 60});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(
      Got.Err,
      "game.nes: round trip: the build failed:\nca65 was stopped after 1 s (--verify-timeout)\n");
  EXPECT_TRUE(fs::is_empty(Temporary));
  ASSERT_TRUE(fs::exists(Sleeper));
  EXPECT_TRUE(Ended(std::stoi(ReadFileBytes(Sleeper))));
}

void Verify::ExpectEachSignalLeavesNothing(const std::vector<std::string>& Arguments,
                                           const std::string& Tool,
                                           std::initializer_list<int> Signals) {
  const fs::path Temporary = UseOwnTemporaryFolder();
  const fs::path Sleeper = Folder / "sleeper";
  for (const int Signal : Signals) {
    SCOPED_TRACE(Signal);
    StandIn("sleep 600 & echo $! > '" + Sleeper.string() + "'\nkill -" + std::to_string(Signal) +
                " $PPID\nwait\n",
            Tool);
    fs::remove_all(Folder / "p");

    const ProgramRun Got = RunCli(Arguments, Folder, {.Output = {}, .TimeLimitSeconds = 60});

    EXPECT_EQ(Got.Signal, Signal);
    EXPECT_TRUE(fs::is_empty(Temporary));
    ASSERT_TRUE(fs::exists(Sleeper));
    EXPECT_TRUE(Ended(std::stoi(ReadFileBytes(Sleeper))));
    fs::remove(Sleeper);
  }
}

// Interrupted, hung up on or told to end while cl65 runs, the run stops cl65, removes its
// folder and ends as that signal ends a program.
TEST_F(Verify, ASignalDuringTheRoundTripLeavesNothingBehind) {
  ExpectEachSignalLeavesNothing({"-q", "--ca65", "--verify", "game.nes"}, "cl65",
                                {SIGINT, SIGTERM, SIGHUP});
}

// Stand-ins for ca65 and ld65: what --project --verify says of the build they make. game.nes is
// 16400 bytes, all zeros after the header but one.
TEST_F(Verify, AProjectBuildTellsHowItsImageDiffersOrWhichToolFailed) {
  const std::string Image = (Folder / "game.nes").string();
  const struct {
    const char* Ca65;
    const char* Ld65;
    const char* Err;
  } Cases[] = {
      {"echo 'main.s(1): Warning: a warning'\n", "kill -9 $$\n",
       "game.nes: round trip: the build failed:\nld65 was killed by signal 9 (SIGKILL)\n"},
      {"echo 'main.s(1): Warning: a warning'\n", "echo 'ld65: Error: no room' >&2; exit 1\n",
       "game.nes: round trip: the build failed:\nld65: Error: no room\n"},
      {"", "{ cat '%I'; printf x; } > game.nes\n",
       "game.nes: round trip: the build made 16401 bytes, 1 more than the image (the build is "
       "longer)\n"},
      {"", "head -c 100 '%I' > game.nes\n",
       "game.nes: round trip: the build made 100 bytes, the image has more\n"},
      {"", "head -c 16400 /dev/zero > game.nes\n",
       "game.nes: round trip: first difference at file offset 0\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Ld65);
    std::string Linker = Case.Ld65;
    if (const std::size_t At = Linker.find("%I"); At != std::string::npos)
      Linker.replace(At, 2, Image);
    StandIn(Case.Ca65, "ca65");
    StandIn(Linker, "ld65");
    fs::remove_all(Folder / "p");
    const ProgramRun Got = Run({"-q", "--project", "p", "--verify", "game.nes"});
    EXPECT_EQ(Got.Status, 1);
    EXPECT_EQ(Got.Err, Case.Err);
  }
}

// Any signal that would end the run, arriving while the project's build runs, stops the tools
// with all they started, removes the build's folder and then ends the run as it would have.
TEST_F(Verify, ASignalDuringTheProjectBuildLeavesNothingBehind) {
  ExpectEachSignalLeavesNothing(
      {"-q", "--project", "p", "--verify", "game.nes"}, "ca65",
      {SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGTERM, SIGRTMIN + 2});
}

// However much cl65 writes, the run reads no more of bank.bin than a bank, and passes on a
// screenful of its messages with a note of how much more there was.
TEST_F(Verify, Cl65sOutputIsReadOnlyAsFarAsItIsUsed) {
  StandIn("truncate -s 1G bank.bin\n");
  const ProgramRun Huge = Run({"-q", "--ca65", "--verify", "game.nes"});
  EXPECT_EQ(Huge.Status, 1);
  EXPECT_EQ(Huge.Err, "game.nes: round trip: cl65 wrote 1073741824 bytes, not 16384\n");
  EXPECT_LT(Huge.PeakMemoryKb, 256 * 1024) << "bank.bin was read whole";

  StandIn("seq 1 100000 >&2; exit 1\n");
  const ProgramRun Chatty = Run({"-q", "--ca65", "--verify", "game.nes"});
  std::string Shown = "game.nes: round trip: cl65 failed:\n";
  std::size_t Printed = 0;
  for (int Line = 1; Line <= 100000; ++Line) {
    const std::string Text = std::to_string(Line) + "\n";
    if (Line <= 20) Shown += Text;
    Printed += Text.size();
  }
  const std::size_t ShownSize =
      Shown.size() - std::string("game.nes: round trip: cl65 failed:\n").size();
  Shown += "[" + std::to_string(Printed - ShownSize) + " more bytes of cl65's messages]\n";
  EXPECT_EQ(Chatty.Status, 1);
  EXPECT_EQ(Chatty.Err, Shown);
}

// TMPDIR set but empty is taken as unset, as other tools take it.
TEST_F(Verify, AnEmptyTmpdirMeansTheSystemsTemporaryFolder) {
  UseOwnTemporaryFolder();
  setenv("TMPDIR", "", 1);
  StandIn("head -c 16384 /dev/zero > bank.bin\n");

  const ProgramRun Got = Run({"-q", "--ca65", "--verify", "game.nes"});

  EXPECT_EQ(Got.Status, 1);
  EXPECT_EQ(Got.Err, "game.nes: round trip: first difference at $C123\n");
}

// The names stand in the source's header comment, where a line break would end the comment.
TEST_F(Ca65Export, ImageNamesOfAnyCharactersGiveSourceThatAssembles) {
  const std::vector<std::string> Names{"line\nbreak.nes", "-dash.nes", "tab\tand\rreturn",
                                       "semi;colon \"quoted\".nes"};
  std::vector<std::string> Arguments{"-q", "--ca65", "--verify"};
  for (const std::string& Name : Names) {
    CopyFixture("Program", Name);
    Arguments.push_back(Name.starts_with("-") ? "./" + Name : Name);
  }
  const ProgramRun Got = Run(Arguments);
  EXPECT_EQ(Got.Status, 0);
  EXPECT_EQ(Got.Err, "");
  EXPECT_EQ(ReadFileBytes(Folder / "line\nbreak.s").substr(0, 19), "; line?break.nes, P");
  EXPECT_TRUE(fs::is_regular_file(Folder / "tab\tand\rreturn.s"));
}

TEST_F(Ca65Export, VerifyWritesTheSourceItChecksAndQuietPrintsNothingWhenAllIsWell) {
  CopyFixture("WorkedExample");
  const ProgramRun Alone = Run({"--verify", "WorkedExample.nes"});
  EXPECT_EQ(Alone.Status, 0) << Alone.Err;
  EXPECT_EQ(Alone.Out,
            "WorkedExample.nes: 7 blocks -> WorkedExample.txt\n"
            "WorkedExample.nes: ca65 source -> WorkedExample.s\n"
            "WorkedExample.nes: round trip: identical\n");
  fs::remove(Folder / "WorkedExample.s");

  const ProgramRun Quiet = Run({"-q", "--ca65", "--verify", "WorkedExample.nes"});
  EXPECT_EQ(Quiet.Status, 0);
  EXPECT_EQ(Quiet.Out, "");
  EXPECT_EQ(Quiet.Err, "");
  EXPECT_TRUE(fs::is_regular_file(Folder / "WorkedExample.s"));
}

}  // namespace
