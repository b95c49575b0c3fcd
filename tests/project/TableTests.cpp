// Tables of handlers with entries in a switched window (tests/fixtures/Tables.s, UxROM): each
// entry is followed in the bank the code selected before the dispatch, not cut off where the
// window begins, and the source writes every row as its target's label, less one where the
// entries are pushed and entered by RTS. Run on the test 6502 over the board, the program runs
// nothing the analysis does not call code, and its project rebuilds byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Board.h"
#include "BoardBus.h"
#include "CpuRows.h"
#include "InesImage.h"
#include "LoadSupport.h"
#include "Nmos6502.h"
#include "OpcodeMap.h"
#include "SourceEdits.h"

namespace {
constexpr std::size_t BankSize = 0x4000;
constexpr std::size_t Switched(std::size_t Bank, unsigned At) {
  return Bank * BankSize + At - 0x8000;
}

class SwitchedTables : public FolderTest {
 protected:
  static void SetUpTestSuite() { Made = ProjectOf(FixtureImage("Tables")); }
  static std::optional<MadeProject> Made;
  const ByteMap& Bytes() const { return Made->Analysed.Analysis.Bytes; }
};
std::optional<MadeProject> SwitchedTables::Made;

// Runs the program from RESET until it loops on one instruction: every instruction the CPU
// runs is code in the analysis. The text names the first that is not.
std::string RunsOnlyCode(const MadeProject& Project, const ByteMap& Bytes) {
  BoardBus Bus(*FindBoard(Project.Layout.Mapper), Project.Image.Prg);
  Nmos6502 Cpu(Bus);
  Cpu.Reset();
  for (int Step = 0; Step < 10000 && !Cpu.Halted; ++Step) {
    const std::uint16_t At = Cpu.Registers.PC;
    const std::optional<std::size_t> Offset = PrgOffsetAt(Bus.State(), At);
    if (!Offset) return "a bank the board does not tell at " + std::to_string(At);
    if (!Bytes.Has(*Offset, ByteFlag::Start)) {
      char Where[64];
      std::snprintf(Where, sizeof Where, "not code: $%04X (PRG $%05zX)", At, *Offset);
      return Where;
    }
    Cpu.Step();
    if (Cpu.Registers.PC == At) return "";  // jmp *
  }
  return "never reached its end";
}

TEST_F(SwitchedTables, EveryInstructionTheProgramRunsIsCode) {
  ASSERT_TRUE(Made);
  EXPECT_EQ(RunsOnlyCode(*Made, Bytes()), "");
}

// The bank the code selected before the dispatch is the only one entered there, and a far
// call's entry goes to the bank of its row; bank 0 (all RTS) begins a routine at every
// address, so the routine rule alone would take it too. Where the bank comes from RAM, the
// candidates are entered, inferred.
TEST_F(SwitchedTables, EntriesGoToTheBankTheBoardHoldsAtTheDispatch) {
  ASSERT_TRUE(Made);
  struct Case {
    const char* Entry;
    std::size_t Offset;
    bool Code;
    bool Inferred;
  };
  const Case Cases[] = {
      // clang-format off
      {"PushedOne in bank 1",            Switched(1, 0x8100), true,  false},
      {"not bank 0 at PushedOne",        Switched(0, 0x8100), false, false},
      {"SplitOne in bank 2",             Switched(2, 0x8200), true,  false},
      {"not bank 0 at SplitOne",         Switched(0, 0x8200), false, false},
      {"FarOne in bank 1, its row's",    Switched(1, 0x8110), true,  false},
      {"not bank 0 at FarOne",           Switched(0, 0x8110), false, false},
      {"FarTwo in bank 2, its row's",    Switched(2, 0x8210), true,  false},
      {"not bank 0 at FarTwo",           Switched(0, 0x8210), false, false},
      {"Guessed: bank 1, a candidate",   Switched(1, 0x8103), true,  true},
      {"Guessed: bank 0, a candidate",   Switched(0, 0x8103), true,  true},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Entry);
    EXPECT_EQ(Bytes().Has(Each.Offset, ByteFlag::Start), Each.Code);
    EXPECT_EQ(Bytes().Has(Each.Offset, ByteFlag::Inferred), Each.Inferred);
  }
}

// Each row names its target (a fixed-bank label, LCxxx, where the fixture puts it); the guessed
// entry's bank is not known, so its number stays and says why; a far call's row names its
// target's bank (.bank, with each bank's number in link.cfg); a skipping BIT is its opcode byte
// with the skipped instruction labelled after it; a jump engine's table, pushed, is its entries
// less one; a table ends at the bound cmp #N checks before the asl that makes the index. The table
// bytes are data, and the project rebuilds byte for byte.
TEST_F(SwitchedTables, TheSourceWritesEachRowAsALabelAndRebuilds) {
  ASSERT_TRUE(Made);
  const std::string& Source = Made->Source("prg03.s");
  const std::string Fixed = "LC[0-9A-F]{3}";  // a label of the fixed bank
  for (const std::string& Rows : std::vector<std::string>{
           // clang-format off
           "(\\.word " + Fixed + "-1 +; jump table: pushed, entered by rts\n"
           " +\\.word B01_8100-1\n +\\.word " + Fixed + "-1\n +\\.word B01_8103-1\n)",
           "(\\.lobytes " + Fixed + " +; jump table\n +\\.lobytes B02_8200\n +\\.lobytes " + Fixed + "\n)",
           "(\\.hibytes " + Fixed + " +; jump table\n +\\.hibytes B02_8200\n +\\.hibytes " + Fixed + "\n)",
           "(\\.word \\$8102 +; jump table: pushed, entered by rts\n)",
           "(\\.word B01_8110-1 +; far calls: pushed address, then bank\n +\\.byte <\\.bank\\(B01_8110\\)\n"
           " +\\.word B02_8210-1\n +\\.byte <\\.bank\\(B02_8210\\)\n)",
           "(\\.byte \\$2C +; skips the next instruction\n" + Fixed + ": +lda #\\$02\n)",
           "(\\.addr " + Fixed + "-1, " + Fixed + "-1 +; jump engine's table: pushed, entered by rts\n)",
           "(\\.word " + Fixed + "-1 +; jump table: pushed, entered by rts\n +\\.word " + Fixed +
           "-1\n +\\.byte \\$[0-9A-F]{2},\\$C0\n)",
           // clang-format on
       })
    EXPECT_TRUE(std::regex_search(Source, std::regex(Rows))) << Rows << "\n" << Source;
  EXPECT_NE(Made->Source("link.cfg").find("bank = $01;"), std::string::npos)
      << Made->Source("link.cfg");
  for (const AddressTable& Table : Made->Analysed.Finds.Tables)
    for (std::size_t Each = Table.At; Each < Table.At + Table.Size(); ++Each)
      EXPECT_EQ(Bytes().Roles[Each], ByteRole::Data) << Each;
  std::string Output;
  EXPECT_EQ(BuildFiles(Made->Files, Folder / "p", Output), ReadFileBytes(FixtureImage("Tables")))
      << Output;
}
}  // namespace
