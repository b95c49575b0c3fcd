/*
 * Splits an iNES or NES 2.0 image into header, trainer, PRG, CHR and trailing bytes. LoadCartridge
 * reads a file into memory and hands it to ReadCartridge, which checks length and magic, has
 * DecodeHeader work out the sizes, and compares them with the file before cutting anything. The
 * parts are then taken in file order from one shrinking span. A refusal goes through Refuse, which
 * sets the reason and gives false.
 */
#include "Cartridge.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
constexpr std::array<std::uint8_t, 4> InesMagic{0x4E, 0x45, 0x53, 0x1A};
constexpr std::size_t PrgUnit = 16384;
constexpr std::size_t ChrUnit = 8192;

bool Refuse(std::string& Error, std::string Reason) {
  Error = std::move(Reason);
  return false;
}

// Flags 6 and 7 and, in NES 2.0, byte 8 and 9: the mapper number and the sizes' high bits.
// Old images often carry a signature ("DiskDude!") in bytes 7-15; there byte 7 is not a
// mapper's high nibble, so an iNES 1 header with anything in bytes 12-15 takes only flags 6.
CartridgeHeader DecodeHeader(const std::array<std::uint8_t, InesHeaderSize>& Bytes,
                             std::string& Error) {
  CartridgeHeader Header;
  const std::uint8_t Flags6 = Bytes[6];
  const std::uint8_t Flags7 = Bytes[7];
  // Only bits 2 and 3 decide the form, and they must read binary 10: $08 is NES 2.0, $0C is not.
  Header.Nes2 = (Flags7 & 0x0C) == 0x08;
  const bool Signed = !Header.Nes2 && std::any_of(Bytes.begin() + 12, Bytes.end(),
                                                  [](std::uint8_t Each) { return Each != 0; });
  // Flags 6 gives the low nibble and flags 7 the high one: $12 and $40 make mapper $41, or 1 when
  // the header counts as signed.
  Header.Mapper = static_cast<unsigned>(Flags6 >> 4) | (Signed ? 0u : (Flags7 & 0xF0u));
  std::size_t PrgUnits = Bytes[4];
  std::size_t ChrUnits = Bytes[5];
  if (Header.Nes2) {
    Header.Mapper |= static_cast<unsigned>(Bytes[8] & 0x0F) << 8;
    const unsigned PrgHigh = Bytes[9] & 0x0Fu;
    const unsigned ChrHigh = Bytes[9] >> 4;
    // The exponent-multiplier form (high nibble $F) is for sizes no bank-switched board uses.
    if (PrgHigh == 0x0F || ChrHigh == 0x0F) Error = "NES 2.0 sizes in exponent form are not supported";
    // Byte 9 extends the unit counts: a low nibble of 1 with byte 4 at 0 gives 256 units, 4 MB of
    // PRG.
    PrgUnits |= static_cast<std::size_t>(PrgHigh) << 8;
    ChrUnits |= static_cast<std::size_t>(ChrHigh) << 8;
  }
  Header.PrgSize = PrgUnits * PrgUnit;
  Header.ChrSize = ChrUnits * ChrUnit;
  // The four-screen bit is tested first because it overrides the vertical bit when both are set.
  Header.Wiring = (Flags6 & 0x08) ? Mirroring::FourScreen
                  : (Flags6 & 0x01) ? Mirroring::Vertical
                                    : Mirroring::Horizontal;
  Header.Battery = (Flags6 & 0x02) != 0;
  Header.HasTrainer = (Flags6 & 0x04) != 0;
  return Header;
}

// Copies the first Count bytes and moves the caller's span past them, so the order of calls must
// follow the file's layout. Count must not exceed what is left; ReadCartridge's size check ensures
// that.
std::vector<std::uint8_t> Take(std::span<const std::uint8_t>& Rest, std::size_t Count) {
  std::vector<std::uint8_t> Part(Rest.begin(), Rest.begin() + static_cast<std::ptrdiff_t>(Count));
  Rest = Rest.subspan(Count);
  return Part;
}
}  // namespace

unsigned HeaderMapper(const std::array<std::uint8_t, InesHeaderSize>& Bytes) {
  // A size error does not stop DecodeHeader and has no bearing on the mapper, so the number is
  // still returned.
  std::string Ignored;
  return DecodeHeader(Bytes, Ignored).Mapper;
}

const char* MirroringName(Mirroring Wiring) {
  switch (Wiring) {
    case Mirroring::Horizontal: return "horizontal";
    case Mirroring::Vertical: return "vertical";
    case Mirroring::FourScreen: return "four-screen";
  }
  return "";
}

bool ReadCartridge(std::span<const std::uint8_t> File, Cartridge& Into, std::string& Error) {
  if (File.size() < InesHeaderSize) return Refuse(Error, "File too short");
  if (!std::equal(InesMagic.begin(), InesMagic.end(), File.begin()))
    return Refuse(Error, "Format not supported");
  Cartridge Read;
  std::copy_n(File.begin(), InesHeaderSize, Read.HeaderBytes.begin());
  std::string HeaderError;
  Read.Header = DecodeHeader(Read.HeaderBytes, HeaderError);
  if (!HeaderError.empty()) return Refuse(Error, HeaderError);
  if (Read.Header.PrgSize == 0) return Refuse(Error, "No PRG bank");
  // Two PRG units and one CHR unit without a trainer need 16 + 32768 + 8192 = 40976 bytes. A
  // longer file passes, and its surplus ends up in Trailing.
  const std::size_t Needed = InesHeaderSize + (Read.Header.HasTrainer ? TrainerSize : 0) +
                             Read.Header.PrgSize + Read.Header.ChrSize;
  if (File.size() < Needed)
    return Refuse(Error, std::string("File is corrupt: the header asks for ") + std::to_string(Needed) +
                             std::string(" bytes (") + std::to_string(Read.Header.PrgSize / 1024) +
                             std::string(" KB PRG, ") + std::to_string(Read.Header.ChrSize / 1024) +
                             std::string(" KB CHR") + (Read.Header.HasTrainer ? ", a trainer" : "") +
                             std::string("), the file has ") + std::to_string(File.size()));
  std::span<const std::uint8_t> Rest = File.subspan(InesHeaderSize);
  if (Read.Header.HasTrainer) Read.Trainer = Take(Rest, TrainerSize);
  Read.Prg = Take(Rest, Read.Header.PrgSize);
  Read.Chr = Take(Rest, Read.Header.ChrSize);
  Read.Trailing = Take(Rest, Rest.size());
  // Into is replaced only here, so a refused file leaves the caller's cartridge as it was.
  Into = std::move(Read);
  return true;
}

bool LoadCartridge(const std::string& Path, Cartridge& Into, std::string& Error) {
  std::error_code Failed;
  // The error_code form reports a failed query as false instead of throwing, so it ends in the
  // same refusal as a missing file.
  if (!std::filesystem::is_regular_file(Path, Failed)) return Refuse(Error, "File not found");
  std::ifstream In(Path, std::ios::binary);
  if (!In) return Refuse(Error, "File not found");
  // Stream buffer iterators skip no whitespace, so each byte is kept. The extra parentheses stop
  // the line from being parsed as a function declaration.
  const std::vector<std::uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                                        std::istreambuf_iterator<char>());
  return ReadCartridge(Bytes, Into, Error);
}
