// How data is cut into rows for ca65: filler, text, plain bytes, and where a row must break.
// That each row assembles to its bytes is shown through ca65 in tests/cli.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DataRows.h"
#include "TextWords.h"

namespace {

// Feeds short byte sequences to DataRows and compares the rows it cuts, rendered by DataRowText,
// with the exact ca65 text expected. The table test goes through RowTexts, which turns a case's
// sets of offsets into the two callbacks DataRows asks. A generated sequence then checks coverage
// on the rows' offsets alone, without their text. ReadsAsWords is tested directly on whole
// strings, and the last tests show how TextRule changes the rows cut from the same kind of bytes.
struct RowCase {
  const char* What;
  std::vector<std::uint8_t> Bytes;
  // Address of Bytes[0], which decides where plain rows break. NotData and Labels hold offsets
  // into Bytes instead: a label of 12 with a first address of 0xC000 stands at $C00C.
  std::size_t FirstAddress;
  std::set<std::size_t> NotData;
  std::set<std::size_t> Labels;
  std::vector<std::string> Rows;  // each row's text, in order
};

// A literal passed here becomes a std::string that stops at its first NUL and has no terminator in
// its length, so a test that needs a $00 adds it as a piece of its own through Join.
std::vector<std::uint8_t> Text(const std::string& Characters) {
  return std::vector<std::uint8_t>(Characters.begin(), Characters.end());
}

std::vector<std::uint8_t> Join(std::vector<std::vector<std::uint8_t>> Pieces) {
  std::vector<std::uint8_t> Bytes;
  for (const auto& Piece : Pieces) Bytes.insert(Bytes.end(), Piece.begin(), Piece.end());
  return Bytes;
}

// The parentheses matter: braces would choose the initializer-list constructor and take Count and
// Value as two elements.
std::vector<std::uint8_t> Repeated(std::size_t Count, std::uint8_t Value) {
  return std::vector<std::uint8_t>(Count, Value);
}

// No rule is passed, so the cases run under DataRows's default. Rows refer to their bytes by
// offset, so DataRowText must get the same Bytes the rows were cut from.
std::vector<std::string> RowTexts(const RowCase& Case) {
  const std::vector<DataRow> Rows = DataRows(
      Case.Bytes, Case.FirstAddress, [&](std::size_t At) { return Case.NotData.count(At) == 0; },
      [&](std::size_t At) { return Case.Labels.count(At) != 0; });
  std::vector<std::string> Texts;
  for (const DataRow& Row : Rows) Texts.push_back(DataRowText(Case.Bytes, Row));
  return Texts;
}

TEST(DataRows, FillerTextAndPlainBytesEachWhereTheyBelong) {
  // Several cases sit on both sides of a limit. Eight equal bytes become .res and seven do not;
  // CDEFG, five letters, is text and GAME, four, is not. The 40 letters are cut into 32 and 8.
  // From $C00C a plain row holds four bytes and breaks at $C010, while 40 filler bytes from $C004
  // cross such addresses in one row.
  const RowCase Cases[] = {
      // clang-format off
      {"eight of one byte are filler", Repeated(8, 0xFF), 0xC000, {}, {}, {".res 8, $FF"}},
      {"seven are plain bytes", Repeated(7, 0x00), 0xC000, {}, {},
       {".byte $00,$00,$00,$00,$00,$00,$00"}},
      {"filler runs over the 16-byte rows", Repeated(40, 0x00), 0xC004, {}, {}, {".res 40, $00"}},
      {"words are text", Text("HELLO, WORLD"), 0xC000, {}, {}, {".byte \"HELLO, WORLD\""}},
      {"four characters are not", Text("GAME"), 0xC000, {}, {}, {".byte $47,$41,$4D,$45"}},
      {"nor printable bytes with too few letters", Text("1:2:3"), 0xC000, {}, {},
       {".byte $31,$3A,$32,$3A,$33"}},
      {"a quote ends the text: ca65 strings cannot hold one", Text("AB\"CDEFG"), 0xC000, {}, {},
       {".byte $41,$42,$22", ".byte \"CDEFG\""}},
      {"backslashes and semicolons are taken as they are", Text("A\\B;C'D"), 0xC000, {}, {},
       {".byte \"A\\B;C'D\""}},
      // clang-format on
      {"a long run of spaces after text is filler",
       Join({Text("HELLO"), Repeated(10, ' ')}),
       0xC000,
       {},
       {},
       {".byte \"HELLO\"", ".res 10, $20"}},
      {"long text is cut every 32 characters",
       Text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"),
       0xC000,
       {},
       {},
       {".byte \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef\"", ".byte \"ghijklmn\""}},
      {"plain rows break where the address is a multiple of 16",
       {1, 2, 3, 4, 5, 6, 7, 8},
       0xC00C,
       // clang-format off
       {}, {}, {".byte $01,$02,$03,$04", ".byte $05,$06,$07,$08"}},
      {"a label starts a new row, even inside filler", Repeated(20, 0xFF), 0xC000, {}, {12},
       {".res 12, $FF", ".res 8, $FF"}},
      {"a label inside text", Text("PRESSSTART"), 0xC000, {}, {5},
       {".byte \"PRESS\"", ".byte \"START\""}},
      {"bytes that are not data are left out", {1, 2, 3, 4, 5}, 0xC000, {2}, {},
       {".byte $01,$02", ".byte $04,$05"}},
      {"bytes above $7E are never text", {0x80, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5}, 0xC000, {}, {},
       {".byte $80,$C1,$C2,$C3,$C4,$C5"}},
      // clang-format on
  };
  for (const RowCase& Case : Cases) EXPECT_EQ(RowTexts(Case), Case.Rows) << Case.What;
}

TEST(DataRows, EveryDataByteIsInExactlyOneRow) {
  std::vector<std::uint8_t> Bytes;
  // Each seventh byte is $FF and the others range from 30 to 126, so printable runs are broken up
  // often. Neighbours are never equal, which leaves filler to the table above.
  for (int Index = 0; Index < 3000; ++Index)
    Bytes.push_back(static_cast<std::uint8_t>(Index % 7 == 0 ? 0xFF : (Index * 37) % 97 + 30));
  // The steps 101 and 53 are both prime and first meet again at 5353, beyond the 3000 bytes, so
  // gaps and forced row starts coincide only at offset 0.
  const auto IsData = [](std::size_t At) { return At % 101 != 0; };
  const auto StartsRow = [](std::size_t At) { return At % 53 == 0; };
  for (const TextRule Rule : {TextRule::Printable, TextRule::Words}) {
    // Counts instead of flags, so that a byte placed in two rows shows up as 2. The counts start
    // afresh for each rule.
    std::vector<int> Covered(Bytes.size(), 0);
    for (const DataRow& Row : DataRows(Bytes, 0x8000, IsData, StartsRow, Rule)) {
      for (std::size_t At = Row.Start; At < Row.Start + Row.Length; ++At) {
        ++Covered[At];
        // A forced start may only be the first byte of a row: offset 53 can open one but never lie
        // inside one.
        EXPECT_TRUE(At == Row.Start || !StartsRow(At)) << At;
      }
    }
    for (std::size_t At = 0; At < Bytes.size(); ++At)
      EXPECT_EQ(Covered[At], IsData(At) ? 1 : 0) << At;
  }
}

}  // namespace

