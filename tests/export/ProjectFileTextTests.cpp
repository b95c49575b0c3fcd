// The project file's text and the character table's rows, as pure functions: every kind of
// hint is written in its fixed place and order and reads back the same; what a hand-written
// file may spell otherwise (hex or decimal, keys in any order, defaults left out) reads as
// the file nesdis writes; and text rows assemble, through their .charmap lines, back into the
// game's bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CharacterTable.h"
#include "ProjectFile.h"
#include "TomlCharacters.h"

namespace {
// The file after its comment head.
std::string Body(const std::string& Text) { return Text.substr(Text.find("\n[image]")); }

TEST(ProjectFileText, EveryHintIsWrittenInItsPlaceAndReadsBackTheSame) {
  ProjectSettings Settings;
  Settings.Image = "../game.nes";
  Settings.Sha256 = std::string(64, 'a');
  Settings.CodeDataLog = "game.cdl";
  Settings.Labels = {"a.mlb", "game.nes.0.nl"};
  Settings.Report = true;
  ProjectHints& Hints = Settings.Hints;
  Hints.Code = {{0, 0x8100, {}}};
  Hints.Data = {{3, 0xC008, 0xC009, DataKind::Bytes, {}}, {3, 0xC110, 0xC113, DataKind::Words, {}}};
  TableHint Calls;
  Calls.Bank = 3;
  Calls.Address = 0xC100;
  Calls.Count = 2;
  Calls.Stride = 3;
  Calls.BankByte = 2;
  Hints.Tables = {Calls};
  Hints.Inline = {{3, 0xC080, InlineKind::FixedCount, 2, {}}};
  Hints.Calls = {{0x8000, std::nullopt, 0, 2, {}}, {0, 3, 0xC00F, 1, {}}};  // by target, by site
  Hints.Homes = {{0, 0x8000, {}}};
  Hints.Names = {{3, 0xC000, "Start", "power on\n\"here\"", {}},
                 {std::nullopt, 0x10, "Ptr", "", {}}};
  Hints.TextTable = "game.tbl";
  const std::string Text = ProjectFileText(Settings);
  EXPECT_EQ(Body(Text),
            "\n[image]\npath = \"../game.nes\"\nsha256 = \"" + std::string(64, 'a') +
                "\"\n\n[options]\ncdl = \"game.cdl\"\nlabels = [\"a.mlb\", \"game.nes.0.nl\"]\n"
                "addresses = false\nreport = true\n\n[text]\ntable = \"game.tbl\"\n"
                "\n[[code]]\nbank = 0\naddress = 0x8100\n"
                "\n[[data]]\nbank = 3\naddress = 0xC008\nlast = 0xC009\nkind = \"bytes\"\n"
                "\n[[data]]\nbank = 3\naddress = 0xC110\nlast = 0xC113\nkind = \"words\"\n"
                "\n[[table]]\nbank = 3\naddress = 0xC100\ncount = 2\nstride = 3\nlow = 0\n"
                "bank_byte = 2\ncode = true\nrts = false\n"
                "\n[[inline]]\nbank = 3\naddress = 0xC080\nkind = \"fixed-count\"\ncount = 2\n"
                "\n[[call]]\ntarget = 0x8000\nbank = 2\n"
                "\n[[call]]\nsite_bank = 3\nsite = 0xC00F\nbank = 1\n"
                "\n[[home]]\nbank = 0\nwindow = 0x8000\n"
                "\n[[name]]\nbank = 3\naddress = 0xC000\nname = \"Start\"\n"
                "comment = \"power on\\n\\\"here\\\"\"\n"
                "\n[[name]]\naddress = 0x0010\nname = \"Ptr\"\n");
  const ProjectFileRead Read = ReadProjectFile(Text, "nesdis.toml");
  EXPECT_EQ(Read.Error, "");
  EXPECT_TRUE(Read.Settings == Settings);
  // Each hint knows where it stands, for the messages.
  const std::string Before = Text.substr(0, Text.find("\n[[name]]\n") + 1);
  EXPECT_EQ(Read.Settings.Hints.Names[0].Place.Line,
            std::count(Before.begin(), Before.end(), '\n') + 1);
  EXPECT_EQ(Read.Settings.Hints.Names[0].Place.Column, 1u);
}

TEST(ProjectFileText, AHandWrittenFileReadsAsTheOneNesdisWrites) {
  const ProjectFileRead Hand = ReadProjectFile(
      "[[table]]\ncount = 4\naddress = 49152\nbank = 1\n\n"
      "[image]\npath = 'x.nes'\n\n[[inline]]\nkind = \"count-first\"\naddress = 0xc080\nbank = 1\n",
      "mine.toml");
  ASSERT_EQ(Hand.Error, "");
  const ProjectFileRead Written = ReadProjectFile(ProjectFileText(Hand.Settings), "nesdis.toml");
  ASSERT_EQ(Written.Error, "");
  EXPECT_TRUE(Written.Settings == Hand.Settings);
  const TableHint& Table = Written.Settings.Hints.Tables.at(0);
  EXPECT_EQ(Table.Address, 0xC000u);
  EXPECT_EQ(Table.Stride, 2u);
  EXPECT_TRUE(Table.Code);
  EXPECT_EQ(Written.Settings.Hints.Inline.at(0).Kind, InlineKind::CountFirst);
  EXPECT_EQ(Written.Settings.Sha256, "");
}

// Characters beyond ASCII reach the parser only where it never tests them for whitespace: in
// comments and in one-line strings that are values of their own.
TEST(ProjectFileText, CharactersBeyondAsciiOnlyInCommentsAndStringValues) {
  const struct {
    const char* Text;
    std::uint32_t Line, Column;  // of the misplaced character; 0 for none
  } Cases[] = {
      {"name = \"ルーム\" # é\n", 0, 0},
      {"labels = [\"a\", 'é',\n  \"ü\"]\n", 0, 0},
      {"a = { b = \"é\" }\n", 0, 0},
      {"namé = 1\n", 1, 4},
      {"[\"é\"]\n", 1, 3},
      {"a = { \"é\" = 1 }\n", 1, 8},
      {"a = 1\"é\"\n", 1, 7},
      {"a = 0D[\"é\"]\n", 1, 9},
      {"a = \"x\" = \"é\"\n", 1, 12},
      {"a = \"\\é\"\n", 1, 7},
      {"a = 1\nb = \"\"\"\né\"\"\"\n", 3, 1},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    const std::optional<FilePlace> Place = MisplacedBeyondAscii(Case.Text);
    EXPECT_EQ(Place ? Place->Line : 0, Case.Line);
    EXPECT_EQ(Place ? Place->Column : 0, Case.Column);
  }
}

// A fault past characters beyond ASCII is told at its own line and column, and a file of them
// in their places reads them as they are.
TEST(ProjectFileText, AFaultAfterCharactersBeyondAsciiIsToldWhereItIs) {
  const std::string Names = "[[name]]\naddress = 0x10\nname = \"ルーム\" # é\n";
  const ProjectFileRead Good = ReadProjectFile(Names, "nesdis.toml");
  ASSERT_EQ(Good.Error, "");
  EXPECT_EQ(Good.Settings.Hints.Names.at(0).Name, "ルーム");
  const ProjectFileRead Bad = ReadProjectFile(Names + "comment = \"é\" 2\n", "nesdis.toml");
  EXPECT_EQ(Bad.Error.substr(0, 18), "nesdis.toml:4:15: ") << Bad.Error;
}

TEST(CharacterTable, TextRowsAreStringsOfTheTablesCharactersAndNumbersBetween) {
  const CharacterTableRead Read = ReadCharacterTable(
      "\xEF\xBB\xBF; a game\r\n0a=A\r\n0B=B\n41=\"\n42=BB\n43=A\n8081=the\n", "t");
  ASSERT_EQ(Read.Error, "");
  EXPECT_EQ(CharacterTableText(Read.Table), "0A=A\n0B=B\n41=\"\n42=BB\n43=A\n8081=the\n");
  // The quote, a text of two characters, a character another byte has and a pair of bytes
  // stay numbers.
  const StringCharacterMap Map = StringCharacters(Read.Table);
  EXPECT_EQ(Map, (StringCharacterMap{{0x0A, 'A'}, {0x0B, 'B'}}));
  const struct {
    std::vector<std::uint8_t> Bytes;
    const char* Operand;
  } Rows[] = {
      {{0x0A, 0x0B}, "\"AB\""},
      {{0x41, 0x0A, 0x42, 0x43}, "$41, \"A\", $42, $43"},
      {{0x0B, 0xFF}, "\"B\", $FF"},
  };
  for (const auto& Row : Rows) EXPECT_EQ(TextRowOperand(Row.Bytes, Map), Row.Operand);
  const std::vector<std::uint8_t> Used{0x0B, 0x0A, 0x0B, 0x41};
  EXPECT_EQ(CharmapLines(Used, Map, false),
            (std::vector<std::string>{".charmap $41, $0A", ".charmap $42, $0B"}));
  EXPECT_EQ(CharmapLines(Used, Map, true),
            (std::vector<std::string>{".charmap $41, $41", ".charmap $42, $42"}));
  // ASCII text needs no .charmap: each character is its own byte.
  const std::vector<std::uint8_t> Ascii{'H', 'i', '!'};
  EXPECT_EQ(TextRowOperand(Ascii, AsciiCharacters()), "\"Hi!\"");
  EXPECT_TRUE(CharmapLines(Ascii, AsciiCharacters(), false).empty());
}
}  // namespace
