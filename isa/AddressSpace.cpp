/*
 * Formats hexadecimal text by table lookup and fills the bank window.
 */
#include "AddressSpace.h"

#include <algorithm>
#include <string_view>

namespace {
constexpr std::string_view HexDigits = "0123456789ABCDEF";
}  // namespace

// High nibble first: 0x3C gives "3C".
std::string HexByte(Byte Value) { return {HexDigits[Value >> 4], HexDigits[Value & 0x0F]}; }

std::string HexWord(Address Value) {
  return HexByte(static_cast<Byte>(Value >> 8)) + HexByte(static_cast<Byte>(Value & 0xFF));
}

void AddressSpace::PlaceBank(std::span<const Byte, BankWindowSize> Bank) {
  // Exactly 16384 bytes from $C000, so the last lands on $FFFF.
  std::copy(Bank.begin(), Bank.end(), Memory.begin() + BankWindowBase);
}
