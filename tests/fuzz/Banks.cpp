/*
 * Builds 16384-byte PRG banks by filling a vector with one value, laying code over it with Put
 * and, in most builders, writing the vectors last. Later writes replace earlier ones, so their
 * order matters. A walk that reaches $FFFA decodes the vectors as instructions too, and the RTS
 * several banks have at $C000 stops walks that wrap past $FFFF.
 */
#include "Banks.h"

#include <algorithm>

namespace {
constexpr std::size_t BankSize = 16384;
constexpr std::uint16_t BankBase = 0xC000;
constexpr std::uint8_t Bmi = 0x30;
constexpr std::uint8_t Nop = 0xEA;
constexpr std::uint8_t Rts = 0x60;
}  // namespace

BankBytes FilledBank(std::uint8_t Fill) { return BankBytes(BankSize, Fill); }

void Put(BankBytes& Bank, std::uint16_t At, std::initializer_list<std::uint8_t> Bytes) {
  // $C010 becomes offset 16. An address below $C000 turns into a huge offset, so at() throws for
  // it just as it does for bytes running past $FFFF.
  std::size_t Offset = static_cast<std::size_t>(At - BankBase);
  for (const std::uint8_t Value : Bytes) Bank.at(Offset++) = Value;
}

void SetVectors(BankBytes& Bank, std::uint16_t Nmi, std::uint16_t Reset, std::uint16_t Irq) {
  // Low byte first, as the 6502 reads its vectors: $C020 for NMI puts $20 at $FFFA and $C0 at
  // $FFFB.
  for (const auto& [At, Value] : {std::pair{0xFFFA, Nmi}, {0xFFFC, Reset}, {0xFFFE, Irq}})
    Put(Bank, static_cast<std::uint16_t>(At),
        {static_cast<std::uint8_t>(Value & 0xFF), static_cast<std::uint8_t>(Value >> 8)});
}

BankBytes SmallProgramBank() {
  BankBytes Bank = FilledBank(0);
  // The BNE at $C008 goes back 3 from $C00A to the DEX at $C007, and the JMP at $C00A targets
  // itself.
  Put(Bank, 0xC000, {0x78, 0xA2, 0xFF, 0x9A, 0x20, 0x10, 0xC0, 0xCA, 0xD0, 0xFD, 0x4C, 0x0A, 0xC0});
  // LDA #$00 sets Z, so the BEQ at $C012 is taken to the RTS at $C016 and the two NOPs between lie
  // in no block.
  Put(Bank, 0xC010, {0xA9, 0x00, 0xF0, 0x02, 0xEA, 0xEA, 0x60});
  Put(Bank, 0xC020, {0x40});
  Put(Bank, 0xC030, {0x40});
  SetVectors(Bank, 0xC020, 0xC000, 0xC030);
  return Bank;
}

BankBytes NopBank() { return FilledBank(Nop); }

BankBytes NopsWrappingPastTheStartBank() {
  BankBytes Bank = NopBank();
  SetVectors(Bank, 0x0000, 0x0000, 0xFFEA);
  return Bank;
}

BankBytes BranchChainBank(std::size_t Length) {
  BankBytes Bank = FilledBank(0);
  Put(Bank, BankBase, {Rts});
  // A displacement of 0 branches to the next instruction. With 15 BMIs the last is at $FFF8 and
  // ends right at the vectors; a 16th would be overwritten by them.
  for (std::size_t I = 0; I < Length; ++I)
    Put(Bank, static_cast<std::uint16_t>(ChainFirst + 2 * I), {Bmi, 0x00});
  // $DC as an opcode is a three-byte TOP and $FF a three-byte ISC: the vectors decode as two
  // instructions without a flag effect, the second running over $FFFF.
  SetVectors(Bank, ChainFirst, ChainFirst, ChainFirst);
  return Bank;
}

BankBytes WrappedLoopBank() {
  BankBytes Bank = FilledBank(0);
  Put(Bank, BankBase, {Rts});
  // $FE is -2, counted from $FFEC, so the branch leads back to $FFEA.
  Put(Bank, WrappedStart, {Bmi, 0xFE});
  for (std::uint16_t At = WrappedStart + 2; At < 0xFFFA; ++At) Put(Bank, At, {Nop});
  // As an opcode $EA is a NOP and $FF a three-byte ISC.
  SetVectors(Bank, WrappedStart, WrappedStart, WrappedStart);
  return Bank;
}

BankBytes SelfCallingBank() {
  BankBytes Bank = FilledBank(0);
  Put(Bank, BankBase, {Rts});
  // The branch counts from $FFEC: plus $10 gives $FFFC, inside the vectors. The JSR operand is
  // stored low byte first.
  Put(Bank, SelfCallStart, {Bmi, 0x10, 0x20, SelfCallStart & 0xFF, SelfCallStart >> 8});
  for (std::uint16_t At = SelfCallStart + 5; At < 0xFFFA; ++At) Put(Bank, At, {Nop});
  SetVectors(Bank, SelfCallStart, SelfCallStart, SelfCallStart);
  return Bank;
}

BankBytes FlagTurnBank() {
  BankBytes Bank = NopBank();
  Put(Bank, BankBase, {Rts});
  // Zeros stop short of $EAEA; the NOP fill left at $FFFA-$FFFF is what makes all three vectors
  // $EAEA.
  for (std::uint16_t At = BankBase + 1; At < 0xEAEA; ++At) Put(Bank, At, {0x00});
  Put(Bank, 0xEAEA, {0xA9, 0x00, 0x4C, FlagTurnStart & 0xFF, FlagTurnStart >> 8});
  Put(Bank, FlagTurnStart, {Bmi, 0xFE, 0xA9, 0x80});
  return Bank;
}

BankBytes VectorBank(std::uint16_t Nmi, std::uint16_t Reset, std::uint16_t Irq) {
  BankBytes Bank = FilledBank(0);
  Put(Bank, BankBase, {Rts});
  SetVectors(Bank, Nmi, Reset, Irq);
  return Bank;
}

BankBytes ScrambledBank(std::uint32_t Seed, std::initializer_list<std::uint8_t> Opcodes) {
  BankBytes Bank(BankSize);
  std::uint32_t State = Seed;
  const std::vector<std::uint8_t> Choices(Opcodes);
  for (std::size_t Offset = 0; Offset < BankSize; ++Offset) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bank on every platform. The
    // top byte is used because the low bits of such a generator repeat soonest.
    State = State * 1664525u + 1013904223u;
    const auto Drawn = static_cast<std::uint8_t>(State >> 24);
    // The empty check also prevents a modulo by zero. Even offsets include the low byte of each
    // vector, so Opcodes shapes the entry addresses as well.
    Bank[Offset] = (!Choices.empty() && Offset % 2 == 0) ? Choices[Drawn % Choices.size()] : Drawn;
  }
  return Bank;
}
