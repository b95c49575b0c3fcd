// The cartridge analysis proved by running: programs built here, and random NROM programs (a
// table of seeds), run on the test support's 6502; every instruction the CPU runs must be code
// in the analysis, and every branch the analysis decides must go that way in every run.
//
// A run is held to what the analysis claims: it ends where the CPU leaves what the code alone
// tells (it runs from RAM, returns to somewhere no JSR it ran pushed, returns from an interrupt
// or jumps through a pointer in RAM), as well as where it halts or after its steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "CartridgeAnalysis.h"
#include "CartridgeBytes.h"
#include "CpuRows.h"
#include "Nmos6502.h"
#include "NromBus.h"
#include "OpcodeMap.h"

namespace {
struct RunReport {
  std::size_t Steps = 0;  // instructions checked
  std::string Wrong;      // the first disagreement, or empty
};

// Runs the program from RESET for at most Steps instructions; with NmiEvery, an NMI every so
// many (its handler must give back what it changed, as the analysis assumes).
RunReport RunProgram(const CartridgeBytes& Made, const CartridgeAnalysis& Analysis,
                     std::size_t Steps, std::size_t NmiEvery = 0) {
  NromBus Board(Made.Prg);
  Nmos6502 Cpu(Board);
  Cpu.Reset();
  std::vector<std::uint16_t> Returns;      // where the JSRs the run made go back to
  std::vector<std::uint16_t> Interrupted;  // where the NMIs it made came in
  RunReport Report;
  for (std::size_t Step = 0; Step < Steps && !Cpu.Halted; ++Step) {
    if (NmiEvery != 0 && Step != 0 && Step % NmiEvery == 0) {
      Interrupted.push_back(Cpu.Registers.PC);
      Cpu.Nmi();
    }
    const unsigned At = Cpu.Registers.PC;
    const std::uint8_t Opcode = Board.Read(static_cast<std::uint16_t>(At));
    if (At < RomStart || At + InstructionLengths[Opcode] > 0x10000) break;
    const std::size_t Offset = (At - RomStart) % Made.Prg.size();
    std::ostringstream Where;
    Where << "at $" << std::hex << At << " (opcode $" << +Opcode << ") after " << std::dec << Step
          << " steps";
    if (!Analysis.Bytes.Has(Offset, ByteFlag::Start)) {
      Report.Wrong = "not code " + Where.str();
      return Report;
    }
    const CpuRow& Row = CpuRows[Opcode];
    Cpu.Step();
    ++Report.Steps;
    const unsigned Next = At + InstructionLengths[Opcode];
    const auto Decided = std::find_if(
        Analysis.Decided.begin(), Analysis.Decided.end(),
        [&](const CartridgeAnalysis::DecidedBranch& Each) { return Each.At == Offset; });
    const bool ByZero = Board.Read(static_cast<std::uint16_t>(At + 1)) == 0;  // both edges alike
    if (Row.Goes == Flow::Branch && Decided != Analysis.Decided.end() && !ByZero &&
        Decided->Taken != (Cpu.Registers.PC != Next)) {
      Report.Wrong = std::string("decided ") + (Decided->Taken ? "always" : "never") +
                     " but went the other way " + Where.str();
      return Report;
    }
    if (Row.Goes == Flow::Call) Returns.push_back(static_cast<std::uint16_t>(Next));
    if (Row.Goes == Flow::Return) {
      if (Returns.empty() || Returns.back() != Cpu.Registers.PC) break;
      Returns.pop_back();
    }
    if (Row.Goes == Flow::ReturnFromInterrupt) {
      if (Interrupted.empty() || Interrupted.back() != Cpu.Registers.PC) break;
      Interrupted.pop_back();
    }
    if (Row.Goes == Flow::Break) break;
    if (Row.Goes == Flow::JumpIndirect && Board.Read(static_cast<std::uint16_t>(At + 2)) < 0x80)
      break;
  }
  return Report;
}

CartridgeAnalysis Analyse(const CartridgeBytes& Made) {
  const Cartridge Image = Made.Read();
  return AnalyseCartridge(Image, LayoutOf(Image.Header));
}

bool Code(const CartridgeAnalysis& Analysis, unsigned At) {
  return Analysis.Bytes.Has(At - RomStart, ByteFlag::Start);
}

// Programs where a wrong flag rule hides code that runs. Each runs from $8000 of a 32 KB NROM
// filled with KIL, ends in a loop at Done, and has an NMI handler at $9000 that only returns.
struct Program {
  const char* What;
  std::vector<std::uint8_t> Bytes;  // at $8000
  unsigned HiddenIfWrong;           // an address the CPU runs that a wrong rule leaves out
};

constexpr std::uint8_t Loop[] = {0x4C, 0x40, 0x80};  // JMP $8040, the loop at Done
const Program Programs[] = {
    // lda #$55 / and #$AA / bne $8010 / lda #1 / sta $00 / jmp Done: AND #imm gives 0, so the
    // branch falls through; a rule that keeps Z from the load calls it always taken.
    // clang-format off
    {"nestest: lda #$55 / and #$AA / bne", {0xA9, 0x55, 0x29, 0xAA, 0xD0, 0x0A, 0xA9, 0x01, 0x85, 0x00, 0x4C, 0x40, 0x80}, 0x8006},
    {"TAX: Z from A", {0xA9, 0x00, 0xA2, 0x01, 0xAA, 0xD0, 0x0A, 0x86, 0x00, 0x4C, 0x40, 0x80}, 0x8007},
    {"TAY: Z from A", {0xA9, 0x00, 0xA0, 0x01, 0xA8, 0xD0, 0x0A, 0x84, 0x00, 0x4C, 0x40, 0x80}, 0x8007},
    {"TXA: Z from X", {0xA2, 0x00, 0xA9, 0x01, 0x8A, 0xD0, 0x0A, 0x85, 0x00, 0x4C, 0x40, 0x80}, 0x8007},
    {"TYA: N from Y", {0xA0, 0x80, 0xA9, 0x01, 0x98, 0x10, 0x0A, 0x85, 0x00, 0x4C, 0x40, 0x80}, 0x8007},
    // ldx #$FD / txs / lda #0 / tsx / beq: S is $FD, so TSX clears Z and the branch falls through.
    {"TSX: Z from S", {0xA2, 0xFD, 0x9A, 0xA9, 0x00, 0xBA, 0xF0, 0x0A, 0x86, 0x00, 0x4C, 0x40, 0x80}, 0x8008},
    // lda #$02 / pha / lda #1 / plp / beq $8020: the pulled byte sets Z, so the branch is taken.
    {"PLP: flags pulled", {0xA9, 0x02, 0x48, 0xA9, 0x01, 0x28, 0xF0, 0x18, 0x4C, 0x40, 0x80}, 0x8020},
    // lda #1 / lax $10 (RAM, 0) / bne: LAX loads A and X and sets Z.
    {"LAX: Z from memory", {0xA9, 0x01, 0xA7, 0x10, 0xD0, 0x0A, 0x85, 0x00, 0x4C, 0x40, 0x80}, 0x8006},
    // lda #0 / adc #1 (sets nothing known without C) / beq: not decided either way.
    {"ADC: unknown carry", {0xA9, 0xFF, 0x69, 0x01, 0xF0, 0x1A, 0x85, 0x00, 0x4C, 0x40, 0x80}, 0x8020},
    // clang-format on
};

TEST(ProvedByRunning, ProgramsWhereAWrongFlagRuleHidesCode) {
  for (const Program& Each : Programs) {
    CartridgeBytes Made(0, 32, 0x02);
    std::size_t Offset = 0;
    for (const std::uint8_t Byte : Each.Bytes) Made.Prg[Offset++] = Byte;
    Made.Put(0, 0x8000, 0x8020, {0x4C, 0x40, 0x80})
        .Put(0, 0x8000, 0x8040, {Loop[0], Loop[1], Loop[2]});
    Made.Put(0, 0x8000, 0x9000, {0x40}).Vectors(0x9000, 0x8000, 0x9000);
    const CartridgeAnalysis Analysis = Analyse(Made);
    EXPECT_TRUE(Code(Analysis, Each.HiddenIfWrong)) << Each.What;
    const RunReport Report = RunProgram(Made, Analysis, 200, 7);
    EXPECT_EQ(Report.Wrong, "") << Each.What;
    EXPECT_GE(Report.Steps, 150u) << Each.What;  // the run reached the loop and stayed there
  }
}

// After bne falls through Z is set, so a beq right after is always taken and the bytes after it
// are not walked; after the taken edge Z is clear, so there a beq never is.
TEST(ProvedByRunning, EachEdgeOfABranchKnowsItsFlag) {
  CartridgeBytes Made(0, 32, 0xFF);
  Made.Put(0, 0x8000, 0x8000,
           {0xA5, 0x10,         // lda $10 (RAM: unknown)
            0xD0, 0x08,         // bne $800C
            0xF0, 0x0E,         // beq $8014: always, from the fallthrough
            0xFF, 0xFF,         // filler, never run
            0x4C, 0x14, 0x80})  // never run either
      .Put(0, 0x8000, 0x800C,
           {0xF0, 0x22,         // beq $8030: never, from the taken edge
            0xE6, 0x10,         // inc $10
            0x4C, 0x00, 0x80})  // jmp $8000
      .Put(0, 0x8000, 0x8014, {0xE6, 0x10, 0x4C, 0x00, 0x80})
      .Vectors(0x8014, 0x8000, 0x8014);
  const CartridgeAnalysis Analysis = Analyse(Made);
  EXPECT_TRUE(Code(Analysis, 0x8004));
  EXPECT_FALSE(Code(Analysis, 0x8006));
  EXPECT_FALSE(Code(Analysis, 0x8008));
  EXPECT_FALSE(Code(Analysis, 0x8030));
  EXPECT_TRUE(Code(Analysis, 0x800E));
  using Decision = CartridgeAnalysis::DecidedBranch;
  EXPECT_EQ(Analysis.Decided, (std::vector<Decision>{{0x0004, true}, {0x000C, false}}));
  EXPECT_EQ(RunProgram(Made, Analysis, 2000).Wrong, "");
}

// Random bytes, as programs: the CPU runs whatever they say. KIL and BRK are made NOPs in half
// of them so that runs last longer.
TEST(ProvedByRunning, RandomNromPrograms) {
  constexpr std::uint32_t Seeds[] = {1,    2,    3,    5,     8,     13,    21,    34,
                                     55,   89,   144,  233,   377,   610,   987,   1597,
                                     2584, 4181, 6765, 10946, 17711, 28657, 46368, 75025};
  std::size_t Checked = 0;
  for (const std::uint32_t Seed : Seeds) {
    for (const bool Longer : {false, true}) {
      std::mt19937 Random(Seed);
      CartridgeBytes Made(0, Seed % 2 ? 16 : 32, 0x00);
      for (std::uint8_t& Each : Made.Prg) {
        Each = static_cast<std::uint8_t>(Random());
        if (Longer && (CpuRows[Each].Goes == Flow::Halt || CpuRows[Each].Goes == Flow::Break))
          Each = 0xEA;
      }
      const CartridgeAnalysis Analysis = Analyse(Made);
      const RunReport Report = RunProgram(Made, Analysis, 20000);
      EXPECT_EQ(Report.Wrong, "") << "seed " << Seed << (Longer ? " without KIL and BRK" : "");
      Checked += Report.Steps;
    }
  }
  EXPECT_GT(Checked, 1000u);  // the runs are long enough to mean something
}
}  // namespace
