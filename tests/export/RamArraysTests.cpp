// Which RAM arrays the instructions show, and how far each reaches (RamArrays.h).

#include <gtest/gtest.h>

#include <vector>

#include "OpcodeMap.h"
#include "RamArrays.h"

namespace {

// The instructions one after another from PRG offset 0, each marked as code in the map.
std::vector<RamArray> ArraysOf(const std::vector<std::vector<std::uint8_t>>& Instructions,
                               std::size_t EntryAt = SIZE_MAX) {
  std::vector<std::uint8_t> Prg;
  ByteMap Map(0x100);
  for (const auto& Each : Instructions) {
    EXPECT_EQ(Each.size(), InstructionLengths[Each[0]]);
    EXPECT_TRUE(Map.SetInstruction(Prg.size(), Each.size()));
    Prg.insert(Prg.end(), Each.begin(), Each.end());
  }
  if (EntryAt != SIZE_MAX) Map.Mark(EntryAt, ByteFlag::Entry);
  Prg.resize(Map.Size(), 0xFF);
  return FindRamArrays(Prg, Map);
}

TEST(RamArrays, IndexedAddressesAndHowFarEachReaches) {
  struct ArrayCase {
    const char* What;
    std::vector<std::vector<std::uint8_t>> Code;
    std::vector<RamArray> Arrays;
  };
  const char* Oam = OamBufferName;
  const ArrayCase Cases[] = {
      // clang-format off
      {"abs,x starts an array of at most 64 bytes", {{0x9D, 0x00, 0x03}}, {{0x0300, 64}}},
      {"abs,y too, up to the next one",
       {{0xB9, 0x00, 0x03}, {0xBD, 0x10, 0x03}}, {{0x0300, 16}, {0x0310, 64}}},
      {"zp,x: at most 8", {{0xB5, 0x40}}, {{0x0040, 8}}},
      {"zp,y (ldx): never past the zero page", {{0xB6, 0xFB}}, {{0x00FB, 5}}},
      {"nor past RAM", {{0x9D, 0xF0, 0x07}}, {{0x07F0, 16}}},
      {"an absolute access alone is no array", {{0x8D, 0x00, 0x03}, {0xA5, 0x40}}, {}},
      {"nor an index into the mirrors or registers", {{0x9D, 0x00, 0x08}, {0x9D, 0x00, 0x20}}, {}},
      {"lda #$02 / sta OAMDMA: page 2 is the sprite buffer, whatever indexes inside",
       {{0xA9, 0x02}, {0x8D, 0x14, 0x40}, {0x9D, 0x01, 0x02}, {0x9D, 0x20, 0x03}},
       {{0x0200, 256, Oam}, {0x0320, 64}}},
      {"ldx #$07 / stx OAMDMA", {{0xA2, 0x07}, {0x8E, 0x14, 0x40}}, {{0x0700, 256, Oam}}},
      {"the first page copied is the buffer",
       {{0xA0, 0x03}, {0x8C, 0x14, 0x40}, {0xA9, 0x02}, {0x8D, 0x14, 0x40}},
       {{0x0300, 256, Oam}}},
      {"another register's immediate is not the page", {{0xA2, 0x02}, {0x8D, 0x14, 0x40}}, {}},
      {"nor one an instruction before", {{0xA9, 0x02}, {0xEA}, {0x8D, 0x14, 0x40}}, {}},
      {"nor a page above RAM", {{0xA9, 0x08}, {0x8D, 0x14, 0x40}}, {}},
      {"tsx / lda $0103,x reads the stack",
       {{0xBA}, {0xE8}, {0xBD, 0x03, 0x01}, {0x9D, 0x00, 0x01}}, {}},
      {"until X is loaded again", {{0xBA}, {0xA2, 0x00}, {0xBD, 0x03, 0x01}}, {{0x0103, 64}}},
      {"an index of Y is no stack read", {{0xBA}, {0xB9, 0x03, 0x01}}, {{0x0103, 64}}},
      // clang-format on
  };
  for (const ArrayCase& Case : Cases) EXPECT_EQ(ArraysOf(Case.Code), Case.Arrays) << Case.What;
}

// Code that is a jump's target does not follow the instruction before it.
TEST(RamArrays, AStoreThatCodeJumpsToHasNoLoadBeforeIt) {
  EXPECT_EQ(ArraysOf({{0xA9, 0x02}, {0x8D, 0x14, 0x40}}, 2), std::vector<RamArray>{});
  EXPECT_EQ(ArraysOf({{0xBA}, {0xBD, 0x03, 0x01}}, 1), (std::vector<RamArray>{{0x0103, 64}}));
}

}  // namespace
