/*
 * Turns RAM addresses into the names that operands show, and gathers what those names need as
 * definitions. The constructor loads the user's labels, SetArrays adds the arrays found in the
 * code, and Use then picks a name for one address: the user's first, else one generated for the
 * array or the single byte. Use records each name it hands out, and Definitions and Entries report
 * just those, so they belong after the last Use. SetArrays belongs before the first, because a
 * generated name is kept once made.
 */
#include "RamNames.h"

#include <algorithm>

#include "SourceText.h"

namespace {

// The regions of RAM that get a generated name, one row each.
struct RamRegion {
  std::uint32_t First;
  std::uint32_t Last;
  const char* Prefix;
  int Digits;
};

constexpr RamRegion RamRegions[] = {
    {0x0000, 0x00FF, "ZP_", 2},
    {0x0100, 0x07FF, "RAM_", 4},
};

const RamRegion* RegionOf(std::uint32_t Address) {
  for (const RamRegion& Region : RamRegions)
    if (Address >= Region.First && Address <= Region.Last) return &Region;
  return nullptr;
}

constexpr std::size_t ValueColumn = 12;  // as the register names' column

}  // namespace

RamNames::RamNames(const LabelTable& Table, const std::vector<std::string>& Taken) {
  LabelTable Ram;
  for (const LabelEntry& Entry : Table)
    if (Entry.Space == LabelSpace::Ram && RegionOf(Entry.Address) && !Entry.Name.empty())
      Ram.push_back(Entry);
  // Names[Index] is read below as the result for Ram[Index], so Ram must not be reordered or
  // filtered after this call.
  const std::vector<Ca65Naming> Names = UniqueCa65Names(Ram, Taken);
  TakenNames = Taken;
  for (std::size_t Index = 0; Index < Ram.size(); ++Index) {
    // The comment stands on the definition's line: its lines are joined by spaces.
    std::string Comment = Ram[Index].Comment;
    std::replace(Comment.begin(), Comment.end(), '\n', ' ');
    Comment = CommentText(Comment);
    if (!Names[Index].Note.empty())
      Comment = Names[Index].Note + (Comment.empty() ? "" : "; ") + Comment;
    // A name stops at the end of RAM, and where the next one starts.
    const std::uint32_t Length =
        std::min<std::uint32_t>(Ram[Index].Length, 0x0800 - Ram[Index].Address);
    // Of two labels at one address the later replaces the earlier, though both names stay taken.
    UserNames[Ram[Index].Address] = {Names[Index].Name, Length, Comment};
    TakenNames.push_back(Names[Index].Name);
  }
}

void RamNames::SetArrays(const std::vector<RamArray>& Found) {
  Arrays.clear();
  for (const RamArray& Array : Found) {
    // An array whose first byte a user's longer name holds is the user's.
    std::uint32_t Start = 0;
    // An array starting exactly on a user's name is kept, so that the name can cover all of it;
    // with a 16-byte name at $0300, one at $0304 is dropped.
    if (RegionOf(Array.Base) && !(Find(Array.Base, Start) && Start != Array.Base))
      Arrays[Array.Base] = Array;
  }
}

const RamNames::Named* RamNames::Find(std::uint32_t Address, std::uint32_t& Start) const {
  auto After = UserNames.upper_bound(Address);
  if (After == UserNames.begin()) return nullptr;
  // Only the nearest start at or below Address is tried, which is what ends a long name where the
  // next begins.
  const auto& [First, Entry] = *std::prev(After);
  if (Address - First >= Entry.Length) return nullptr;
  Start = First;
  return &Entry;
}

// Returns an empty string from $0800 up, and records nothing then.
std::string RamNames::Use(std::uint32_t Address) {
  const RamRegion* Region = RegionOf(Address);
  if (!Region) return "";
  std::uint32_t Start = Address;
  const Named* Entry = Find(Address, Start);
  const RamArray* Array = nullptr;
  if (!Entry) {
    const auto After = Arrays.upper_bound(Address);
    if (After != Arrays.begin() &&
        Address - std::prev(After)->first < std::prev(After)->second.Length)
      Array = &std::prev(After)->second;
    if (Array) Start = Array->Base;
    // A user's name on the array's first byte serves its later bytes even when shorter: a one-byte
    // name at $0300 makes $0303 that name+3.
    if (const auto User = UserNames.find(Start); Array && User != UserNames.end())
      Entry = &User->second;
  }
  if (!Entry) {
    // Keyed by the first byte, so later bytes of an array find the same entry.
    auto [Where, Added] = Generated.try_emplace(Start);
    if (Added) {
      Where->second.Name = Array && Array->Name ? std::string(Array->Name)
                                                : Region->Prefix + HexDigits(Start, Region->Digits);
      // The emulators' files give the array as far as the next of the user's names.
      if (Array) {
        // A 64-byte array at $0300 with a user's name at $0310 gets length 16.
        const auto Next = UserNames.upper_bound(Start);
        Where->second.Length = Next != UserNames.end() && Next->first < Start + Array->Length
                                   ? Next->first - Start
                                   : Array->Length;
      }
      // A user may have given some other address this very name.
      while (std::find(TakenNames.begin(), TakenNames.end(), Where->second.Name) !=
             TakenNames.end())
        Where->second.Name += '_';
    }
    Entry = &Where->second;
  }
  // Used keeps pointers into UserNames and Generated, so entries there must not be erased while it
  // is read.
  Used[Start] = Entry;
  return Address == Start ? Entry->Name : Entry->Name + "+" + std::to_string(Address - Start);
}

std::vector<std::string> RamNames::Definitions() const {
  std::vector<std::string> Lines;
  for (const auto& [Address, Entry] : Used) {
    std::string Line = Entry->Name;
    // A name of 12 characters or more still gets one space.
    Line.append(Line.size() < ValueColumn ? ValueColumn - Line.size() : 1, ' ');
    Line += ":= " + HexNumber(Address, Address < 0x100 ? 2 : 4);
    if (!Entry->Comment.empty()) Line += "  ; " + Entry->Comment;
    Lines.push_back(Line);
  }
  return Lines;
}

LabelTable RamNames::Entries() const {
  LabelTable Table;
  for (const auto& [Address, Entry] : Used)
    Table.push_back({LabelSpace::Ram, Address, Entry->Length, Entry->Name, Entry->Comment});
  return Table;
}

// Unlike Entries, this includes names that no operand used.
LabelTable RamNames::UserEntries() const {
  LabelTable Table;
  for (const auto& [Address, Entry] : UserNames)
    Table.push_back({LabelSpace::Ram, Address, Entry.Length, Entry.Name, Entry.Comment});
  return Table;
}
