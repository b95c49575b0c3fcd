// What each opcode does to the knowledge of N, Z, C and V.

#include <gtest/gtest.h>

#include <set>

#include "ExpectedFlagEffects.h"
#include "UnitSupport.h"

namespace {

using enum FlagState;

// A fresh FlagKnowledge starts out known, with the four flags Clear rather than Unknown, and a Cpu
// from MakeCpu starts the same way. A branch met first in a trace is therefore judged on known
// flags.
TEST(FlagKnowledgeTests, FreshKnowledgeIsAllClear) {
  const FlagKnowledge Flags;
  EXPECT_EQ(FlagText(Flags), "N=Clear Z=Clear C=Clear V=Clear");
  const auto Cpu = MakeCpu();
  EXPECT_EQ(FlagText(Cpu->Flags), "N=Clear Z=Clear C=Clear V=Clear");
}

// Checks the expectation tables themselves before other tests lean on them. Listed counts entries
// and Seen counts distinct opcodes, so both must reach 110: an opcode put in two rows in place of
// a forgotten one would keep Listed at 110 but drop Seen to 109.
TEST(FlagKnowledgeTests, ExpectedRowsCover110OpcodesOnceEach) {
  std::set<Byte> Seen;
  std::size_t Listed = 0;
  for (const EffectRow& Row : FixedEffectRows) {
    Listed += Row.Opcodes.size();
    Seen.insert(Row.Opcodes.begin(), Row.Opcodes.end());
  }
  Listed += OperandDependentOpcodes.size();
  Seen.insert(OperandDependentOpcodes.begin(), OperandDependentOpcodes.end());
  EXPECT_EQ(Listed, 110u);
  EXPECT_EQ(Seen.size(), 110u);
}

// Compares ApplyFlagEffect with the tables for the 256 opcode values, including those the tables
// do not list. The operand $34 is nonzero with a clear top bit, so on its own it exercises one
// side of the immediates; the tests below vary it.
TEST(FlagKnowledgeTests, EveryOpcodeFromEveryStartingState) {
  for (const FlagKnowledge& Start : StartingFlagStates()) {
    // The counter is an int because a Byte could not reach 256 and the loop would never end; it is
    // cast at each call instead.
    for (int Opcode = 0; Opcode < 256; ++Opcode) {
      FlagKnowledge Flags = Start;
      Flags.ApplyFlagEffect(static_cast<Byte>(Opcode), 0x34);
      EXPECT_EQ(FlagText(Flags), FlagText(ExpectedAfter(Start, static_cast<Byte>(Opcode), 0x34)))
          << "opcode " << Hex2(Opcode) << " from " << FlagText(Start);
    }
  }
}

// Makes two comparisons for each opcode and operand: one with the tables for that same operand,
// and, unless the opcode is in OperandDependentOpcodes, one with the result for $34. The second
// shows that the operand plays no part, even if ExpectedAfter were to let it in by mistake.
TEST(FlagKnowledgeTests, OperandIsIgnoredOutsideTheFiveImmediates) {
  const FlagKnowledge Start = MakeFlags(Set, Clear, Unknown, Set);
  for (int Opcode = 0; Opcode < 256; ++Opcode) {
    const FlagKnowledge Reference = ExpectedAfter(Start, static_cast<Byte>(Opcode), 0x34);
    // These operands sit on the edges the immediates care about: zero, the smallest nonzero value,
    // the largest with bit 7 clear, the smallest with bit 7 set, and all bits set.
    for (const Byte Operand : {Byte{0x00}, Byte{0x01}, Byte{0x7F}, Byte{0x80}, Byte{0xFF}}) {
      FlagKnowledge Flags = Start;
      Flags.ApplyFlagEffect(static_cast<Byte>(Opcode), Operand);
      EXPECT_EQ(FlagText(Flags), FlagText(ExpectedAfter(Start, static_cast<Byte>(Opcode), Operand)))
          << "opcode " << Hex2(Opcode) << " operand " << Hex2(Operand);
      bool DependsOnOperand = false;
      for (const Byte Listed : OperandDependentOpcodes) DependsOnOperand |= Listed == Opcode;
      if (!DependsOnOperand) {
        EXPECT_EQ(FlagText(Flags), FlagText(Reference)) << "opcode " << Hex2(Opcode);
      }
    }
  }
}

struct ImmediateCase {
  Byte Opcode;
  Byte Operand;
  FlagKnowledge Before;
  const char* After;
};

// Spells the results out by hand, independently of ExpectedAfter. A flag the operand does not
// force keeps its earlier knowledge: AND #$41 has bit 7 clear, so N becomes Clear, but the operand
// is nonzero, so Z stays Set from AllSet and Unknown from AllUnknown.
TEST(FlagKnowledgeTests, ImmediatesDependOnTheirOperand) {
  const FlagKnowledge AllUnknown = MakeFlags(Unknown, Unknown, Unknown, Unknown);
  const FlagKnowledge AllSet = MakeFlags(Set, Set, Set, Set);
  const FlagKnowledge AllClear = MakeFlags(Clear, Clear, Clear, Clear);
  const ImmediateCase Cases[] = {
      // AND #: a zero operand forces Z; a clear top bit forces N.
      // clang-format off
      {0x29, 0x00, AllUnknown, "N=Clear Z=Set C=Unknown V=Unknown"},
      {0x29, 0x00, AllSet, "N=Clear Z=Set C=Set V=Set"},
      {0x29, 0xC3, AllUnknown, "N=Unknown Z=Unknown C=Unknown V=Unknown"},
      {0x29, 0x80, AllSet, "N=Set Z=Set C=Set V=Set"},
      {0x29, 0x41, AllUnknown, "N=Clear Z=Unknown C=Unknown V=Unknown"},
      {0x29, 0x41, AllSet, "N=Clear Z=Set C=Set V=Set"},
      // ORA #: a nonzero operand forces Z clear; a set top bit forces N.
      {0x09, 0x00, AllUnknown, "N=Unknown Z=Unknown C=Unknown V=Unknown"},
      {0x09, 0x00, AllSet, "N=Set Z=Set C=Set V=Set"},
      {0x09, 0x7F, AllUnknown, "N=Unknown Z=Clear C=Unknown V=Unknown"},
      {0x09, 0x7F, AllSet, "N=Set Z=Clear C=Set V=Set"},
      {0x09, 0x80, AllUnknown, "N=Set Z=Clear C=Unknown V=Unknown"},
      {0x09, 0x80, AllClear, "N=Set Z=Clear C=Clear V=Clear"},
      // LDY #, LDX #, LDA #: N and Z become known from the operand either way.
      {0xA2, 0x00, AllUnknown, "N=Clear Z=Set C=Unknown V=Unknown"},
      {0xA0, 0x80, AllUnknown, "N=Set Z=Clear C=Unknown V=Unknown"},
      {0xA9, 0x01, AllUnknown, "N=Clear Z=Clear C=Unknown V=Unknown"},
      {0xA9, 0x00, AllSet, "N=Clear Z=Set C=Set V=Set"},
      {0xA0, 0x7F, AllSet, "N=Clear Z=Clear C=Set V=Set"},
      {0xA2, 0xFF, AllClear, "N=Set Z=Clear C=Clear V=Clear"},
      // clang-format on
  };
  for (const ImmediateCase& Case : Cases) {
    FlagKnowledge Flags = Case.Before;
    Flags.ApplyFlagEffect(Case.Opcode, Case.Operand);
    EXPECT_EQ(FlagText(Flags), Case.After)
        << "opcode " << Hex2(Case.Opcode) << " operand " << Hex2(Case.Operand) << " from "
        << FlagText(Case.Before);
  }
}

struct FixedCase {
  Byte Opcode;
  FlagKnowledge Before;
  const char* After;
};

// Start states are picked so that a wrong effect shows. From AllSet, a flag that is kept still
// reads Set while a touched one turns Clear or Unknown; SEC ($38) starts from all Clear instead,
// since setting C would be invisible from AllSet.
TEST(FlagKnowledgeTests, EffectsThatAreEasyToGetWrong) {
  const FlagKnowledge AllSet = MakeFlags(Set, Set, Set, Set);
  // Holds Set, Clear and Unknown at once, so an opcode that should change nothing cannot pass by
  // writing one same state to the flags.
  const FlagKnowledge Mixed = MakeFlags(Set, Clear, Unknown, Set);
  const FixedCase Cases[] = {
      // clang-format off
      {0x4A, AllSet, "N=Clear Z=Unknown C=Unknown V=Set"},   // LSR A
      {0x1D, AllSet, "N=Unknown Z=Unknown C=Set V=Set"},     // ORA abs,X
      {0x4D, AllSet, "N=Unknown Z=Unknown C=Set V=Set"},     // EOR abs
      {0x6D, AllSet, "N=Unknown Z=Unknown C=Unknown V=Unknown"},
      {0x24, AllSet, "N=Unknown Z=Unknown C=Set V=Unknown"},  // BIT keeps C
      {0xB8, AllSet, "N=Set Z=Set C=Set V=Clear"},
      {0x38, MakeFlags(Clear, Clear, Clear, Clear), "N=Clear Z=Clear C=Set V=Clear"},
      // No change at all, not even towards Unknown.
      {0x10, Mixed, "N=Set Z=Clear C=Unknown V=Set"},
      {0x40, Mixed, "N=Set Z=Clear C=Unknown V=Set"},
      {0x60, Mixed, "N=Set Z=Clear C=Unknown V=Set"},
      {0xAA, Mixed, "N=Set Z=Clear C=Unknown V=Set"},
      {0x28, Mixed, "N=Set Z=Clear C=Unknown V=Set"},
      {0xFF, Mixed, "N=Set Z=Clear C=Unknown V=Set"},
      {0xEB, Mixed, "N=Set Z=Clear C=Unknown V=Set"},  // the undocumented subtract
      {0x1A, Mixed, "N=Set Z=Clear C=Unknown V=Set"},
      {0x80, Mixed, "N=Set Z=Clear C=Unknown V=Set"},
      // clang-format on
  };
  for (const FixedCase& Case : Cases) {
    FlagKnowledge Flags = Case.Before;
    // None of these opcodes is one of the five immediates, so the zero operand has no influence on
    // the result.
    Flags.ApplyFlagEffect(Case.Opcode, 0x00);
    EXPECT_EQ(FlagText(Flags), Case.After) << "opcode " << Hex2(Case.Opcode);
  }
}

// Runs one object through a sequence, where the order matters: ADC makes the four flags Unknown,
// then CLC settles C alone; the other way round, C would end Unknown. LDA #$90 settles N and Z, as
// $90 is nonzero with bit 7 set, and V stays Unknown until CLV.
TEST(FlagKnowledgeTests, EffectsAccumulateInOrder) {
  FlagKnowledge Flags;
  Flags.ApplyFlagEffect(0x6D, 0x00);  // ADC abs
  Flags.ApplyFlagEffect(0x18, 0x00);  // CLC
  EXPECT_EQ(FlagText(Flags), "N=Unknown Z=Unknown C=Clear V=Unknown");
  Flags.ApplyFlagEffect(0xA9, 0x90);  // LDA #$90
  EXPECT_EQ(FlagText(Flags), "N=Set Z=Clear C=Clear V=Unknown");
  Flags.ApplyFlagEffect(0xB8, 0x00);  // CLV
  EXPECT_EQ(FlagText(Flags), "N=Set Z=Clear C=Clear V=Clear");
}

}  // namespace
