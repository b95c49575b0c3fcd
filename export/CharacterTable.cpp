/*
 * Reads and writes character tables of "hex=text" lines and uses them to show data bytes as text
 * in ca65 source. ReadCharacterTable fills the table, and StringCharacters reduces it to single
 * bytes with a single printable character. TextRowOperand and CharmapLines must be given the same
 * map: the first writes the strings, the second the .charmap lines that make ca65 turn them back
 * into the original bytes.
 */
#include "CharacterTable.h"

#include <cstdio>
#include <set>

namespace {
std::string HexByte(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "$%02X", Value & 0xFF);
  return Text;
}

// Digits must come in pairs, so "4=A" and "=A" fail, while a key of several bytes such as "8140"
// passes.
bool HexDigits(std::string_view Text) {
  if (Text.empty() || Text.size() % 2 != 0) return false;
  for (const char C : Text)
    if (!((C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'))) return false;
  return true;
}

// Makes "4a" and "4A" one key, so that the duplicate check catches them.
std::string Upper(std::string_view Text) {
  std::string Out(Text);
  for (char& C : Out)
    if (C >= 'a' && C <= 'f') C = static_cast<char>(C - 'a' + 'A');
  return Out;
}

// The quote is left out because it would end the string it stands in.
bool Printable(char C) { return C >= 0x20 && C <= 0x7E && C != '"'; }
}  // namespace

CharacterTableRead ReadCharacterTable(std::string_view Text, const std::string& Path) {
  CharacterTableRead Read;
  if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);  // a UTF-8 byte order mark
  std::size_t Line = 0;
  while (!Text.empty()) {
    // Counted before blank lines and comments are skipped, so that an error names the line as an
    // editor shows it.
    ++Line;
    const std::size_t Break = Text.find('\n');
    std::string_view Row = Text.substr(0, Break);
    // A last line without a break needs its own case: npos + 1 wraps to 0, which would remove
    // nothing and loop forever.
    Text.remove_prefix(Break == std::string_view::npos ? Text.size() : Break + 1);
    while (Row.ends_with('\r')) Row.remove_suffix(1);
    if (Row.empty() || Row.front() == '#' || Row.front() == ';') continue;
    // The first '=' divides the row, so "3D==" gives byte 3D the text "=". Spaces are not trimmed:
    // "20= " maps to a space, but "41 =A" is refused.
    const std::size_t Equals = Row.find('=');
    const auto Fail = [&](const std::string& Why) {
      Read.Error = Path + ":" + std::to_string(Line) + ": " + Why;
      // Drops the entries read so far, so an error comes with an empty table.
      Read.Table = {};
      return Read;
    };
    if (Equals == std::string_view::npos || !HexDigits(Row.substr(0, Equals)))
      return Fail("expected a line such as 41=A (the byte in hex digits, =, its text)");
    const std::string Key = Upper(Row.substr(0, Equals));
    const std::string_view Value = Row.substr(Equals + 1);
    if (Value.empty()) return Fail("byte " + Key + " has no text");
    if (Value.find('\0') != std::string_view::npos)
      return Fail("byte " + Key + "'s text holds a zero byte");
    if (!Read.Table.Entries.emplace(Key, std::string(Value)).second)
      return Fail("byte " + Key + " is given twice");
  }
  return Read;
}

std::string CharacterTableText(const CharacterTable& Table) {
  std::string Out;
  for (const auto& [Key, Value] : Table.Entries) Out += Key + "=" + Value + "\n";
  return Out;
}

StringCharacterMap StringCharacters(const CharacterTable& Table) {
  StringCharacterMap Map;
  // A .charmap gives a character one code only. With 41=A and C1=A, byte 41 is written as "A" and
  // C1 stays a hex byte.
  std::set<char> Taken;
  for (const auto& [Key, Value] : Table.Entries) {
    if (Key.size() != 2 || Value.size() != 1 || !Printable(Value[0])) continue;
    if (!Taken.insert(Value[0]).second) continue;  // the lowest byte keeps the character
    Map[static_cast<std::uint8_t>(std::stoul(Key, nullptr, 16))] = Value[0];
  }
  return Map;
}

StringCharacterMap AsciiCharacters() {
  StringCharacterMap Map;
  for (int C = 0x20; C <= 0x7E; ++C)
    if (Printable(static_cast<char>(C))) Map[static_cast<std::uint8_t>(C)] = static_cast<char>(C);
  return Map;
}

std::string TextRowOperand(std::span<const std::uint8_t> Bytes, const StringCharacterMap& Map) {
  // With A and B mapped to themselves, the bytes 41 42 00 41 give "AB", $00, "A": a mapped byte
  // opens a string or extends the open one, any other closes it first.
  std::string Out;
  bool InString = false;
  for (const std::uint8_t Byte : Bytes) {
    const auto Character = Map.find(Byte);
    if (Character != Map.end()) {
      if (!InString) Out += std::string(Out.empty() ? "" : ", ") + "\"";
      InString = true;
      Out += Character->second;
      continue;
    }
    if (InString) Out += "\"";
    InString = false;
    Out += (Out.empty() ? "" : ", ") + HexByte(Byte);
  }
  return InString ? Out + "\"" : Out;
}

std::vector<std::string> CharmapLines(std::span<const std::uint8_t> Bytes,
                                      const StringCharacterMap& Map, bool Back) {
  // The set leaves one line per distinct byte, in ascending order, however often it occurs.
  std::set<std::uint8_t> Used(Bytes.begin(), Bytes.end());
  std::vector<std::string> Lines;
  for (const std::uint8_t Byte : Used) {
    const auto Character = Map.find(Byte);
    if (Character == Map.end()) continue;
    const auto Code = static_cast<unsigned char>(Character->second);
    // A character that already has the byte's value needs no mapping.
    if (Code == Byte) continue;
    // If byte 0A shows as A, this gives ".charmap $41, $0A"; with Back it gives ".charmap $41,
    // $41", which restores the character's own code.
    Lines.push_back(".charmap " + HexByte(Code) + ", " + HexByte(Back ? Code : Byte));
  }
  return Lines;
}
