#pragma once
// The cartridge image store: reads and checks an iNES image and holds its banks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
  // are untouched and RomError says why.
  bool LoadRom(const std::string& Path, RomHeader& Header);

  NES() = default;
  NES(const NES&) = delete;
  NES& operator=(const NES&) = delete;
};
