/*
 * Formats the numbers, columns and comment text of the exported sources.
 */
#include "SourceText.h"

#include <cctype>

std::string HexDigits(unsigned Value, int Digits) {
  static constexpr char Digit[] = "0123456789ABCDEF";
  std::string Text(static_cast<std::size_t>(Digits), '0');
  // Fills from the right, a nibble a turn: 0x1A3F with two digits gives "3F".
  for (int Index = Digits - 1; Index >= 0; --Index, Value >>= 4)
    Text[static_cast<std::size_t>(Index)] = Digit[Value & 0x0F];
  return Text;
}

void PadTo(std::string& Line, std::size_t Column) {
  if (Line.size() < Column)
    Line.append(Column - Line.size(), ' ');
  else
    Line += ' ';
}

std::string Lower(std::string Text) {
  for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Text;
}

std::string CommentText(std::string_view Text) {
  std::string Shown(Text);
  for (char& C : Shown) {
    // Unsigned first: where char is signed, bytes from 0x80 would be negative and pass as below
    // 0x20.
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x20 || Byte == 0x7F || Byte == 0xFF) C = '?';
  }
  return Shown;
}
