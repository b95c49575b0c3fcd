// An FCEUX name list (.nl) of arbitrary bytes, read as the file of the bank the first byte
// names (0xFF: the RAM file): every entry lies where that file can put one, the table comes
// back the same when written and read again, its names all become ca65 names, and a small
// cartridge's project made with them defines each name once, in sources ca65 reads whole.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "LabelChecks.h"

namespace {

void CheckPlaces(const LabelTable& Table, std::size_t Bank) {
  for (const LabelEntry& Entry : Table) {
    if (Bank != RamFile) {
      Require(Entry.Space == LabelSpace::Prg && Entry.Address / FceuxBankBytes == Bank,
              "an entry of a bank file lies outside that bank");
      continue;
    }
    switch (Entry.Space) {
      case LabelSpace::Ram:
        Require(Entry.Address < 0x800, "RAM beyond its 2 KB");
        break;
      case LabelSpace::Register:
        Require(Entry.Address >= 0x2000 && Entry.Address < 0x6000,
                "a register outside $2000-$5FFF");
        break;
      case LabelSpace::SaveRam:
        Require(Entry.Address < 0x2000, "save RAM beyond $7FFF");
        break;
      default:
        PropertyBroken("the RAM file gave PRG or work RAM");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::size_t Bank = Data[0] == 0xFF ? RamFile : Data[0] % 64;
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const LabelTable Table = ReadFceuxNames(Text, Bank);
  CheckTableShape(Table);
  CheckPlaces(Table, Bank);
  // The bank read is the last one, at $C000, as most cartridges place their last bank.
  const std::size_t LastBank = Bank == RamFile ? 0 : Bank;
  const PrgPlacing Window = [LastBank](std::uint32_t Offset) {
    const std::uint32_t Base = Offset / FceuxBankBytes == LastBank ? 0xC000 : 0x8000;
    return Base + (Offset & static_cast<std::uint32_t>(FceuxBankBytes - 1));
  };
  CheckRoundTrip(
      Table,
      [&](const LabelTable& Written) {
        const auto Files = WriteFceuxNames(Written, Window);
        Require(Files.size() <= 1 && (Files.empty() || Files.begin()->first == Bank),
                "the entries of one file were written to another");
        return Files.empty() ? std::string() : Files.begin()->second;
      },
      [&](const std::string& Again) { return ReadFceuxNames(Again, Bank); });
  CheckCa65Names(Table);
  CheckProjectOfLabels(Table);
  return 0;
}
