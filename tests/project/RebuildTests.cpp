// Random one- and two-bank images rebuild byte for byte: the project of the whole cartridge
// with ca65 and ld65, and the Load's source of the bank at $C000 with cl65. Random bytes run
// into places hand-made fixtures rarely do: instructions over the vectors, overlapping and
// hidden instructions, branches off the bank.

#include <gtest/gtest.h>

#include <memory>

#include "Ca65Source.h"
#include "Commands.h"
#include "InesImage.h"
#include "LoadSupport.h"
#include "OpcodeUse.h"
#include "SourceEdits.h"

namespace {
namespace fs = std::filesystem;

// An NROM image of one or two 16 KB banks of random bytes (mostly documented opcodes, so that
// walks run long), its vectors anywhere, or near them.
InesImage RandomImage(std::uint32_t Seed) {
  const auto Random = [&Seed] {
    Seed = Seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(Seed >> 24);
  };
  const std::size_t Banks = 1 + (Random() & 1);
  ImageData Prg(Banks * InesPrgBankBytes);
  for (std::uint8_t& Each : Prg) {
    do Each = Random();
    while (IsUndocumented(Each) && (Random() & 0xF0) != 0);
  }
  // Half of the vectors are $FFxx with xx a branch opcode: code there, often run on into the
  // vectors, meets a branch at the vector word.
  for (std::size_t Word = Prg.size() - 6; Word < Prg.size(); Word += 2)
    if (Random() & 1) {
      Prg[Word] = static_cast<std::uint8_t>(0x10 + 0x20 * (Random() % 8));
      Prg[Word + 1] = 0xFF;
    }
  return InesImage::WithParts(static_cast<std::uint8_t>(Banks), 1,
                              {Prg, ImageData(InesChrBankBytes)});
}

class RandomImages : public FolderTest {};

// Seeds of images whose source once wrote a vector's label as the operand of the instruction
// that runs over the vector (1, 33, 226, 253, 278), among others.
constexpr std::uint32_t Seeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 33, 226, 253, 278, 300, 301, 302, 303};

TEST_F(RandomImages, TheProjectAndTheLoadsBankSourceRebuildByteForByte) {
  for (const std::uint32_t Seed : Seeds) {
    SCOPED_TRACE(Seed);
    const std::string Name = "random" + std::to_string(Seed) + ".nes";
    RandomImage(Seed).WriteTo(Folder / Name);
    const std::optional<MadeProject> Made = ProjectOf(Folder / Name);
    ASSERT_TRUE(Made);
    std::string Output;
    EXPECT_EQ(BuildFiles(Made->Files, Folder / ("p" + std::to_string(Seed)), Output),
              ReadFileBytes(Folder / Name))
        << Output;

    const auto Work = std::make_unique<Workspace>();
    const LoadResult Result =
        LoadImage(*Work, (Folder / Name).string(), (Folder / "1.txt").string());
    ASSERT_TRUE(Result.Accepted);
    std::string Source =
        Ca65Source(Work->Trace, {Name, Result.Bank, Result.PrgCount, Result.Mapper, "bank.s"});
    const ImageData Bank = RandomImage(Seed).PrgBank(0);
    EXPECT_EQ(BuildBank(Source, Folder / ("b" + std::to_string(Seed)), Output),
              std::string(Bank.begin(), Bank.end()))
        << Output;
  }
}
}  // namespace
