/*
 * Writes bytes and words as hexadecimal text, copies the bank into the top 16 KB of memory and
 * reads operands through PC, which each fetch moves on.
 */
#include "AddressSpace.h"

#include <algorithm>

std::string HexByte(Byte Value) {
  ShortText Text;
  AppendHexByte(Text, Value);
  return std::string(Text.View());
}

std::string HexWord(Address Value) {
  ShortText Text;
  AppendHexWord(Text, Value);
  return std::string(Text.View());
}

void AddressSpace::PlaceBank(std::span<const Byte, BankWindowSize> Bank) {
  std::copy(Bank.begin(), Bank.end(), Memory.begin() + BankWindowBase);
}

std::string AddressSpace::FetchByte() {
  ++PC;
  return HexByte(ReadByte(PC));
}

Address AddressSpace::FetchWord() {
  ++PC;
  const Byte Low = ReadByte(PC);
  ++PC;
  const Byte High = ReadByte(PC);
  ++PC;
  return static_cast<Address>(Low | High << 8);
}

Address AddressSpace::FetchBranchTarget() {
  const Address At = PC;
  PC = static_cast<Address>(PC + 2);
  // At $C000 an offset of $FE is -2, so the target is $C000 itself.
  return BranchTarget(At, ReadByte(static_cast<Address>(At + 1)));
}
