/*
 * Holds label tables against properties that must be true whatever input they came from, and stops
 * through Require at the first one broken. Three of the checks look at the table alone or at the
 * caller's reader and writer. CheckProjectOfLabels goes further: it makes a whole project from the
 * table and one fixed cartridge, then scans the sources line by line with DefinedName. That
 * cartridge is built and analysed on first use and shared by later calls, so only the labels vary.
 */
#include "LabelChecks.h"

#include <cstdint>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "CartridgeAnalysis.h"
#include "FuzzSupport.h"
#include "LabelPlaces.h"
#include "Pointers.h"
#include "Project.h"

namespace {

// Spells out the character rule itself, so that CheckCa65Names does not rest on IsCa65Name alone.
// The ranges are plain ASCII, whatever the locale: "1up" fails, "_1up" passes.
bool LooksLikeAName(const std::string& Name) {
  if (Name.empty() || (Name[0] >= '0' && Name[0] <= '9')) return false;
  for (const char C : Name)
    if (!((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_'))
      return false;
  return true;
}

// The cartridge every table is tried on, with its analysis, made once.
struct SmallCartridge {
  Cartridge Image;
  PrgLayout Layout;
  PointerAnalysis Analysed;
};

const SmallCartridge& Small() {
  static const SmallCartridge Made = [] {
    constexpr std::size_t Bank = 0x4000;
    // Two PRG banks, one CHR bank, and mapper 2 (UxROM) from the high half of byte 6, 0x20.
    std::vector<std::uint8_t> File = {'N', 'E', 'S', 0x1A, 2, 1, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    File.resize(16 + 2 * Bank + 0x2000, 0xEA);
    const auto Put = [&File](std::size_t BankIndex, unsigned Address,
                             std::vector<std::uint8_t> Bytes) {
      // The low 14 bits of the address are the offset in the bank, behind the 16-byte header: bank
      // 1 at $C100 lands at 16 + 0x4000 + 0x100 = 0x4110. The file must already have its full
      // size, since the copy does not grow it.
      std::copy(
          Bytes.begin(), Bytes.end(),
          File.begin() + static_cast<std::ptrdiff_t>(16 + BankIndex * Bank + (Address & 0x3FFF)));
    };
    // The fixed bank: RAM, a register, a call into the switched window and one of its own.
    Put(1, 0xC000, {0x78, 0xA5, 0x10, 0x8D, 0x11, 0x03, 0xA9, 0x00, 0x8D, 0x00,
                    0x80, 0x20, 0x00, 0x80, 0x20, 0x00, 0xC1, 0x4C, 0x00, 0xC0});
    Put(1, 0xC100, {0xA9, 0x01, 0x8D, 0x15, 0x40, 0xB9, 0x10, 0xC1, 0x60});
    Put(1, 0xFFFA, {0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0});
    Put(0, 0x8000, {0xA5, 0x20, 0x85, 0x21, 0x60});
    SmallCartridge Cart;
    std::string Error;
    Require(ReadCartridge(File, Cart.Image, Error), "the small cartridge is refused");
    Cart.Layout = LayoutOf(Cart.Image.Header);
    Cart.Analysed = AnalyseWithPointers(Cart.Image, Cart.Layout);
    return Cart;
  }();
  return Made;
}

// The name a source line defines: "Name:" (a label), "Name := ..." (RAM, or a label inside an
// instruction) or "Name = ..." (a register); empty for any other line.
std::string_view DefinedName(std::string_view Line) {
  // In "PlayerX := $D7" the scan stops at the space, and what follows the spaces decides. An
  // indented line stops at once with End 0 and so defines nothing.
  std::size_t End = 0;
  while (End < Line.size() && Line[End] != ':' && Line[End] != ' ' && Line[End] != ';') ++End;
  if (End == 0 || End == Line.size() || Line[0] == '.') return {};
  if (Line[End] == ':') return Line.substr(0, End);
  std::size_t Next = End;
  while (Next < Line.size() && Line[Next] == ' ') ++Next;
  const std::string_view Rest = Line.substr(Next);
  return Rest.starts_with(":=") || Rest.starts_with("= ") ? Line.substr(0, End)
                                                          : std::string_view();
}

}  // namespace

void CheckProjectOfLabels(const LabelTable& Table) {
  const SmallCartridge& Cart = Small();
  const Project Made = MakeProject(Cart.Image, Cart.Layout, Cart.Analysed.Analysis, "fuzz.nes",
                                   Cart.Analysed.Finds, Table);
  const std::set<std::string> Allowed = {
      "main.s",   "prg00.s",       "prg01.s",       "registers.inc",   "ram.inc",
      "fuzz.mlb", "fuzz.nes.0.nl", "fuzz.nes.1.nl", "fuzz.nes.ram.nl", "link.cfg",
      "Makefile", "chr.bin",       "fuzz.cdl",      "README.md"};
  // Shared by all the sources, so a name in ram.inc and again in prg00.s counts as a duplicate.
  // The views point into Made.Files, which outlives the set.
  std::set<std::string_view> Defined;
  for (const ProjectFile& File : Made.Files) {
    Require(Allowed.count(File.Name) != 0, "a file outside the project's set");
    if (!File.Name.ends_with(".s") && !File.Name.ends_with(".inc")) continue;
    for (const char C : File.Bytes) {
      const auto Byte = static_cast<unsigned char>(C);
      // CR and TAB are refused too, while 0x80 to 0xFE pass. Without the cast to unsigned, those
      // high bytes would be negative where char is signed and would fail the 0x20 bound.
      Require(Byte == '\n' || (Byte >= 0x20 && Byte != 0x7F && Byte != 0xFF),
              "a source holds a byte ca65 or an editor misreads");
    }
    std::string_view Text = File.Bytes;
    for (std::size_t Begin = 0; Begin < Text.size();) {
      std::size_t End = Text.find('\n', Begin);
      if (End == std::string_view::npos) End = Text.size();
      const std::string_view Name = DefinedName(Text.substr(Begin, End - Begin));
      if (!Name.empty()) Require(Defined.insert(Name).second, "a name is defined twice");
      Begin = End + 1;
    }
  }
  for (const ProjectFile& File : Made.Files) {
    if (File.Name != "fuzz.mlb") continue;
    Require(PlaceLabels(ReadMesenLabels(File.Bytes), Cart.Image.Prg.size()).Ignored.empty(),
            "the project's label file names a place outside the image");
  }
}

void CheckTableShape(const LabelTable& Table) {
  for (std::size_t Index = 0; Index < Table.size(); ++Index) {
    const LabelEntry& Entry = Table[Index];
    Require(Entry.Length >= 1, "an entry names no byte");
    Require(!Entry.Name.empty() || !Entry.Comment.empty(), "an entry has neither name nor comment");
    // Strictly less, so a repeated pair fails just as a wrong order does.
    if (Index > 0)
      Require(std::tie(Table[Index - 1].Space, Table[Index - 1].Address) <
                  std::tie(Entry.Space, Entry.Address),
              "the table is not sorted by space and address, one entry each");
  }
}

void CheckRoundTrip(const LabelTable& Table,
                    const std::function<std::string(const LabelTable&)>& Write,
                    const std::function<LabelTable(const std::string&)>& Read) {
  const std::string Text = Write(Table);
  const LabelTable Again = Read(Text);
  Require(Again == Table, "the table written and read again differs");
  // Catches what table equality cannot show, such as a writer whose output varies between calls.
  Require(Write(Again) == Text, "the table read again is written differently");
}

void CheckCa65Names(const LabelTable& Table) {
  for (const LabelEntry& Entry : Table) {
    const Ca65Naming Naming = Ca65Name(Entry.Name);
    Require(Naming.Name.empty() == Entry.Name.empty(), "a name vanished or appeared");
    if (Entry.Name.empty()) continue;
    Require(LooksLikeAName(Naming.Name) && IsCa65Name(Naming.Name),
            "a changed name is still not a ca65 name");
    // This check and the next read as implications: a valid name comes back untouched and without
    // a note, any other must carry one.
    Require(!IsCa65Name(Entry.Name) || (Naming.Name == Entry.Name && Naming.Note.empty()),
            "a ca65 name was changed");
    Require(IsCa65Name(Entry.Name) || !Naming.Note.empty(), "a name was changed without a note");
  }
  std::set<std::string> Seen;
  for (const Ca65Naming& Naming : UniqueCa65Names(Table)) {
    // Entries with only a comment have no name, and several of them are not a clash.
    if (Naming.Name.empty()) continue;
    Require(IsCa65Name(Naming.Name), "a unique name is not a ca65 name");
    Require(Seen.insert(Naming.Name).second, "two entries got the same name");
  }
}
