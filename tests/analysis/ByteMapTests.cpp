// The map of the bytes: a byte's role is one of five, the setters refuse a second one, and the
// walk's facts settle into roles as a source reads them, the first claim in address order
// winning where instructions overlap or run into the vectors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteMap.h"

namespace {
// A map's roles as one character per byte: . unknown, O opcode, p operand, d data, v vector.
std::string RolesOf(const ByteMap& Map) {
  std::string Out;
  for (const ByteRole Role : Map.Roles) Out += ".Opdv"[static_cast<int>(Role)];
  return Out;
}

TEST(ByteMap, EachSetterRefusesAByteThatAlreadyHasAnotherRole) {
  struct Case {
    const char* Why;
    bool (*Second)(ByteMap&);
    bool Accepted;
    const char* Roles;  // after SetInstruction(1, 3) and the second setter
  };
  const Case Cases[] = {
      {"an instruction starting in another's operand",
       [](ByteMap& Map) { return Map.SetInstruction(3, 2); }, false, ".Opp....."},
      {"an instruction whose operand is another's opcode",
       [](ByteMap& Map) { return Map.SetInstruction(0, 2); }, false, ".Opp....."},
      // clang-format off
      {"an instruction beside it", [](ByteMap& Map) { return Map.SetInstruction(4, 3); }, true, ".OppOpp.."},
      {"an instruction past the end", [](ByteMap& Map) { return Map.SetInstruction(7, 3); }, false, ".Opp....."},
      {"a vector word over an operand", [](ByteMap& Map) { return Map.SetVector(3); }, false, ".Opp....."},
      {"a vector word beside it", [](ByteMap& Map) { return Map.SetVector(4); }, true, ".Oppvv..."},
      {"data on an operand", [](ByteMap& Map) { return Map.SetData(2); }, false, ".Opp....."},
      {"data twice", [](ByteMap& Map) { return Map.SetData(5) && Map.SetData(5); }, true, ".Opp.d..."},
      // clang-format on
      {"an instruction over data",
       [](ByteMap& Map) { return Map.SetData(5) && Map.SetInstruction(4, 2); }, false, ".Opp.d..."},
      {"a vector word over a vector word",
       [](ByteMap& Map) { return Map.SetVector(5) && Map.SetVector(6); }, false, ".Opp.vv.."},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Why);
    ByteMap Map(9);
    ASSERT_TRUE(Map.SetInstruction(1, 3));
    EXPECT_EQ(Each.Second(Map), Each.Accepted);
    EXPECT_EQ(RolesOf(Map), Each.Roles);
  }
}

// One bank of 16 bytes whose last six are the vectors; Starts are the offsets the walk found
// instructions at (with opcodes of the given lengths), Read the bytes read as data.
TEST(ByteMap, TheWalksFactsSettleIntoRolesTheFirstClaimWinning) {
  constexpr std::uint8_t Two = 0xA9, Three = 0xAD, One = 0xEA;  // lda #, lda abs, nop
  struct Case {
    const char* Why;
    std::vector<std::pair<std::size_t, std::uint8_t>> Starts;
    std::vector<std::size_t> Read;
    const char* Roles;
  };
  const Case Cases[] = {
      {"nothing walked: the vector words", {}, {}, "..........vvvvvv"},
      {"overlapping instructions: the first, and the next one clear of it",
       {{0, Three}, {2, Three}, {4, Two}},
       {},
       "Opp.Op....vvvvvv"},
      {"code that runs into the vectors holds them",
       {{8, Three}, {11, Two}, {13, Three}},
       {},
       "........OppOpOpp"},
      {"an instruction found inside a vector word is not written",
       {{11, One}, {12, Two}},
       {},
       "..........vvOpvv"},
      {"an instruction that would run over the bank's end is not written",
       {{14, Three}},
       {},
       "..........vvvvvv"},
      {"data read, also where it is code", {{0, Two}}, {1, 2, 3}, "Opdd......vvvvvv"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Why);
    std::vector<std::uint8_t> Prg(16, One);
    ByteMap Map(Prg.size());
    for (std::size_t At = 10; At < 16; ++At) Map.Mark(At, ByteFlag::AtVectors | ByteFlag::DataRead);
    for (const auto& [At, Opcode] : Each.Starts) {
      Prg[At] = Opcode;
      Map.Mark(At, ByteFlag::Start | ByteFlag::Code);
    }
    for (const std::size_t At : Each.Read) Map.Mark(At, ByteFlag::DataRead);
    SettleRoles(Map, Prg, Prg.size());
    EXPECT_EQ(RolesOf(Map), Each.Roles);
  }
}

// An instruction that runs over the vectors and the vector word there are both at one offset;
// each reference says which it belongs to.
TEST(ByteMap, AReferenceTellsAnOperandsFromAVectorWords) {
  ByteMap Map(8);
  Map.References = {{4, 0, 0x8000, ReferenceKind::Vector, false},
                    {4, 6, 0x8006, ReferenceKind::Branch, false},
                    {2, 5, 0x8005, ReferenceKind::Through, false},
                    {4, 6, 0x8006, ReferenceKind::Branch, false}};
  Map.SortReferences();
  ASSERT_EQ(Map.References.size(), 3u);
  const auto At4 = Map.ReferencesFrom(4);
  ASSERT_EQ(At4.size(), 2u);
  EXPECT_TRUE(At4[0].OfVector() && !At4[0].OfOperand());
  EXPECT_TRUE(At4[1].OfOperand() && !At4[1].OfVector());
  EXPECT_FALSE(
      Map.ReferencesFrom(2)[0].OfOperand());  // the target of jmp (ind) is not in its bytes
  EXPECT_TRUE(Map.ReferencesFrom(3).empty());
}
}  // namespace
