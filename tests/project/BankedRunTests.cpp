// Edited banked projects run the same: a program for each way of switching banks (UxROM's
// latch with bus conflicts, MMC1's serial register, MMC3's select and data) is made into a
// project, every bank's source is edited as a person would (padding inserted before its first
// code, as much filler taken from its end), rebuilt, and the edited build and the original are
// run from reset on the test 6502 over the board: both must write the same bytes to the PPU's
// and APU's registers in the same order. A reference into a switched bank left as a number
// would read or call the old address, which the padding has moved.

#include <gtest/gtest.h>

#include <algorithm>

#include "Board.h"
#include "LoadSupport.h"
#include "ProjectSource.h"
#include "RegisterWrites.h"
#include "SourceEdits.h"

namespace {
namespace fs = std::filesystem;

constexpr std::size_t Steps = 20000;
constexpr std::size_t NmiEvery = 3000;

std::vector<std::uint8_t> PrgOf(const std::string& Image, std::size_t Size) {
  if (Image.size() < InesHeaderSize + Size) return {};
  return {Image.begin() + InesHeaderSize,
          Image.begin() + static_cast<std::ptrdiff_t>(InesHeaderSize + Size)};
}

class BankedRun : public FolderTest {};

TEST_F(BankedRun, EditedSwitchedBanksWriteWhatTheOriginalWrites) {
  const struct {
    const char* Fixture;
    std::vector<std::size_t> Switched;  // the banks with code, each edited
    std::size_t PpuBytes;               // bytes the program writes to PPUDATA
  } Cases[] = {
      {"BankedUxrom", {1, 2}, 8 + 7 + 7},
      {"BankedMmc1", {2, 5}, 8 + 4 + 4},
      {"BankedMmc3", {1, 4}, 8 + 4 + 4},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Fixture);
    const fs::path Image = FixtureImage(Case.Fixture);
    std::optional<MadeProject> Made = ProjectOf(Image);
    ASSERT_TRUE(Made);
    std::string Output;
    const std::string Original = ReadFileBytes(Image);
    ASSERT_EQ(BuildFiles(Made->Files, Folder / (std::string(Case.Fixture) + "-as-is"), Output),
              Original)
        << Output;
    std::vector<bool> Edited(Made->Layout.BankCount, false);
    for (std::size_t Bank = 0; Bank < Made->Layout.BankCount; ++Bank) {
      std::string& Source = Made->Source(BankFileName(Made->Layout, Bank));
      const BankEdit Edit = EditBank(Source, Made->Layout.BankSize, Made->Files.Endings[Bank]);
      Edited[Bank] = Edit.Fits;
      Source = Edit.Source;
    }
    for (const std::size_t Bank : Case.Switched) EXPECT_TRUE(Edited[Bank]) << "bank " << Bank;
    const std::string Built =
        BuildFiles(Made->Files, Folder / (std::string(Case.Fixture) + "-edited"), Output);
    ASSERT_FALSE(Built.empty()) << Output;

    const std::size_t PrgSize = Made->Image.Prg.size();
    const std::vector<std::uint8_t> Before = PrgOf(Original, PrgSize);
    const std::vector<std::uint8_t> After = PrgOf(Built, PrgSize);
    ASSERT_EQ(After.size(), PrgSize);
    const std::size_t BankSize = Made->Layout.BankSize;
    const auto BankOf = [&](const std::vector<std::uint8_t>& Prg, std::size_t Bank) {
      return std::vector<std::uint8_t>(
          Prg.begin() + static_cast<std::ptrdiff_t>(Bank * BankSize),
          Prg.begin() + static_cast<std::ptrdiff_t>((Bank + 1) * BankSize));
    };
    for (const std::size_t Bank : Case.Switched)  // the edit moved the bank's code
      EXPECT_NE(BankOf(Before, Bank), BankOf(After, Bank)) << "bank " << Bank;

    const BoardRow& Row = *FindBoard(Made->Layout.Mapper);
    const RegisterRun Was = RunRegisterWrites(Row, Before, Steps, NmiEvery);
    const RegisterRun Now = RunRegisterWrites(Row, After, Steps, NmiEvery);
    EXPECT_FALSE(Was.Halted);
    EXPECT_FALSE(Now.Halted);
    const auto PpuData = std::count_if(Was.Writes.begin(), Was.Writes.end(),
                                       [](const RegisterWrite& Each) { return Each.At == 0x2007; });
    EXPECT_EQ(static_cast<std::size_t>(PpuData), Case.PpuBytes);
    EXPECT_GT(Was.Writes.size(), Case.PpuBytes + 4);  // the APU's, PPUCTRL, the NMIs' scroll
    EXPECT_TRUE(Now.Writes == Was.Writes)
        << Now.Writes.size() << " writes, not " << Was.Writes.size();
  }
}
}  // namespace
