#pragma once
// A whole cartridge image as the console's cartridge slot would see it: the iNES header's
// fields, and every part of the file (trainer, PRG, CHR, anything after the last bank) kept
// apart and byte for byte, so that the parts joined in order give back the file.
//
// One reader reads an image file (ReadImageFile) and one parser splits its bytes by the header
// (the same from bytes in memory: ReadImageBytes). Both uses check what they need of the result:
//   - the Load (NES.h) wants the plainest form, the header's two counts and exactly their banks
//     after it, and takes bytes 6-15 as they come: NES::LoadRom
//   - the project takes trainers and trailing bytes, which it must rebuild, and refuses only
//     what cannot be a cartridge at all: CartridgeRefusal, ReadCartridge, LoadCartridge

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class Mirroring : std::uint8_t { Horizontal, Vertical, FourScreen };
const char* MirroringName(Mirroring Wiring);

struct CartridgeHeader {
  unsigned Mapper = 0;         // iNES mapper number, with NES 2.0's high bits when present
  bool Nes2 = false;           // the header is in the NES 2.0 form
  bool ExponentSizes = false;  // NES 2.0 sizes in exponent form; the sizes are then the
                               // low bytes' alone
  std::size_t PrgSize = 0;     // bytes
  std::size_t ChrSize = 0;     // bytes; 0 for a board with CHR RAM
  Mirroring Wiring = Mirroring::Horizontal;
  bool Battery = false;
  bool HasTrainer = false;
};

constexpr std::size_t InesHeaderSize = 16;
constexpr std::size_t TrainerSize = 512;
// The most bytes after the last bank that are read and kept: more than any dump carries (a
// title, a PlayChoice ROM), and a bound on what a file with a small header can make the tool read.
constexpr std::size_t MaxTrailingSize = std::size_t{1} << 20;

struct Cartridge {
  std::array<std::uint8_t, InesHeaderSize> HeaderBytes{};
  CartridgeHeader Header;
  std::vector<std::uint8_t> Trainer;  // empty or TrainerSize bytes
  std::vector<std::uint8_t> Prg;
  std::vector<std::uint8_t> Chr;
  std::vector<std::uint8_t> Trailing;  // whatever follows the last CHR bank
};

// The header's fields, from its 16 bytes.
CartridgeHeader DecodeHeader(const std::array<std::uint8_t, InesHeaderSize>& Bytes);

// How far the reader got. With None the whole file is in the Cartridge, split as its header
// says as far as the file goes: a file shorter than its header asks for has its last parts
// short or empty (Complete tells), and the parts still join into the file.
enum class ImageFault {
  None,
  CannotOpen,  // not a regular file, or it cannot be opened
  TooShort,    // fewer than 16 bytes could be read
  NotInes,     // the identification bytes are not "NES" and $1A
  TooLarge,    // longer than the header's parts and MaxTrailingSize: not read past the header
  ReadFailed,  // a read failed after the header
  OutOfMemory,
};

struct ImageRead {
  ImageFault Fault = ImageFault::None;
  Cartridge Image;  // the header once the identification bytes matched; with None the parts too
  std::uintmax_t FileSize = 0;  // as read; with TooLarge as the file system gives it
};

ImageRead ReadImageFile(const std::string& Path);
ImageRead ReadImageBytes(std::span<const std::uint8_t> File);

// The file's bytes after the header hold every part the header asks for.
bool Complete(const Cartridge& Image);
// The file the cartridge was read from, byte for byte: the header and the parts joined.
std::vector<std::uint8_t> FileBytes(const Cartridge& Image);

// Why the project cannot take what was read, or empty: "File not found", "File too short",
// "Format not supported" (the messages the Load gives for the same faults), "NES 2.0 sizes in
// exponent form are not supported", "No PRG bank", or "File is corrupt: " and a sentence naming
// the sizes the header asks for and the file's own size.
std::string CartridgeRefusal(const ImageRead& Read);

// The project's reading of the file's bytes: ReadImageBytes and CartridgeRefusal. On refusal
// returns false and says why in Error.
bool ReadCartridge(std::span<const std::uint8_t> File, Cartridge& Into, std::string& Error);

// The same from a file.
bool LoadCartridge(const std::string& Path, Cartridge& Into, std::string& Error);
