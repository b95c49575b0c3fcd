// Listing lines of the reference decoder: every opcode in every placement, and the cases that
// differ from their neighbours; and the line shapes the listing pass prints from.

#include <gtest/gtest.h>

#include "ExpectedFlagEffects.h"
#include "ExpectedOpcodes.h"
#include "UnitSupport.h"

namespace {

using enum FlagState;

// Stop is the first address after the block: {$BFF0, $C000} does not cover $C000. A block with
// equal ends covers nothing, yet its start still gets a label.
struct Range {
  Address Start;
  Address Stop;
};

// Where the byte at $C000 stands relative to the completed blocks, and what the line must be.
struct Placement {
  // Also the last part of the test's name, so it must be unique and made of letters and digits.
  const char* Name;
  DecodeMode Mode;
  std::vector<Range> Blocks;
  // A label and a tab if some block starts at the opcode's address, in either mode; otherwise the
  // tab alone.
  const char* Prefix;
  // True where list mode finds no block covering the opcode. Trace mode decodes an instruction
  // with or without blocks, as it is still finding out where the code is.
  bool AsData;
};

// GoogleTest finds this by its name and prints the placement's name in messages, not the raw bytes
// of the struct.
void PrintTo(const Placement& Where, std::ostream* Out) { *Out << Where.Name; }

class DecoderPlacementTests : public testing::TestWithParam<Placement> {};

// Runs all 256 opcodes through one placement, with the operand bytes 34 12 that the table of
// expected lines is made for. The placement decides label, data or instruction and step; the flag
// effect must be the same in each.
TEST_P(DecoderPlacementTests, EveryOpcodeGivesItsLinePcStepAndFlagEffect) {
  const Placement& Where = GetParam();
  const auto Cpu = MakeCpu();
  for (const Range& Block : Where.Blocks) AddBlock(Cpu->Blocks, Block.Start, Block.Stop);
  // A fresh address space has all flags Clear. A start that mixes Set, Clear and Unknown shows a
  // decoder that resets flags which the opcode should leave alone.
  const FlagKnowledge Start = MakeFlags(Set, Set, Clear, Unknown);

  for (int Opcode = 0; Opcode < 256; ++Opcode) {
    const auto Index = static_cast<std::size_t>(Opcode);
    Cpu->Memory[0xC000] = static_cast<Byte>(Opcode);
    Cpu->Memory[0xC001] = 0x34;
    Cpu->Memory[0xC002] = 0x12;
    // The decoder moves PC and changes the flags, so both are set again for each opcode.
    Cpu->PC = 0xC000;
    Cpu->Flags = Start;

    // Old text in Line shows that the decoder replaces the string and doesn't append to it.
    std::string Line = "left over from before";
    DecodeInstruction(*Cpu, Where.Mode, Line);

    const std::string Body =
        Where.AsData ? ".DB " + Hex2(Opcode) : std::string(ExpectedAtC000[Index].Text);
    // A data line takes one byte even if the opcode has operands; those bytes get lines of their
    // own.
    const int Step = Where.AsData ? 1 : ExpectedAtC000[Index].Length;
    EXPECT_EQ(Line, Where.Prefix + Body) << "opcode " << Hex2(Opcode);
    EXPECT_EQ(Cpu->PC, 0xC000 + Step) << "opcode " << Hex2(Opcode);
    // Compared as text so that a failure names the flags. AsData plays no part here: a byte listed
    // as data changes the flags as well.
    EXPECT_EQ(FlagText(Cpu->Flags), FlagText(ExpectedAfter(Start, static_cast<Byte>(Opcode), 0x34)))
        << "opcode " << Hex2(Opcode);
  }
}

// Label and coverage are separate questions. {$C000, $C000} is empty but gives the label, and the
// block around it makes the line an instruction. In the wrapped block {$C000, $0000} no address is
// below the stop, so the line has its label but is listed as data.
INSTANTIATE_TEST_SUITE_P(
    AllOpcodes, DecoderPlacementTests,
    testing::Values(
        Placement{"TraceWithoutBlocks", DecodeMode::TraceMode, {}, "\t", false},
        Placement{"TraceAtBlockStart", DecodeMode::TraceMode, {{0xC000, 0xC003}}, "C000:\t", false},
        Placement{"TraceOutsideBlocks", DecodeMode::TraceMode, {{0xD000, 0xD010}}, "\t", false},
        Placement{"ListAtBlockStart", DecodeMode::ListMode, {{0xC000, 0xC003}}, "C000:\t", false},
        Placement{"ListInsideBlock", DecodeMode::ListMode, {{0xBFF0, 0xC010}}, "\t", false},
        // Only the opcode's address is tested: the operand may run past the block's end.
        Placement{"ListInsideLaterShortBlock",
                  DecodeMode::ListMode,
                  {{0xD000, 0xD010}, {0xBFFE, 0xC001}},
                  "\t",
                  false},
        Placement{"ListStartCoveredByAnotherBlock",
                  DecodeMode::ListMode,
                  {{0xC000, 0xC000}, {0xBFF0, 0xC010}},
                  "C000:\t",
                  false},
        Placement{"ListWithoutBlocks", DecodeMode::ListMode, {}, "\t", true},
        Placement{"ListBetweenBlocks",
                  DecodeMode::ListMode,
                  {{0xBFF0, 0xC000}, {0xC001, 0xC010}},
                  "\t",
                  true},
        Placement{"ListAtStartOfWrappedBlock",
                  DecodeMode::ListMode,
                  {{0xC000, 0x0000}},
                  "C000:\t",
                  true}),
    [](const testing::TestParamInfo<Placement>& Info) { return std::string(Info.param.Name); });

// The shapes the listing pass and the window's index print and read by: each, its gap filled
// with the digits of the bytes 34 12 at $C000, is the opcode's line; 47 opcodes take no operand.
TEST(LineShapeTests, EveryShapeFilledIsTheOpcodesLineAndStep) {
  int WithoutDigits = 0;
  for (int Opcode = 0; Opcode < 256; ++Opcode) {
    const LineShape& Shape = InstructionShapes[static_cast<std::size_t>(Opcode)];
    const ExpectedInstruction& Expected = ExpectedAtC000[static_cast<std::size_t>(Opcode)];
    // The bytes 34 12 are read low byte first, giving 1234. The remaining kind is a branch target:
    // the next instruction at $C002 plus $34 is $C036.
    const char* const Digits = Shape.Fill == OperandDigits::None      ? ""
                               : Shape.Fill == OperandDigits::OneByte ? "34"
                               : Shape.Fill == OperandDigits::Word    ? "1234"
                                                                      : "C036";
    // Built with its length, so nothing here depends on a zero after the text.
    std::string Line(Shape.Text.data(), Shape.Length);
    // The gap must be all '#' before it is filled; otherwise the replacement would write over real
    // text. Without an operand the count is 0 and both sides are empty.
    ASSERT_EQ(Line.substr(Shape.DigitsAt, Shape.DigitCount()), std::string(Shape.DigitCount(), '#'))
        << Hex2(Opcode);
    // For opcode AD the gap of four in "LDA $####" becomes "LDA $1234".
    Line.replace(Shape.DigitsAt, Shape.DigitCount(), Digits);
    // A shape holds a whole printed line with its tab and line end, which the table of expected
    // texts leaves out.
    EXPECT_EQ(Line, "\t" + std::string(Expected.Text) + "\r\n") << Hex2(Opcode);
    EXPECT_EQ(Shape.Step, Expected.Length) << Hex2(Opcode);
    if (Shape.Fill == OperandDigits::None) ++WithoutDigits;
  }
  EXPECT_EQ(WithoutDigits, 47);

  EXPECT_EQ(std::string(DataShape.Text.data(), DataShape.Length), "\t.DB ##\r\n");
  // Item is the text between the tab and the line end.
  EXPECT_EQ(DataShape.Item(), ".DB ##");
  EXPECT_EQ(DataShape.Step, 1);
}

// The length must follow from the opcode alone, as no memory or operand is passed in.
TEST(OpcodeMapTests, InstructionLengthOfEveryOpcode) {
  for (int Opcode = 0; Opcode < 256; ++Opcode)
    EXPECT_EQ(InstructionLength(static_cast<Byte>(Opcode)),
              ExpectedAtC000[static_cast<std::size_t>(Opcode)].Length)
        << Hex2(Opcode);
}

// Bytes are placed from At upwards and decoding starts at At. Line is the full text with label or
// tab, and PcAfter is where the next line would start.
struct LineCase {
  const char* Name;
  DecodeMode Mode;
  std::vector<Range> Blocks;
  Address At;
  std::vector<Byte> Bytes;
  const char* Line;
  Address PcAfter;
};

// Covers operand forms, backward branches, the wrap at the top and labels; flags are left to the
// other tests. JSR, JMP absolute and branches print their target without a '$', other absolute
// operands with one. BNE at $C010 with offset $80 gives $C012 - $80 = $BF92.
TEST(DecoderTests, LinesThatDifferFromTheirNeighbours) {
  const LineCase Cases[] = {
      // clang-format off
      {"SEI at a block start", DecodeMode::ListMode, {{0xC000, 0xC001}}, 0xC000, {0x78}, "C000:\tSEI", 0xC001},
      {"LDA # inside a block", DecodeMode::ListMode, {{0xBFF0, 0xC010}}, 0xC000, {0xA9, 0x10}, "\tLDA #$10", 0xC002},
      {"LDA # traced", DecodeMode::TraceMode, {}, 0xC000, {0xA9, 0x00}, "\tLDA #$00", 0xC002},
      {"JSR", DecodeMode::TraceMode, {}, 0xC000, {0x20, 0x00, 0xC0}, "\tJSR C000", 0xC003},
      {"JMP absolute", DecodeMode::TraceMode, {}, 0xC000, {0x4C, 0x00, 0xC0}, "\tJMP C000", 0xC003},
      {"JMP indirect", DecodeMode::TraceMode, {}, 0xC000, {0x6C, 0x00, 0xC0}, "\tJMP ($C000)", 0xC003},
      {"LDA absolute", DecodeMode::TraceMode, {}, 0xC000, {0xAD, 0x00, 0xC0}, "\tLDA $C000", 0xC003},
      {"BRA", DecodeMode::TraceMode, {}, 0xC000, {0x80, 0x05}, "\tBRA C007", 0xC002},
      {"BRA backwards", DecodeMode::TraceMode, {}, 0xC000, {0x80, 0xFE}, "\tBRA C000", 0xC002},
      {"BNE backwards", DecodeMode::TraceMode, {}, 0xC010, {0xD0, 0x80}, "\tBNE BF92", 0xC012},
      {"INC A", DecodeMode::TraceMode, {}, 0xC000, {0x1A, 0x10}, "\tINC A", 0xC001},
      {"DOP #", DecodeMode::TraceMode, {}, 0xC000, {0x89, 0x10}, "\tDOP #$10", 0xC002},
      {"SBC # undocumented", DecodeMode::TraceMode, {}, 0xC000, {0xEB, 0x10}, "\tSBC #$10", 0xC002},
      {"last listed address", DecodeMode::ListMode, {{0xFFF0, 0xFFFC}}, 0xFFF9, {0xAD, 0x00, 0xC0}, "\tLDA $C000", 0xFFFC},
      {"operand wraps", DecodeMode::TraceMode, {}, 0xFFFF, {0xAD, 0x34, 0x12}, "\tLDA $1234", 0x0002},
      {"one byte at the top", DecodeMode::TraceMode, {}, 0xFFFF, {0xEA}, "\tNOP", 0x0000},
      {"label at the top", DecodeMode::ListMode, {{0xFFFF, 0x0000}}, 0xFFFF, {0x60}, "FFFF:\t.DB 60", 0x0000},
      {"label below the bank", DecodeMode::TraceMode, {{0x0A5F, 0x0A60}}, 0x0A5F, {0x00}, "0A5F:\tBRK", 0x0A60},
      // clang-format on
  };
  for (const LineCase& Case : Cases) {
    // A new address space for each case, so no block or byte of an earlier case can change the
    // line.
    const auto Cpu = MakeCpu();
    for (const Range& Block : Case.Blocks) AddBlock(Cpu->Blocks, Block.Start, Block.Stop);
    // The cast wraps the address: for At = $FFFF the second byte goes to $0000 and the third to
    // $0001.
    for (std::size_t Offset = 0; Offset < Case.Bytes.size(); ++Offset)
      Cpu->Memory[static_cast<Address>(Case.At + Offset)] = Case.Bytes[Offset];
    Cpu->PC = Case.At;
    std::string Line;
    DecodeInstruction(*Cpu, Case.Mode, Line);
    EXPECT_EQ(Line, Case.Line) << Case.Name;
    EXPECT_EQ(Cpu->PC, Case.PcAfter) << Case.Name;
  }
}

// With no blocks, list mode prints each byte as data. The flags must still follow the byte read as
// an opcode.
TEST(DecoderTests, DataByteStillAppliesItsFlagEffect) {
  const auto Cpu = MakeCpu();
  Cpu->Memory[0xC000] = 0x38;  // SEC
  Cpu->PC = 0xC000;
  std::string Line;
  DecodeInstruction(*Cpu, DecodeMode::ListMode, Line);
  EXPECT_EQ(Line, "\t.DB 38");
  EXPECT_EQ(Cpu->PC, 0xC001);
  // The flags start out Clear, and SEC changes C alone.
  EXPECT_EQ(FlagText(Cpu->Flags), "N=Clear Z=Clear C=Set V=Clear");

  // LDA #$00 outside every block: listed as two data bytes, yet its effect is applied.
  Cpu->Flags = MakeFlags(Set, Clear, Unknown, Unknown);
  Cpu->Memory[0xC001] = 0xA9;
  Cpu->Memory[0xC002] = 0x00;
  Cpu->Memory[0xC003] = 0x80;  // the operand is the byte right after the opcode, not this one
  // PC still stands at $C001 after the first line. The operand 00 must clear N and set Z, the
  // reverse of the flags set above; reading the 80 instead would leave N set and Z clear.
  DecodeInstruction(*Cpu, DecodeMode::ListMode, Line);
  EXPECT_EQ(Line, "\t.DB A9");
  EXPECT_EQ(Cpu->PC, 0xC002);
  EXPECT_EQ(FlagText(Cpu->Flags), "N=Clear Z=Set C=Unknown V=Unknown");
  // The operand byte is now decoded once more, this time as an opcode of its own.
  DecodeInstruction(*Cpu, DecodeMode::ListMode, Line);
  EXPECT_EQ(Line, "\t.DB 00");  // BRK: no change
  EXPECT_EQ(Cpu->PC, 0xC003);
  EXPECT_EQ(FlagText(Cpu->Flags), "N=Clear Z=Set C=Unknown V=Unknown");
}

// The flag effect needs the operand in both modes, even where list mode prints the opcode as data
// and steps over one byte. The operand address must therefore wrap from $FFFF to $0000
// independently of the step.
TEST(DecoderTests, OpcodeAtTheTopTakesItsOperandFromZero) {
  for (const DecodeMode Mode : {DecodeMode::ListMode, DecodeMode::TraceMode}) {
    const auto Cpu = MakeCpu();
    Cpu->Memory[0xFFFF] = 0xA9;  // LDA #
    // Bit 7 is set, so loading this value sets N and clears Z.
    Cpu->Memory[0x0000] = 0x80;
    Cpu->PC = 0xFFFF;
    std::string Line;
    DecodeInstruction(*Cpu, Mode, Line);
    EXPECT_EQ(FlagText(Cpu->Flags), "N=Set Z=Clear C=Clear V=Clear");
    if (Mode == DecodeMode::ListMode) {
      EXPECT_EQ(Line, "\t.DB A9");
      EXPECT_EQ(Cpu->PC, 0x0000);
    } else {
      EXPECT_EQ(Line, "\tLDA #$80");
      EXPECT_EQ(Cpu->PC, 0x0001);
    }

    // The flags still hold N=Set and Z=Clear from the first decode, so both must change for the
    // zero operand.
    Cpu->Memory[0x0000] = 0x00;
    Cpu->PC = 0xFFFF;
    DecodeInstruction(*Cpu, Mode, Line);
    EXPECT_EQ(FlagText(Cpu->Flags), "N=Clear Z=Set C=Clear V=Clear");
  }
}

// The walk goes from line to line by the decoder's own steps, not from block to block. LDA at
// $C000 takes three bytes and moves PC to $C003, so the block start at $C001 is passed over and
// gets no label.
TEST(DecoderTests, ListingWalkTakesOperandBytesOverAnotherBlockStart) {
  const auto Cpu = MakeCpu();
  // LDA $C001, NOP and RTS fill $C000-$C004, two loose bytes follow, and BCS stands at $C007. Its
  // offset $FE is -2, so it branches to itself: $C009 - 2 = $C007.
  const Byte Program[] = {0xAD, 0x01, 0xC0, 0xEA, 0x60, 0x00, 0xFF, 0xB0, 0xFE};
  for (std::size_t Offset = 0; Offset < sizeof Program; ++Offset)
    Cpu->Memory[0xC000 + Offset] = Program[Offset];
  AddBlock(Cpu->Blocks, 0xC000, 0xC005);
  AddBlock(Cpu->Blocks, 0xC001, 0xC005);  // its start lies inside the LDA's operand
  // Leaves $C005 and $C006 outside every block, so they are listed as data.
  AddBlock(Cpu->Blocks, 0xC007, 0xC009);

  std::string Listing;
  Cpu->PC = 0xC000;
  // Each call moves PC on by one to three bytes, so the loop ends; the program stays far below
  // $FFFF, where PC would wrap.
  while (Cpu->PC < 0xC009) {
    std::string Line;
    DecodeInstruction(*Cpu, DecodeMode::ListMode, Line);
    Listing += Line + "\n";
  }
  EXPECT_EQ(Listing,
            // clang-format off
            "C000:\tLDA $C001\n"
            "\tNOP\n"
            "\tRTS\n"
            "\t.DB 00\n"
            "\t.DB FF\n"
            // clang-format on
            "C007:\tBCS C007\n");
  // The last instruction must end exactly at the block's stop, not run past it.
  EXPECT_EQ(Cpu->PC, 0xC009);
}

}  // namespace
