#include "OpcodeUse.h"

#include <algorithm>
#include <array>

namespace {
// The decoder's names of the instructions outside the 6502's documented set; NOP and SBC also
// have undocumented opcodes, told apart below by the one documented opcode of each.
constexpr std::array<std::string_view, 23> UndocumentedNames{
    "SLO", "RLA", "SRE", "RRA", "AAX", "LAX", "DCP", "ISC", "AAC", "ASR", "ARR", "ATX",
    "AXS", "XAA", "AXA", "XAS", "SYA", "SXA", "LAR", "DOP", "TOP", "KIL", "BRA",
};
constexpr Byte DocumentedNop = 0xEA;
constexpr Byte UndocumentedSbc = 0xEB;

struct UseRow {
  std::string_view Mnemonic;
  MemoryUse Use;
};
// Instructions that write the memory they name; every other one with a memory operand reads it.
constexpr UseRow WritingNames[] = {
    {"STA", MemoryUse::Write},     {"STX", MemoryUse::Write},     {"STY", MemoryUse::Write},
    {"AAX", MemoryUse::Write},     {"AXA", MemoryUse::Write},     {"XAS", MemoryUse::Write},
    {"SYA", MemoryUse::Write},     {"SXA", MemoryUse::Write},     {"ASL", MemoryUse::ReadWrite},
    {"LSR", MemoryUse::ReadWrite}, {"ROL", MemoryUse::ReadWrite}, {"ROR", MemoryUse::ReadWrite},
    {"INC", MemoryUse::ReadWrite}, {"DEC", MemoryUse::ReadWrite}, {"SLO", MemoryUse::ReadWrite},
    {"RLA", MemoryUse::ReadWrite}, {"SRE", MemoryUse::ReadWrite}, {"RRA", MemoryUse::ReadWrite},
    {"DCP", MemoryUse::ReadWrite}, {"ISC", MemoryUse::ReadWrite},
};
}  // namespace

std::string_view MnemonicOf(Byte Opcode) {
  const OpcodeEntry& Entry = OpcodeMap[Opcode];
  const std::string_view Text = Entry.Kind == EntryKind::Group1 ? Group1Mnemonics[Opcode >> 5] : Entry.Text;
  return Text.substr(0, 3);
}

OperandForm FormOf(Byte Opcode) {
  const OpcodeEntry& Entry = OpcodeMap[Opcode];
  return Entry.Kind == EntryKind::Group1 ? Group1Forms[Opcode & 0x1F] : Entry.Form;
}

bool IsUndocumented(Byte Opcode) {
  const std::string_view Name = MnemonicOf(Opcode);
  if (Name == "NOP") return Opcode != DocumentedNop;
  return Opcode == UndocumentedSbc ||
         std::find(UndocumentedNames.begin(), UndocumentedNames.end(), Name) != UndocumentedNames.end();
}

MemoryUse MemoryUseOf(Byte Opcode) {
  switch (FormOf(Opcode)) {
    case OperandForm::Implied:
    case OperandForm::Immediate:
    case OperandForm::Relative:
    case OperandForm::JumpTarget:
      return MemoryUse::None;
    default:
      break;
  }
  const std::string_view Name = MnemonicOf(Opcode);
  for (const UseRow& Row : WritingNames)
    if (Row.Mnemonic == Name) return Row.Use;
  return MemoryUse::Read;
}
