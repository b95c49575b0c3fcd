#pragma once
// Cartridges built in a test: a header for a mapper and PRG size, PRG filled with one byte,
// code put at CPU addresses of a bank placed where the layout says.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Cartridge.h"
#include "Mappers.h"

struct CartridgeBytes {
  CartridgeBytes(unsigned Mapper, std::size_t PrgKb, std::uint8_t Fill = 0xFF,
                 std::size_t ChrKb = 8);

  // Bytes at CPU address At of the bank at PRG offset BankOffset whose window begins at Home.
  CartridgeBytes& Put(std::size_t BankOffset, unsigned Home, unsigned At,
                      std::initializer_list<std::uint8_t> Bytes);
  // NMI, RESET, IRQ at the end of the PRG's last 8 KB.
  CartridgeBytes& Vectors(unsigned Nmi, unsigned Reset, unsigned Irq);

  std::string File() const;  // the image file's bytes
  Cartridge Read() const;    // as ReadCartridge gives it

  std::array<std::uint8_t, InesHeaderSize> Header{};
  std::vector<std::uint8_t> Prg;
  std::vector<std::uint8_t> Chr;
};

// A 16-bit address as the two bytes of an operand.
inline std::uint8_t Lo(unsigned Value) { return static_cast<std::uint8_t>(Value & 0xFF); }
inline std::uint8_t Hi(unsigned Value) { return static_cast<std::uint8_t>(Value >> 8); }

// The rows of the mapper table, in the order of their numbers: each mapper number that LayoutOf
// gives a row of its own rather than the assumed one.
std::vector<const MapperRow*> MapperRows();
