// Operand texts of the thirteen forms as the reference decoder reads them, where they leave the
// cursor, and the group-1 rule.

#include <gtest/gtest.h>

#include "ExpectedOpcodes.h"
#include "OpcodeRows.h"
#include "UnitSupport.h"

namespace {

// One operand to format: First and Second are the two bytes after the opcode at At, in memory
// order, and are planted even when the form reads fewer. PcAfter is the address of the last byte
// of the instruction, not of the next one.
struct FormCase {
  OperandForm Form;
  Address At;
  Byte First;
  Byte Second;
  const char* Text;
  Address PcAfter;
};

std::string Where(const FormCase& Case) {
  return "form " + std::to_string(static_cast<int>(Case.Form)) + " at " + HexWord(Case.At) +
         " bytes " + HexByte(Case.First) + " " + HexByte(Case.Second);
}

// Plants one instruction in a new Cpu, so no bytes are left over from an earlier case, and formats
// its operand. FormatOperand expects PC on the opcode and moves it as it reads, so PC is set
// before the call and checked after it.
void CheckForm(const FormCase& Case) {
  const auto Cpu = MakeCpu();
  // The same opcode byte serves for each form, because the form is passed in rather than looked up
  // from memory.
  Cpu->Memory[Case.At] = 0xEA;
  // The sum is an int, so the cast is what wraps it to 16 bits: for an opcode at $FFFF the operand
  // bytes go to $0000 and $0001 instead of past the end of the memory.
  Cpu->Memory[static_cast<Address>(Case.At + 1)] = Case.First;
  Cpu->Memory[static_cast<Address>(Case.At + 2)] = Case.Second;
  Cpu->PC = Case.At;
  EXPECT_EQ(FormatOperand(*Cpu, Case.Form), Case.Text) << Where(Case);
  EXPECT_EQ(Cpu->PC, Case.PcAfter) << Where(Case);
}

using enum OperandForm;

// The bytes 34 12 make the word $1234, low byte first, so swapped bytes would show. Relative adds
// its offset to the address after the two-byte branch: $C000 + 2 + $34 = $C036. Implied reads
// nothing and leaves PC on the opcode.
TEST(OperandTests, EachFormPrintsTheBytes34And12AndStopsOnItsLastByte) {
  const FormCase Cases[] = {
      // clang-format off
      {Implied, 0xC000, 0x34, 0x12, "", 0xC000},
      {Immediate, 0xC000, 0x34, 0x12, "#$34", 0xC001},
      {ZeroPage, 0xC000, 0x34, 0x12, "<$34", 0xC001},
      {ZeroPageX, 0xC000, 0x34, 0x12, "34, X", 0xC001},
      {ZeroPageY, 0xC000, 0x34, 0x12, "34, Y", 0xC001},
      {IndirectX, 0xC000, 0x34, 0x12, "(34, X)", 0xC001},
      {IndirectY, 0xC000, 0x34, 0x12, "(34), Y", 0xC001},
      {Relative, 0xC000, 0x34, 0x12, "C036", 0xC001},
      {Relative, 0x0000, 0x34, 0x12, "0036", 0x0001},
      {JumpTarget, 0xC000, 0x34, 0x12, "1234", 0xC002},
      {Absolute, 0xC000, 0x34, 0x12, "$1234", 0xC002},
      {AbsoluteX, 0xC000, 0x34, 0x12, "$1234, X", 0xC002},
      {AbsoluteY, 0xC000, 0x34, 0x12, "$1234, Y", 0xC002},
      {Indirect, 0xC000, 0x34, 0x12, "($1234)", 0xC002},
      // clang-format on
  };
  for (const FormCase& Case : Cases) CheckForm(Case);
}

// Leading zeros must be kept, as in "0A, X" and "$000F, Y". Zero page indexed forms and jump
// targets carry no "$", while absolute operands do, so a JumpTarget and an Absolute of the same
// word still print differently.
TEST(OperandTests, ByteAndWordDecorations) {
  const FormCase Cases[] = {
      // clang-format off
      {ZeroPageX, 0xC000, 0x0A, 0x00, "0A, X", 0xC001},
      {ZeroPageY, 0xC000, 0x0A, 0x00, "0A, Y", 0xC001},
      {ZeroPage, 0xC000, 0x0A, 0x00, "<$0A", 0xC001},
      {Immediate, 0xC000, 0x0A, 0x00, "#$0A", 0xC001},
      {Immediate, 0xC000, 0xFF, 0x00, "#$FF", 0xC001},
      {IndirectX, 0xC000, 0x00, 0x00, "(00, X)", 0xC001},
      {IndirectY, 0xC000, 0xFE, 0x00, "(FE), Y", 0xC001},
      {JumpTarget, 0xC000, 0x00, 0xC0, "C000", 0xC002},
      {Absolute, 0xC000, 0x00, 0xC0, "$C000", 0xC002},
      {Indirect, 0xC000, 0x00, 0xC0, "($C000)", 0xC002},
      {AbsoluteX, 0xC000, 0xCD, 0xAB, "$ABCD, X", 0xC002},
      {AbsoluteY, 0xC000, 0x0F, 0x00, "$000F, Y", 0xC002},
      // clang-format on
  };
  for (const FormCase& Case : Cases) CheckForm(Case);
}

// The offset is signed and the sum wraps at 16 bits. $80 is -128, so from $C000 the target is
// $C002 - 128 = $BF82; from $FFFE the next instruction is at $0000, and offset 1 gives $0001; from
// $0001, $0003 - 128 wraps back to $FF83.
TEST(OperandTests, BranchTargetsCountFromTheNextInstructionAndWrap) {
  const FormCase Cases[] = {
      // clang-format off
      {Relative, 0xC000, 0x00, 0x00, "C002", 0xC001},  // the next instruction
      {Relative, 0xC000, 0xFE, 0x00, "C000", 0xC001},  // the branch itself
      {Relative, 0xC000, 0x80, 0x00, "BF82", 0xC001},  // 126 back
      {Relative, 0xC000, 0x7F, 0x00, "C081", 0xC001},
      {Relative, 0xFFFE, 0x01, 0x00, "0001", 0xFFFF},
      {Relative, 0xFFFE, 0xFE, 0x00, "FFFE", 0xFFFF},
      {Relative, 0x0001, 0x80, 0x00, "FF83", 0x0002},
      // clang-format on
  };
  for (const FormCase& Case : Cases) CheckForm(Case);
}

// PC wraps along with the reads: one-byte operands leave it at $0000 and words at $0001, while
// Implied stays on $FFFF. The branch base wraps too: $FFFF + 2 is $0001, and adding $34 gives
// $0035.
TEST(OperandTests, OperandOfAnOpcodeAtTheTopIsReadFromZero) {
  const FormCase Cases[] = {
      // clang-format off
      {Implied, 0xFFFF, 0x34, 0x12, "", 0xFFFF},
      {Immediate, 0xFFFF, 0x34, 0x12, "#$34", 0x0000},
      {ZeroPage, 0xFFFF, 0x34, 0x12, "<$34", 0x0000},
      {ZeroPageX, 0xFFFF, 0x34, 0x12, "34, X", 0x0000},
      {ZeroPageY, 0xFFFF, 0x34, 0x12, "34, Y", 0x0000},
      {IndirectX, 0xFFFF, 0x34, 0x12, "(34, X)", 0x0000},
      {IndirectY, 0xFFFF, 0x34, 0x12, "(34), Y", 0x0000},
      {Relative, 0xFFFF, 0x34, 0x12, "0035", 0x0000},
      {JumpTarget, 0xFFFF, 0x34, 0x12, "1234", 0x0001},
      {Absolute, 0xFFFF, 0x34, 0x12, "$1234", 0x0001},
      {AbsoluteX, 0xFFFF, 0x34, 0x12, "$1234, X", 0x0001},
      {AbsoluteY, 0xFFFF, 0x34, 0x12, "$1234, Y", 0x0001},
      {Indirect, 0xFFFF, 0x34, 0x12, "($1234)", 0x0001},
      // The word straddles the top: low byte at $FFFF, high byte at $0000.
      {Absolute, 0xFFFE, 0x34, 0x12, "$1234", 0x0000},
      // clang-format on
  };
  for (const FormCase& Case : Cases) CheckForm(Case);
}

// The length leaves out the opcode, so it equals the distance from At to PcAfter in the cases
// above. A form whose length and reads disagreed would throw off code that steps by OperandLength.
TEST(OperandTests, OperandLengthMatchesTheBytesEachFormReads) {
  EXPECT_EQ(OperandLength(Implied), 0);
  for (const OperandForm Form :
       {Immediate, ZeroPage, ZeroPageX, ZeroPageY, IndirectX, IndirectY, Relative})
    EXPECT_EQ(OperandLength(Form), 1) << static_cast<int>(Form);
  for (const OperandForm Form : {JumpTarget, Absolute, AbsoluteX, AbsoluteY, Indirect})
    EXPECT_EQ(OperandLength(Form), 2) << static_cast<int>(Form);
}

// The top three bits of the opcode pick the mnemonic and the low five bits pick the form. The
// mnemonics end in a space because the operand text follows them directly.
TEST(Group1Tests, MnemonicsAndFormsFollowTheOpcodeBitFields) {
  const char* const Mnemonics[] = {"ORA ", "AND ", "EOR ", "ADC ", "STA ", "LDA ", "CMP ", "SBC "};
  for (std::size_t Index = 0; Index < 8; ++Index)
    EXPECT_STREQ(Group1Mnemonics[Index], Mnemonics[Index]) << Index;

  // Group-1 opcodes end in the bits 01, so only every fourth index from 1 to 29 is a form that the
  // rule can reach; the entries between them are not checked here.
  const std::pair<int, OperandForm> Forms[] = {
      {1, IndirectX},  {5, ZeroPage},   {9, Immediate},  {13, Absolute},
      {17, IndirectY}, {21, ZeroPageX}, {25, AbsoluteY}, {29, AbsoluteX},
  };
  for (const auto& [Low, Form] : Forms)
    EXPECT_EQ(Group1Forms[static_cast<std::size_t>(Low)], Form) << Low;
}

// $B1 is 101 10001 in binary: index 5 is LDA and low bits 17 are IndirectY. $6D is 011 01101:
// index 3 is ADC and low bits 13 are Absolute, whose bytes 00 C0 read as $C000.
TEST(Group1Tests, DecodeGroup1PrintsMnemonicAndOperand) {
  const auto Cpu = MakeCpu();
  Cpu->Memory[0xC000] = 0xB1;
  Cpu->Memory[0xC001] = 0x20;
  Cpu->PC = 0xC000;
  EXPECT_EQ(DecodeGroup1(*Cpu, 0xB1), "LDA (20), Y");
  EXPECT_EQ(Cpu->PC, 0xC001);

  Cpu->Memory[0xC000] = 0x6D;
  Cpu->Memory[0xC001] = 0x00;
  Cpu->Memory[0xC002] = 0xC0;
  // The first decode left PC on $C001, its last byte, so it must be put back on the opcode before
  // the second.
  Cpu->PC = 0xC000;
  EXPECT_EQ(DecodeGroup1(*Cpu, 0x6D), "ADC $C000");
  EXPECT_EQ(Cpu->PC, 0xC002);
}

// The listing takes every opcode's text and form from its row alone: the rows of the group-1
// opcodes must say what the bit-field rule says.
TEST(Group1Tests, EveryGroup1RowHasTheRulesMnemonicAndForm) {
  int Group1 = 0;
  for (std::size_t Opcode = 0x01; Opcode < 0x100; Opcode += 4) {
    // By the bit fields $89 would be index 4 with low bits 9, a store to an immediate, which the
    // 6502 does not have; its row is therefore not held to the rule.
    if (Opcode == 0x89) continue;
    ++Group1;
    const std::string Name = Hex2(static_cast<int>(Opcode));
    EXPECT_STREQ(OpcodeRows[Opcode].Text, Group1Mnemonics[Opcode >> 5]) << Name;
    EXPECT_EQ(OpcodeRows[Opcode].Form, Group1Forms[Opcode & 0x1F]) << Name;
  }
  // The loop visits 64 opcodes from $01 to $FD and skips one; the count makes sure that no other
  // is left out.
  EXPECT_EQ(Group1, 63);
}

// Runs the rule over the 64 opcodes, $89 included, against the expected texts for the operand
// bytes 34 12. A new Cpu each time keeps PC and memory from carrying over.
TEST(Group1Tests, EveryGroup1OpcodeDecodesAsTheOpcodeTableSays) {
  for (int Opcode = 0x01; Opcode < 0x100; Opcode += 4) {
    const auto Cpu = MakeCpu();
    Cpu->Memory[0xC000] = static_cast<Byte>(Opcode);
    Cpu->Memory[0xC001] = 0x34;
    Cpu->Memory[0xC002] = 0x12;
    Cpu->PC = 0xC000;
    // $89 has an entry of its own in the opcode table; the bit-field rule alone makes it STA #.
    const ExpectedInstruction Expected = Opcode == 0x89
                                             ? ExpectedInstruction{"STA #$34", 2}
                                             : ExpectedAtC000[static_cast<std::size_t>(Opcode)];
    EXPECT_EQ(DecodeGroup1(*Cpu, static_cast<Byte>(Opcode)), Expected.Text) << Hex2(Opcode);
    // Length counts the opcode too, so the last byte is at $C000 + Length - 1: a three-byte
    // instruction such as $6D ends on $C002.
    EXPECT_EQ(Cpu->PC, 0xC000 + Expected.Length - 1) << Hex2(Opcode);
  }
}

}  // namespace
