#include "NES.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 4> InesMagic{0x4E, 0x45, 0x53, 0x1A};
constexpr std::size_t HeaderSize = 16;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

bool Refuse(std::string& romError, const char* reason) {
  romError = reason;
  return false;
}

}  // namespace

bool NES::LoadRom(const std::string& path, RomHeader& header) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return Refuse(RomError, "File not found");
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return Refuse(RomError, "File not found");

  std::array<std::uint8_t, HeaderSize> raw{};
  if (std::fread(raw.data(), 1, raw.size(), file.get()) != raw.size())
    return Refuse(RomError, "File too short");
  std::copy_n(raw.begin(), 4, header.Magic.begin());
  header.PrgCount = raw[4];
  header.ChrCount = raw[5];
  std::copy_n(raw.begin() + 6, header.Flags.size(), header.Flags.begin());
  if (header.Magic != InesMagic) return Refuse(RomError, "Format not supported");

  // The size check is made by reading: the banks must fill the rest of the file exactly.
  // Everything goes into fresh buffers first, so a refusal at any point leaves the slots as
  // they were and no slot ever holds a half-filled bank.
  const std::size_t prgCount = header.PrgCount;
  const std::size_t chrCount = header.ChrCount;
  const std::size_t payloadSize = prgCount * PrgBankSize + chrCount * ChrBankSize;
  std::vector<std::unique_ptr<PrgBank>> prg;
  std::vector<std::unique_ptr<ChrBank>> chr;
  try {
    std::vector<std::uint8_t> payload(payloadSize);
    const std::size_t got = std::fread(payload.data(), 1, payloadSize, file.get());
    if (std::ferror(file.get())) return Refuse(RomError, "Read error");
    if (got != payloadSize) return Refuse(RomError, "File is corrupt");
    std::uint8_t extra = 0;
    if (std::fread(&extra, 1, 1, file.get()) != 0) return Refuse(RomError, "File is corrupt");
    if (std::ferror(file.get())) return Refuse(RomError, "Read error");
    if (prgCount > BankSlotCount || chrCount > BankSlotCount)
      return Refuse(RomError, "Too many banks");

    const std::uint8_t* next = payload.data();
    for (std::size_t i = 0; i < prgCount; ++i, next += PrgBankSize) {
      prg.push_back(std::make_unique<PrgBank>());
      std::copy_n(next, PrgBankSize, prg.back()->begin());
    }
    for (std::size_t j = 0; j < chrCount; ++j, next += ChrBankSize) {
      chr.push_back(std::make_unique<ChrBank>());
      std::copy_n(next, ChrBankSize, chr.back()->begin());
    }
  } catch (const std::bad_alloc&) {
    return Refuse(RomError, "Out of memory");
  }

  for (std::size_t i = 0; i < prg.size(); ++i) PrgBanks[i] = std::move(prg[i]);
  for (std::size_t j = 0; j < chr.size(); ++j) ChrBanks[j] = std::move(chr[j]);
  return true;
}

NES::~NES() {
  for (std::size_t i = 0; i < BankSlotCount; ++i) {
    ChrBanks[i].reset();
    PrgBanks[i].reset();
  }
  RomError.clear();
}
