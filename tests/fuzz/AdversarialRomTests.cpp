// Images at and past the 128 bank slots: the largest that fits is loaded whole, and one more
// bank of either kind, up to the largest the header can name, is refused with nothing changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdversarialSupport.h"

namespace {

// Two blocks although three vectors point at $C000: the IRQ walk gives one and the entry shared by
// NMI and RESET the other, each ending just after the one-byte RTS.
const std::string ReturnBlocks = "C000 C001\r\nC000 C001\r\n";

// PRG bank 0 returns at once from every vector; the other banks are filled with their number.
std::vector<std::uint8_t> NumberedImage(std::size_t PrgCount, std::size_t ChrCount) {
  std::vector<BankBytes> Banks{VectorBank(0xC000, 0xC000, 0xC000)};
  for (std::size_t I = 1; I < PrgCount; ++I)
    Banks.push_back(FilledBank(static_cast<std::uint8_t>(I)));
  std::vector<std::uint8_t> Image = InesImage::WithParts(static_cast<std::uint8_t>(PrgCount),
                                                         static_cast<std::uint8_t>(ChrCount), Banks)
                                        .Bytes();
  for (std::size_t J = 0; J < ChrCount; ++J)
    Image.insert(Image.end(), 8192, static_cast<std::uint8_t>(0x80 + J));
  return Image;
}

TEST(AdversarialRom, AllOf128PrgBanksAreHeld) {
  TempFolder Folder{"nesdis-adversarial"};
  auto Work = MakeWorkspace();
  WriteBytes(Folder.File("big.nes"), NumberedImage(128, 1));
  const LoadResult Result = LoadImage(*Work, Folder.File("big.nes"), Folder.File("1.txt"));
  ASSERT_TRUE(Result.Accepted);
  const BankBytes Bank0 = VectorBank(0xC000, 0xC000, 0xC000);
  for (std::size_t Slot = 0; Slot < 128; ++Slot) {
    ASSERT_TRUE(Work->Slots.PrgBanks[Slot]) << "slot " << Slot;
    const BankBytes Expected = Slot == 0 ? Bank0 : FilledBank(static_cast<std::uint8_t>(Slot));
    EXPECT_TRUE(std::equal(Expected.begin(), Expected.end(), Work->Slots.PrgBanks[Slot]->begin()))
        << "slot " << Slot;
  }
  EXPECT_TRUE(SameText(ReadText(Folder.File("1.txt")), ReturnBlocks));
  EXPECT_TRUE(
      SameText(ReadText(Folder.File("big.txt")), "C000:\tRTS\r\n" + DataLines(Bank0, 0xC001)));
}

struct RefusedImage {
  const char* Name;
  std::size_t PrgCount;
  std::size_t ChrCount;
  bool OneByteShort;
  const char* Reason;
};

TEST(AdversarialRom, ImagesNamingMoreBanksThanSlotsChangeNothing) {
  const std::vector<RefusedImage> Cases = {
      // clang-format off
      {"Prg129", 129, 0, false, "Too many banks"},
      {"Chr129", 1, 129, false, "Too many banks"},
      // 16 + 255 * 16384 + 255 * 8192 = 6266896 bytes, the largest size a header can name.
      {"Prg255Chr255", 255, 255, false, "Too many banks"},
      {"Prg255Chr255OneByteShort", 255, 255, true, "File is corrupt"},
      // clang-format on
  };
  for (const RefusedImage& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TempFolder Folder{"nesdis-adversarial"};
    auto Work = MakeWorkspace();
    WriteBytes(Folder.File("earlier.nes"), NumberedImage(2, 1));
    ASSERT_TRUE(LoadImage(*Work, Folder.File("earlier.nes"), Folder.File("1.txt")).Accepted);

    std::vector<std::uint8_t> Image = NumberedImage(Case.PrgCount, Case.ChrCount);
    ASSERT_EQ(Image.size(), 16 + Case.PrgCount * 16384 + Case.ChrCount * 8192);
    if (Case.OneByteShort) Image.pop_back();
    WriteBytes(Folder.File("huge.nes"), Image);

    std::array<const PrgBank*, BankSlotCount> PrgBefore{};
    std::array<const ChrBank*, BankSlotCount> ChrBefore{};
    for (std::size_t Slot = 0; Slot < BankSlotCount; ++Slot) {
      PrgBefore[Slot] = Work->Slots.PrgBanks[Slot].get();
      ChrBefore[Slot] = Work->Slots.ChrBanks[Slot].get();
    }
    const PrgBank Bank1Before = *Work->Slots.PrgBanks[1];
    const auto MemoryBefore =
        std::make_unique<std::array<Byte, AddressSpaceSize>>(Work->Trace.Memory);
    const std::string ListingBefore = ReadText(Folder.File("earlier.txt"));

    const LoadResult Result = LoadImage(*Work, Folder.File("huge.nes"), Folder.File("1.txt"));
    EXPECT_FALSE(Result.Accepted);
    EXPECT_EQ(Result.RomError, Case.Reason);
    EXPECT_EQ(Work->Slots.RomError, Case.Reason);
    for (std::size_t Slot = 0; Slot < BankSlotCount; ++Slot) {
      EXPECT_EQ(Work->Slots.PrgBanks[Slot].get(), PrgBefore[Slot]) << "PRG slot " << Slot;
      EXPECT_EQ(Work->Slots.ChrBanks[Slot].get(), ChrBefore[Slot]) << "CHR slot " << Slot;
    }
    EXPECT_EQ(*Work->Slots.PrgBanks[1], Bank1Before);
    EXPECT_TRUE(Work->Trace.Memory == *MemoryBefore);
    EXPECT_EQ(Work->Trace.Blocks.BlockCount(), 2u);
    EXPECT_TRUE(SameText(ReadText(Folder.File("1.txt")), ReturnBlocks));
    EXPECT_TRUE(SameText(ReadText(Folder.File("earlier.txt")), ListingBefore));
    EXPECT_FALSE(std::filesystem::exists(Folder.File("huge.txt")));
  }
}

}  // namespace