namespace {

// Runs that ca65 could write as strings, and whether a person reads them as words.
TEST(TextWords, WordsAndWhatOnlyLooksPrintable) {
  struct WordCase {
    const char* Text;
    bool Words;
    const char* What;
  };
  // No single sign settles a case: dededede has vowels and is refused, while SAVEDATA passes
  // although it is all capitals.
  const WordCase Cases[] = {
      // clang-format off
      {"Good news!",            true,  "a sentence"},
      {"Preschool",             true,  "one long word"},
      {"Vs. CPU",               true,  "short words and a space, one an abbreviation"},
      {"SAVEDATA",              true,  "upper case"},
      {"<Lillie>",              true,  "a name in brackets"},
      {"2 Players",             true,  "a digit and a word"},
      {"    -- Branch tests",   true,  "a word with one vowel in six letters"},
      {"NES-001",               false, "an abbreviation alone is not enough"},
      {"<ff~fff",               false, "a font's glyph: no vowel, brackets and tildes"},
      {"|ff|ff|",               false, "a glyph of bars"},
      {"<fnvff<",               false, "a glyph whose letters have no vowel"},
      {"~wpjd^YTOKFB?;84",      false, "a period table falling byte after byte"},
      {"CDEFGHIJKLMNOPQR",      false, "a character set's codes climbing"},
      {"CDCDCDCD",              false, "a tile row of two tiles taking turns"},
      {"VWXYWT",                false, "tile numbers counting up"},
      {"0123456789ABCDEF",      false, "hexadecimal digits"},
      {"dededede",              false, "two letters taking turns, vowels among them"},
      {"pGpWpgpw G W g w",      false, "letters in no case a word has"},
      {"Hmmm",                  false, "a letter three times in a row"},
      {"xzqwrt",                false, "too few vowels"},
      // clang-format on
  };
  for (const WordCase& Case : Cases) {
    // This local hides the Text helper above, so the bytes are built from the string's iterators.
    const std::string Text = Case.Text;
    const std::vector<std::uint8_t> Bytes(Text.begin(), Text.end());
    EXPECT_EQ(ReadsAsWords(Bytes), Case.Words) << Case.What << ": " << Text;
  }
}

// The project asks for words; the bank's --ca65 source keeps every printable run as text.
TEST(DataRows, UnderTheWordsRuleAPrintableGlyphIsBytesAndAMessageText) {
  const std::vector<std::uint8_t> Bytes =
      Join({{0x00}, Text("<ff~fff"), {0x00}, Text("Press Start"), {0x00}});
  // With all bytes data and no labels, differences between the two results come from the rule
  // alone.
  const auto All = [](std::size_t) { return true; };
  const auto None = [](std::size_t) { return false; };
  const auto Texts = [&](TextRule Rule) {
    std::vector<std::string> Rows;
    for (const DataRow& Row : DataRows(Bytes, 0xC000, All, None, Rule))
      Rows.push_back(DataRowText(Bytes, Row));
    return Rows;
  };
  // A refused run gets no row of its own: the glyph's seven bytes join the zeros on both sides in
  // one plain row of nine, which ends before the break at $C010.
  EXPECT_EQ(Texts(TextRule::Words),
            (std::vector<std::string>{".byte $00,$3C,$66,$66,$7E,$66,$66,$66,$00",
                                      ".byte \"Press Start\"", ".byte $00"}));
  // Here the glyph is text, so it parts the zeros around it and the same bytes give five rows
  // instead of three.
  EXPECT_EQ(Texts(TextRule::Printable),
            (std::vector<std::string>{".byte $00", ".byte \"<ff~fff\"", ".byte $00",
                                      ".byte \"Press Start\"", ".byte $00"}));
}

// A string after its length or screen position, where that byte is printable too: the byte is a
// number and the words text. Tiles counting up that read as words without their first byte do
// not begin with a capital word, and stay numbers.
TEST(DataRows, UnderTheWordsRuleALengthBeforeTheWordsIsANumber) {
  const auto All = [](std::size_t) { return true; };
  const auto None = [](std::size_t) { return false; };
  const auto Texts = [&](const std::vector<std::uint8_t>& Bytes) {
    std::vector<std::string> Rows;
    for (const DataRow& Row : DataRows(Bytes, 0xC000, All, None, TextRule::Words))
      Rows.push_back(DataRowText(Bytes, Row));
    return Rows;
  };
  // The first P, $50, is split off and joins the plain row of the $00 before it. In the next case
  // nothing precedes the $30, so it is a row by itself.
  EXPECT_EQ(Texts(Join({{0x00}, Text("PPorted to NES"), {0x00}})),
            (std::vector<std::string>{".byte $00,$50", ".byte \"Ported to NES\"", ".byte $00"}));
  EXPECT_EQ(Texts(Join({Text("0Audio"), {0xFF}})),
            (std::vector<std::string>{".byte $30", ".byte \"Audio\"", ".byte $FF"}));
  EXPECT_EQ(Texts(Text("VWXYWT")), (std::vector<std::string>{".byte $56,$57,$58,$59,$57,$54"}));
}

}  // namespace
