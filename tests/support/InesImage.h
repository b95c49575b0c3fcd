#pragma once
// The one builder of iNES image files for the tests: the 16-byte header ("NES", $1A, the PRG
// and CHR bank counts, then zeros), then the banks. Addresses given to Put are 6502 addresses
// of PRG bank 0, which a Load places at $C000-$FFFF.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using ImageData = std::vector<std::uint8_t>;

constexpr std::size_t InesHeaderBytes = 16;
constexpr std::size_t InesPrgBankBytes = 16384;
constexpr std::size_t InesChrBankBytes = 8192;

class InesImage {
 public:
  // A well-formed image: the header with the two counts, PrgCount banks of Fill, then ChrCount
  // CHR banks of zeros.
  InesImage(std::size_t PrgCount, std::size_t ChrCount, std::uint8_t Fill = 0xFF);

  // The header with the two counts, then the given parts as they are, whatever their number and
  // size: with none, the header alone. Images that disagree with their own header are made so.
  static InesImage WithParts(std::uint8_t PrgCount, std::uint8_t ChrCount,
                             const std::vector<ImageData>& Parts = {});

  // Writes bytes into PRG bank 0 from a 6502 address in $C000-$FFFF onwards.
  InesImage& Put(unsigned Address, const ImageData& Values);
  // The NMI, RESET and IRQ vectors at $FFFA-$FFFF of PRG bank 0.
  InesImage& Vectors(unsigned Nmi, unsigned Reset, unsigned Irq);
  // Any byte of the file by its offset, the header's flag bytes among them.
  InesImage& SetByte(std::size_t Offset, std::uint8_t Value);

  const ImageData& Bytes() const { return File; }
  std::string Text() const { return {File.begin(), File.end()}; }
  // PRG bank Index as it lies in the file (the bank must be there in full).
  ImageData PrgBank(std::size_t Index) const;
  void WriteTo(const std::filesystem::path& Path) const;

 private:
  InesImage() = default;
  ImageData File;
};
