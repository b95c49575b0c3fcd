/*
 * Builds iNES files in memory for the tests, as one byte vector holding the header and then the
 * banks. An image starts from the public constructor or from WithParts; Put, Vectors and SetByte
 * then overwrite bytes in place and return the image, so calls can be chained. None of these three
 * changes the file's size.
 */
#include "InesImage.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {
constexpr unsigned BankBase = 0xC000;

// Bytes 6 to 15 stay zero, which in iNES means mapper 0 and no trainer, so the first bank follows
// the header directly.
ImageData Header(std::uint8_t PrgCount, std::uint8_t ChrCount) {
  ImageData Bytes(InesHeaderBytes, 0);
  Bytes[0] = 'N';
  Bytes[1] = 'E';
  Bytes[2] = 'S';
  Bytes[3] = 0x1A;
  Bytes[4] = PrgCount;
  Bytes[5] = ChrCount;
  return Bytes;
}
}  // namespace

// Each count has one byte in the header, so header and file agree only for counts up to 255.
InesImage::InesImage(std::size_t PrgCount, std::size_t ChrCount, std::uint8_t Fill)
    : File(InesHeaderBytes + PrgCount * InesPrgBankBytes + ChrCount * InesChrBankBytes, 0) {
  // Made whole at once and filled in: growing the header's vector draws a false -Warray-bounds
  // from GCC 12 at -O3.
  const ImageData Head =
      Header(static_cast<std::uint8_t>(PrgCount), static_cast<std::uint8_t>(ChrCount));
  std::copy(Head.begin(), Head.end(), File.begin());
  // Only the PRG banks get Fill; the CHR banks keep the zeros the vector was made with.
  std::fill_n(File.begin() + static_cast<std::ptrdiff_t>(InesHeaderBytes),
              PrgCount * InesPrgBankBytes, Fill);
}

InesImage InesImage::WithParts(std::uint8_t PrgCount, std::uint8_t ChrCount,
                               const std::vector<ImageData>& Parts) {
  // Uses the private default constructor, so the file starts empty and its size comes from the
  // parts alone, not from the counts.
  InesImage Image;
  Image.File = Header(PrgCount, ChrCount);
  for (const ImageData& Part : Parts) Image.File.insert(Image.File.end(), Part.begin(), Part.end());
  return Image;
}

InesImage& InesImage::Put(unsigned Address, const ImageData& Values) {
  // $C000 maps to offset 16, the first byte after the header, and $FFFA to 16 + $3FFA = 16394. The
  // check in at() is against the end of the file, not of the bank, so with two banks a run past
  // $FFFF goes on into bank 1.
  std::size_t Offset = InesHeaderBytes + Address - BankBase;
  for (const std::uint8_t Value : Values) File.at(Offset++) = Value;
  return *this;
}

InesImage& InesImage::Vectors(unsigned Nmi, unsigned Reset, unsigned Irq) {
  const auto Low = [](unsigned Word) { return static_cast<std::uint8_t>(Word & 0xFF); };
  const auto High = [](unsigned Word) { return static_cast<std::uint8_t>((Word >> 8) & 0xFF); };
  // The 6502 stores words low byte first: a Reset of $C123 puts $23 at $FFFC and $C1 at $FFFD.
  return Put(0xFFFA, {Low(Nmi), High(Nmi), Low(Reset), High(Reset), Low(Irq), High(Irq)});
}

InesImage& InesImage::SetByte(std::size_t Offset, std::uint8_t Value) {
  File.at(Offset) = Value;
  return *this;
}

ImageData InesImage::PrgBank(std::size_t Index) const {
  const std::size_t Start = InesHeaderBytes + Index * InesPrgBankBytes;
  // Checked against the bytes really there, not the header's count, since WithParts can make the
  // two differ.
  if (Start + InesPrgBankBytes > File.size()) throw std::out_of_range("no such PRG bank");
  return {File.begin() + static_cast<std::ptrdiff_t>(Start),
          File.begin() + static_cast<std::ptrdiff_t>(Start + InesPrgBankBytes)};
}

void InesImage::WriteTo(const std::filesystem::path& Path) const {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
  // One check after the write also covers a failed open, because a stream that did not open stays
  // in its failed state.
  if (!Out) throw std::runtime_error("cannot write " + Path.string());
}
