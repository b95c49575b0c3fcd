// The listing pass against the plain decoder: the same text, byte for byte, the same flag
// knowledge and the same PC, over banks and block tables of many shapes.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "UnitSupport.h"

namespace {

// What the pass must produce: one DecodeInstruction line in list mode per item, with CR LF.
std::string PlainListing(TraceState& Cpu) {
  std::string Text;
  std::string Line;
  Cpu.PC = 0xC000;
  while (Cpu.PC < 0xFFFA) {
    DecodeInstruction(Cpu, DecodeMode::ListMode, Line);
    Text += Line;
    Text += "\r\n";
  }
  return Text;
}

void ExpectSameAsPlain(const TraceState& Start) {
  auto Plain = std::make_unique<TraceState>(Start);
  auto Fast = std::make_unique<TraceState>(Start);
  const std::string Expected = PlainListing(*Plain);
  ASSERT_EQ(ListingPass(*Fast), Expected);
  EXPECT_EQ(FlagText(Fast->Flags), FlagText(Plain->Flags));
  EXPECT_EQ(Fast->PC, Plain->PC);
}

struct Shape {
  const char* Name;
  int BlockCount;      // blocks of random start and length
  int LongestBlock;    // bytes
  bool CodeLikeBytes;  // mostly opcodes with effects and operands rather than any byte
};

void PrintTo(const Shape& Case, std::ostream* Out) { *Out << Case.Name; }

class ListingTests : public testing::TestWithParam<Shape> {};

TEST_P(ListingTests, MatchesThePlainDecoderLineForLine) {
  const Shape& Case = GetParam();
  for (unsigned Seed = 1; Seed <= 20; ++Seed) {
    std::mt19937 Random(Seed);
    auto Cpu = MakeCpu();
    for (std::size_t At = 0xC000; At < 0x10000; ++At) {
      const auto Value = static_cast<Byte>(Random());
      const bool Odd = Case.CodeLikeBytes && Value < 0xC0;  // odd opcodes: nearly all take operands
      Cpu->Memory[At] = Odd ? static_cast<Byte>(Value | 0x01) : Value;
    }
    for (int Block = 0; Block < Case.BlockCount; ++Block) {
      const auto Start = static_cast<Address>(0xBFF0 + Random() % 0x4010);
      const auto Length = static_cast<Address>(Random() % static_cast<unsigned>(Case.LongestBlock));
      AddBlock(Cpu->Blocks, Start, static_cast<Address>(Start + Length));  // some wrap
    }
    const FlagState States[] = {FlagState::Clear, FlagState::Set, FlagState::Unknown};
    Cpu->Flags = MakeFlags(States[Random() % 3], States[Random() % 3], States[Random() % 3],
                           States[Random() % 3]);
    SCOPED_TRACE("seed " + std::to_string(Seed));
    ExpectSameAsPlain(*Cpu);
  }
}

INSTANTIATE_TEST_SUITE_P(Banks, ListingTests,
                         testing::Values(Shape{"NoBlocks", 0, 1, false},
                                         Shape{"FewLongBlocks", 5, 6000, false},
                                         Shape{"ManyShortBlocks", 600, 40, false},
                                         Shape{"ManyCodeBlocks", 300, 200, true},
                                         Shape{"OneLongBlock", 1, 16400, false}),
                         [](const testing::TestParamInfo<Shape>& Info) {
                           return std::string(Info.param.Name);
                         });

// The ends of the pass: instructions at $FFF8 and $FFF9 take the vector bytes as operands, and a
// label can stand on a data byte (a block whose end wrapped).
TEST(ListingEdgeTests, InstructionsOverTheVectorsAndLabelsOnData) {
  for (const Address Last : {Address{0xFFF7}, Address{0xFFF8}, Address{0xFFF9}}) {
    auto Cpu = MakeCpu();
    Cpu->Memory[Last] = 0xAD;  // LDA absolute
    Cpu->Memory[0xFFFA] = 0x34;
    Cpu->Memory[0xFFFB] = 0x12;
    AddBlock(Cpu->Blocks, Last, 0xFFFC);
    AddBlock(Cpu->Blocks, 0xC040, 0x0000);  // covers nothing: a label on a data line
    SCOPED_TRACE(HexWord(Last));
    ExpectSameAsPlain(*Cpu);
  }
}

}  // namespace
