// The mapper table applied to images: which bank sits where, per family of wiring.

#include <gtest/gtest.h>

#include "CartridgeBytes.h"

namespace {
// Builds a header in memory with just a mapper number and a PRG size, which the tests turn into a
// layout through LayoutOf, so no image bytes are needed. One test compares the layout's whole
// description, one checks rules that hold for every table row, and one looks registers up by
// address.
CartridgeHeader HeaderOf(unsigned Mapper, std::size_t PrgKb) {
  CartridgeHeader Header;
  Header.Mapper = Mapper;
  Header.PrgSize = PrgKb * 1024;
  return Header;
}

TEST(Layout, EachFamilyPlacesItsBanksAsTheBoardWiresThem) {
  struct Case {
    unsigned Mapper;
    std::size_t PrgKb;
    const char* Expected;
  };
  // Banks are counted in the layout's own bank size: 128 KB is 8 banks of 16 KB for mapper 2, so
  // the last is 7, but 16 of 8 KB for mapper 9, so the last is 15. A 48 KB image is no whole
  // number of 32 KB banks, so mapper 7 gets the same assumed wiring as the unlisted 99.
  const Case Cases[] = {
      // clang-format off
      {0, 16, "mapper 0 (NROM) with 1 PRG bank of 16 KB: $8000 bank 0, $C000 bank 0"},
      {0, 32, "mapper 0 (NROM) with 1 PRG bank of 32 KB: $8000 bank 0"},
      {3, 32, "mapper 3 (CNROM) with 1 PRG bank of 32 KB: $8000 bank 0"},
      {185, 16, "mapper 185 (CNROM with protection) with 1 PRG bank of 16 KB: $8000 bank 0, $C000 bank 0"},
      {2, 128, "mapper 2 (UxROM) with 8 PRG banks of 16 KB: $8000 switched, $C000 bank 7"},
      {1, 256, "mapper 1 (MMC1) with 16 PRG banks of 16 KB: $8000 switched, $C000 bank 15"},
      {71, 64, "mapper 71 (Camerica) with 4 PRG banks of 16 KB: $8000 switched, $C000 bank 3"},
      {7, 128, "mapper 7 (AxROM) with 4 PRG banks of 32 KB: $8000 switched"},
      {11, 64, "mapper 11 (Color Dreams) with 2 PRG banks of 32 KB: $8000 switched"},
      {34, 64, "mapper 34 (BNROM) with 2 PRG banks of 32 KB: $8000 switched"},
      {66, 64, "mapper 66 (GxROM) with 2 PRG banks of 32 KB: $8000 switched"},
      {4, 64, "mapper 4 (MMC3) with 8 PRG banks of 8 KB: $8000 switched, $A000 switched, $C000 bank 6, $E000 bank 7"},
      {5, 32, "mapper 5 (MMC5) with 4 PRG banks of 8 KB: $8000 switched, $A000 switched, $C000 switched, $E000 bank 3"},
      {9, 128, "mapper 9 (MMC2) with 16 PRG banks of 8 KB: $8000 switched, $A000 bank 13, $C000 bank 14, $E000 bank 15"},
      // clang-format on
      {99, 64,
       "mapper 99 (not in the table) with 4 PRG banks of 16 KB: $8000 switched, $C000 bank 3 "
       "(assumed: the commonest wiring of bank-switched boards)"},
      {7, 48,
       "mapper 7 (not in the table) with 3 PRG banks of 16 KB: $8000 switched, $C000 bank 2 "
       "(assumed: the commonest wiring of bank-switched boards)"},
  };
  for (const Case& Each : Cases)
    EXPECT_EQ(LayoutDescription(LayoutOf(HeaderOf(Each.Mapper, Each.PrgKb))), Each.Expected);
}

// Every row, at every size it can take: the windows tile $8000-$FFFF, every bank has a home
// inside them of its own size, and a fixed window's bank is homed there.
TEST(Layout, EveryRowTilesTheRomWindowAndHomesEveryBank) {
  for (const MapperRow* Row : MapperRows()) {
    for (const std::size_t PrgKb : {16u, 32u, 64u, 512u}) {
      const PrgLayout Layout = LayoutOf(HeaderOf(Row->Number, PrgKb));
      SCOPED_TRACE(LayoutDescription(Layout));
      // Where the next window must begin, so that a gap or an overlap fails at once. With 8 KB
      // windows it goes $8000, $A000, $C000, $E000 and ends at $10000, one past the last CPU
      // address.
      unsigned Next = RomStart;
      for (const PrgWindow& Window : Layout.Windows) {
        EXPECT_EQ(Window.Base, Next);
        EXPECT_EQ(Window.Size, Layout.BankSize);
        Next += static_cast<unsigned>(Window.Size);
        // Asks whether a bank number is present, not whether it is nonzero, so a window fixed to
        // bank 0 is checked too.
        if (Window.FixedBank) {
          EXPECT_TRUE(Layout.Fixed[*Window.FixedBank]);
        }
      }
      EXPECT_EQ(Next, 0x10000u);
      // No bank may be partial or padded: 16 KB described as one 32 KB bank would fail here.
      EXPECT_EQ(Layout.BankCount * Layout.BankSize, PrgKb * 1024);
      // A home must be the first address of its window, not just lie inside it.
      for (const CpuAddress Home : Layout.Homes) EXPECT_EQ(Layout.WindowAt(Home).Base, Home);
    }
  }
}

TEST(Layout, MapperRegistersAnswerOverTheirRangeAndMirrors) {
  const PrgLayout Mmc3 = LayoutOf(HeaderOf(4, 64));
  // Within each 8 KB range the lowest address bit picks the register: $9FFE is even and answers as
  // $8000, $FFFE as $E000.
  const std::pair<CpuAddress, const char*> Cases[] = {
      {0x8000, "MMC3_BANK_SELECT"}, {0x9FFE, "MMC3_BANK_SELECT"}, {0x8001, "MMC3_BANK_DATA"},
      {0xA001, "MMC3_PRG_RAM"},     {0xE001, "MMC3_IRQ_ENABLE"},  {0xFFFE, "MMC3_IRQ_DISABLE"},
  };
  for (const auto& [At, Name] : Cases) {
    const MapperRegister* Found = Mmc3.RegisterAt(At);
    // Stops the test here on a null result, since the next line reads through the pointer.
    ASSERT_NE(Found, nullptr) << At;
    EXPECT_STREQ(Found->Name, Name);
  }
  // Mapper 0 has no register at $8000, so the lookup gives null.
  EXPECT_EQ(LayoutOf(HeaderOf(0, 32)).RegisterAt(0x8000), nullptr);
}
}  // namespace
