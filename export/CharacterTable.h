#pragma once
// A game's own text encoding, from a character table file (.tbl): one line per byte,
// "41=A" (the byte in two hex digits, "=", its text). Text hinted in the project file is
// written through it: ca65 strings of the table's characters, with the .charmap lines that
// make ca65 assemble each character as the game's byte, and set back after.
//
// Where each decision is made (CharacterTable.cpp):
//   - what a file may hold: ReadCharacterTable (blank lines and lines starting with "#" or ";"
//     are left out; a key of more than one byte, as tables of byte pairs have, is kept but never
//     written as a character; a byte given twice is a fault, told with its line);
//   - which bytes a ca65 string can carry: StringCharacters (a text of one printable ASCII
//     character other than the quote, each character for one byte only, the lowest);
//   - how a row reads: TextRowOperand ("HEL", $FE, "LO"), CharmapLines.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CharacterTable {
  std::map<std::string, std::string> Entries;  // by key, upper-case hex digits: "41" -> "A"
  friend bool operator==(const CharacterTable&, const CharacterTable&) = default;
};

struct CharacterTableRead {
  CharacterTable Table;
  std::string Error;  // empty when read; otherwise "FILE:LINE: what is wrong"
};
CharacterTableRead ReadCharacterTable(std::string_view Text, const std::string& Path);
std::string CharacterTableText(const CharacterTable& Table);

// Per byte, the character a ca65 string gives it; bytes not here are written as numbers.
using StringCharacterMap = std::map<std::uint8_t, char>;
StringCharacterMap StringCharacters(const CharacterTable& Table);
// The printable ASCII characters as themselves, but the quote: text without a table.
StringCharacterMap AsciiCharacters();

// The rows the project file hints: runs of PRG bytes, each [First, End), sorted: text written
// as .byte rows of strings of Characters, words as .word rows of numbers.
struct HintedRows {
  std::vector<std::pair<std::size_t, std::size_t>> Text;
  std::vector<std::pair<std::size_t, std::size_t>> Words;
  StringCharacterMap Characters;
};

// The operand of a .byte row of Bytes: strings of their characters and numbers between.
std::string TextRowOperand(std::span<const std::uint8_t> Bytes, const StringCharacterMap& Map);

// The .charmap lines that make the characters of Bytes assemble as their bytes (Back: as
// themselves again), for each character whose byte is not its own code.
std::vector<std::string> CharmapLines(std::span<const std::uint8_t> Bytes,
                                      const StringCharacterMap& Map, bool Back);
