/*
 * Builds an iNES image in memory for tests and hands it over as raw file bytes or as the real
 * reader parses it. The constructor settles the sizes and header, calls that overwrite PRG bytes
 * chain on the same object, and File joins header, PRG and CHR, which Read then parses.
 */
#include "CartridgeBytes.h"

#include <gtest/gtest.h>

CartridgeBytes::CartridgeBytes(unsigned Mapper, std::size_t PrgKb, std::uint8_t Fill,
                               std::size_t ChrKb)
    : Prg(PrgKb * 1024, Fill), Chr(ChrKb * 1024, 0) {
  // Sizes are counted in units of 16 KB and 8 KB, so a remainder is dropped. Mapper 65 (0x41)
  // becomes 0x10 in byte 6 and 0x40 in byte 7.
  Header = {'N',
            'E',
            'S',
            0x1A,
            static_cast<std::uint8_t>(PrgKb / 16),
            static_cast<std::uint8_t>(ChrKb / 8),
            static_cast<std::uint8_t>((Mapper & 0x0F) << 4),
            static_cast<std::uint8_t>(Mapper & 0xF0)};
}

CartridgeBytes& CartridgeBytes::Put(std::size_t BankOffset, unsigned Home, unsigned At,
                                    std::initializer_list<std::uint8_t> Bytes) {
  // At must not lie below Home, as the subtraction is unsigned; at() throws past the PRG's end,
  // but running into the next bank goes unnoticed.
  std::size_t Offset = BankOffset + (At - Home);
  for (const std::uint8_t Each : Bytes) Prg.at(Offset++) = Each;
  return *this;
}

CartridgeBytes& CartridgeBytes::Vectors(unsigned Nmi, unsigned Reset, unsigned Irq) {
  std::size_t Offset = Prg.size() - 6;
  for (const unsigned Word : {Nmi, Reset, Irq}) {
    Prg[Offset++] = Lo(Word);
    Prg[Offset++] = Hi(Word);
  }
  return *this;
}

std::string CartridgeBytes::File() const {
  std::string Bytes(Header.begin(), Header.end());
  Bytes.append(Prg.begin(), Prg.end());
  Bytes.append(Chr.begin(), Chr.end());
  return Bytes;
}

Cartridge CartridgeBytes::Read() const {
  const std::string Bytes = File();
  Cartridge Image;
  std::string Error;
  EXPECT_TRUE(ReadCartridge({reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()},
                            Image, Error))
      << Error;
  return Image;
}

std::vector<const MapperRow*> MapperRows() {
  std::vector<const MapperRow*> Rows;
  CartridgeHeader Header;
  Header.PrgSize = 512 * 1024;  // a whole number of banks of every size a row has
  for (Header.Mapper = 0; Header.Mapper < 4096; ++Header.Mapper)  // NES 2.0's 12 bits
    if (const PrgLayout Layout = LayoutOf(Header); !Layout.Assumed) Rows.push_back(Layout.Row);
  return Rows;
}
