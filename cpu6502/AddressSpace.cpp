/*
 * Writes bytes and words as upper-case hex, copies a bank into memory and reads operands by moving
 * PC.
 */
#include "AddressSpace.h"

#include <algorithm>

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";
}

std::string HexByte(Byte value) {
  return {HexDigits[value >> 4], HexDigits[value & 0x0F]};
}

std::string HexWord(Address value) {
  return HexByte(static_cast<Byte>(value >> 8)) + HexByte(static_cast<Byte>(value & 0xFF));
}

void AddressSpace::PlaceBank(std::span<const Byte, BankWindowSize> bank) {
  std::copy(bank.begin(), bank.end(), Memory.begin() + BankWindowBase);
}

// PC stays on the byte read here, while the two fetches below leave it one past their operand.
std::string AddressSpace::FetchByte() {
  ++PC;
  return HexByte(ReadByte(PC));
}

Address AddressSpace::FetchWord() {
  ++PC;
  const Byte low = ReadByte(PC);
  ++PC;
  const Byte high = ReadByte(PC);
  ++PC;
  return static_cast<Address>(low | high << 8);
}

Address AddressSpace::FetchBranchTarget() {
  ++PC;
  const auto offset = static_cast<std::int8_t>(ReadByte(PC));
  ++PC;
  // With PC on a branch at $C000 and offset $FE, PC is now $C002 and the target $C000.
  return static_cast<Address>(PC + offset);
}
