#pragma once
// The small pieces every ca65 text the exports write is made of: hexadecimal numbers as ca65
// reads them, columns, lower-case mnemonics. One copy for the bank sources, the project's files
// and the RAM names.

#include <cstddef>
#include <string>
#include <string_view>

// Value in exactly Digits upper-case hexadecimal digits, the higher ones dropped: "0A3F".
std::string HexDigits(unsigned Value, int Digits);
// With ca65's "$": "$3F", "$C123".
inline std::string HexNumber(unsigned Value, int Digits) { return "$" + HexDigits(Value, Digits); }
inline std::string Hex2(unsigned Value) { return HexNumber(Value, 2); }
inline std::string Hex4(unsigned Value) { return HexNumber(Value, 4); }

// Pads Line with spaces to Column, or adds one space where it already reaches it.
void PadTo(std::string& Line, std::size_t Column);

std::string Lower(std::string Text);

// Text from outside (a file name, a user's comment or name) as it stands in a comment of a
// source. ca65 ends the whole file, silently, at a byte 0xFF, and a line at a line feed; every
// other byte passes (NUL too), but an editor breaks lines at a carriage return and shows other
// controls as nothing or not at all. So every control character (a line break too: a caller
// with a text of several lines splits it first), DEL and 0xFF becomes a '?'. Every writer of a
// ca65 text puts such text through this, and nowhere else decides it.
std::string CommentText(std::string_view Text);
