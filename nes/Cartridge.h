#pragma once
// A whole cartridge image as the console's cartridge slot would see it: the iNES header's
// fields, and every part of the file (trainer, PRG, CHR, anything after the last bank) kept
// apart and byte for byte, so that the parts joined in order give back the file.
//
// Unlike the Load's loader (NES.h), this reader takes trainers and trailing bytes: a project of
// the cartridge must rebuild them. It refuses only what cannot be a cartridge at all.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class Mirroring : std::uint8_t { Horizontal, Vertical, FourScreen };
const char* MirroringName(Mirroring Wiring);

struct CartridgeHeader {
  unsigned Mapper = 0;            // iNES mapper number, with NES 2.0's high bits when present
  bool Nes2 = false;              // the header is in the NES 2.0 form
  std::size_t PrgSize = 0;        // bytes
  std::size_t ChrSize = 0;        // bytes; 0 for a board with CHR RAM
  Mirroring Wiring = Mirroring::Horizontal;
  bool Battery = false;
  bool HasTrainer = false;
};

constexpr std::size_t InesHeaderSize = 16;
constexpr std::size_t TrainerSize = 512;

struct Cartridge {
  std::array<std::uint8_t, InesHeaderSize> HeaderBytes{};
  CartridgeHeader Header;
  std::vector<std::uint8_t> Trainer;   // empty or TrainerSize bytes
  std::vector<std::uint8_t> Prg;
  std::vector<std::uint8_t> Chr;
  std::vector<std::uint8_t> Trailing;  // whatever follows the last CHR bank
};

// The mapper number the 16 header bytes name, read as ReadCartridge reads it.
unsigned HeaderMapper(const std::array<std::uint8_t, InesHeaderSize>& Bytes);

// Reads the file's bytes. On refusal returns false and says why in Error: "File too short",
// "Format not supported" (the messages the Load gives for the same faults), "No PRG bank", or
// a sentence naming the sizes the header asks for and the file's own size.
bool ReadCartridge(std::span<const std::uint8_t> File, Cartridge& Into, std::string& Error);

// The same from a file; "File not found" when it cannot be read as a regular file.
bool LoadCartridge(const std::string& Path, Cartridge& Into, std::string& Error);
