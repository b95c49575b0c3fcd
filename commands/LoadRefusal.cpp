/*
 * Extends the Load's "File is corrupt" with what the file holds, by setting its size against the
 * size its header's two bank counts ask for. Other reasons, and files that cannot be read again,
 * keep the Load's text alone.
 */
#include "LoadRefusal.h"

#include <cstdint>

#include "Cartridge.h"
#include "NES.h"

namespace {
constexpr const char* CorruptText = "File is corrupt";

std::string Bytes(std::uintmax_t Count) {
  return std::to_string(Count) + (Count == 1 ? " byte" : " bytes");
}

// What the file holds beyond the header and the banks of its two counts, which is all the
// Load reads; empty when the file is no longer than those.
std::string WhatIsMore(const ImageRead& Read, std::uintmax_t Listed) {
  const CartridgeHeader& Header = Read.Image.Header;
  // Listed must not exceed FileSize, or the unsigned difference would wrap; the caller checks this
  // first.
  std::uintmax_t More = Read.FileSize - Listed;
  std::string Text;
  // The trainer is named only if the excess has room for it: 600 bytes more with the trainer flag
  // set give the trainer and "88 bytes after the last CHR bank".
  if (Header.HasTrainer && More >= TrainerSize) {
    Text = "a 512-byte trainer before the PRG banks";
    More -= TrainerSize;
  }
  if (More > 0) {
    if (!Text.empty()) Text += " and ";
    Text += Bytes(More) + " after the last CHR bank";
  }
  return Text;
}
}  // namespace

ExplainedRefusal ExplainRefusal(const std::string& ImagePath, const std::string& RomError) {
  ExplainedRefusal Told{RomError, false};
  if (RomError != CorruptText) return Told;
  const ImageRead Read = ReadImageFile(ImagePath);
  // TooLarge may go on because the explanation needs only the header and the file size.
  if (Read.Fault != ImageFault::None && Read.Fault != ImageFault::TooLarge) return Told;
  const std::uintmax_t PrgCount = Read.Image.HeaderBytes[4];
  const std::uintmax_t ChrCount = Read.Image.HeaderBytes[5];
  // Two PRG banks and one CHR bank list 16 + 32768 + 8192 = 40976 bytes.
  const std::uintmax_t Listed = InesHeaderSize + PrgCount * PrgBankSize + ChrCount * ChrBankSize;
  const CartridgeHeader& Header = Read.Image.Header;
  std::string Why;
  if (Header.PrgSize != PrgCount * PrgBankSize || Header.ChrSize != ChrCount * ChrBankSize)
    Why = "the header's NES 2.0 sizes (" + std::to_string(Header.PrgSize / 1024) + " KB PRG, " +
          std::to_string(Header.ChrSize / 1024) + " KB CHR) go beyond its two bank counts";
  else if (Read.FileSize > Listed)
    Why = WhatIsMore(Read, Listed);
  else
    Why = "the header's " + std::to_string(PrgCount) + " PRG and " + std::to_string(ChrCount) +
          " CHR banks take " + Bytes(Listed) + " with the header, the file has " +
          std::to_string(Read.FileSize);
  if (Why.empty()) return Told;
  Told.Text += ": " + Why;
  Told.ProjectTakesIt = CartridgeRefusal(Read).empty();
  return Told;
}
