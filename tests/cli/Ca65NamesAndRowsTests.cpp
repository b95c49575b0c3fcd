// What ca65 itself says of the data rows and of the names: every row assembles to its bytes,
// every name Ca65Name gives is taken, and the words it changes are exactly those ca65 refuses.

#include <algorithm>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Ca65Names.h"
#include "DataRows.h"
#include "LabelFiles.h"
#include "LoadSupport.h"
#include "ProgramRun.h"

namespace {
namespace fs = std::filesystem;

class Ca65Says : public FolderTest {
 protected:
  // cl65's run on the source, and the bytes it made (empty when it failed).
  ProgramRun Assemble(const std::string& Source, std::string& Made) {
    WriteFileBytes(Folder / "test.s", Source);
    const ProgramRun Got = RunProgram(
        {"cl65", "-t", "none", "--start-addr", "0xC000", "-o", "test.bin", "test.s"}, Folder);
    Made = Got.Status == 0 ? ReadFileBytes(Folder / "test.bin") : std::string();
    return Got;
  }

  // The lines of the source ca65 reported an error on.
  static std::set<int> ErrorLines(const ProgramRun& Got) {
    std::set<int> Lines;
    const std::regex Error(R"(test\.s\((\d+)\): Error)");
    for (auto It = std::sregex_iterator(Got.Err.begin(), Got.Err.end(), Error);
         It != std::sregex_iterator(); ++It)
      Lines.insert(std::stoi((*It)[1].str()));
    return Lines;
  }
};

std::string RowsSource(const std::vector<std::uint8_t>& Bytes,
                       const std::set<std::size_t>& Labels) {
  std::string Source;
  const auto Rows = DataRows(
      Bytes, 0xC000, [](std::size_t) { return true; },
      [&](std::size_t At) { return Labels.count(At) != 0; });
  for (const DataRow& Row : Rows) {
    if (Labels.count(Row.Start) != 0) Source += "L" + std::to_string(Row.Start) + ":";
    Source += "        " + DataRowText(Bytes, Row) + "\n";
  }
  return Source;
}

TEST_F(Ca65Says, EveryKindOfDataRowAssemblesToItsBytes) {
  std::vector<std::uint8_t> Bytes;
  for (int Value = 0; Value < 256; ++Value) Bytes.push_back(static_cast<std::uint8_t>(Value));
  for (int Value = 0x20; Value < 0x7F; ++Value) Bytes.push_back(static_cast<std::uint8_t>(Value));
  const std::string Texts[] = {"HELLO, WORLD",
                               "say \"cheese\"",
                               "back\\slash \\n",
                               "semi;colon 'quote'",
                               "TOP SCORE            000000",
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"};
  for (const std::string& Text : Texts) Bytes.insert(Bytes.end(), Text.begin(), Text.end());
  for (const int Value : {0x00, 0xFF, 0x20, 0x22})
    Bytes.insert(Bytes.end(), static_cast<std::size_t>(Value + 9),
                 static_cast<std::uint8_t>(Value));
  std::mt19937 Random(1985);
  for (int Index = 0; Index < 2000; ++Index)
    Bytes.push_back(static_cast<std::uint8_t>(Random() % 4 == 0 ? 0xFF : 0x20 + Random() % 0x60));
  std::set<std::size_t> Labels;
  for (std::size_t At = 0; At < Bytes.size(); At += 37 + At % 11) Labels.insert(At);

  const std::string Source = RowsSource(Bytes, Labels);
  std::string Made;
  const ProgramRun Got = Assemble(Source, Made);
  ASSERT_EQ(Got.Status, 0) << Got.Err;
  ASSERT_EQ(Made.size(), Bytes.size());
  const auto Differ =
      std::mismatch(Bytes.begin(), Bytes.end(), Made.begin(),
                    [](std::uint8_t A, char B) { return A == static_cast<std::uint8_t>(B); });
  EXPECT_EQ(Differ.first, Bytes.end()) << "first difference at " << (Differ.first - Bytes.begin());
  // The rows of each kind all came up.
  for (const char* Kind : {".res ", ".byte \"", ".byte $"})
    EXPECT_NE(Source.find(Kind), std::string::npos) << Kind;
}

std::vector<std::string> Words() {
  std::vector<std::string> All;
  const std::string Letters = "abcdefghijklmnopqrstuvwxyz";
  for (const char First : Letters) {
    All.push_back(std::string(1, First));
    for (const char Second : Letters) {
      All.push_back(std::string{First, Second});
      for (const char Third : Letters) All.push_back(std::string{First, Second, Third});
    }
  }
  return All;
}

// Every word of up to three letters, as a label: ca65 refuses exactly the ones IsCa65Name
// refuses, and takes every name Ca65Name makes of them.
TEST_F(Ca65Says, TheWordsCa65RefusesAreExactlyTheReservedOnes) {
  std::string Source = "        .setcpu \"6502X\"\n";
  std::vector<std::string> Lines;
  std::set<int> Refused;
  for (const std::string& Word : Words()) {
    for (const std::string& Spelled :
         {Word, std::string(1, static_cast<char>(std::toupper(Word[0]))) + Word.substr(1)}) {
      Lines.push_back(Spelled);
      if (!IsCa65Name(Spelled)) Refused.insert(static_cast<int>(Lines.size()) + 1);
      Source += Spelled + ": nop\n";
    }
  }
  std::string Made;
  const ProgramRun Got = Assemble(Source, Made);
  EXPECT_EQ(ErrorLines(Got), Refused);
  EXPECT_GT(Refused.size(), 150u);  // the 75 instructions and 5 registers, in two spellings

  std::string Changed = "        .setcpu \"6502X\"\n";
  for (const int Line : Refused)
    Changed += Ca65Name(Lines[static_cast<std::size_t>(Line - 2)]).Name + ": nop\n";
  for (const char* Name : {"@local", "1up", "with space", "a.b", "tab\there", "\xC3\xA4", "@", "9"})
    Changed += Ca65Name(Name).Name + ": nop\n";
  const ProgramRun Taken = Assemble(Changed, Made);
  EXPECT_EQ(Taken.Status, 0) << Taken.Err;
}

}  // namespace
