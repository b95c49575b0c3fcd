// A character table (.tbl) of arbitrary bytes: read, it never crashes; a table it accepts,
// written back and read again, is the same table; and a row of its text, written as a .byte
// operand of strings and numbers, reads back (each character as the byte .charmap gives it) as
// the bytes it was made of.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CharacterTable.h"

namespace {
// The bytes an operand of TextRowOperand stands for, as ca65 with the charmap would make them.
std::vector<std::uint8_t> Assembled(const std::string& Operand, const StringCharacterMap& Map) {
  std::map<char, std::uint8_t> Byte;
  for (const auto& [Value, Character] : Map) Byte[Character] = Value;
  std::vector<std::uint8_t> Bytes;
  for (std::size_t At = 0; At < Operand.size();) {
    if (Operand[At] == '"') {
      const std::size_t End = Operand.find('"', At + 1);
      if (End == std::string::npos) std::abort();
      for (std::size_t Each = At + 1; Each < End; ++Each) Bytes.push_back(Byte.at(Operand[Each]));
      At = End + 1;
    } else if (Operand[At] == '$') {
      Bytes.push_back(
          static_cast<std::uint8_t>(std::stoul(Operand.substr(At + 1, 2), nullptr, 16)));
      At += 3;
    } else if (Operand.compare(At, 2, ", ") == 0) {
      At += 2;
    } else {
      std::abort();
    }
  }
  return Bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const CharacterTableRead Read = ReadCharacterTable(Text, "game.tbl");
  if (!Read.Error.empty()) {
    if (Read.Error.rfind("game.tbl:", 0) != 0 || !Read.Table.Entries.empty()) std::abort();
    return 0;
  }
  const CharacterTableRead Again = ReadCharacterTable(CharacterTableText(Read.Table), "again");
  if (!Again.Error.empty() || !(Again.Table == Read.Table)) std::abort();
  const StringCharacterMap Map = StringCharacters(Read.Table);
  const std::vector<std::uint8_t> Row(Data, Data + std::min<std::size_t>(Size, 64));
  if (Assembled(TextRowOperand(Row, Map), Map) != Row) std::abort();
  return 0;
}
