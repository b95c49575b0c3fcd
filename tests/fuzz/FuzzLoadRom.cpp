// LoadRom on arbitrary file bytes: the outcome must be the one the image's size, identification
// bytes and bank counts call for, the slots must change only on acceptance, and an accepted
// image's banks must hold exactly the file's bytes. A refusal told to the user keeps the
// loader's reason first; a corrupt image is always told what it holds, and is offered to the
// project export exactly when the project's reader takes its bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Cartridge.h"
#include "FuzzSupport.h"
#include "LoadRefusal.h"
#include "NES.h"

namespace {

constexpr std::size_t HeaderSize = 16;
// Fewer than all slots are filled when BankSlotCount is larger, so a load meets both occupied and
// null slots. It must not exceed BankSlotCount, since EarlierImage indexes the bank arrays up to
// it.
constexpr std::size_t FilledSlots = 3;  // slots holding an earlier image before each call
// Differs from every text ExpectedRefusal returns, so a RomError left alone can be told from one
// that was set.
const std::string EarlierRefusal = "earlier refusal";

// What the loader must answer for these bytes; empty when the image is to be accepted.
std::string ExpectedRefusal(const std::uint8_t* Data, std::size_t Size) {
  // The order of these checks decides which reason wins when several apply. This one must come
  // first, because the later ones read Data[0] to Data[5].
  if (Size < HeaderSize) return "File too short";
  if (std::memcmp(Data, "NES\x1A", 4) != 0) return "Format not supported";
  const std::size_t PrgCount = Data[4];
  const std::size_t ChrCount = Data[5];
  // The size must match exactly: one PRG bank and no CHR needs 16 + 16384 = 16400 bytes, and 16401
  // is already corrupt. A bare 16-byte header with both counts zero passes.
  if (Size != HeaderSize + PrgCount * PrgBankSize + ChrCount * ChrBankSize)
    return "File is corrupt";
  // Reached only when the size fits the counts, so an image with too many banks and a wrong size
  // counts as corrupt.
  if (PrgCount > BankSlotCount || ChrCount > BankSlotCount) return "Too many banks";
  return {};
}

// A pattern that can be computed again at any time, so no copy of the earlier banks is needed. The
// sum wraps at 256: slot 1, offset 2 gives 37 + 22 + 5 = 64 for PRG and 260 - 256 = 4 for CHR.
std::uint8_t EarlierByte(std::size_t Slot, std::size_t Offset, bool Prg) {
  return static_cast<std::uint8_t>(Slot * 37 + Offset * 11 + (Prg ? 5 : 201));
}

// Bank slots as the earlier image left them, and what was in them, to tell any change.
struct EarlierImage {
  // Non-owning: the cartridge's slots own the buffers. A load may free them, so these pointers are
  // only compared, never followed.
  std::array<const PrgBank*, BankSlotCount> Prg{};
  std::array<const ChrBank*, BankSlotCount> Chr{};

  explicit EarlierImage(NES& Cartridge) {
    for (std::size_t Slot = 0; Slot < FilledSlots; ++Slot) {
      Cartridge.PrgBanks[Slot] = std::make_unique<PrgBank>();
      Cartridge.ChrBanks[Slot] = std::make_unique<ChrBank>();
      for (std::size_t Offset = 0; Offset < PrgBankSize; ++Offset)
        (*Cartridge.PrgBanks[Slot])[Offset] = EarlierByte(Slot, Offset, true);
      for (std::size_t Offset = 0; Offset < ChrBankSize; ++Offset)
        (*Cartridge.ChrBanks[Slot])[Offset] = EarlierByte(Slot, Offset, false);
    }
    // Runs after the filling and over all slots, so that the slots left empty are recorded too.
    for (std::size_t Slot = 0; Slot < BankSlotCount; ++Slot) {
      Prg[Slot] = Cartridge.PrgBanks[Slot].get();
      Chr[Slot] = Cartridge.ChrBanks[Slot].get();
    }
    Cartridge.RomError = EarlierRefusal;
  }

