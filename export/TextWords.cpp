#include "TextWords.h"

#include <cstddef>
#include <string_view>

namespace {

// clang-format off
constexpr std::string_view Vowels       = "aeiouyAEIOUY";
constexpr std::string_view NotPlain     = "[]\\^_`{|}~";
constexpr std::size_t PlainShare        = 80;  // per cent of the bytes, at least
constexpr std::size_t LongWord          = 4;   // letters: one such word is enough
constexpr std::size_t ShortWordsLetters = 3;   // letters in words, with a space
constexpr std::size_t AbbreviationMax   = 4;   // letters of an upper-case word without vowels
constexpr std::size_t VowelsLeast       = 15;  // per cent of a word's letters, four or more
constexpr std::size_t VowelsMost        = 80;
constexpr std::size_t MonotonicMaximum  = 8;   // bytes each above (or below) the one before
constexpr std::size_t CountingMaximum   = 4;   // bytes each one above the one before: VWXY
// clang-format on

bool IsLower(std::uint8_t C) { return C >= 'a' && C <= 'z'; }
bool IsUpper(std::uint8_t C) { return C >= 'A' && C <= 'Z'; }
bool IsLetter(std::uint8_t C) { return IsLower(C) || IsUpper(C); }
bool IsVowel(std::uint8_t C) { return Vowels.find(static_cast<char>(C)) != std::string_view::npos; }

bool IsWord(std::span<const std::uint8_t> Word) {
  const std::size_t Length = Word.size();
  if (Length < 2) return false;
  std::size_t Upper = 0;
  std::size_t VowelCount = 0;
  for (std::size_t At = 0; At < Length; ++At) {
    if (IsUpper(Word[At])) ++Upper;
    if (IsVowel(Word[At])) ++VowelCount;
    if (At >= 2 && Word[At] == Word[At - 1] && Word[At] == Word[At - 2]) return false;
  }
  const bool Capitalised = Upper == 1 && IsUpper(Word[0]);
  if (Upper != 0 && Upper != Length && !Capitalised) return false;
  if (Upper == Length && Length <= AbbreviationMax) return true;
  if (VowelCount == 0) return false;
  if (Length < 4) return true;
  bool Alternating = true;
  for (std::size_t At = 2; At < Length; ++At) Alternating = Alternating && Word[At] == Word[At - 2];
  return !Alternating && VowelCount * 100 >= Length * VowelsLeast &&
         VowelCount * 100 <= Length * VowelsMost;
}

// The longest run of bytes each further than the one before in one direction.
std::size_t LongestMonotonic(std::span<const std::uint8_t> Text) {
  std::size_t Longest = Text.empty() ? 0 : 1;
  std::size_t Run = 1;
  int Direction = 0;
  for (std::size_t At = 1; At < Text.size(); ++At) {
    const int Step = Text[At] > Text[At - 1] ? 1 : Text[At] < Text[At - 1] ? -1 : 0;
    Run = Step != 0 && Step == Direction ? Run + 1 : Step != 0 ? 2 : 1;
    Direction = Step;
    if (Run > Longest) Longest = Run;
  }
  return Longest;
}

// The longest run of bytes each one above the one before, as tile numbers count.
std::size_t LongestCount(std::span<const std::uint8_t> Text) {
  std::size_t Longest = Text.empty() ? 0 : 1;
  std::size_t Run = 1;
  for (std::size_t At = 1; At < Text.size(); ++At) {
    Run = Text[At] == Text[At - 1] + 1 ? Run + 1 : 1;
    if (Run > Longest) Longest = Run;
  }
  return Longest;
}

bool RepeatsEverySecond(std::span<const std::uint8_t> Text) {
  if (Text.size() < 6) return false;
  std::size_t Same = 0;
  for (std::size_t At = 2; At < Text.size(); ++At)
    if (Text[At] == Text[At - 2]) ++Same;
  return Same * 2 >= Text.size() - 2;
}

}  // namespace

bool ReadsAsWords(std::span<const std::uint8_t> Text) {
  std::size_t Plain = 0;
  std::size_t Letters = 0;
  std::size_t WordLetters = 0;
  bool Long = false;
  bool Space = false;
  for (std::size_t At = 0; At < Text.size();) {
    const std::uint8_t C = Text[At];
    if (NotPlain.find(static_cast<char>(C)) == std::string_view::npos) ++Plain;
    Space = Space || C == ' ';
    if (!IsLetter(C)) {
      ++At;
      continue;
    }
    std::size_t End = At;
    while (End < Text.size() && IsLetter(Text[End])) ++End;
    Plain += End - At - 1;
    Letters += End - At;
    if (IsWord(Text.subspan(At, End - At))) {
      WordLetters += End - At;
      Long = Long || End - At >= LongWord;
    }
    At = End;
  }
  if (Plain * 100 < Text.size() * PlainShare || WordLetters * 2 < Letters) return false;
  if (!Long && !(Space && WordLetters >= ShortWordsLetters)) return false;
  return LongestMonotonic(Text) < MonotonicMaximum && LongestCount(Text) < CountingMaximum &&
         !RepeatsEverySecond(Text);
}
