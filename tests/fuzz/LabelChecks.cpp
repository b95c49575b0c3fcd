/*
 * Checks a label table by its contents alone, so the same checks serve any label format. The round
 * trip takes its writer and reader as arguments. The ca65 check looks first at each name by
 * itself, then at the whole set for duplicates. The first property that fails aborts through
 * Require.
 */
#include "LabelChecks.h"

#include <set>
#include <tuple>

#include "FuzzSupport.h"

namespace {

// Spells out the character rule by hand as a second opinion on IsCa65Name; it knows nothing of
// reserved words.
bool LooksLikeAName(const std::string& Name) {
  if (Name.empty() || (Name[0] >= '0' && Name[0] <= '9')) return false;
  for (const char C : Name)
    if (!((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_'))
      return false;
  return true;
}

}  // namespace

void CheckTableShape(const LabelTable& Table) {
  for (std::size_t Index = 0; Index < Table.size(); ++Index) {
    const LabelEntry& Entry = Table[Index];
    Require(Entry.Length >= 1, "an entry names no byte");
    Require(!Entry.Name.empty() || !Entry.Comment.empty(), "an entry has neither name nor comment");
    // Strictly less, so a repeated pair of space and address fails as well as a wrong order.
    if (Index > 0)
      Require(std::tie(Table[Index - 1].Space, Table[Index - 1].Address) < std::tie(Entry.Space, Entry.Address),
              "the table is not sorted by space and address, one entry each");
  }
}

void CheckRoundTrip(const LabelTable& Table, const std::function<std::string(const LabelTable&)>& Write,
                    const std::function<LabelTable(const std::string&)>& Read) {
  const std::string Text = Write(Table);
  const LabelTable Again = Read(Text);
  Require(Again == Table, "the table written and read again differs");
  Require(Write(Again) == Text, "the table read again is written differently");
}

void CheckCa65Names(const LabelTable& Table) {
  for (const LabelEntry& Entry : Table) {
    const Ca65Naming Naming = Ca65Name(Entry.Name);
    Require(Naming.Name.empty() == Entry.Name.empty(), "a name vanished or appeared");
    if (Entry.Name.empty()) continue;
    Require(LooksLikeAName(Naming.Name) && IsCa65Name(Naming.Name), "a changed name is still not a ca65 name");
    // Reads as an implication: a name that was already valid must come back unchanged and without
    // a note.
    Require(!IsCa65Name(Entry.Name) || (Naming.Name == Entry.Name && Naming.Note.empty()),
            "a ca65 name was changed");
    Require(IsCa65Name(Entry.Name) || !Naming.Note.empty(), "a name was changed without a note");
  }
  std::set<std::string> Seen;
  for (const Ca65Naming& Naming : UniqueCa65Names(Table)) {
    // Entries with only a comment have no name, so empty names may repeat.
    if (Naming.Name.empty()) continue;
    Require(IsCa65Name(Naming.Name), "a unique name is not a ca65 name");
    Require(Seen.insert(Naming.Name).second, "two entries got the same name");
  }
}
