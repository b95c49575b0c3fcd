#include "DataRows.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "TextWords.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendHex2(std::string& Out, std::uint8_t Value) {
  Out += '$';
  Out += HexDigits[Value >> 4];
  Out += HexDigits[Value & 0x0F];
}

bool IsLetter(std::uint8_t Value) { return std::isalpha(Value) != 0 && Value < 0x80; }

// Cuts one stretch of data, which no label interrupts, into rows.
class RowCutter {
 public:
  RowCutter(std::span<const std::uint8_t> Bytes_, std::size_t FirstAddress_, TextRule Rule_,
            std::vector<DataRow>& Rows_)
      : Bytes(Bytes_), FirstAddress(FirstAddress_), Rule(Rule_), Rows(Rows_) {}

  void Cut(std::size_t Begin, std::size_t End) {
    std::size_t Plain = Begin;  // where the bytes not yet given a row begin
    for (std::size_t At = Begin; At < End;) {
      const std::size_t Same = SameRun(At, End, End - At);
      if (Same >= FillMinimum) {
        AddPlain(Plain, At);
        Rows.push_back({At, Same, DataRowKind::Fill});
        Plain = At += Same;
        continue;
      }
      const auto [Text, IsText] = TextRun(At, End);
      if (GluedBefore(At, Text)) {  // the byte joins the plain ones; the words follow
        ++At;
        continue;
      }
      if (IsText) {
        AddPlain(Plain, At);
        for (std::size_t Piece = 0; Piece < Text; Piece += TextRowMaximum)
          Rows.push_back({At + Piece, std::min(TextRowMaximum, Text - Piece), DataRowKind::Text});
        Plain = At += Text;
        continue;
      }
      // No other part of a run that is not text is text either: it has fewer letters still,
      // and a part of one that does not read as words is written as numbers with it.
      At += std::max<std::size_t>(Text, 1);
    }
    AddPlain(Plain, End);
  }

 private:
  // How many bytes from At are the same as the one at At, counting no further than Limit.
  std::size_t SameRun(std::size_t At, std::size_t End, std::size_t Limit) const {
    std::size_t Length = 1;
    while (Length < Limit && At + Length < End && Bytes[At + Length] == Bytes[At]) ++Length;
    return Length;
  }

  // The run of text characters that starts at At, and whether it reads as text. It stops
  // where filler begins, so that a long run of spaces or of one letter is filler, not text.
  std::pair<std::size_t, bool> TextRun(std::size_t At, std::size_t End) const {
    std::size_t Length = 0;
    std::size_t Letters = 0;
    while (At + Length < End && IsTextByte(Bytes[At + Length]) &&
           SameRun(At + Length, End, FillMinimum) < FillMinimum) {
      if (IsLetter(Bytes[At + Length])) ++Letters;
      ++Length;
    }
    const bool Printable = Length >= TextMinimum && Letters >= TextLettersMinimum;
    return {Length,
            Printable && (Rule == TextRule::Printable || ReadsAsWords(Bytes.subspan(At, Length)))};
  }

  // A string often comes after its length or its screen position, a byte that may be a
  // printable letter or digit too ("PPorted to NES", "8Danger Zone"): where the Text bytes
  // from At read as words without the first, which begin a capitalised word, that byte is a
  // number (under the words rule).
  bool GluedBefore(std::size_t At, std::size_t Text) const {
    if (Rule != TextRule::Words || Text <= TextMinimum) return false;
    return std::isalnum(Bytes[At]) != 0 && std::isupper(Bytes[At + 1]) != 0 &&
           std::islower(Bytes[At + 2]) != 0 && ReadsAsWords(Bytes.subspan(At + 1, Text - 1));
  }

  // Plain byte rows for [Begin, End), broken where the address is a multiple of 16.
  void AddPlain(std::size_t Begin, std::size_t End) {
    for (std::size_t At = Begin; At < End;) {
      const std::size_t ToBoundary = BytesRowMaximum - (FirstAddress + At) % BytesRowMaximum;
      const std::size_t Length = std::min(ToBoundary, End - At);
      Rows.push_back({At, Length, DataRowKind::Bytes});
      At += Length;
    }
  }

  std::span<const std::uint8_t> Bytes;
  std::size_t FirstAddress;
  TextRule Rule;
  std::vector<DataRow>& Rows;
};

}  // namespace

bool IsTextByte(std::uint8_t Value) { return Value >= 0x20 && Value <= 0x7E && Value != '"'; }

std::vector<DataRow> DataRows(std::span<const std::uint8_t> Bytes, std::size_t FirstAddress,
                              const ByteTest& IsData, const ByteTest& StartsRow, TextRule Rule) {
  std::vector<DataRow> Rows;
  RowCutter Cutter(Bytes, FirstAddress, Rule, Rows);
  for (std::size_t At = 0; At < Bytes.size();) {
    if (!IsData(At)) {
      ++At;
      continue;
    }
    std::size_t End = At + 1;
    while (End < Bytes.size() && IsData(End) && !StartsRow(End)) ++End;
    Cutter.Cut(At, End);
    At = End;
  }
  return Rows;
}

std::string DataRowText(std::span<const std::uint8_t> Bytes, const DataRow& Row) {
  std::string Out;
  switch (Row.Kind) {
    case DataRowKind::Fill:
      Out = ".res " + std::to_string(Row.Length) + ", ";
      AppendHex2(Out, Bytes[Row.Start]);
      break;
    case DataRowKind::Text:
      Out = ".byte \"";
      Out.append(Bytes.begin() + static_cast<std::ptrdiff_t>(Row.Start),
                 Bytes.begin() + static_cast<std::ptrdiff_t>(Row.Start + Row.Length));
      Out += '"';
      break;
    case DataRowKind::Bytes:
      Out = ".byte ";
      for (std::size_t At = Row.Start; At < Row.Start + Row.Length; ++At) {
        if (At > Row.Start) Out += ',';
        AppendHex2(Out, Bytes[At]);
      }
      break;
  }
  return Out;
}
