#include "NES.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

bool Refuse(std::string& Error, const char* Reason) {
  Error = Reason;
  return false;
}

// The Load's reading of the header: the two counts alone say how the file goes on.
std::size_t PlainBodySize(const Cartridge& Image) {
  return std::size_t{Image.HeaderBytes[4]} * PrgBankSize +
         std::size_t{Image.HeaderBytes[5]} * ChrBankSize;
}

// The bytes after the header from Offset on, wherever the reader put them: a header that names
// a trainer or NES 2.0's larger sizes has them split otherwise than the Load reads them.
void CopyBody(const Cartridge& Image, std::size_t Offset, std::span<std::uint8_t> Into) {
  std::size_t Done = 0;
  for (const auto* Part : {&Image.Trainer, &Image.Prg, &Image.Chr, &Image.Trailing}) {
    if (Offset >= Part->size()) {
      Offset -= Part->size();
      continue;
    }
    const std::size_t Count = std::min(Part->size() - Offset, Into.size() - Done);
    std::copy_n(Part->begin() + static_cast<std::ptrdiff_t>(Offset), Count,
                Into.begin() + static_cast<std::ptrdiff_t>(Done));
    Done += Count;
    Offset = 0;
    if (Done == Into.size()) return;
  }
}

// The Load's rules on what the reader found, in the order the checks are made.
const char* LoadRefusal(const ImageRead& Read) {
  switch (Read.Fault) {
    case ImageFault::CannotOpen:
      return "File not found";
    case ImageFault::TooShort:
      return "File too short";
    case ImageFault::NotInes:
      return "Format not supported";
    case ImageFault::ReadFailed:
      return "Read error";
    case ImageFault::OutOfMemory:
      return "Out of memory";
    case ImageFault::TooLarge:
      return "File is corrupt";
    case ImageFault::None:
      break;
  }
  if (Read.FileSize != InesHeaderSize + PlainBodySize(Read.Image)) return "File is corrupt";
  if (Read.Image.HeaderBytes[4] > BankSlotCount || Read.Image.HeaderBytes[5] > BankSlotCount)
    return "Too many banks";
  return nullptr;
}

void FillRecord(const Cartridge& Image, RomHeader& Header) {
  const auto& Bytes = Image.HeaderBytes;
  std::copy_n(Bytes.begin(), Header.Magic.size(), Header.Magic.begin());
  Header.PrgCount = Bytes[4];
  Header.ChrCount = Bytes[5];
  std::copy_n(Bytes.begin() + 6, Header.Flags.size(), Header.Flags.begin());
}

}  // namespace

bool NES::LoadRom(const std::string& Path, RomHeader& Header) {
  CartridgeHeader Decoded;
  return LoadRom(Path, Header, Decoded);
}

bool NES::LoadRom(const std::string& Path, RomHeader& Header, CartridgeHeader& Decoded) {
  const ImageRead Read = ReadImageFile(Path);
  FillRecord(Read.Image, Header);
  Decoded = Read.Image.Header;
  if (const char* Refusal = LoadRefusal(Read)) return Refuse(RomError, Refusal);

  // Every bank goes into a fresh buffer first, so that running out of memory at any point
  // leaves the slots as they were and no slot ever holds a half-filled bank.
  const std::size_t PrgCount = Header.PrgCount;
  const std::size_t ChrCount = Header.ChrCount;
  std::vector<std::unique_ptr<PrgBank>> Prg;
  std::vector<std::unique_ptr<ChrBank>> Chr;
  try {
    for (std::size_t I = 0; I < PrgCount; ++I) {
      Prg.push_back(std::make_unique<PrgBank>());
      CopyBody(Read.Image, I * PrgBankSize, *Prg.back());
    }
    for (std::size_t J = 0; J < ChrCount; ++J) {
      Chr.push_back(std::make_unique<ChrBank>());
      CopyBody(Read.Image, PrgCount * PrgBankSize + J * ChrBankSize, *Chr.back());
    }
  } catch (const std::bad_alloc&) {
    return Refuse(RomError, "Out of memory");
  }

  for (std::size_t I = 0; I < Prg.size(); ++I) PrgBanks[I] = std::move(Prg[I]);
  for (std::size_t J = 0; J < Chr.size(); ++J) ChrBanks[J] = std::move(Chr[J]);
  return true;
}
