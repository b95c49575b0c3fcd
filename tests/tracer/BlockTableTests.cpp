// The block table's two questions: does a completed block start here, does one cover here.

#include <gtest/gtest.h>

#include <memory>

#include "UnitSupport.h"

namespace {

// One expected record, its Stop exclusive. Lists of these feed the two scans below, the model that
// the table's answers are held to.
struct Range {
  Address Start;
  Address Stop;
};

// The questions answered the plain way, by a scan of the completed records.
bool ScanStart(const std::vector<Range>& Records, Address At) {
  for (const Range& Record : Records)
    if (Record.Start == At) return true;
  return false;
}

// A record whose Stop is not above its Start matches no address, so wrapped and empty records need
// no case of their own: for $FFF0 to $0005, At would have to be at least $FFF0 and below 5.
bool ScanInside(const std::vector<Range>& Records, Address At) {
  for (const Range& Record : Records)
    if (Record.Start <= At && At < Record.Stop) return true;
  return false;
}

std::unique_ptr<BlockTable> MakeTable() { return std::make_unique<BlockTable>(); }

// Asks both questions at all 65536 addresses, so a wrong answer far from any block shows too. At
// is an int because a 16-bit counter would wrap to 0 and never end the loop. A failed ASSERT
// leaves only this function, at the first wrong address, and the calling test goes on.
void ExpectAnswersOf(const BlockTable& Table, const std::vector<Range>& Records) {
  for (int At = 0; At < 65536; ++At) {
    const auto Address16 = static_cast<Address>(At);
    ASSERT_EQ(Table.IsBlockStart(Address16), ScanStart(Records, Address16)) << HexWord(Address16);
    ASSERT_EQ(Table.IsInsideBlock(Address16), ScanInside(Records, Address16)) << HexWord(Address16);
  }
}

// With no records both scans answer false everywhere.
void ExpectEmpty(const BlockTable& Table) { ExpectAnswersOf(Table, {}); }

TEST(BlockTableTests, FreshTableAnswersFalseEverywhere) {
  const auto Table = MakeTable();
  EXPECT_EQ(Table->BlockCount(), 0u);
  EXPECT_FALSE(Table->IsFull());
  ExpectEmpty(*Table);
}

TEST(BlockTableTests, OneBlockCoversFromStartUpToItsExclusiveStop) {
  const auto Table = MakeTable();
  AddBlock(*Table, 0xC000, 0xC003);
  EXPECT_EQ(Table->BlockCount(), 1u);
  EXPECT_TRUE(Table->IsInsideBlock(0xC000));
  EXPECT_TRUE(Table->IsInsideBlock(0xC001));
  EXPECT_TRUE(Table->IsInsideBlock(0xC002));
  // The addresses just outside each end catch a range that is off by one.
  EXPECT_FALSE(Table->IsInsideBlock(0xBFFF));
  EXPECT_FALSE(Table->IsInsideBlock(0xC003));
  EXPECT_TRUE(Table->IsBlockStart(0xC000));
  EXPECT_FALSE(Table->IsBlockStart(0xC001));
  ExpectAnswersOf(*Table, {{0xC000, 0xC003}});

  const CodeBlock& Record = (*Table)[0];
  EXPECT_EQ(Record.Start, 0xC000);
  EXPECT_EQ(Record.Stop, 0xC003);
}

// Three records whose Stop is not above Start: one ending exactly at $FFFF, one running on past
// it, and one empty. Each still marks its start, which is what a label needs, but covers no
// address, not even those the walk passed through.
TEST(BlockTableTests, WrappedRecordCoversNothingButStillStartsALabel) {
  {
    const auto Table = MakeTable();
    AddBlock(*Table, 0xFFF0, 0x0000);  // last byte at $FFFF
    for (int At = 0; At < 65536; ++At)
      ASSERT_FALSE(Table->IsInsideBlock(static_cast<Address>(At))) << At;
    EXPECT_TRUE(Table->IsBlockStart(0xFFF0));
    ExpectAnswersOf(*Table, {{0xFFF0, 0x0000}});
  }
  {
    const auto Table = MakeTable();
    AddBlock(*Table, 0xFFF0, 0x0005);  // the walk ran on past $FFFF
    // Neither half of the wrapped range counts as covered: not $FFF0-$FFFF here, nor $0000-$0004
    // in the next loop.
    for (int At = 0xFFF0; At < 0x10000; ++At)
      EXPECT_FALSE(Table->IsInsideBlock(static_cast<Address>(At))) << At;
    for (int At = 0x0000; At < 0x0005; ++At)
      EXPECT_FALSE(Table->IsInsideBlock(static_cast<Address>(At))) << At;
    EXPECT_TRUE(Table->IsBlockStart(0xFFF0));
    ExpectAnswersOf(*Table, {{0xFFF0, 0x0005}});
  }
  {
    const auto Table = MakeTable();
    AddBlock(*Table, 0xC100, 0xC100);  // Stop equal to Start
    EXPECT_FALSE(Table->IsInsideBlock(0xC100));
    EXPECT_TRUE(Table->IsBlockStart(0xC100));
  }
}

// Begin alone must change neither the count nor any answer; Close makes the block's start and its
// range visible together.
TEST(BlockTableTests, BlockUnderConstructionIsInvisibleUntilClosed) {
  const auto Table = MakeTable();
  AddBlock(*Table, 0xC000, 0xC004);
  Table->Begin(0xD000);
  EXPECT_EQ(Table->BlockCount(), 1u);
  EXPECT_FALSE(Table->IsBlockStart(0xD000));
  EXPECT_FALSE(Table->IsInsideBlock(0xD000));
  EXPECT_FALSE(Table->IsInsideBlock(0xD001));
  ExpectAnswersOf(*Table, {{0xC000, 0xC004}});

  Table->Close(0xD003);
  EXPECT_EQ(Table->BlockCount(), 2u);
  EXPECT_TRUE(Table->IsBlockStart(0xD000));
  EXPECT_TRUE(Table->IsInsideBlock(0xD002));
  EXPECT_FALSE(Table->IsInsideBlock(0xD003));
}

// The three records leave different things to forget: a long range, a short one, and a wrapped one
// that left only its start.
TEST(BlockTableTests, ClearedTableForgetsTheEarlierTrace) {
  const auto Table = MakeTable();
  AddBlock(*Table, 0xC000, 0xD000);
  AddBlock(*Table, 0xE000, 0xE010);
  AddBlock(*Table, 0xFFF0, 0x0000);
  Table->Clear();
  EXPECT_EQ(Table->BlockCount(), 0u);
  ExpectEmpty(*Table);

  // A block begun after the clear and not yet closed still shows nothing.
  Table->Begin(0xC000);
  ExpectEmpty(*Table);

  // The next trace's blocks answer alone; nothing of the earlier trace comes back.
  Table->Close(0xC002);
  AddBlock(*Table, 0xF000, 0xF001);
  EXPECT_EQ(Table->BlockCount(), 2u);
  ExpectAnswersOf(*Table, {{0xC000, 0xC002}, {0xF000, 0xF001}});
}

// $C03F-$C040 takes the last address of one group of 64 and the first of the next, $C040-$C0BF
// fills exactly two groups and $C7C0-$C7FF exactly one. The record from $E03F to $E03E runs
// backwards, so it adds a start and no coverage.
TEST(BlockTableTests, OverlapsAndRepeatedStartsGiveTheAnswersOfTheUnion) {
  // Ranges chosen to meet, overlap, repeat and cross the 64-address boundaries at both ends.
  const std::vector<Range> Records = {
      // clang-format off
      {0xC000, 0xC003}, {0xC000, 0xC003}, {0xC001, 0xC010}, {0xC000, 0xC001},
      {0xC03F, 0xC041}, {0xC040, 0xC0C0}, {0xC0FF, 0xC100}, {0xC200, 0xC200},
      {0xD000, 0xD000 + 200}, {0xD010, 0xD020}, {0xFFFF, 0x0000}, {0xFFFE, 0xFFFF},
      {0x0000, 0x0001}, {0xE03F, 0xE03E}, {0xC7C0, 0xC800},
      // clang-format on
  };
  const auto Table = MakeTable();
  for (const Range& Record : Records) AddBlock(*Table, Record.Start, Record.Stop);
  // Repeats count: the first two records are equal, yet the 15 records give a count of 15.
  EXPECT_EQ(Table->BlockCount(), Records.size());
  ExpectAnswersOf(*Table, Records);

  // One record per block in completion order, never sorted or merged.
  for (std::size_t Index = 0; Index < Records.size(); ++Index) {
    EXPECT_EQ((*Table)[Index].Start, Records[Index].Start) << Index;
    EXPECT_EQ((*Table)[Index].Stop, Records[Index].Stop) << Index;
  }
}

// The cases share one table and depend on their order, as Close judges each block against all that
// the earlier ones covered. The second block would be new if it came first.
TEST(BlockTableTests, CloseTellsWhetherTheBlockCoveredAnythingNew) {
  const auto Table = MakeTable();
  Table->Begin(0xC000);
  EXPECT_TRUE(Table->Close(0xC010));
  Table->Begin(0xC004);
  EXPECT_FALSE(Table->Close(0xC010));  // wholly inside the first
  Table->Begin(0xC00F);
  EXPECT_TRUE(Table->Close(0xC011));  // one new address at $C010
  Table->Begin(0xFFF0);
  EXPECT_FALSE(Table->Close(0x0000));  // covers nothing
  Table->Begin(0xC000);
  EXPECT_FALSE(Table->Close(0xC000));
}

// Fills the table with one-byte blocks, one for each address from $C000 to $FFFF. Asking IsFull
// before each is added shows that the table still has room at 16383 blocks and is full only at
// 16384.
TEST(BlockTableTests, TableHoldsExactly16384CompletedBlocks) {
  const auto Table = MakeTable();
  for (std::size_t Index = 0; Index < BlockCapacity; ++Index) {
    ASSERT_FALSE(Table->IsFull()) << Index;
    const auto Start = static_cast<Address>(0xC000 + (Index & 0x3FFF));
    AddBlock(*Table, Start, static_cast<Address>(Start + 1));
  }
  EXPECT_EQ(BlockCapacity, 16384u);
  EXPECT_EQ(Table->BlockCount(), BlockCapacity);
  EXPECT_TRUE(Table->IsFull());
  // The last index is $3FFF, and $C000 + $3FFF is $FFFF, so this record's Stop wraps to $0000.
  EXPECT_EQ((*Table)[BlockCapacity - 1].Start, 0xFFFF);
  EXPECT_TRUE(Table->IsInsideBlock(0xFFFE));
  EXPECT_FALSE(Table->IsInsideBlock(0xFFFF));  // its block ends at $0000 and covers nothing
  EXPECT_TRUE(Table->IsBlockStart(0xFFFF));
  EXPECT_FALSE(Table->IsInsideBlock(0xBFFF));

  // Clearing must make room again as well as forget the blocks.
  Table->Clear();
  EXPECT_FALSE(Table->IsFull());
  EXPECT_EQ(Table->BlockCount(), 0u);
}

}  // namespace
