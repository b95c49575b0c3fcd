#pragma once
// Names and comments people give addresses in their emulator's debugger, read from and
// written to its files, in one table:
//   Mesen   one .mlb file, a line per name: "P:1234:Name:comment" (P PRG offset, R internal
//           RAM, S save RAM, W work RAM, G a register by its CPU address; Mesen 2's longer
//           prefixes NesPrgRom, NesInternalRam, ... are read too). Addresses are hex; a range
//           "P:1234-1240:Name" names bytes 1234 to 1240 inclusive; a line break in a comment
//           is written as the two characters \n.
//   FCEUX   <image>.N.nl for the PRG bank N (16 KB banks, N in hex) and <image>.ram.nl for the
//           addresses below $8000, a line per name: "$C000#Name#Comment", "$C008/10#Table#"
//           names 0x10 bytes, a line starting with '\' continues the comment above. Addresses
//           are where the CPU sees them; in a bank file only their low 14 bits tell the byte.
// The names are kept as the files have them; Ca65Name (Ca65Names.h) says what ca65 can take.
//
// Where each decision is made:
//   - which entry wins when a file names an address twice: the readers (Mesen: the last,
//     FCEUX: the first, as each emulator does)
//   - what the .ram.nl addresses are: SpaceOfCpuAddress
//   - the CPU address a PRG byte is written at in a bank file: the caller's PrgPlacing

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class LabelSpace {
  Prg,       // offset into the PRG ROM
  Ram,       // the console's 2 KB of RAM, $0000-$07FF
  Register,  // a CPU address of a register: PPU, APU, mapper
  SaveRam,   // offset into the cartridge's battery RAM at $6000
  WorkRam,   // offset into the cartridge's RAM at $6000 without a battery
};

struct LabelEntry {
  LabelSpace Space = LabelSpace::Prg;
  std::uint32_t Address = 0;
  std::uint32_t Length = 1;  // bytes named, from Address on
  std::string Name;          // may be empty: a comment alone
  std::string Comment;       // lines separated by '\n'
  bool operator==(const LabelEntry&) const = default;
};

// Sorted by space and address, one entry per space and address.
using LabelTable = std::vector<LabelEntry>;

LabelTable ReadMesenLabels(std::string_view Text);
std::string WriteMesenLabels(const LabelTable& Table);

// The address space of an address below $8000 in a .ram.nl file, and where it lies in it.
struct SpaceAddress {
  LabelSpace Space;
  std::uint32_t Address;
};
SpaceAddress SpaceOfCpuAddress(std::uint32_t CpuAddress);

// Reads <image>.N.nl (Bank = N) or, with Bank = RamFile, <image>.ram.nl. A bank past what a
// PRG offset of 32 bits reaches (N from 40000 on) holds no entry.
constexpr std::size_t RamFile = static_cast<std::size_t>(-1);
constexpr std::size_t FceuxBankBytes = 0x4000;
LabelTable ReadFceuxNames(std::string_view Text, std::size_t Bank);

// The CPU address at which the PRG byte at an offset runs, for the bank files.
using PrgPlacing = std::function<std::uint32_t(std::uint32_t PrgOffset)>;

// The FCEUX files of a table: the text of each, by bank (RamFile for <image>.ram.nl). Only
// what FCEUX can hold is written: registers at $8000 and above and comment lines that are
// blank are left out, and save and work RAM both sit at $6000.
std::map<std::size_t, std::string> WriteFceuxNames(const LabelTable& Table,
                                                   const PrgPlacing& Window);

// FCEUX's name for the file of a bank, beside the image ("game.nes" -> "game.nes.1F.nl").
std::string FceuxFileName(const std::string& ImagePath, std::size_t Bank);

// What a label file's name says it holds: Mesen's .mlb, an FCEUX bank file (its bank) or
// FCEUX's RAM file; Unknown for any other name, and for a bank number that no PRG offset of 32
// bits reaches ("game.nes.FFFFFFFF.nl").
enum class LabelFileKind { Unknown, Mesen, FceuxBank, FceuxRam };
struct LabelFileName {
  LabelFileKind Kind = LabelFileKind::Unknown;
  std::size_t Bank = 0;
};
LabelFileName KindOfLabelFile(std::string_view Path);
