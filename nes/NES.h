#pragma once
// The cartridge image store: reads and checks an iNES image and holds its banks. The file is
// read by the one reader of cartridge images (Cartridge.h); LoadRom checks the Load's rules on
// what it read and fills the slots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Cartridge.h"

constexpr std::size_t PrgBankSize = 16384;
constexpr std::size_t ChrBankSize = 8192;
constexpr std::size_t BankSlotCount = 128;

using PrgBank = std::array<std::uint8_t, PrgBankSize>;
using ChrBank = std::array<std::uint8_t, ChrBankSize>;

// The first 16 bytes of an image, as they stand in the file.
struct RomHeader {
  std::array<std::uint8_t, 4> Magic{};
  std::uint8_t PrgCount = 0;
  std::uint8_t ChrCount = 0;
  std::array<std::uint8_t, 10> Flags{};
};

// The program creates one; every test makes its own. A slot keeps its bank until a
// later image refills that slot, so a smaller image leaves the earlier one's upper banks.
class NES {
 public:
  std::array<std::unique_ptr<PrgBank>, BankSlotCount> PrgBanks;
  std::array<std::unique_ptr<ChrBank>, BankSlotCount> ChrBanks;
  std::string RomError;  // reason of the last refusal; a later success leaves it

  // True when the image is accepted and its banks are in the slots. On false the slots
  // are untouched and RomError says why, the first of these that applies:
  //   "File not found"        not a regular file, or it cannot be opened
  //   "File too short"        fewer than 16 bytes
  //   "Format not supported"  the identification bytes are not "NES" and $1A
  //   "Read error", "Out of memory"
  //   "File is corrupt"       the file is not exactly the header and the banks its two counts
  //                           name (a trainer, or anything after the CHR banks, fails this)
  //   "Too many banks"        more than 128 PRG or CHR banks
  // Bytes 6-15 of the header play no part. A header without PRG banks is accepted.
  bool LoadRom(const std::string& Path, RomHeader& Header);
  // The same, and the header's fields as the cartridge reader decodes them (the mapper), for
  // the Load's report. Decoded is set whenever Header is.
  bool LoadRom(const std::string& Path, RomHeader& Header, CartridgeHeader& Decoded);

  NES() = default;
  NES(const NES&) = delete;
  NES& operator=(const NES&) = delete;
};