  // The slot still holds the earlier buffer, with the earlier contents.
  template <typename Bank, std::size_t BankSize>
  static bool Kept(const std::unique_ptr<Bank>& Now, const Bank* Before, std::size_t Slot,
                   bool Prg) {
    if (Now.get() != Before) return false;
    if (!Before) return true;
    // The same address is not proof enough: the buffer may have been overwritten in place, or
    // freed and its address reused.
    for (std::size_t Offset = 0; Offset < BankSize; ++Offset)
      if ((*Now)[Offset] != EarlierByte(Slot, Offset, Prg)) return false;
    return true;
  }
  bool PrgKept(const NES& Cartridge, std::size_t Slot) const {
    return Kept<PrgBank, PrgBankSize>(Cartridge.PrgBanks[Slot], Prg[Slot], Slot, true);
  }
  bool ChrKept(const NES& Cartridge, std::size_t Slot) const {
    return Kept<ChrBank, ChrBankSize>(Cartridge.ChrBanks[Slot], Chr[Slot], Slot, false);
  }
};

void CheckAccepted(const NES& Cartridge, const EarlierImage& Earlier, const RomHeader& Header,
                   const std::uint8_t* Data) {
  Require(Cartridge.RomError == EarlierRefusal, "an accepted image changed RomError");
  Require(std::equal(Header.Magic.begin(), Header.Magic.end(), Data) &&
              Header.PrgCount == Data[4] && Header.ChrCount == Data[5] &&
              std::equal(Header.Flags.begin(), Header.Flags.end(), Data + 6),
          "the header record differs from the file's first 16 bytes");
  const std::size_t PrgCount = Header.PrgCount;
  const std::size_t ChrCount = Header.ChrCount;
  // Walks the file in step with the slots and moves on only past banks the image has. With two PRG
  // banks, the CHR loop starts at 16 + 2 * 16384 = 32784.
  const std::uint8_t* Next = Data + HeaderSize;
  for (std::size_t Slot = 0; Slot < BankSlotCount; ++Slot) {
    // With one PRG bank in the image, slots 1 and 2 must still hold their earlier banks and the
    // later ones their earlier null.
    if (Slot >= PrgCount) {
      Require(Earlier.PrgKept(Cartridge, Slot), "a PRG slot beyond the image's banks changed");
      continue;
    }
    const auto& Bank = Cartridge.PrgBanks[Slot];
    Require(Bank && std::equal(Bank->begin(), Bank->end(), Next),
            "a PRG bank differs from the file's bytes");
    Next += PrgBankSize;
  }
  for (std::size_t Slot = 0; Slot < BankSlotCount; ++Slot) {
    if (Slot >= ChrCount) {
      Require(Earlier.ChrKept(Cartridge, Slot), "a CHR slot beyond the image's banks changed");
      continue;
    }
    const auto& Bank = Cartridge.ChrBanks[Slot];
    Require(Bank && std::equal(Bank->begin(), Bank->end(), Next),
            "a CHR bank differs from the file's bytes");
    Next += ChrBankSize;
  }
}

// Holds for every reason alike, so a refusal may not leave some slots already replaced.
void CheckRefused(const NES& Cartridge, const EarlierImage& Earlier, const std::string& Reason) {
  Require(Cartridge.RomError == Reason, "the image was refused for the wrong reason");
  for (std::size_t Slot = 0; Slot < BankSlotCount; ++Slot)
    Require(Earlier.PrgKept(Cartridge, Slot) && Earlier.ChrKept(Cartridge, Slot),
            "a refused image changed a slot");
}

void CheckExplained(const std::string& Path, const std::string& Reason, const std::uint8_t* Data,
                    std::size_t Size) {
  const ExplainedRefusal Told = ExplainRefusal(Path, Reason);
  if (Reason != "File is corrupt") {
    Require(Told.Text == Reason && !Told.ProjectTakesIt, "another refusal was not told as it is");
    return;
  }
  Require(Told.Text.rfind("File is corrupt: ", 0) == 0 && Told.Text.size() > 17,
          "a corrupt image was not told what it holds");
  Cartridge Read;
  std::string Error;
  Require(Told.ProjectTakesIt == ReadCartridge({Data, Size}, Read, Error),
          "the export is offered for an image the project refuses, or not for one it takes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::filesystem::path ImagePath = ScratchDir() / "image.nes";
  WriteWholeFile(ImagePath, Data, Size);

  auto Cartridge = std::make_unique<NES>();
  const EarlierImage Earlier(*Cartridge);
  const std::size_t DescriptorsBefore = OpenDescriptorCount();
  RomHeader Header;
  const bool Accepted = Cartridge->LoadRom(ImagePath.string(), Header);
  Require(OpenDescriptorCount() == DescriptorsBefore, "LoadRom left the image file open");

  const std::string Reason = ExpectedRefusal(Data, Size);
  Require(Accepted == Reason.empty(), Accepted ? "an image that must be refused was accepted"
                                               : "an image that must be accepted was refused");
  if (Accepted)
    CheckAccepted(*Cartridge, Earlier, Header, Data);
  else
    CheckRefused(*Cartridge, Earlier, Reason);
  if (!Accepted) CheckExplained(ImagePath.string(), Reason, Data, Size);
  return 0;
}
