/*
 * Reads and writes label tables as Mesen's .mlb and FCEUX's .nl text. Both readers cut the text
 * into lines, pass over those that do not parse, and gather entries in a map keyed by space and
 * address, from which TableOf makes a sorted table with one entry per place. For a repeated place
 * the Mesen reader keeps the last line and the FCEUX reader the first. An .nl line holds only a
 * CPU address, so ReadFceuxNames has to be told the bank, which KindOfLabelFile takes from the
 * file's name; WriteFceuxNames splits a table into one text per bank and one for everything
 * outside PRG.
 */
#include "LabelFiles.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Digits are put in front from the lowest up, and the loop runs once even for 0, which gives "0".
// MinimumDigits only pads: 0x12345 with 4 stays "12345".
std::string Hex(std::uint64_t Value, int MinimumDigits) {
  std::string Text;
  do {
    Text.insert(Text.begin(), HexDigits[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);
  if (Text.size() < static_cast<std::size_t>(MinimumDigits))
    Text.insert(0, static_cast<std::size_t>(MinimumDigits) - Text.size(), '0');
  return Text;
}

// The cast matters here and below: the <cctype> functions are undefined for a negative char, which
// a byte above 0x7F may be.
bool IsHexDigit(char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; }
bool IsSpace(char C) { return std::isspace(static_cast<unsigned char>(C)) != 0; }

// A whole field of 1 to 8 hex digits.
bool ParseHex(std::string_view Text, std::uint32_t& Value) {
  // Eight digits fill 32 bits; a ninth would push the first one out. On a bad digit Value is left
  // partly built, so it counts only when the result is true.
  if (Text.empty() || Text.size() > 8) return false;
  Value = 0;
  for (const char C : Text) {
    if (!IsHexDigit(C)) return false;
    const int Digit = std::isdigit(static_cast<unsigned char>(C)) != 0
                          ? C - '0'
                          : std::toupper(static_cast<unsigned char>(C)) - 'A' + 10;
    Value = (Value << 4) | static_cast<std::uint32_t>(Digit);
  }
  return true;
}

std::string_view TrimRight(std::string_view Text) {
  while (!Text.empty() && IsSpace(Text.back())) Text.remove_suffix(1);
  return Text;
}

std::string_view TrimLeft(std::string_view Text) {
  while (!Text.empty() && IsSpace(Text.front())) Text.remove_prefix(1);
  return Text;
}

// The lines of a text, broken at "\r\n", "\n" or "\r" when Returns, at "\n" alone otherwise.
std::vector<std::string_view> Lines(std::string_view Text, bool Returns) {
  // The views point into Text, which has to outlive them. Without Returns a '\r' stays at the end
  // of its line, where the FCEUX reader trims it off as a blank.
  std::vector<std::string_view> Result;
  std::size_t Begin = 0;
  for (std::size_t At = 0; At < Text.size(); ++At) {
    const bool Break = Text[At] == '\n' || (Returns && Text[At] == '\r');
    if (!Break) continue;
    Result.push_back(Text.substr(Begin, At - Begin));
    // Steps over the '\n' of a "\r\n" pair, which would otherwise add an empty line.
    if (Returns && Text[At] == '\r' && At + 1 < Text.size() && Text[At + 1] == '\n') ++At;
    Begin = At + 1;
  }
  // A last line without a break still counts, while a break at the very end adds no empty line
  // after it.
  if (Begin < Text.size()) Result.push_back(Text.substr(Begin));
  return Result;
}

using LabelKey = std::pair<LabelSpace, std::uint32_t>;
using LabelMap = std::map<LabelKey, LabelEntry>;

// The map's order becomes the table's: by space, then by address.
LabelTable TableOf(LabelMap&& Map) {
  LabelTable Table;
  Table.reserve(Map.size());
  for (auto& Entry : Map) Table.push_back(std::move(Entry.second));
  return Table;
}

// ---- Mesen ----

struct MesenPrefix {
  std::string_view Prefix;
  LabelSpace Space;
  bool Written;  // the one the writer uses: Mesen 1's, which Mesen 2 reads as well
};

// Each space has exactly one row marked Written, the one MesenPrefixOf finds. The reader compares
// the whole field, case included, with every row.
constexpr MesenPrefix MesenPrefixes[] = {
    // clang-format off
    {"P", LabelSpace::Prg, true},
    {"R", LabelSpace::Ram, true},
    {"G", LabelSpace::Register, true},
    {"S", LabelSpace::SaveRam, true},
    {"W", LabelSpace::WorkRam, true},
    {"NesPrgRom", LabelSpace::Prg, false},
    {"NesInternalRam", LabelSpace::Ram, false},
    {"NesMemory", LabelSpace::Register, false},
    {"NesSaveRam", LabelSpace::SaveRam, false},
    {"NesWorkRam", LabelSpace::WorkRam, false},
    // clang-format on
};

std::string_view MesenPrefixOf(LabelSpace Space) {
  for (const MesenPrefix& Row : MesenPrefixes)
    if (Row.Space == Space && Row.Written) return Row.Prefix;
  return "P";
}

// "1234" or "1234-1240" (both ends named) into an address and a length.
bool ParseMesenAddress(std::string_view Text, std::uint32_t& Address, std::uint32_t& Length) {
  // "1234-1240" gives address 0x1234 and length 13, as the end is part of the range. An end equal
  // to the start is refused too, so one byte is written without a dash.
  const std::size_t Dash = Text.find('-');
  if (Dash == std::string_view::npos) {
    Length = 1;
    return ParseHex(Text, Address);
  }
  std::uint32_t Last = 0;
  if (!ParseHex(Text.substr(0, Dash), Address) || !ParseHex(Text.substr(Dash + 1), Last))
    return false;
  // Mesen refuses an end before the start; a range of all 2^32 addresses has no length.
  if (Last <= Address || (Address == 0 && Last == 0xFFFFFFFF)) return false;
  Length = Last - Address + 1;
  return true;
}

std::string MesenComment(std::string_view Text) {
  std::string Comment;
  for (std::size_t At = 0; At < Text.size(); ++At) {
    // Only a backslash followed by "n" is turned into a line break; any other backslash stays as
    // it is, also one that ends the text.
    if (Text[At] == '\\' && At + 1 < Text.size() && Text[At + 1] == 'n') {
      Comment += '\n';
      ++At;
    } else {
      Comment += Text[At];
    }
  }
  return Comment;
}

// ---- FCEUX ----

// The banks whose offsets a label entry can hold: 4 GB of PRG, far more than any image has.
constexpr std::uint64_t FceuxBanks = (std::uint64_t{1} << 32) / FceuxBankBytes;

// The mask needs FceuxBankBytes to be a power of two, and Bank has to be below FceuxBanks for the
// result to fit 32 bits. With 16 KB banks, $8010 and $C010 in bank 2 both give 0x8010.
std::uint32_t PrgOffsetInBank(std::size_t Bank, std::uint32_t CpuAddress) {
  return static_cast<std::uint32_t>(Bank * FceuxBankBytes + (CpuAddress & (FceuxBankBytes - 1)));
}

// One "$ADDR[/SIZE]#Name#Comment" line; false when FCEUX would not take it.
bool ParseFceuxLine(std::string_view Line, std::uint32_t& Address, std::uint32_t& Length,
                    std::string& Name, std::string& Comment) {
  // The caller has already seen the '$'. "$C010/20#Table#text" gives address 0xC010 and length 32,
  // the size being hex too. When the result is false, the outputs may be half filled and are to be
  // thrown away.
  std::size_t At = 1;  // after the '$'
  while (At < Line.size() && IsHexDigit(Line[At])) ++At;
  if (!ParseHex(Line.substr(1, At - 1), Address)) return false;
  Length = 1;
  if (At < Line.size() && Line[At] == '/') {
    const std::size_t SizeBegin = ++At;
    while (At < Line.size() && IsHexDigit(Line[At])) ++At;
    std::uint32_t Size = 0;
    // A slash with no digits passes, and like a size of 0 it counts as one byte.
    if (At > SizeBegin && !ParseHex(Line.substr(SizeBegin, At - SizeBegin), Size)) return false;
    Length = std::max<std::uint32_t>(Size, 1);
  }
  if (At >= Line.size() || Line[At] != '#') return false;
  const std::string_view Rest = Line.substr(At + 1);
  // The second '#' is required even when no comment follows. Later ones belong to the comment.
  const std::size_t NameEnd = Rest.find('#');
  if (NameEnd == std::string_view::npos) return false;
  Name = TrimRight(TrimLeft(Rest.substr(0, NameEnd)));
  Comment = TrimRight(TrimLeft(Rest.substr(NameEnd + 1)));
  return true;
}

// A comment as an .nl file holds it: the first line after the name, each further one on a
// line of its own after a backslash. The reader drops blanks at either end of the first line, at
// the end of the others, and a further line that is blank, so neither is written.
std::vector<std::string_view> FceuxCommentLines(std::string_view Comment) {
  std::vector<std::string_view> Kept;
  for (const std::string_view Line : Lines(Comment, false)) {
    // The first line is kept even when blank. Otherwise the second line would move up beside the
    // name, and the comment would read back without its leading line break.
    if (Kept.empty()) {
      Kept.push_back(TrimRight(TrimLeft(Line)));
      continue;
    }
    if (!TrimRight(Line).empty()) Kept.push_back(TrimRight(Line));
  }
  return Kept;
}

void AppendFceuxLine(std::string& Out, std::uint32_t CpuAddress, const LabelEntry& Entry) {
  Out += '$' + Hex(CpuAddress, 4);
  if (Entry.Length > 1) Out += '/' + Hex(Entry.Length, 1);
  std::string Name(TrimRight(TrimLeft(Entry.Name)));
  // A '#' would end the name early when the line is read back, so "A#B" is written as "A_B".
  std::replace(Name.begin(), Name.end(), '#', '_');
  Out += '#' + Name + '#';
  const std::vector<std::string_view> Comment = FceuxCommentLines(Entry.Comment);
  for (std::size_t Index = 0; Index < Comment.size(); ++Index) {
    if (Index > 0) Out += "\n\\";
    Out += Comment[Index];
  }
  Out += '\n';
}

}  // namespace

LabelTable ReadMesenLabels(std::string_view Text) {
  LabelMap Map;
  for (const std::string_view Line : Lines(Text, true)) {
    // Type, address, name, comment: the comment alone may hold colons.
    std::array<std::string_view, 4> Fields;
    // Count is the number of colons used, at most three. "P:10:Name" stops at 2 with the name as
    // the rest of the line; in "P:10:Name:a:b" it is 3 and the comment is "a:b".
    std::size_t Count = 0;
    std::size_t Begin = 0;
    for (; Count < 3; ++Count) {
      const std::size_t Colon = Line.find(':', Begin);
      if (Colon == std::string_view::npos) break;
      Fields[Count] = Line.substr(Begin, Colon - Begin);
      Begin = Colon + 1;
    }
    if (Count < 2) continue;
    Fields[Count] = Line.substr(Begin);
    const auto Prefix =
        std::find_if(std::begin(MesenPrefixes), std::end(MesenPrefixes),
                     [&](const MesenPrefix& Row) { return Row.Prefix == Fields[0]; });
    LabelEntry Entry;
    if (Prefix == std::end(MesenPrefixes) ||
        !ParseMesenAddress(Fields[1], Entry.Address, Entry.Length))
      continue;
    Entry.Space = Prefix->Space;
    Entry.Name = Fields[2];
    if (Count == 3) Entry.Comment = MesenComment(Fields[3]);
    // Dropped before it reaches the map, so an empty line cannot replace an earlier entry for the
    // same place.
    if (Entry.Name.empty() && Entry.Comment.empty()) continue;
    Map.insert_or_assign({Entry.Space, Entry.Address}, std::move(Entry));
  }
  return TableOf(std::move(Map));
}

std::string WriteMesenLabels(const LabelTable& Table) {
  std::string Out;
  for (const LabelEntry& Entry : Table) {
    Out += std::string(MesenPrefixOf(Entry.Space)) + ':' + Hex(Entry.Address, 4);
    // The end is the last byte, not the one after it: 0x1234 with length 13 gives "1234-1240". The
    // sum is taken in 64 bits so that it cannot wrap.
    if (Entry.Length > 1)
      Out += '-' + Hex(static_cast<std::uint64_t>(Entry.Address) + Entry.Length - 1, 4);
    Out += ':' + Entry.Name;
    if (!Entry.Comment.empty()) {
      // Each line break as the two characters \n, as Mesen writes it.
      const std::string Comment = Entry.Comment + '\n';
      // Lines gives no empty line after a final break, so the '\n' added above keeps a break that
      // ends the comment: "A\n" gives "A" and "", written as ":A\n". Parts points into Comment,
      // which therefore has to be a variable that lives through the loop.
      const std::vector<std::string_view> Parts = Lines(Comment, true);
      for (std::size_t Index = 0; Index < Parts.size(); ++Index)
        Out += (Index == 0 ? ":" : "\\n") + std::string(Parts[Index]);
    }
    Out += '\n';
  }
  return Out;
}

SpaceAddress SpaceOfCpuAddress(std::uint32_t CpuAddress) {
  // $0810 becomes 0x0010, so names given to two mirrors of one byte meet at the same key.
  if (CpuAddress < 0x2000) return {LabelSpace::Ram, CpuAddress & 0x07FF};  // and its mirrors
  if (CpuAddress < 0x6000) return {LabelSpace::Register, CpuAddress};
  // Everything from $6000 up ends here, so the caller has to keep out $8000 and above, as
  // ReadFceuxNames does.
  return {LabelSpace::SaveRam, CpuAddress - 0x6000};
}

LabelTable ReadFceuxNames(std::string_view Text, std::size_t Bank) {
  // A bank past the limit would have its offset cut to 32 bits and land on another bank's bytes.
  if (Bank != RamFile && Bank >= FceuxBanks) return {};
  LabelMap Map;
  // The pointer stays good while entries are added, because std::map does not move its elements.
  LabelEntry* Last = nullptr;  // the entry a '\' line continues
  for (const std::string_view Line : Lines(Text, false)) {
    if (!Line.empty() && Line[0] == '\\') {
      const std::string_view More = TrimRight(Line.substr(1));
      if (Last && !More.empty()) Last->Comment += '\n' + std::string(More);
      continue;
    }
    // Cleared before the line is judged, so that the '\' lines after a rejected one are dropped
    // with it and do not join an earlier comment.
    Last = nullptr;
    LabelEntry Entry;
    std::uint32_t CpuAddress = 0;
    if (Line.empty() || Line[0] != '$' ||
        !ParseFceuxLine(Line, CpuAddress, Entry.Length, Entry.Name, Entry.Comment))
      continue;
    if (Bank == RamFile) {
      if (CpuAddress >= 0x8000) continue;
      const SpaceAddress Place = SpaceOfCpuAddress(CpuAddress);
      Entry.Space = Place.Space;
      Entry.Address = Place.Address;
    } else {
      if (CpuAddress < 0x8000 || CpuAddress > 0xFFFF) continue;
      Entry.Space = LabelSpace::Prg;
      Entry.Address = PrgOffsetInBank(Bank, CpuAddress);
    }
    // FCEUX keeps the first name it meets for an address.
    const auto [Where, Added] = Map.try_emplace({Entry.Space, Entry.Address}, std::move(Entry));
    // For a repeated address Last stays null, and the repeat's further comment lines go the same
    // way as its name.
    if (Added) Last = &Where->second;
  }
  // A name or comment alone is kept; a line with neither says nothing.
  std::erase_if(Map, [](const auto& Entry) {
    // Tested only after the loop, since a '\' line may still give an entry its comment. Until then
    // an empty entry holds its address, and later lines for it are not taken.
    return Entry.second.Name.empty() && Entry.second.Comment.empty();
  });
  return TableOf(std::move(Map));
}

std::map<std::size_t, std::string> WriteFceuxNames(const LabelTable& Table,
                                                   const PrgPlacing& Window) {
  // Keyed by bank, or by RamFile for the other spaces; a file exists only once an entry is written
  // to it.
  std::map<std::size_t, std::string> Files;
  for (const LabelEntry& Entry : Table) {
    std::uint32_t CpuAddress = Entry.Address;
    std::size_t File = RamFile;
    switch (Entry.Space) {
      case LabelSpace::Prg:
        // With 16 KB banks, offset 0x8010 goes to bank 2. If Window places it at $C000 or above,
        // it is written as $C010.
        File = Entry.Address / FceuxBankBytes;
        // Only the low 14 bits say the byte when the file is read again.
        CpuAddress = (Window(Entry.Address) & 0xC000) | (Entry.Address & 0x3FFF);
        break;
      case LabelSpace::Ram:
        // The continue goes on to the next entry, leaving out an address that has no place in the
        // file; a break only leaves the switch.
        if (Entry.Address >= 0x0800) continue;
        break;
      case LabelSpace::Register:
        if (Entry.Address < 0x2000 || Entry.Address >= 0x6000) continue;
        break;
      case LabelSpace::SaveRam:
      case LabelSpace::WorkRam:
        // Both spaces share the 8 KB at $6000-$7FFF, and an offset past it would run into PRG
        // addresses. Read back, either one comes out as SaveRam.
        if (Entry.Address >= 0x2000) continue;
        CpuAddress = 0x6000 + Entry.Address;
        break;
    }
    AppendFceuxLine(Files[File], CpuAddress, Entry);
  }
  return Files;
}

std::string FceuxFileName(const std::string& ImagePath, std::size_t Bank) {
  // The bank is in hex without padding: bank 10 of "game.nes" is "game.nes.A.nl".
  return ImagePath + (Bank == RamFile ? std::string(".ram") : '.' + Hex(Bank, 1)) + ".nl";
}

LabelFileName KindOfLabelFile(std::string_view Path) {
  const auto EndsWith = [&](std::string_view Tail) {
    // A path shorter than the tail has to be turned away first, or the subtraction below would
    // point before its beginning.
    if (Path.size() < Tail.size()) return false;
    return std::equal(Tail.begin(), Tail.end(),
                      Path.end() - static_cast<std::ptrdiff_t>(Tail.size()), [](char A, char B) {
                        return std::tolower(static_cast<unsigned char>(A)) ==
                               std::tolower(static_cast<unsigned char>(B));
                      });
  };
  if (EndsWith(".mlb")) return {LabelFileKind::Mesen, 0};
  if (EndsWith(".ram.nl")) return {LabelFileKind::FceuxRam, 0};
  if (!EndsWith(".nl")) return {};
  const std::string_view Stem = Path.substr(0, Path.size() - 3);
  const std::size_t Dot = Stem.rfind('.');
  std::uint32_t Bank = 0;
  // "game.nes.1F.nl" is bank 31. "game.nes.nl" is no bank file, as "nes" is not a hex number.
  if (Dot == std::string_view::npos || !ParseHex(Stem.substr(Dot + 1), Bank) || Bank >= FceuxBanks)
    return {};
  return {LabelFileKind::FceuxBank, Bank};
}
