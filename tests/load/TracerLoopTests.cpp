// Images whose walks would never end by themselves: walks that come back to where they have
// been, through the zero bytes below the bank and around again, and blocks that cover nothing
// and so keep adding their own start until the block table is full.

#include <algorithm>
#include <string>
#include <vector>

#include "TracerComparison.h"

namespace {

constexpr Byte Rts = 0x60, Nop = 0xEA;

class TracerLoopTest : public TracerComparisonTest {
 protected:
  void Fill(Address From, Address To, Byte Value) {
    std::fill(Cpu->Memory.begin() + From, Cpu->Memory.begin() + To + 1, Value);
  }
  void ExpectFlags(FlagState N, FlagState Z, FlagState C, FlagState V) {
    EXPECT_EQ(Cpu->Flags, (FlagKnowledge{N, Z, C, V}));
  }

  // A table that filled up: the given first blocks, then Repeated over and over.
  void ExpectFullTable(const std::vector<BlockRecord>& First,
                       const std::vector<BlockRecord>& Repeated) {
    std::vector<BlockRecord> Expected = First;
    while (Expected.size() < BlockCapacity)
      Expected.push_back(Repeated[(Expected.size() - First.size()) % Repeated.size()]);
    // A trace too long for the reference to follow tells no kinds (TracedBlocks).
    for (std::size_t Index = ReferenceBlocks.size(); Index < Expected.size(); ++Index)
      Expected[Index].Kind = -1;
    EXPECT_EQ(TracedBlocks(), Expected);
    std::string ExpectedFile;
    for (const BlockRecord& Block : Expected)
      ExpectedFile += HexWord(Block.Start) + " " + HexWord(Block.Stop) + "\r\n";
    EXPECT_EQ(TracedBlockFile(), ExpectedFile);
  }

