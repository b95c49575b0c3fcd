#include "NES.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 4> InesMagic{0x4E, 0x45, 0x53, 0x1A};
constexpr std::size_t HeaderSize = 16;

struct FileCloser {
  void operator()(std::FILE* File) const { std::fclose(File); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file is an image. It is opened without waiting, since a FIFO would block
// until something wrote to it, and checked again once open, since the name may have changed
// hands in between.
FileHandle OpenImage(const std::string& Path) {
  std::error_code Ignored;
  if (!std::filesystem::is_regular_file(Path, Ignored)) return nullptr;
  const int Descriptor = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Descriptor < 0) return nullptr;
  struct stat Info {};
  std::FILE* File = nullptr;
  if (fstat(Descriptor, &Info) == 0 && S_ISREG(Info.st_mode)) File = fdopen(Descriptor, "rb");
  if (!File) close(Descriptor);
  return FileHandle(File);
}

bool Refuse(std::string& Error, const char* Reason) {
  Error = Reason;
  return false;
}

}  // namespace

bool NES::LoadRom(const std::string& Path, RomHeader& Header) {
  FileHandle File = OpenImage(Path);
  if (!File) return Refuse(RomError, "File not found");

  std::array<std::uint8_t, HeaderSize> Raw{};
  if (std::fread(Raw.data(), 1, Raw.size(), File.get()) != Raw.size())
    return Refuse(RomError, "File too short");
  std::copy_n(Raw.begin(), 4, Header.Magic.begin());
  Header.PrgCount = Raw[4];
  Header.ChrCount = Raw[5];
  std::copy_n(Raw.begin() + 6, Header.Flags.size(), Header.Flags.begin());
  if (Header.Magic != InesMagic) return Refuse(RomError, "Format not supported");

  // The size check is made by reading: the banks must fill the rest of the file exactly.
  // Everything goes into fresh buffers first, so a refusal at any point leaves the slots as
  // they were and no slot ever holds a half-filled bank.
  const std::size_t PrgCount = Header.PrgCount;
  const std::size_t ChrCount = Header.ChrCount;
  const std::size_t PayloadSize = PrgCount * PrgBankSize + ChrCount * ChrBankSize;
  std::vector<std::unique_ptr<PrgBank>> Prg;
  std::vector<std::unique_ptr<ChrBank>> Chr;
  try {
    std::vector<std::uint8_t> Payload(PayloadSize);
    const std::size_t Got = std::fread(Payload.data(), 1, PayloadSize, File.get());
    if (std::ferror(File.get())) return Refuse(RomError, "Read error");
    if (Got != PayloadSize) return Refuse(RomError, "File is corrupt");
    std::uint8_t Extra = 0;
    if (std::fread(&Extra, 1, 1, File.get()) != 0) return Refuse(RomError, "File is corrupt");
    if (std::ferror(File.get())) return Refuse(RomError, "Read error");
    if (PrgCount > BankSlotCount || ChrCount > BankSlotCount)
      return Refuse(RomError, "Too many banks");

    const std::uint8_t* Next = Payload.data();
    for (std::size_t I = 0; I < PrgCount; ++I, Next += PrgBankSize) {
      Prg.push_back(std::make_unique<PrgBank>());
      std::copy_n(Next, PrgBankSize, Prg.back()->begin());
    }
    for (std::size_t J = 0; J < ChrCount; ++J, Next += ChrBankSize) {
      Chr.push_back(std::make_unique<ChrBank>());
      std::copy_n(Next, ChrBankSize, Chr.back()->begin());
    }
  } catch (const std::bad_alloc&) {
    return Refuse(RomError, "Out of memory");
  }

  for (std::size_t I = 0; I < Prg.size(); ++I) PrgBanks[I] = std::move(Prg[I]);
  for (std::size_t J = 0; J < Chr.size(); ++J) ChrBanks[J] = std::move(Chr[J]);
  return true;
}
