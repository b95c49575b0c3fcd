#include "Ca65Names.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "SourceText.h"

namespace {

// Words ca65 (with .setcpu "6502X") reads as an instruction or a register, in any case.
constexpr std::string_view Ca65Reserved[] = {
    // clang-format off
    "ADC", "ALR", "ANC", "AND", "ANE", "ARR", "ASL", "AXS", "BCC", "BCS", "BEQ", "BIT", "BMI",
    "BNE", "BPL", "BRK", "BVC", "BVS", "CLC", "CLD", "CLI", "CLV", "CMP", "CPX", "CPY", "DCP",
    "DEC", "DEX", "DEY", "EOR", "INC", "INX", "INY", "ISC", "JAM", "JMP", "JSR", "LAS", "LAX",
    "LDA", "LDX", "LDY", "LSR", "NOP", "ORA", "PHA", "PHP", "PLA", "PLP", "RLA", "ROL", "ROR",
    "RRA", "RTI", "RTS", "SAX", "SBC", "SEC", "SED", "SEI", "SHA", "SHX", "SHY", "SLO", "SRE",
    "STA", "STX", "STY", "TAS", "TAX", "TAY", "TSX", "TXA", "TXS", "TYA",
    // Registers, and the address size prefixes "z:", "a:" and "f:", which a label would be.
    "A", "X", "Y", "Z", "F",
    // clang-format on
};

bool IsReserved(std::string_view Name) {
  std::string Upper(Name);
  for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return std::find(std::begin(Ca65Reserved), std::end(Ca65Reserved), Upper) !=
         std::end(Ca65Reserved);
}

bool IsNameCharacter(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

// The code point of the UTF-8 sequence at Text[At] and how many bytes it takes; a byte that
// begins no valid sequence (Latin-1 text, a stray byte) stands for itself, as Latin-1 reads it.
struct CodePoint {
  char32_t Value;
  std::size_t Length;
};

CodePoint CodePointAt(std::string_view Text, std::size_t At) {
  const auto Lead = static_cast<unsigned char>(Text[At]);
  const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1;
  constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};  // shorter forms are not UTF-8
  if (Length == 1 || Lead > 0xF4 || At + Length > Text.size()) return {Lead, 1};
  char32_t Value = Lead & (0x7F >> Length);
  for (std::size_t Next = 1; Next < Length; ++Next) {
    const auto Byte = static_cast<unsigned char>(Text[At + Next]);
    if ((Byte & 0xC0) != 0x80) return {Lead, 1};
    Value = (Value << 6) | (Byte & 0x3F);
  }
  if (Value < Least[Length] || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF))
    return {Lead, 1};
  return {Value, Length};
}

// "_U30EB": a character beyond ASCII by its code point, at least four hex digits.
std::string CodePointName(char32_t Value) {
  int Digits = 4;
  while (Digits < 6 && (Value >> (4 * Digits)) != 0) ++Digits;
  return "_U" + HexDigits(static_cast<unsigned>(Value), Digits);
}

// The suffix "_N" that tells a name apart from the earlier ones: the lowest N from 2 that is
// free. Names only ever join Used, so no N below the one a name last got can be free again: each
// name's count goes on from there, and a run of equal names costs no more than its length.
class Suffixes {
 public:
  explicit Suffixes(const std::vector<std::string>& Taken) : Used(Taken.begin(), Taken.end()) {}
  bool Taken(const std::string& Name) const { return Used.count(Name) != 0; }
  void Take(const std::string& Name) { Used.insert(Name); }
  std::string Free(const std::string& Name) {
    unsigned& Next = NextOf.try_emplace(Name, 2).first->second;
    std::string Unique;
    do Unique = Name + '_' + std::to_string(Next++);
    while (Taken(Unique));
    return Unique;
  }

 private:
  std::unordered_set<std::string> Used;
  std::unordered_map<std::string, unsigned> NextOf;
};

}  // namespace

bool IsCa65Name(std::string_view Name) {
  if (Name.empty() || std::isdigit(static_cast<unsigned char>(Name[0])) != 0) return false;
  return std::all_of(Name.begin(), Name.end(), IsNameCharacter) && !IsReserved(Name);
}

Ca65Naming Ca65Name(std::string_view Wanted) {
  if (Wanted.empty() || IsCa65Name(Wanted)) return {std::string(Wanted), ""};
  std::string Name;
  for (std::size_t At = 0; At < Wanted.size();) {
    const char C = Wanted[At];
    if (static_cast<unsigned char>(C) < 0x80) {
      Name += IsNameCharacter(C) ? C : '_';
      ++At;
      continue;
    }
    const CodePoint Each = CodePointAt(Wanted, At);
    Name += CodePointName(Each.Value);
    At += Each.Length;
  }
  if (std::isdigit(static_cast<unsigned char>(Name[0])) != 0) Name.insert(Name.begin(), '_');
  if (IsReserved(Name)) Name += '_';
  return {Name, "was \"" + CommentText(Wanted) + "\""};
}

std::vector<Ca65Naming> UniqueCa65Names(const LabelTable& Table,
                                        const std::vector<std::string>& Taken) {
  Suffixes Used(Taken);
  std::vector<Ca65Naming> Names;
  Names.reserve(Table.size());
  for (const LabelEntry& Entry : Table) {
    Ca65Naming Naming = Ca65Name(Entry.Name);
    if (!Naming.Name.empty() && Used.Taken(Naming.Name)) {
      Naming.Note = "was \"" + CommentText(Entry.Name) + "\", a name given before";
      Naming.Name = Used.Free(Naming.Name);
    }
    if (!Naming.Name.empty()) Used.Take(Naming.Name);
    Names.push_back(std::move(Naming));
  }
  return Names;
}
