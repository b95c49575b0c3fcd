// Entries from the vectors of every bank the board can put at $FFFA, and where such a bank runs:
// MMC1 banks that are programs of their own at $C000 beside a game's bank whose vectors only
// lead to a reset stub, 16 KB of AxROM mirrored at $C000, four 32 KB banks of BNROM.

#include <gtest/gtest.h>

#include "Board.h"
#include "CartridgeAnalysis.h"
#include "EntryImages.h"

namespace {
TEST(Entries, EachBankRunsWhereItsCodeIsFoundFromItsVectorsOrItsCalls) {
  for (const EntryImage& Each : EntryImages()) {
    SCOPED_TRACE(Each.Name);
    const Cartridge Image = Each.Bytes.Read();
    const PrgLayout Layout = LayoutOf(Image.Header);
    const CartridgeAnalysis Result = AnalyseCartridge(Image, Layout);
    for (const EntryImage::Code& Bank : Each.Expected) {
      SCOPED_TRACE(Bank.Bank);
      ASSERT_EQ(Result.Homes.at(Bank.Bank), Bank.Home);
      for (const unsigned At : Bank.Starts)
        EXPECT_TRUE(
            Result.Bytes.Has(Bank.Bank * Layout.BankSize + (At - Bank.Home), ByteFlag::Start))
            << std::hex << At;
    }
  }
}

// A bank's own calls name its own bytes where its vectors placed it, not the bank the layout
// fixes in that window.
TEST(Entries, ABankPlacedByItsVectorsSeesItselfInItsWindow) {
  const EntryImage Multi = EntryImages().front();
  const Cartridge Image = Multi.Bytes.Read();
  const PrgLayout Layout = LayoutOf(Image.Header);
  const CartridgeAnalysis Result = AnalyseCartridge(Image, Layout);
  const RomPlace FromTest = SeenFrom(Layout, Result.Homes, 1, 0xC010);
  EXPECT_EQ(FromTest.Is, RomPlace::Kind::Rom);
  EXPECT_EQ(FromTest.Offset, Layout.BankSize + 0x10);
  const RomPlace FromLast = SeenFrom(Layout, Result.Homes, 3, 0xC010);
  EXPECT_EQ(FromLast.Offset, 3 * Layout.BankSize + 0x10);
  EXPECT_EQ(SeenFrom(Layout, Result.Homes, 2, 0xC010).Offset, 3 * Layout.BankSize + 0x10);
}

// What the board can put at $FFFA, by the rows: every 16 KB bank on MMC1 (a switched $C000 or
// a 32 KB pair), the one bank twice over on 16 KB of a 32 KB-switching board (AxROM, GxROM,
// Color Dreams), every 32 KB bank of AxROM and BNROM, the last bank alone on UxROM and MMC3.
TEST(Entries, TheBoardSaysWhichBanksCanSitAtTheVectors) {
  constexpr std::size_t K = 1024;
  struct Case {
    unsigned Mapper;
    std::size_t PrgKb;
    std::vector<std::size_t> Offsets;
  };
  // clang-format off
  const Case Cases[] = {
      {1,  64,  {0x3FFA, 0x7FFA, 0xBFFA, 0xFFFA}},
      {7,  16,  {0x3FFA}},
      {66, 16,  {0x3FFA}},
      {11, 16,  {0x3FFA}},
      {7,  64,  {0x7FFA, 0xFFFA}},
      {34, 128, {0x7FFA, 0xFFFA, 0x17FFA, 0x1FFFA}},
      {2,  64,  {0xFFFA}},
      {4,  64,  {0xFFFA}},
  };
  // clang-format on
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Mapper);
    const BoardRow* Row = FindBoard(Each.Mapper);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(PrgOffsetsEverAt(*Row, Each.PrgKb * K, 0xFFFA), Each.Offsets);
  }
}
}  // namespace
