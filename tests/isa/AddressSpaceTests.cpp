// The address space, the hexadecimal texts, and the fetch cursor the reference decoder and trace
// read through (tests/support).

#include <gtest/gtest.h>

#include <cstdio>

#include "UnitSupport.h"

namespace {

TEST(HexTextTests, HexByteGivesTwoUpperCaseDigitsForEveryByte) {
  EXPECT_EQ(HexByte(0), "00");
  EXPECT_EQ(HexByte(10), "0A");
  EXPECT_EQ(HexByte(127), "7F");
  EXPECT_EQ(HexByte(255), "FF");
  // Value is an int, since a Byte would wrap from 255 to 0 and the loop would not end.
  for (int Value = 0; Value < 256; ++Value)
    ASSERT_EQ(HexByte(static_cast<Byte>(Value)), Hex2(Value)) << Value;
}

TEST(HexTextTests, HexWordGivesFourUpperCaseDigitsHighByteFirst) {
  EXPECT_EQ(HexWord(49152), "C000");
  EXPECT_EQ(HexWord(255), "00FF");
  EXPECT_EQ(HexWord(0), "0000");
  EXPECT_EQ(HexWord(0xABCD), "ABCD");
  for (int Value = 0; Value < 65536; ++Value) {
    char Text[8];
    // The expected digits come from printf formatting, a second way to the same text.
    std::snprintf(Text, sizeof Text, "%04X", static_cast<unsigned>(Value));
    ASSERT_EQ(HexWord(static_cast<Address>(Value)), Text) << Value;
  }
}

TEST(AddressSpaceTests, FreshSpaceIsAllZeroWithCursorAtZero) {
  const auto Cpu = MakeCpu();
  EXPECT_EQ(Cpu->PC, 0);
  // ASSERT stops at the first wrong address, where EXPECT could print 65536 failures.
  for (int At = 0; At < 65536; ++At) ASSERT_EQ(Cpu->ReadByte(static_cast<Address>(At)), 0) << At;
}

TEST(AddressSpaceTests, PlaceBankFillsOnlyTheTopQuarter) {
  const auto Cpu = MakeCpu();
  std::array<Byte, BankWindowSize> Bank{};
  // The last term makes the 256-byte pages differ: offset 0 gives 1 and offset 256 gives 2.
  // Without it the pattern would repeat on each page, and a bank placed a page off would look
  // right.
  for (std::size_t Offset = 0; Offset < Bank.size(); ++Offset)
    Bank[Offset] = static_cast<Byte>(Offset * 7 + 1 + (Offset >> 8));
  // A cursor away from zero shows that placing a bank leaves PC alone.
  Cpu->PC = 0x1234;
  Cpu->PlaceBank(Bank);

  for (int At = 0; At < 0xC000; ++At) ASSERT_EQ(Cpu->ReadByte(static_cast<Address>(At)), 0) << At;
  for (int At = 0xC000; At < 0x10000; ++At)
    ASSERT_EQ(Cpu->ReadByte(static_cast<Address>(At)), Bank[static_cast<std::size_t>(At - 0xC000)])
        << At;
  EXPECT_EQ(Cpu->ReadByte(0xC000), Bank.front());
  EXPECT_EQ(Cpu->ReadByte(0xFFFF), Bank.back());
  EXPECT_EQ(Cpu->PC, 0x1234);

  // A second bank replaces the first one whole.
  std::array<Byte, BankWindowSize> Second{};
  // One value throughout: a byte left from the first bank fails unless it happened to be $A5 as
  // well.
  Second.fill(0xA5);
  Cpu->PlaceBank(Second);
  for (int At = 0xC000; At < 0x10000; ++At)
    ASSERT_EQ(Cpu->ReadByte(static_cast<Address>(At)), 0xA5) << At;
  // The address just below the window, where a bank placed one byte too low would show.
  EXPECT_EQ(Cpu->ReadByte(0xBFFF), 0);
}

// PC moves first and the read follows, so a fetch from $C000 returns the byte at $C001 and leaves
// PC on it. To fetch the byte at a given address, PC must start one below it.
TEST(AddressSpaceTests, FetchByteStepsOntoTheByteItReads) {
  const auto Cpu = MakeCpu();
  Cpu->Memory[0xC001] = 0x3F;
  Cpu->PC = 0xC000;
  EXPECT_EQ(FetchByte(*Cpu), "3F");
  EXPECT_EQ(Cpu->PC, 0xC001);
  EXPECT_EQ(FetchByte(*Cpu), "00");
  EXPECT_EQ(Cpu->PC, 0xC002);
}

TEST(AddressSpaceTests, FetchByteAtTheTopWrapsToZero) {
  const auto Cpu = MakeCpu();
  Cpu->PC = 0xFFFF;
  // $FFFF + 1 wraps to $0000 in 16 bits. The fresh memory is zero there, so this text alone
  // doesn't prove where the read went.
  EXPECT_EQ(FetchByte(*Cpu), "00");
  EXPECT_EQ(Cpu->PC, 0x0000);

  // A marked byte at $0000 shows that the read really went there.
  Cpu->Memory[0x0000] = 0x5A;
  Cpu->PC = 0xFFFF;
  EXPECT_EQ(FetchByte(*Cpu), "5A");
  EXPECT_EQ(Cpu->PC, 0x0000);
}

// Start is PC before the fetch. The low byte is read at Start + 1 and the high byte at Start + 2,
// and PC ends at Start + 3, each modulo 65536. So a word fetch ends one past its last byte, while
// FetchByte stops on the byte it read.
struct WordCase {
  Address Start;
  Address Expected;
  Address PcAfter;
};

TEST(AddressSpaceTests, FetchWordReadsLowThenHighAndWraps) {
  const auto Cpu = MakeCpu();
  // Low byte first: 34 12 is the word $1234.
  Cpu->Memory[0xC001] = 0x34;
  Cpu->Memory[0xC002] = 0x12;
  Cpu->Memory[0xFFFA] = 0x11;
  Cpu->Memory[0xFFFB] = 0xC2;
  Cpu->Memory[0xFFFC] = 0x22;
  Cpu->Memory[0xFFFD] = 0xC3;
  Cpu->Memory[0xFFFE] = 0x33;
  Cpu->Memory[0xFFFF] = 0xC4;
  // The byte after $FFFF: high byte for the start at $FFFE, low byte for the start at $FFFF.
  Cpu->Memory[0x0000] = 0x77;

  const WordCase Cases[] = {
      // clang-format off
      {0xC000, 0x1234, 0xC003},
      {0xFFF9, 0xC211, 0xFFFC},  // the NMI vector
      {0xFFFB, 0xC322, 0xFFFE},  // the RESET vector
      {0xFFFD, 0xC433, 0x0000},  // the IRQ vector
      {0xFFFE, 0x77C4, 0x0001},  // low byte at $FFFF, high byte at $0000
      {0xFFFF, 0x0077, 0x0002},
      // clang-format on
  };
  // The cases can share one address space because the fetches only read it, and PC is set anew for
  // each.
  for (const WordCase& Case : Cases) {
    Cpu->PC = Case.Start;
    EXPECT_EQ(FetchWord(*Cpu), Case.Expected) << HexWord(Case.Start);
    EXPECT_EQ(Cpu->PC, Case.PcAfter) << HexWord(Case.Start);
    // The tracer reads the vectors with ReadWord, at the word's own address, PC left alone.
    EXPECT_EQ(Cpu->ReadWord(static_cast<Address>(Case.Start + 1)), Case.Expected)
        << HexWord(Case.Start);
    EXPECT_EQ(Cpu->PC, Case.PcAfter) << HexWord(Case.Start);
  }
}

// Start is the address of the branch opcode. The target is Start + 2 plus the offset taken as
// signed, modulo 65536; PcAfter is Start + 2, whether or not the target lies elsewhere.
struct BranchCase {
  Address Start;
  Byte Offset;
  Address Target;
  Address PcAfter;
};

TEST(AddressSpaceTests, BranchTargetCountsFromTheNextInstruction) {
  // Offset $80 is -128, so from $C000 the target is $C002 - $80 = $BF82. At $FFFE the next
  // instruction is at $0000, and $FB (-5) leads back over the top to $FFFB. From $0002, $80 goes
  // the other way: $0004 - $80 = $FF84.
  const BranchCase Cases[] = {
      // clang-format off
      {0xC000, 0x00, 0xC002, 0xC002}, {0xC000, 0xFE, 0xC000, 0xC002},
      {0xC000, 0x80, 0xBF82, 0xC002}, {0xC000, 0x7F, 0xC081, 0xC002},
      {0xC000, 0xFF, 0xC001, 0xC002}, {0xFFFE, 0x05, 0x0005, 0x0000},
      {0xFFFE, 0xFB, 0xFFFB, 0x0000}, {0xFFFE, 0x00, 0x0000, 0x0000},
      {0xFFFE, 0x7F, 0x007F, 0x0000}, {0xFFFE, 0x80, 0xFF80, 0x0000},
      {0xFFFE, 0xFE, 0xFFFE, 0x0000}, {0x0002, 0x80, 0xFF84, 0x0004},
      // clang-format on
  };
  for (const BranchCase& Case : Cases) {
    const auto Cpu = MakeCpu();
    Cpu->Memory[static_cast<Address>(Case.Start + 1)] = Case.Offset;
    Cpu->PC = Case.Start;
    EXPECT_EQ(FetchBranchTarget(*Cpu), Case.Target)
        << HexWord(Case.Start) << " offset " << HexByte(Case.Offset);
    EXPECT_EQ(Cpu->PC, Case.PcAfter) << HexWord(Case.Start) << " offset " << HexByte(Case.Offset);
    // BranchTarget gets the offset as an argument and needs no memory or cursor; it must agree
    // with the fetching version.
    EXPECT_EQ(BranchTarget(Case.Start, Case.Offset), Case.Target)
        << HexWord(Case.Start) << " offset " << HexByte(Case.Offset);
  }
}

// With the opcode at $FFFF, the offset $10 is read at $0000 and the next instruction is at $0001,
// so the target is $0001 + $10 = $0011.
TEST(AddressSpaceTests, FetchBranchTargetAtTheTopReadsItsOffsetFromZero) {
  const auto Cpu = MakeCpu();
  Cpu->Memory[0x0000] = 0x10;
  Cpu->PC = 0xFFFF;
  EXPECT_EQ(FetchBranchTarget(*Cpu), 0x0011);
  EXPECT_EQ(Cpu->PC, 0x0001);
}

TEST(AddressSpaceTests, ReadByteDoesNotMoveTheCursor) {
  const auto Cpu = MakeCpu();
  Cpu->Memory[0xC123] = 0x99;
  Cpu->PC = 0xC000;
  EXPECT_EQ(Cpu->ReadByte(0xC123), 0x99);
  EXPECT_EQ(Cpu->ReadByte(static_cast<Address>(0xFFFF + 1)), Cpu->ReadByte(0x0000));
  EXPECT_EQ(Cpu->PC, 0xC000);
}

}  // namespace
