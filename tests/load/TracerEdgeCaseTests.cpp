// Small images, one per corner of the walk: how the vectors seed it, which branches end a
// block, the add rule, the order in which pending addresses are taken, and the opcodes that
// look like jumps but are passed over. Each expected table is worked out by hand, and every
// trace is also checked against the reference.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "TracerComparison.h"

namespace {

struct Piece {
  Address Where;
  std::vector<Byte> Bytes;
};

struct EdgeCase {
  const char* Name;
  Address Nmi, Reset, Irq;
  std::vector<Piece> Pieces;
  std::vector<BlockRecord> Expected;
};
void PrintTo(const EdgeCase& Case, std::ostream* Out) { *Out << Case.Name; }

constexpr Byte Rts = 0x60, Rti = 0x40, Nop = 0xEA;

const std::vector<EdgeCase> EdgeCases = {
    {"NmiEqualToResetIsWalkedOnce",
     0xC000,
     0xC000,
     0xC010,
     {{0xC000, {Rts}}, {0xC010, {Rti}}},
     {{0xC010, 0xC011, 0}, {0xC000, 0xC001, 0}}},

    // The IRQ address never passes the add rule, so it is walked again when its entry is taken.
    {"IrqEqualToNmiStartsTwoBlocks",
     0xC000,
     0xC010,
     0xC000,
     {{0xC000, {Rts}}, {0xC010, {Rts}}},
     {{0xC000, 0xC001, 0}, {0xC010, 0xC011, 0}, {0xC000, 0xC001, 0}}},
    {"IrqEqualToResetStartsTwoBlocks",
     0xC000,
     0xC010,
     0xC010,
     {{0xC000, {Rts}}, {0xC010, {Rts}}},
     {{0xC010, 0xC011, 0}, {0xC010, 0xC011, 0}, {0xC000, 0xC001, 0}}},

    // LDX #5, DEX, BNE back to the DEX (Z unknown, so the walk goes on), RTS.
    {"BranchBackIntoTheRunStartsAnOverlappingBlock",
     0xC010,
     0xC010,
     0xC000,
     {{0xC000, {0xA2, 0x05, 0xCA, 0xD0, 0xFD, Rts}}, {0xC010, {Rts}}},
     {{0xC000, 0xC006, 0}, {0xC002, 0xC006, 1}, {0xC010, 0xC011, 0}}},

    // JSR to the middle of a completed block is dropped; JSR to the byte just past it is not.
    {"TargetInsideACompletedBlockIsNotAdded",
     0xC010,
     0xC010,
     0xC000,
     {{0xC000, {Nop, Nop, Rts, Rts}}, {0xC010, {0x20, 0x01, 0xC0, 0x20, 0x03, 0xC0, Rts}}},
     {{0xC000, 0xC003, 0}, {0xC010, 0xC017, 0}, {0xC003, 0xC004, 0}}},

    // BMI (not taken with N clear) to $C010, then JSR $C010: pending in both lists.
    {"JsrTargetPendingAsBranchTargetIsWalkedTwice",
     0xC020,
     0xC020,
     0xC000,
     {{0xC000, {0x30, 0x0E, 0x20, 0x10, 0xC0, Rts}}, {0xC010, {Rts}}, {0xC020, {Rts}}},
     {{0xC000, 0xC006, 0}, {0xC010, 0xC011, 1}, {0xC010, 0xC011, 0}, {0xC020, 0xC021, 0}}},

    // JSR $C010, then BMI and JMP to $C010: neither goes to the branch targets.
    {"TargetPendingAsSubroutineIsNotAddedAsBranchTarget",
     0xC020,
     0xC020,
     0xC000,
     {{0xC000, {0x20, 0x10, 0xC0, 0x30, 0x0B, 0x4C, 0x10, 0xC0}}, {0xC010, {Rts}}, {0xC020, {Rts}}},
     {{0xC000, 0xC008, 0}, {0xC010, 0xC011, 0}, {0xC020, 0xC021, 0}}},

    // JSR $C040, BMI $C020, JSR $C050, BMI $C028, JMP $C038: the newest address of the branch
    // targets first, then the newest subroutine entry, the vectors' entries last.
    {"NewestPendingAddressIsTakenFirstBranchTargetsBeforeSubroutines",
     0xC060,
     0xC070,
     0xC000,
     // clang-format off
     {{0xC000, {0x20, 0x40, 0xC0, 0x30, 0x1B, 0x20, 0x50, 0xC0, 0x30, 0x1E, 0x4C, 0x38, 0xC0}},
      {0xC020, {Rts}}, {0xC028, {Rts}}, {0xC038, {Rts}}, {0xC040, {Rts}}, {0xC050, {Rts}},
      {0xC060, {Rts}}, {0xC070, {Rts}}},
     {{0xC000, 0xC00D, 0}, {0xC038, 0xC039, 1}, {0xC028, 0xC029, 1}, {0xC020, 0xC021, 1},
      {0xC050, 0xC051, 0}, {0xC040, 0xC041, 0}, {0xC070, 0xC071, 0}, {0xC060, 0xC061, 0}}},
    // clang-format on

    // JMP ($C100), BRK, KIL, $80 $10, RTS. Were any of them followed, $C020 (through the
    // pointer) or $C017 (the $80's offset) would start a block.
    {"JmpIndirectBrkKilAndOpcode80ArePassedOver",
     0xC030,
     0xC030,
     0xC000,
     {{0xC000, {0x6C, 0x00, 0xC1, 0x00, 0x02, 0x80, 0x10, Rts}},
      {0xC100, {0x20, 0xC0}},
      {0xC017, {Rts}},
      {0xC020, {Rts}},
      {0xC030, {Rts}}},
     {{0xC000, 0xC008, 0}, {0xC030, 0xC031, 0}}},

    // From $BFF0 the walk passes sixteen zero bytes as BRK into the bank. JSR $8000 is not inside
    // the first block, so it is taken, and added once more by its own walk.
    {"WalkBelowTheBankPassesTheZeroBytes",
     0xC010,
     0xC010,
     0xBFF0,
     {{0xC000, {0x20, 0x00, 0x80, Rts}}, {0xC010, {Rts}}},
     {{0xBFF0, 0xC004, 0}, {0x8000, 0xC004, 0}, {0x8000, 0xC004, 0}, {0xC010, 0xC011, 0}}},

    // JMP $FFF8; six NOPs (the NMI and RESET vectors are $EAEA) up to BPL at $FFFE, whose
    // offset is the IRQ vector's high byte: taken with N clear, so the block's last byte is $FFFF.
    {"BlockEndingAtFFFFStopsAt0000",
     0xEAEA,
     0xEAEA,
     0xC010,
     {{0xC010, {0x4C, 0xF8, 0xFF}}, {0xFFF8, {Nop, Nop}}, {0xFFC0, {Rts}}, {0xEAEA, {Rts}}},
     {{0xC010, 0xC013, 0}, {0xFFF8, 0x0000, 1}, {0xFFC0, 0xFFC1, 1}, {0xEAEA, 0xEAEB, 0}}},
};

class TracerEdgeCaseTest : public TracerComparisonTest,
                           public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TracerEdgeCaseTest, GivesTheExpectedTable) {
  const EdgeCase& Case = GetParam();
  for (const Piece& Part : Case.Pieces)
    std::copy(Part.Bytes.begin(), Part.Bytes.end(), Cpu->Memory.begin() + Part.Where);
  SetVectors(Case.Nmi, Case.Reset, Case.Irq);

  const TraceReport Report = TraceChecked();

  EXPECT_EQ(TracedBlocks(), Case.Expected);
  EXPECT_EQ(Report.LoopsClosed, 0u);
  EXPECT_FALSE(Report.TableFull);
  std::string ExpectedFile;
  for (const BlockRecord& Block : Case.Expected)
    ExpectedFile += HexWord(Block.Start) + " " + HexWord(Block.Stop) + "\r\n";
  EXPECT_EQ(TracedBlockFile(), ExpectedFile);
}

