#pragma once
// How bytes that are data are written for ca65: cut into rows, each row one line of source.
// Pure functions over the bytes; the caller says which bytes are data and where a row has to
// begin (where a label stands). Every row assembles back to exactly its bytes.
//
// Where each decision is made:
//   - which kind of row a stretch of bytes becomes (fill, text, plain bytes): DataRows
//   - what counts as text and as filler: the thresholds below and IsTextByte; where the
//     caller asks for words (TextRule::Words), what reads as words: TextWords.h
//   - how a row is spelled: DataRowText

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum class DataRowKind {
  Bytes,  // .byte $01,$02,...  at most 16, never across a multiple of 16 in the address
  Text,   // .byte "text"       printable characters ca65 copies as they are
  Fill,   // .res N, $FF        one byte repeated
};

struct DataRow {
  std::size_t Start = 0;  // index into the bytes
  std::size_t Length = 0;
  DataRowKind Kind = DataRowKind::Bytes;
  bool operator==(const DataRow&) const = default;
};

// A run of one byte this long or longer is filler.
constexpr std::size_t FillMinimum = 8;
// Text: this many printable characters or more, with at least TextLettersMinimum letters
// among them. Tile numbers and coordinates often fall in the printable range; a run has to
// look like words before it is written as a string.
constexpr std::size_t TextMinimum = 5;
constexpr std::size_t TextLettersMinimum = 3;
// A longer text is cut into rows of this many characters.
constexpr std::size_t TextRowMaximum = 32;
constexpr std::size_t BytesRowMaximum = 16;

// A character ca65 puts into a string's bytes unchanged (with the target "none" or "nes",
// which translate nothing): the printable ASCII characters but the quote, which would end
// the string. A backslash is taken as it is: ca65 has no escapes unless a feature asks.
bool IsTextByte(std::uint8_t Value);

// Which runs of printable bytes are written as strings. Printable: every run of TextMinimum
// characters with TextLettersMinimum letters (the bank's --ca65 source, as it always was). Words:
// such a run only where it also reads as words (ReadsAsWords, TextWords.h), so that a font's
// bitmaps, a note table or compressed bytes that happen to be printable stay numbers.
enum class TextRule { Printable, Words };

using ByteTest = std::function<bool(std::size_t Index)>;

// The rows of the bytes at Index where IsData(Index), in order. A row never holds a byte that
// is not data, and a byte where StartsRow(Index) is true only as its first. FirstAddress is
// the address of Bytes[0]: plain byte rows break where the address is a multiple of 16.
std::vector<DataRow> DataRows(std::span<const std::uint8_t> Bytes, std::size_t FirstAddress,
                              const ByteTest& IsData, const ByteTest& StartsRow,
                              TextRule Rule = TextRule::Printable);

// The row as ca65 source, without indentation or line end: ".byte $01,$02",
// ".byte \"TEXT\"" or ".res 94, $FF".
std::string DataRowText(std::span<const std::uint8_t> Bytes, const DataRow& Row);
