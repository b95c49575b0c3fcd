/*
 * Turns label names into symbols ca65 accepts and keeps them distinct across a table. Ca65Name
 * repairs one name without knowing the others; UniqueCa65Names runs it over the entries in order
 * and settles clashes against the set of names used so far. Check and repair share one character
 * test and one reserved word lookup, so they agree on what is acceptable.
 */
#include "Ca65Names.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Words ca65 (with .setcpu "6502X") reads as an instruction or a register, in any case.
constexpr std::string_view Ca65Reserved[] = {
    "ADC", "ALR", "ANC", "AND", "ANE", "ARR", "ASL", "AXS", "BCC", "BCS", "BEQ", "BIT", "BMI",
    "BNE", "BPL", "BRK", "BVC", "BVS", "CLC", "CLD", "CLI", "CLV", "CMP", "CPX", "CPY", "DCP",
    "DEC", "DEX", "DEY", "EOR", "INC", "INX", "INY", "ISC", "JAM", "JMP", "JSR", "LAS", "LAX",
    "LDA", "LDX", "LDY", "LSR", "NOP", "ORA", "PHA", "PHP", "PLA", "PLP", "RLA", "ROL", "ROR",
    "RRA", "RTI", "RTS", "SAX", "SBC", "SEC", "SED", "SEI", "SHA", "SHX", "SHY", "SLO", "SRE",
    "STA", "STX", "STY", "TAS", "TAX", "TAY", "TSX", "TXA", "TXS", "TYA",
    // Registers, and the address size prefixes "z:", "a:" and "f:", which a label would be.
    "A", "X", "Y", "Z", "F",
};

bool IsReserved(std::string_view Name) {
  std::string Upper(Name);
  // The cast keeps toupper defined for bytes above 0x7F where char is signed.
  for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return std::find(std::begin(Ca65Reserved), std::end(Ca65Reserved), Upper) != std::end(Ca65Reserved);
}

bool IsNameCharacter(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

std::string Shown(std::string_view Name) {
  std::string Text(Name);
  for (char& C : Text)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) C = '?';
  return Text;
}

}  // namespace

bool IsCa65Name(std::string_view Name) {
  if (Name.empty() || std::isdigit(static_cast<unsigned char>(Name[0])) != 0) return false;
  return std::all_of(Name.begin(), Name.end(), IsNameCharacter) && !IsReserved(Name);
}

Ca65Naming Ca65Name(std::string_view Wanted) {
  if (Wanted.empty() || IsCa65Name(Wanted)) return {std::string(Wanted), ""};
  std::string Name(Wanted);
  for (char& C : Name)
    if (!IsNameCharacter(C)) C = '_';
  if (std::isdigit(static_cast<unsigned char>(Name[0])) != 0) Name.insert(Name.begin(), '_');
  // No reserved word contains an underscore, so one is enough: "lda" becomes "lda_".
  if (IsReserved(Name)) Name += '_';
  return {Name, "was \"" + Shown(Wanted) + "\""};
}

std::vector<Ca65Naming> UniqueCa65Names(const LabelTable& Table, const std::vector<std::string>& Taken) {
  std::set<std::string> Used(Taken.begin(), Taken.end());
  std::vector<Ca65Naming> Names;
  Names.reserve(Table.size());
  for (const LabelEntry& Entry : Table) {
    Ca65Naming Naming = Ca65Name(Entry.Name);
    if (!Naming.Name.empty() && Used.count(Naming.Name) != 0) {
      // "Loop" given three times becomes "Loop", "Loop_2" and "Loop_3"; a later entry really named
      // "Loop_2" then becomes "Loop_2_2".
      int Suffix = 2;
      std::string Unique = Naming.Name + "_2";
      while (Used.count(Unique) != 0) Unique = Naming.Name + '_' + std::to_string(++Suffix);
      // Replaces any note from Ca65Name, but quotes the table's own name, so the original spelling
      // is still shown.
      Naming.Note = "was \"" + Shown(Entry.Name) + "\", a name given before";
      Naming.Name = Unique;
    }
    if (!Naming.Name.empty()) Used.insert(Naming.Name);
    Names.push_back(std::move(Naming));
  }
  return Names;
}