INSTANTIATE_TEST_SUITE_P(Images, TracerEdgeCaseTest, ::testing::ValuesIn(EdgeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct BranchCase {
  Byte Opcode;
  FlagState FlagKnowledge::*Flag;
  FlagState TakenWhen;
};

constexpr BranchCase Branches[] = {
    // clang-format off
    {0x10, &FlagKnowledge::N, FlagState::Clear}, {0x30, &FlagKnowledge::N, FlagState::Set},
    {0x50, &FlagKnowledge::V, FlagState::Clear}, {0x70, &FlagKnowledge::V, FlagState::Set},
    {0x90, &FlagKnowledge::C, FlagState::Clear}, {0xB0, &FlagKnowledge::C, FlagState::Set},
    {0xD0, &FlagKnowledge::Z, FlagState::Clear}, {0xF0, &FlagKnowledge::Z, FlagState::Set},
    // clang-format on
};

class TracerBranchTest : public TracerComparisonTest {
 protected:
  // The branch at $C000 goes to $C004; an RTS follows it at $C002.
  std::vector<BlockRecord> TraceBranch(Byte Opcode, const FlagKnowledge& Flags) {
    Cpu = std::make_unique<TraceState>();
    Cpu->Flags = Flags;
    Put(0xC000, {Opcode, 0x02, Rts, Nop, Rts});
    Put(0xC010, {Rts});
    SetVectors(0xC010, 0xC010, 0xC000);
    TraceChecked();
    EXPECT_EQ(Cpu->Flags, Flags) << "a branch changes no flag";
    return TracedBlocks();
  }

  static std::vector<BlockRecord> Table(bool Taken) {
    return {{0xC000, Taken ? Address{0xC002} : Address{0xC003}, 0},
            {0xC004, 0xC005, 1},
            {0xC010, 0xC011, 0}};
  }
};

TEST_F(TracerBranchTest, InAFreshStateOnlyBranchesOnAClearFlagEndTheBlock) {
  for (const BranchCase& Branch : Branches) {
    SCOPED_TRACE(HexByte(Branch.Opcode));
    EXPECT_EQ(TraceBranch(Branch.Opcode, FlagKnowledge{}),
              Table(Branch.TakenWhen == FlagState::Clear));
  }
}

// The other three flags always hold the value that would give the opposite decision, so a
// branch that looked at the wrong flag would show.
TEST_F(TracerBranchTest, EachBranchEndsTheBlockOnlyWhenItsFlagIsKnownToTakeIt) {
  constexpr FlagState States[] = {FlagState::Clear, FlagState::Set, FlagState::Unknown};
  for (const BranchCase& Branch : Branches) {
    const FlagState NotTaken =
        Branch.TakenWhen == FlagState::Set ? FlagState::Clear : FlagState::Set;
    for (const FlagState Tested : States) {
      const bool Taken = Tested == Branch.TakenWhen;
      const FlagState Others = Taken ? NotTaken : Branch.TakenWhen;
      FlagKnowledge Flags{Others, Others, Others, Others};
      Flags.*Branch.Flag = Tested;
      SCOPED_TRACE(HexByte(Branch.Opcode) + " with its flag " +
                   std::to_string(static_cast<int>(Tested)));
      EXPECT_EQ(TraceBranch(Branch.Opcode, Flags), Table(Taken));
    }
  }
}

using TracerFlagCarryTest = TracerComparisonTest;

// LDA #0 in the IRQ block leaves Z set, and the next block's BEQ is decided by it.
TEST_F(TracerFlagCarryTest, NextBlockStartsWithTheKnowledgeThePreviousOneLeft) {
  Put(0xC000, {0xA9, 0x00, Rts});
  Put(0xC010, {0xF0, 0x02, Rts, Nop, Rts});
  SetVectors(0xC010, 0xC010, 0xC000);

  TraceChecked();

  const std::vector<BlockRecord> Expected = {
      {0xC000, 0xC003, 0}, {0xC010, 0xC012, 0}, {0xC014, 0xC015, 1}};
  EXPECT_EQ(TracedBlocks(), Expected);
}

// BEQ $C010, LDA #0, RTS: the first trace passes the BEQ with Z clear and leaves Z set, so the
// second trace of the same state ends its first block at the BEQ.
TEST_F(TracerFlagCarryTest, SecondTraceStartsWithTheKnowledgeTheFirstLeft) {
  Put(0xC000, {0xF0, 0x0E, 0xA9, 0x00, Rts});
  Put(0xC010, {Rts});
  Put(0xC020, {Rts});
  SetVectors(0xC020, 0xC020, 0xC000);

  TraceChecked();
  const std::vector<BlockRecord> First = {
      {0xC000, 0xC005, 0}, {0xC010, 0xC011, 1}, {0xC020, 0xC021, 0}};
  EXPECT_EQ(TracedBlocks(), First);
  EXPECT_EQ(Cpu->Flags.Z, FlagState::Set);

  TraceChecked();
  const std::vector<BlockRecord> Second = {
      {0xC000, 0xC002, 0}, {0xC010, 0xC011, 1}, {0xC020, 0xC021, 0}};
  EXPECT_EQ(TracedBlocks(), Second);
  EXPECT_EQ(TracedBlockFile(), "C000 C002\r\nC010 C011\r\nC020 C021\r\n");
}

}  // namespace
