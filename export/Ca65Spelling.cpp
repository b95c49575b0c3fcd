#include "Ca65Spelling.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {
// The decoder's names of undocumented instructions and ca65's names for them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> Ca65Names{{
    {"AAX", "SAX"},
    {"AXA", "SHA"},
    {"XAS", "TAS"},
    {"SYA", "SHY"},
    {"SXA", "SHX"},
    {"LAR", "LAS"},
    {"AAC", "ANC"},
    {"ASR", "ALR"},
    {"XAA", "ANE"},
    {"ATX", "LAX"},
    {"KIL", "JAM"},
    {"DOP", "NOP"},
    {"TOP", "NOP"},
    {"BRA", "NOP"},    // $80 is no branch: the CPU skips its operand byte
    {"INC A", "NOP"},  // $1A changes nothing, A included
}};

// Where ca65 assembles the candidate to another opcode: each of these names and forms has
// several opcodes, and ca65 knows one of them ($02 for JAM, $EA for NOP, $80 for NOP #,
// $04 and $14 for NOP zero page, $1C for NOP absolute,X, $0B for ANC, $E9 for SBC #).
constexpr std::array<Byte, 35> WrittenAsBytes{
    0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2,  // JAM
    0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA,                                // NOP
    0x82, 0x89, 0xC2, 0xE2,                                            // NOP #
    0x44, 0x64, 0x34, 0x54, 0x74, 0xD4, 0xF4,                          // NOP zero page
    0x3C, 0x5C, 0x7C, 0xDC, 0xFC,                                      // NOP absolute,X
    0x2B,                                                              // ANC #
    0xEB,                                                              // SBC #
};

std::string Trimmed(const char* Text) {
  std::string Name(Text);
  while (!Name.empty() && Name.back() == ' ') Name.pop_back();
  return Name;
}
}  // namespace

Spelling DecoderSpelling(Byte Opcode) {
  const OpcodeEntry& Entry = OpcodeMap[Opcode];
  switch (Entry.Kind) {
    case EntryKind::Implied:
      return {Entry.Text, OperandForm::Implied};
    case EntryKind::WithForm:
      return {Trimmed(Entry.Text), Entry.Form};
    case EntryKind::Group1:
      break;
  }
  return {Trimmed(Group1Mnemonics[Opcode >> 5]), Group1Forms[Opcode & 0x1F]};
}

Spelling Ca65Candidate(Byte Opcode) {
  Spelling Candidate = DecoderSpelling(Opcode);
  const auto Renamed = std::find_if(Ca65Names.begin(), Ca65Names.end(), [&](const auto& Name) {
    return Name.first == Candidate.Mnemonic;
  });
  if (Renamed != Ca65Names.end()) Candidate.Mnemonic = Renamed->second;
  if (Candidate.Form == OperandForm::Relative && Candidate.Mnemonic == "NOP")
    Candidate.Form = OperandForm::Immediate;
  return Candidate;
}

std::optional<Spelling> Ca65Spelling(Byte Opcode) {
  if (std::find(WrittenAsBytes.begin(), WrittenAsBytes.end(), Opcode) != WrittenAsBytes.end())
    return std::nullopt;
  return Ca65Candidate(Opcode);
}
