#pragma once
// The 64 KB 6502 address space and its one cursor, PC.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ShortText.h"

using Byte = std::uint8_t;
using Address = std::uint16_t;  // all address arithmetic wraps modulo 65536

constexpr std::size_t AddressSpaceSize = 65536;
constexpr std::size_t BankWindowSize = 16384;
constexpr Address BankWindowBase = 0xC000;
// The NMI, RESET and IRQ vectors, a little-endian word each, from here to $FFFF.
constexpr Address VectorsAddress = 0xFFFA;

// Where the branch whose opcode is at At goes: past its two bytes, plus Offset read as signed,
// wrapping from $FFFF to $0000.
constexpr Address BranchTarget(Address At, Byte Offset) {
  return static_cast<Address>(At + 2 + static_cast<std::int8_t>(Offset));
}

// Upper-case hexadecimal digits, two for a byte and four for a word. The string forms serve the
// tests, messages and the ca65 source; the listing and the block file build their digits in
// place.
std::string HexByte(Byte Value);
std::string HexWord(Address Value);
inline void AppendHexByte(ShortText& Text, Byte Value) {
  constexpr std::string_view HexDigits = "0123456789ABCDEF";
  Text += HexDigits[Value >> 4];
  Text += HexDigits[Value & 0x0F];
}
inline void AppendHexWord(ShortText& Text, Address Value) {
  AppendHexByte(Text, static_cast<Byte>(Value >> 8));
  AppendHexByte(Text, static_cast<Byte>(Value & 0xFF));
}

// Only the bank placed at $C000-$FFFF is ever written; below $C000 every byte stays 0.
// The fetch operations take no address: each starts where the previous one left PC.
class AddressSpace {
 public:
  std::array<Byte, AddressSpaceSize> Memory{};
  Address PC = 0;

  void PlaceBank(std::span<const Byte, BankWindowSize> Bank);

  Byte ReadByte(Address At) const { return Memory[At]; }
  // The little-endian word at At (its high byte at At+1, wrapping), leaving PC alone.
  Address ReadWord(Address At) const {
    return static_cast<Address>(Memory[At] | Memory[static_cast<Address>(At + 1)] << 8);
  }
  // Steps PC onto the next byte and returns it as two hex digits: the reference form of reading
  // an operand byte for its text, which the tests hold the cursor to.
  std::string FetchByte();
  // Reads the little-endian word at PC+1 and leaves PC just past it (PC+3).
  Address FetchWord();
  // Reads the signed offset at PC+1, leaves PC at PC+2 and returns PC+2 plus the offset.
  Address FetchBranchTarget();
};
