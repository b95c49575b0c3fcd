/*
 * Builds the texts that loading each fixture image should produce, and compares such texts. A
 * listing joins hand-written code lines, or a stored head file, with data lines generated from the
 * image's own bytes, so the ranges passed to DataLines must begin right after the code and include
 * both ends. Block files give one start and stop per line, the stop being the first address after
 * the block, in table order and with repeats kept. SameText then reports the first difference
 * between an actual and an expected text.
 */
#include "ExpectedOutputs.h"

#include <algorithm>
#include <cstddef>

#include "LoadSupport.h"

namespace {
std::string Image(const std::string& Name) { return ReadFileBytes(FixtureImage(Name)); }
}  // namespace

std::string WorkedExampleListing() {
  return ExpectedFile("WorkedExample.head.txt") + DataLines(Image("WorkedExample"), 0xC031, 0xFFF9);
}

std::string WorkedExampleBlockFile() { return ExpectedFile("WorkedExample.1.txt"); }

std::string ProgramListing() {
  return ExpectedFile("Program.head.txt") + DataLines(Image("Program"), 0xC0D0, 0xFFF9);
}

std::string ProgramBlockFile() { return ExpectedFile("Program.1.txt"); }

// Code at the top follows the data here, so no data lines run up to $FFF9: the JMP starts there
// and its operand takes $FFFA and $FFFB.
std::string EndOfBankListing() {
  return CrLfLines({"C000:\tSEI", "\tJMP FFF4", "C004:\tRTI", "C005:\tRTI"}) +
         DataLines(Image("EndOfBank"), 0xC006, 0xFFF3) +
         CrLfLines({"FFF4:\tLDA #$00", "\tSTA $2000", "\tJMP C004"});
}

std::string EndOfBankBlockFile() {
  return CrLfLines({"C005 C006", "C000 C004", "FFF4 FFFC", "C004 C005"});
}

std::string TwoBanksListing() {
  return CrLfLines({"C000:\tJSR C007", "\tJMP C000", "C006:\tRTI", "C007:\tRTS"}) +
         DataLines(Image("TwoBanks"), 0xC008, 0xFFF9);
}

std::string TwoBanksBlockFile() {
  return CrLfLines({"C006 C007", "C000 C006", "C000 C006", "C007 C008", "C006 C007"});
}

// With Z known clear, BNE is always taken and the two bytes it skips stay data; otherwise they are
// traced as LDA #$01. Either way the code part ends at $C004, so the data starts at $C005.
std::string FlagCarryListing(bool StartsWithZClear) {
  const std::string Head =
      StartsWithZClear ? CrLfLines({"C000:\tBNE C004", "\t.DB A9", "\t.DB 01", "C004:\tRTS"})
                       : CrLfLines({"C000:\tBNE C004", "\tLDA #$01", "C004:\tRTS"});
  return Head + DataLines(Image("FlagCarry"), 0xC005, 0xFFF9);
}

std::string FlagCarryBlockFile(bool StartsWithZClear) {
  return StartsWithZClear ? CrLfLines({"C000 C002", "C004 C005", "C000 C002"})
                          : CrLfLines({"C000 C005", "C004 C005", "C000 C002"});
}

std::string BlankListing() { return DataLines(Image("Blank"), 0xC000, 0xFFF9); }

std::string BlankBlockFile() { return CrLfLines({"0000 0000", "0000 0000"}); }

// The byte at $EAEA is data but carries a label, so it is written by hand between two runs of data
// lines.
std::string EndlessListing() {
  const std::string Bytes = Image("Endless");
  return DataLines(Bytes, 0xC000, 0xEAE9) + CrLfLines({"EAEA:\t.DB F0"}) +
         DataLines(Bytes, 0xEAEB, 0xFFF9);
}

std::string EndlessBlockFile() {
  std::string Text;
  // Start equals stop, so each block is empty; the repeats fill the block table to its 16384
  // entries.
  for (int I = 0; I < 16384; ++I) Text += "EAEA EAEA\r\n";
  return Text;
}

::testing::AssertionResult SameText(const std::string& Actual, const std::string& Expected) {
  if (Actual == Expected) return ::testing::AssertionSuccess();
  // The form with four iterators stops at the shorter text's end, so when one text is a prefix of
  // the other, Offset is the shorter length.
  const auto Differ = std::mismatch(Actual.begin(), Actual.end(), Expected.begin(), Expected.end());
  const auto Offset = static_cast<std::size_t>(Differ.first - Actual.begin());
  // The search starts before the differing byte, since a newline there still belongs to the line
  // being reported. At offset 0, subtracting would wrap round, hence the guard.
  const std::size_t LineStart = Actual.rfind('\n', Offset == 0 ? 0 : Offset - 1);
  const std::size_t From = LineStart == std::string::npos || Offset == 0 ? 0 : LineStart + 1;
  const auto LineNumber =
      std::count(Actual.begin(), Actual.begin() + static_cast<long>(From), '\n') + 1;
  // Both texts agree up to Offset and From is not beyond it, so one line start fits both.
  auto LineAt = [From](const std::string& Text) {
    if (From >= Text.size()) return std::string("(end of text)");
    const std::size_t End = Text.find('\n', From);
    return Text.substr(From, End == std::string::npos ? std::string::npos : End + 1 - From);
  };
  ::testing::Message Detail;
  Detail << "texts differ at byte " << Offset << ", line " << LineNumber
         << "\n  actual:   " << ::testing::PrintToString(LineAt(Actual))
         << "\n  expected: " << ::testing::PrintToString(LineAt(Expected))
         << "\n  sizes: " << Actual.size() << " and " << Expected.size() << " bytes";
  return ::testing::AssertionFailure() << Detail;
}
