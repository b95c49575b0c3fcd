#include "TomlCharacters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::optional<FilePlace> MisplacedBeyondAscii(std::string_view Text) {
  std::uint32_t Line = 1, Column = 0;
  // Line and column of the byte at Index, where Line and Column stood at the byte before.
  const auto Step = [&](std::size_t Index) {
    const auto Byte = static_cast<unsigned char>(Text[Index]);
    if (Byte == '\n') {
      ++Line;
      Column = 0;
    } else if ((Byte & 0xC0) != 0x80) {  // a character's first byte
      ++Column;
    }
    return Byte;
  };
  const auto Fault = [&] { return std::optional<FilePlace>(FilePlace{Line, Column}); };
  bool Value = false;      // after a key's "=" (or in an array of a value), up to the line's end
  bool Begins = false;     // and a value's token may begin here: only blanks since "=", "[" or ","
  std::vector<char> Open;  // the value's open '[' and '{', innermost last
  for (std::size_t At = 0; At < Text.size(); ++At) {
    const unsigned char Byte = Step(At);
    const bool StartsValue = Value && Begins;
    Begins = Begins && (Byte == ' ' || Byte == '\t' || (Byte == '\n' && !Open.empty()));
    if (Byte == '\n') {
      if (Open.empty()) Value = false;
    } else if (Byte >= 0x80) {
      return Fault();
    } else if (Byte == '#') {  // a comment, to the line's end
      while (At + 1 < Text.size() && Text[At + 1] != '\n') Step(++At);
    } else if ((Byte == '"' || Byte == '\'') &&
               Text.substr(At, 3) == std::string(3, static_cast<char>(Byte))) {
      // A multi-line string: ASCII only.
      Step(++At);
      Step(++At);
      const std::size_t End = Text.find(Text.substr(At - 2, 3), At + 1);
      const std::size_t Last = End == std::string_view::npos ? Text.size() : End + 3;
      while (At + 1 < Last)
        if (Step(++At) >= 0x80) return Fault();
    } else if (Byte == '"' || Byte == '\'') {
      // A one-line string: beyond ASCII only as a value of its own, and never escaped.
      bool Escaped = false;
      while (At + 1 < Text.size() && Text[At + 1] != '\n') {
        const unsigned char Inside = Step(++At);
        if (Inside >= 0x80 && (!StartsValue || Escaped)) return Fault();
        if (!Escaped && Inside == Byte) break;
        Escaped = !Escaped && Byte == '"' && Inside == '\\';
      }
    } else if (Byte == '=' && !Value) {  // a second "=" is no key's: the parser stops there
      Value = Begins = true;
    } else if (StartsValue && (Byte == '[' || Byte == '{')) {  // a value's own array or table
      Open.push_back(static_cast<char>(Byte));
      Value = Begins = Byte == '[';  // an inline table's keys come first
    } else if (!Open.empty() && (Byte == ']' || Byte == '}')) {
      Open.pop_back();
      Value = true;
    } else if (Byte == ',' && !Open.empty()) {
      Value = Begins = Open.back() == '[';
    }
  }
  return std::nullopt;
}

std::string AsciiStandIns(std::string_view Text) {
  std::string Plain;
  Plain.reserve(Text.size());
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x80)
      Plain += C;
    else if ((Byte & 0xC0) != 0x80)  // a character's first byte stands for the character
      Plain += 'x';
  }
  return Plain;
}
