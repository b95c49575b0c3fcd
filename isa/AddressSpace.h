#pragma once
// The 64 KB 6502 address space and its one cursor, PC, and the hexadecimal texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

using Byte = std::uint8_t;
using Address = std::uint16_t;  // all address arithmetic wraps modulo 65536

constexpr std::size_t AddressSpaceSize = 65536;
constexpr std::size_t BankWindowSize = 16384;
constexpr Address BankWindowBase = 0xC000;
// The NMI, RESET and IRQ vectors, a little-endian word each, from here to $FFFF.
constexpr Address VectorsAddress = 0xFFFA;
constexpr Address NmiVector = 0xFFFA, ResetVector = 0xFFFC, IrqVector = 0xFFFE;

// Where the branch whose opcode is at At goes: past its two bytes, plus Offset read as signed,
// wrapping from $FFFF to $0000.
constexpr Address BranchTarget(Address At, Byte Offset) {
  return static_cast<Address>(At + 2 + static_cast<std::int8_t>(Offset));
}

// Upper-case hexadecimal digits, two for a byte and four for a word (high byte first), no
// prefix: every hexadecimal number of the messages, the tests and the ca65 source. The listing
// and the block file build their digits in place.
std::string HexByte(Byte Value);
std::string HexWord(Address Value);

// Memory is the 6502's 64 KB; only the bank placed at $C000-$FFFF is ever written, and below
// $C000 every byte stays 0. PC is the analysis's one cursor: nothing resets it, each user sets it
// before it walks and leaves it where it stopped (the trace on the last byte of the last block it
// closed, the listing pass between $FFFA and $FFFC), and the tests hold both to that.
// ReadByte and ReadWord take the address they read and leave PC alone.
class AddressSpace {
 public:
  std::array<Byte, AddressSpaceSize> Memory{};
  Address PC = 0;

  void PlaceBank(std::span<const Byte, BankWindowSize> Bank);

  Byte ReadByte(Address At) const { return Memory[At]; }
  // The little-endian word at At (its high byte at At+1, wrapping).
  Address ReadWord(Address At) const {
    return static_cast<Address>(Memory[At] | Memory[static_cast<Address>(At + 1)] << 8);
  }
};
