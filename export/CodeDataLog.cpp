/*
 * Turns the bytes of an FCEUX or Mesen code/data log into LogBit sets, one per PRG byte. The
 * file's size, and for Mesen 2 also its first five bytes, settles the maker. The maker picks one
 * of two 256-entry tables, built at compile time from BitMeanings, and each byte of the PRG mask
 * is looked up in it. The CHR mask counts towards the size but is not translated.
 */
#include "CodeDataLog.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The array also holds a terminating zero, so the bytes to compare are counted by Mesen2MagicSize,
// not by sizeof.
constexpr char Mesen2Magic[] = "CDLv2";
constexpr std::size_t Mesen2MagicSize = 5;
constexpr std::size_t Mesen2HeaderSize = Mesen2MagicSize + 4;  // and the ROM's CRC32

// One row per bit a maker sets and what it tells.
struct BitMeaning {
  LogMaker Maker;
  std::uint8_t FileBit;
  std::uint8_t Bit;
};

// A bit with no row here is dropped from the result. Bits 2-3 of the headerless files have none
// because ReadCodeDataLog keeps them apart, in Windows.
constexpr BitMeaning BitMeanings[] = {
    // clang-format off
    {LogMaker::FceuxOrMesen1, 0x01, LogBit::Code},
    {LogMaker::FceuxOrMesen1, 0x02, LogBit::Data},
    {LogMaker::FceuxOrMesen1, 0x10, LogBit::Entry},   // the target of an indirect jump
    {LogMaker::FceuxOrMesen1, 0x40, LogBit::Sample},
    {LogMaker::FceuxOrMesen1, 0x80, LogBit::Entry},   // Mesen 1: a subroutine starts here
    {LogMaker::Mesen2, 0x01, LogBit::Code},
    {LogMaker::Mesen2, 0x02, LogBit::Data},
    {LogMaker::Mesen2, 0x04, LogBit::Entry},          // a jump target
    {LogMaker::Mesen2, 0x08, LogBit::Entry},          // a subroutine starts here
    {LogMaker::Mesen2, 0x80, LogBit::Sample},
    // clang-format on
};

// The file's bits as LogBits, for each value of a byte of one maker's file.
using Translation = std::array<std::uint8_t, 256>;

// Ors together the rows whose bit is set: 0x41 from FCEUX becomes Code | Sample, 0x09.
constexpr Translation TranslationOf(LogMaker Maker) {
  Translation Bits{};
  for (std::size_t Value = 0; Value < Bits.size(); ++Value)
    for (const BitMeaning& Row : BitMeanings)
      if (Row.Maker == Maker && (Value & Row.FileBit) != 0)
        Bits[Value] = static_cast<std::uint8_t>(Bits[Value] | Row.Bit);
  return Bits;
}

constexpr Translation FceuxOrMesen1Bits = TranslationOf(LogMaker::FceuxOrMesen1);
constexpr Translation Mesen2Bits = TranslationOf(LogMaker::Mesen2);

// With 32768 bytes of PRG and 8192 of CHR it names 32768 or 40960, and for Mesen 2 32777 or 40969.
std::string SizesMessage(std::uintmax_t Size, std::size_t PrgBytes, std::size_t ChrBytes) {
  std::string Sizes = std::to_string(PrgBytes);
  if (ChrBytes > 0) Sizes += " or " + std::to_string(PrgBytes + ChrBytes);
  std::string Mesen2 = std::to_string(Mesen2HeaderSize + PrgBytes);
  if (ChrBytes > 0) Mesen2 += " or " + std::to_string(Mesen2HeaderSize + PrgBytes + ChrBytes);
  return "the code/data log has " + std::to_string(Size) +
         " bytes, not one for this image: " + "FCEUX and Mesen write " + Sizes + " bytes for its " +
         std::to_string(PrgBytes) + " bytes of PRG" +
         (ChrBytes > 0 ? " and " + std::to_string(ChrBytes) + " of CHR" : "") + ", Mesen 2 " +
         Mesen2;
}

}  // namespace

std::size_t LargestCodeDataLog(std::size_t PrgBytes, std::size_t ChrBytes) {
  return Mesen2HeaderSize + PrgBytes + ChrBytes;
}

std::string CodeDataLogSizeRefusal(std::uintmax_t Size, std::size_t PrgBytes,
                                   std::size_t ChrBytes) {
  return SizesMessage(Size, PrgBytes, ChrBytes);
}

PrgLogRead ReadCodeDataLog(std::span<const std::uint8_t> File, std::size_t PrgBytes,
                           std::size_t ChrBytes) {
  PrgLogRead Read;
  const std::size_t Size = File.size();
  std::size_t Skip = 0;
  // Size is tested before the magic is compared, so memcmp has the whole header to read.
  if (Size == PrgBytes || Size == PrgBytes + ChrBytes) {
    Read.Log.Maker = LogMaker::FceuxOrMesen1;
  } else if ((Size == Mesen2HeaderSize + PrgBytes ||
              Size == Mesen2HeaderSize + PrgBytes + ChrBytes) &&
             std::memcmp(File.data(), Mesen2Magic, Mesen2MagicSize) == 0) {
    // The CRC32 is of the image Mesen had loaded; the size already ties the log to this one.
    Read.Log.Maker = LogMaker::Mesen2;
    Skip = Mesen2HeaderSize;
  } else {
    // Log stays at its defaults here, with an empty Prg, so a caller has to look at Error first.
    Read.Error = SizesMessage(Size, PrgBytes, ChrBytes);
    return Read;
  }
  const Translation& Bits = Read.Log.Maker == LogMaker::Mesen2 ? Mesen2Bits : FceuxOrMesen1Bits;
  Read.Log.Prg.resize(PrgBytes);
  std::transform(File.begin() + static_cast<std::ptrdiff_t>(Skip),
                 File.begin() + static_cast<std::ptrdiff_t>(Skip + PrgBytes), Read.Log.Prg.begin(),
                 [&](std::uint8_t Value) { return Bits[Value]; });
  if (Read.Log.Maker == LogMaker::FceuxOrMesen1) {
    // Skip is 0 for these files, so the mask starts at the first byte. The shift binds before the
    // mask: 0x0D gives window 3.
    Read.Log.Windows.resize(PrgBytes);
    std::transform(File.begin(), File.begin() + static_cast<std::ptrdiff_t>(PrgBytes),
                   Read.Log.Windows.begin(),
                   [](std::uint8_t Value) { return static_cast<std::uint8_t>(Value >> 2 & 3); });
  }
  return Read;
}
