// On a board with bus conflicts the ROM byte under a store to the bank register is on the bus
// with the value: a store indexed into ROM, or one whose known value the byte equals, names
// that byte (the bank table), so that the table keeps its label through an edit. A plain store
// over any other byte, a read-modify-write, and a board without conflicts name the register.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CartridgeAnalysis.h"
#include "CartridgeBytes.h"

namespace {
constexpr std::size_t FixedUxrom = 0xC000;  // UxROM, 64 KB: bank 3 at $C000

// The reference the store at $C002 (after lda #Value) makes, as its PRG offset, or none.
std::optional<std::size_t> StoreNames(unsigned Mapper, std::uint8_t Value,
                                      std::initializer_list<std::uint8_t> Store) {
  CartridgeBytes Bytes(Mapper, 64, 0xEA);
  std::vector<std::uint8_t> Code{0xA9, Value};  // lda #Value
  Code.insert(Code.end(), Store);
  Code.insert(Code.end(), {0x4C, 0x06, 0xC0});  // jmp *
  for (std::size_t At = 0; At < Code.size(); ++At)
    Bytes.Put(FixedUxrom, 0xC000, static_cast<unsigned>(0xC000 + At), {Code[At]});
  Bytes.Put(FixedUxrom, 0xC000, 0xC100, {0x00, 0x01, 0x02, 0x03}).Vectors(0xC000, 0xC000, 0xC000);
  const Cartridge Image = Bytes.Read();
  const PrgLayout Layout = LayoutOf(Image.Header);
  const CartridgeAnalysis Result = AnalyseCartridge(Image, Layout);
  for (const Reference& Each : Result.Bytes.ReferencesFrom(FixedUxrom + 2))
    if (Each.OfOperand()) return Each.To;
  return std::nullopt;
}

TEST(ConflictTable, AStoreNamesTheTableItRestsOn) {
  const struct {
    const char* Case;
    unsigned Mapper;
    std::uint8_t Value;
    std::vector<std::uint8_t> Store;
    std::optional<std::size_t> Names;
  } Cases[] = {
      {"sta $C102 over the byte 2", 2, 2, {0x8D, 0x02, 0xC1}, FixedUxrom + 0x102},
      {"sta $C101 over the byte 1, the value 2", 2, 2, {0x8D, 0x01, 0xC1}, std::nullopt},
      {"sta $C100,y, the index not known", 2, 2, {0x99, 0x00, 0xC1}, FixedUxrom + 0x100},
      {"sta $8000 in the switched window", 2, 0, {0x8D, 0x00, 0x80}, std::nullopt},
      {"inc $C102: a read-modify-write", 2, 2, {0xEE, 0x02, 0xC1}, std::nullopt},
      {"MMC1 has no conflicts", 1, 2, {0x8D, 0x02, 0xC1}, std::nullopt},
  };
  for (const auto& Case : Cases) {
    const std::initializer_list<std::uint8_t> Store{Case.Store[0], Case.Store[1], Case.Store[2]};
    EXPECT_EQ(StoreNames(Case.Mapper, Case.Value, Store), Case.Names) << Case.Case;
  }
}
}  // namespace