  static constexpr FlagState Clear = FlagState::Clear;
  static constexpr FlagState Set = FlagState::Set;
  static constexpr FlagState Unknown = FlagState::Unknown;
};

// Every vector is $EAEA, so the bank is NOPs from end to end: the walk wraps, passes the zero
// bytes, comes back to $EAEA with the same flags, and is closed there.
TEST_F(TracerLoopTest, BankOfNopsIsClosedWhereItsWalkBegan) {
  Fill(0xC000, 0xFFFF, Nop);

  const TraceReport Report = TraceChecked();

  const std::vector<BlockRecord> Expected = {{0xEAEA, 0xEAEA, 0}, {0xEAEA, 0xEAEA, 0}};
  EXPECT_EQ(TracedBlocks(), Expected);
  EXPECT_EQ(Report.LoopsClosed, 2u);
  EXPECT_FALSE(Report.TableFull);
  EXPECT_EQ(TracedBlockFile(), "EAEA EAEA\r\nEAEA EAEA\r\n");
}

// A SEC at $C100: the first lap comes back to $EAEA with C set, so it goes round once more,
// and is closed just after the SEC, where it has been with C set before.
TEST_F(TracerLoopTest, WalkWhoseFlagsChangeOnTheFirstLapTakesASecond) {
  Fill(0xC000, 0xFFFF, Nop);
  Put(0xC100, {0x38});

  const TraceReport Report = TraceChecked();

  const std::vector<BlockRecord> Expected = {{0xEAEA, 0xC101, 0}, {0xEAEA, 0xEAEA, 0}};
  EXPECT_EQ(TracedBlocks(), Expected);
  EXPECT_EQ(Report.LoopsClosed, 2u);
  ExpectFlags(Clear, Clear, Set, Clear);
}

// All $C5 (CMP zero page, two bytes): from the odd vector address $C5C5 the walk leaves $FFFF
// for $0001, but from $C000 on it is aligned on even addresses and reaches $0000, one byte
// before the zero bytes it has already passed with the same flags.
TEST_F(TracerLoopTest, SecondLapThroughTheZeroBytesStartsOneByteEarlier) {
  Fill(0xC000, 0xFFFF, 0xC5);

  const TraceReport Report = TraceChecked();

  const std::vector<BlockRecord> Expected = {{0xC5C5, 0x0001, 0}, {0xC5C5, 0x0001, 0}};
  EXPECT_EQ(TracedBlocks(), Expected);
  EXPECT_EQ(Report.LoopsClosed, 2u);
  ExpectFlags(Unknown, Unknown, Unknown, Clear);
}

// NMI and RESET at $0000; the bank's NOPs end in CMP $00 at $FFFF, which steps to $0001. The
// walk from $0000 comes back to the zero bytes one byte after its start and is closed there.
TEST_F(TracerLoopTest, SecondLapThroughTheZeroBytesStartsOneByteLater) {
  Fill(0xC000, 0xFFF9, Nop);
  SetVectors(0x0000, 0x0000, 0xC5EA);

  const TraceReport Report = TraceChecked();

  const std::vector<BlockRecord> Expected = {{0xC5EA, 0x0001, 0}, {0x0000, 0x0001, 0}};
  EXPECT_EQ(TracedBlocks(), Expected);
  EXPECT_EQ(Report.LoopsClosed, 2u);
}

// IRQ at $E2EA: CLC, RTI. NMI and RESET at $0000, whose walk passes the zero bytes, the bank's
// NOPs (a JSR $D005 at $D000, then TOPs at $D003 and $E2E9 that step over that subroutine's RTS
// and over the IRQ routine), the vector bytes as BRKs and a NOP, and the IRQ vector's high byte
// $E2, a two-byte DOP that steps to $0001 with no flag changed: back in its own run of zero bytes
// one byte after its start, where the round begins.
TEST_F(TracerLoopTest, WalkBackInsideItsOwnRunOfZeroBytesIsClosedThere) {
  Fill(0xC000, 0xFFF9, Nop);
  Put(0xD000, {0x20, 0x05, 0xD0, 0x0C, Nop, Rts});
  Put(0xE2E9, {0x0C, 0x18, 0x40});
  SetVectors(0x0000, 0x0000, 0xE2EA);

  const TraceReport Report = TraceChecked();

  const std::vector<BlockRecord> Expected = {
      {0xE2EA, 0xE2EC, 0}, {0x0000, 0x0001, 0}, {0xD005, 0xD006, 0}};
  EXPECT_EQ(TracedBlocks(), Expected);
  EXPECT_EQ(Report.LoopsClosed, 1u);
}

// The lowest vector start, the last address below the bank, and the last address of all.
TEST_F(TracerLoopTest, VectorsAtTheEdgesOfTheBankWindow) {
  Put(0xC000, {Rts});
  SetVectors(0xBFFF, 0xFFFF, 0x0000);

  const TraceReport Report = TraceChecked();

  const std::vector<BlockRecord> Expected = {
      {0x0000, 0xC001, 0}, {0xFFFF, 0xC001, 0}, {0xBFFF, 0xC001, 0}};
  EXPECT_EQ(TracedBlocks(), Expected);
  EXPECT_EQ(Report.LoopsClosed, 0u);
}

// IRQ: JMP $FFF0. There BEQ $FFF0 (Z clear: goes on), LDA #0, NOPs through the vector bytes
// ($EAEA), and at $FFFE a BPL whose offset is the IRQ vector's high byte, back to $FFF0 (N
// clear: taken). The block covers nothing and puts back only its own start, but with Z now set:
// walked again, it ends at the BEQ, which covers its start.
TEST_F(TracerLoopTest, BlockThatPutsBackItsStartWithOtherFlagsIsWalkedAnew) {
  Put(0xF010, {0x4C, 0xF0, 0xFF});
  Fill(0xFFF0, 0xFFFF, Nop);
  Put(0xFFF0, {0xF0, 0xFE, 0xA9, 0x00});
  Put(0xEAEA, {Rts});
  SetVectors(0xEAEA, 0xEAEA, 0xF010);

  const TraceReport Report = TraceChecked();

  EXPECT_FALSE(Report.TableFull);
  const std::vector<BlockRecord> Expected = {{0xF010, 0xF013, 0},
                                             {0xFFF0, 0x0000, 1},
                                             {0xFFF0, 0xFFF2, 1},
                                             {0xFFF0, 0xFFF2, 1},
                                             {0xEAEA, 0xEAEB, 0}};
  EXPECT_EQ(TracedBlocks(), Expected);
  ExpectFlags(Clear, Set, Clear, Clear);
}

// The same way in, but at $FFF0 JSR $FFF0, so the BPL's target is already a pending subroutine
// entry and is not added. Taken as a branch target, the block puts its start back among the
// subroutine entries: the next one is taken from there, and only that one repeats itself.
TEST_F(TracerLoopTest, BlockThatPutsItsStartInTheOtherListIsFollowedByThatOne) {
  Put(0xF010, {0x4C, 0xF0, 0xFF});
  Fill(0xFFF0, 0xFFFF, Nop);
  Put(0xFFF0, {0x20, 0xF0, 0xFF});
  SetVectors(0xEAEA, 0xEAEA, 0xF010);

  const TraceReport Report = TraceChecked();

  EXPECT_TRUE(Report.TableFull);
  ExpectFullTable({{0xF010, 0xF013, 0}, {0xFFF0, 0x0000, 1}}, {{0xFFF0, 0x0000, 0}});
}

// Every vector is $EAEA, and there BEQ $EAEA in a bank of NOPs. Each walk goes once round the
// address space and is closed where it began, covering nothing, and from the second one on its
// branch puts the start back, so the table fills up with closed loops. The plain trace would
// need 16384 laps of 64 KB, so this one is checked against its expected table alone.
TEST_F(TracerLoopTest, LoopThatPutsBackItsOwnStartFillsTheTable) {
  Fill(0xC000, 0xFFFF, Nop);
  Put(0xEAEA, {0xF0, 0xFE});

  const TraceReport Report = TraceCode(*Cpu);

  EXPECT_TRUE(Report.TableFull);
  EXPECT_EQ(Report.LoopsClosed, BlockCapacity);
  ExpectFullTable({{0xEAEA, 0xEAEA, 0}, {0xEAEA, 0xEAEA, 0}}, {{0xEAEA, 0xEAEA, 1}});
  ExpectFlags(Clear, Clear, Clear, Clear);
}

// A bank of NOPs with BMI $E080 at $E000 (not taken: N clear) and JSR $E080 at $E100; every
// vector is $EAEA. Each walk from $E080 goes round and is closed there, meeting the JSR before
// the BMI. The first, a branch target, adds nothing: $E080 is a pending subroutine entry. The
// second, that entry, puts $E080 back among the subroutine entries (the BMI's target is then
// pending there again), and so does every one after it.
TEST_F(TracerLoopTest, LoopEnteredHalfWayAddsItsTargetsInTheOrderItMeetsThem) {
  Fill(0xC000, 0xFFFF, Nop);
  Put(0xE000, {0x30, 0x7E});
  Put(0xE100, {0x20, 0x80, 0xE0});
  const ReferenceResult FirstBlocks = ReferenceTrace(*Cpu, 5);

  const TraceReport Report = TraceCode(*Cpu);

  EXPECT_EQ(FirstDifference(FirstBlocks, *Cpu, Report), "");
  EXPECT_TRUE(Report.TableFull);
  EXPECT_EQ(Report.LoopsClosed, BlockCapacity);
  ExpectFullTable({{0xEAEA, 0xEAEA, 0}, {0xE080, 0xE080, 1}}, {{0xE080, 0xE080, 0}});
}

// The same with the loop entered in the zero bytes: BMI $0040 at $FFF0, JSR $0040 at $E000.
// From $EAEA the BMI comes first; from $0040 the JSR does.
TEST_F(TracerLoopTest, LoopEnteredInTheZeroBytesAddsItsTargetsInTheOrderItMeetsThem) {
  Fill(0xC000, 0xFFFF, Nop);
  Put(0xFFF0, {0x30, 0x4E});
  Put(0xE000, {0x20, 0x40, 0x00});
  const ReferenceResult FirstBlocks = ReferenceTrace(*Cpu, 5);

  const TraceReport Report = TraceCode(*Cpu);

  EXPECT_EQ(FirstDifference(FirstBlocks, *Cpu, Report), "");
  EXPECT_TRUE(Report.TableFull);
  ExpectFullTable({{0xEAEA, 0xEAEA, 0}, {0x0040, 0x0040, 1}}, {{0x0040, 0x0040, 0}});
}

// A trace of exactly 16384 blocks: 510 JSRs in a row, each to the next, then 31 BMIs (not
// taken) to $FFE1-$FFFF, then RTS. The NOPs from $FFE1 run into an RTS at $FFFF (the IRQ vector
// is $60EA), so those blocks cover nothing and every walk through the BMIs adds all 31 again.
// The IRQ walk adds the 510 entries, and each of them and the $EAEA entry brings 31 blocks:
// (1 + 31) + 511 * (1 + 31) = 16384, and nothing is left pending.
TEST_F(TracerLoopTest, TableFilledByTheLastBlockIsNotReportedFull) {
  Fill(0xC000, 0xFFFF, Nop);
  constexpr unsigned Calls = 510, Branches = 31;
  constexpr unsigned FirstBranch = 0xFF62, FirstCall = FirstBranch - 3 * Calls;
  for (unsigned Index = 0; Index < Calls; ++Index) {
    const unsigned Next = FirstCall + 3 * (Index + 1);
    Put(static_cast<Address>(FirstCall + 3 * Index),
        {0x20, static_cast<Byte>(Next & 0xFF), static_cast<Byte>(Next >> 8)});
  }
  for (unsigned Index = 0; Index < Branches; ++Index) {
    const unsigned At = FirstBranch + 2 * Index, Target = 0xFFE1 + Index;
    Put(static_cast<Address>(At), {0x30, static_cast<Byte>(Target - (At + 2))});
  }
  Put(static_cast<Address>(FirstBranch + 2 * Branches), {Rts});
  SetVectors(0xEAEA, 0xEAEA, 0x60EA);

  const TraceReport Report = TraceChecked();

  EXPECT_EQ(Cpu->Blocks.BlockCount(), BlockCapacity);
  EXPECT_FALSE(Report.TableFull);
}

// NMI and RESET: JMP $FFF0; IRQ: RTS. Each test puts a few bytes at $FFF0, followed by NOPs
// through the vector bytes up to JMP $00C0 at $FFFE, whose high byte is at $0000: the block
// from $FFF0 wraps past $FFFF and covers nothing, so a target of its own is accepted every time.
// $00C0 is walked once.
class TracerFullTableTest : public TracerLoopTest {
 protected:
  TracerFullTableTest() {
    Put(0xC000, {Rts});
    Put(0xC04C, {Rts});
    Put(0xEAEA, {0x4C, 0xF0, 0xFF});
    Fill(0xFFF0, 0xFFFF, Nop);
    SetVectors(0xEAEA, 0xEAEA, 0xC04C);  // the IRQ vector's bytes are the JMP's first two
  }
};

// INX, BNE $FFF0 (Z unknown: not decided).
TEST_F(TracerFullTableTest, WrappedBlockThatKeepsComingBackFillsTheTable) {
  Put(0xFFF0, {0xE8, 0xD0, 0xFD});

  const TraceReport Report = TraceChecked();

  EXPECT_TRUE(Report.TableFull);
  EXPECT_EQ(Report.LoopsClosed, 0u);
  ExpectFullTable(
      {{0xC04C, 0xC04D, 0}, {0xEAEA, 0xEAED, 0}, {0xFFF0, 0x0001, 1}, {0x00C0, 0xC001, 1}},
      {{0xFFF0, 0x0001, 1}});
  ExpectFlags(Unknown, Unknown, Clear, Clear);
}

// The same with JSR $FFF0 instead of the branch: the block comes back as a subroutine entry.
TEST_F(TracerFullTableTest, WrappedSubroutineThatCallsItselfFillsTheTable) {
  Put(0xFFF0, {0x20, 0xF0, 0xFF});

  const TraceReport Report = TraceChecked();

  EXPECT_TRUE(Report.TableFull);
  ExpectFullTable({{0xC04C, 0xC04D, 0},
                   // clang-format off
                   {0xEAEA, 0xEAED, 0},
                   {0xFFF0, 0x0001, 1},
                   {0x00C0, 0xC001, 1},
                   {0xFFF0, 0x0001, 0}},
                  {{0xFFF0, 0x0001, 0}});
  // clang-format on
}

// Two entries into the same wrapped tail, each adding the other: BEQ $FFF1 at $FFF0, and from
// $FFF1 (ISC $EA0C,X) BEQ $FFF0 at $FFF4, which the walk from $FFF0 steps over (TOP $F0EA).
TEST_F(TracerFullTableTest, TwoWrappedBlocksThatAddEachOtherFillTheTable) {
  Put(0xFFF0, {0xF0, 0xFF, 0x0C, Nop, 0xF0, 0xFA});

  const TraceReport Report = TraceChecked();

  EXPECT_TRUE(Report.TableFull);
  ExpectFullTable(
      {{0xC04C, 0xC04D, 0}, {0xEAEA, 0xEAED, 0}, {0xFFF0, 0x0001, 1}, {0x00C0, 0xC001, 1}},
      {{0xFFF1, 0x0001, 1}, {0xFFF0, 0x0001, 1}});
}

// A full table is refilled from the start by the next trace, with the flags the first one left.
TEST_F(TracerFullTableTest, NextTraceAfterAFullTableStartsAfresh) {
  Put(0xFFF0, {0xE8, 0xD0, 0xFD});
  TraceChecked();

  Put(0xFFF0, {Rts});
  const TraceReport Report = TraceChecked();

  EXPECT_FALSE(Report.TableFull);
  const std::vector<BlockRecord> Expected = {
      {0xC04C, 0xC04D, 0}, {0xEAEA, 0xEAED, 0}, {0xFFF0, 0xFFF1, 1}};
  EXPECT_EQ(TracedBlocks(), Expected);
}

}  // namespace
