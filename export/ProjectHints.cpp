/*
 * Checks the user's hints against the image and turns them into input for the code walk, and later
 * compares the finished analysis with what was hinted. ApplyHints comes first: it fills the
 * caller's AnalysisHints and returns names, notes, row ranges and tables, or the first fault as
 * Error. HintWarnings, AddHintedTables and WithHintedNames work on results: they report hints the
 * walk contradicts, add hinted tables beside the found ones and lay hinted names over others. PRG
 * offsets are the common currency, and HintWarnings relies on ApplyHints having accepted the banks
 * and addresses it converts.
 */
#include "ProjectHints.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "CpuRows.h"
#include "OpcodeMap.h"

namespace {
std::string Hex4(unsigned Value) {
  char Text[8];
  // The mask keeps the result at four digits, so "$", the digits and the ending zero take 6 of the
  // 8 bytes.
  std::snprintf(Text, sizeof Text, "$%04X", Value & 0xFFFF);
  return Text;
}

// A hint's fault: the hint means nothing for this image.
struct HintFault {
  // Thrown from deep inside the handlers and caught in Apply, which adds the path; the thrower
  // gives just the place and the words.
  FilePlace Place;
  std::string Message;
};

// Applies one set of hints. Each handler checks its hint, writes what the walk needs into Analysis
// and what the source needs into Applied. Apply moves Applied out at its end, so an object serves
// for one call.
class Applier {
 public:
  Applier(const Cartridge& Image_, const PrgLayout& Layout_, const std::string& Path_,
          AnalysisHints& Analysis_)
      : Image(Image_), Layout(Layout_), Path(Path_), Analysis(Analysis_), Homes(Layout_.Homes) {
    // The data and table handlers index NeverCode by PRG offset without a check of their own, so
    // it must span the PRG before the first of them runs.
    if (Analysis.NeverCode.empty()) Analysis.NeverCode.assign(Image.Prg.size(), false);
  }

  AppliedHints Apply(const ProjectHints& Hints) {
    try {
      // Homes go first: Table resolves plain words through Homes, and its warnings turn offsets
      // into addresses with it. Applied later, a home hint would miss the tables already read.
      for (const HomeHint& Hint : Hints.Homes) Home(Hint);
      for (const CodeHint& Hint : Hints.Code) {
        const std::size_t At = Offset(Hint.Bank, Hint.Address, Hint.Place);
        Analysis.CodeAt.push_back(At);
        Note(At, "hint: code starts here");
      }
      for (const DataHint& Hint : Hints.Data) Data(Hint);
      for (const TableHint& Hint : Hints.Tables) Table(Hint);
      for (const InlineHint& Hint : Hints.Inline) Inline(Hint);
      for (const CallHint& Hint : Hints.Calls) Call(Hint);
      for (const NameHint& Hint : Hints.Names) Name(Hint);
    } catch (const HintFault& Fault) {
      // A fresh result drops the names, notes and warnings gathered so far, leaving the error
      // alone. What earlier hints put into Analysis is not undone.
      AppliedHints Failed;
      Failed.Error = PlaceMessage(Path, Fault.Place, Fault.Message);
      return Failed;
    }
    // Hints arrive in the order the user wrote them; the tables and row ranges leave in PRG order.
    std::sort(Applied.Tables.begin(), Applied.Tables.end(),
              [](const AddressTable& A, const AddressTable& B) { return A.At < B.At; });
    std::sort(Applied.Source.Rows.Text.begin(), Applied.Source.Rows.Text.end());
    std::sort(Applied.Source.Rows.Words.begin(), Applied.Source.Rows.Words.end());
    return std::move(Applied);
  }

 private:
  void Check(std::size_t Bank, const FilePlace& Place) const {
    // Offsets and Homes are computed from the bank number, so this check has to come before either
    // is used.
    if (Bank >= Layout.BankCount)
      throw HintFault{Place, "bank " + std::to_string(Bank) + " is not in the image (its banks " +
                                 "are 0 to " + std::to_string(Layout.BankCount - 1) + ")"};
  }
  // The PRG offset of At in Bank: the address within the bank's window, wherever the bank
  // is placed. A bank the window at At cannot hold is warned of, and the hint kept.
  std::size_t Offset(std::size_t Bank, unsigned At, const FilePlace& Place) {
    Check(Bank, Place);
    if (At < 0x8000) throw HintFault{Place, Hex4(At) + " is not in ROM ($8000-$FFFF)"};
    // The remainder drops which window the address is in. With banks of $4000 bytes, $C010 of bank
    // 2 is 2 * $4000 + $4010 % $4000 = $8010, and $8010 of bank 2 gives the same offset.
    const std::size_t Found = Bank * Layout.BankSize + (At - 0x8000) % Layout.BankSize;
    if (Found >= Image.Prg.size())
      throw HintFault{Place, Hex4(At) + " lies past the end of the PRG"};
    WarnWindow(Bank, At, Place);
    return Found;
  }
  void WarnWindow(std::size_t Bank, unsigned At, const FilePlace& Place) {
    const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
    // A window without a fixed bank is switched and raises no warning, whichever bank the hint
    // names.
    if (Window.FixedBank && *Window.FixedBank != Bank)
      Warn(Place, "bank " + std::to_string(Bank) + " cannot be at " + Hex4(At) +
                      ": the board keeps bank " + std::to_string(*Window.FixedBank) + " at " +
                      Hex4(Window.Base) + "; the hint is applied as given");
  }
  void Warn(const FilePlace& Place, const std::string& Message) {
    Applied.Warnings.push_back(PlaceMessage(Path, Place, Message));
  }
  void Note(std::size_t At, std::string Text) {
    Applied.Source.Notes.push_back({At, std::move(Text)});
  }

  void Home(const HomeHint& Hint) {
    Check(Hint.Bank, Hint.Place);
    if (Hint.Window < 0x8000)
      throw HintFault{Hint.Place, Hex4(Hint.Window) + " is not in ROM ($8000-$FFFF)"};
    const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(Hint.Window));
    // A list of the wrong size means no homes were placed yet, so the first home hint starts from
    // PlaceBanks' choice for the other banks. Later hints find the full size and change just their
    // own entry; with two for one bank, the last wins.
    if (Analysis.Homes.size() != Layout.BankCount)
      Analysis.Homes = PlaceBanks(Image, Layout, Analysis);
    // The window's base is stored, not the address given, so an address in the middle of a window
    // means the same as its start.
    Analysis.Homes[Hint.Bank] = Window.Base;
    Analysis.SettledHomes.push_back(Hint.Bank);
    // The applier's own copy has to follow, as SeenFrom and CpuAddressOf read this one and not
    // Analysis.Homes.
    Homes[Hint.Bank] = Window.Base;
    WarnWindow(Hint.Bank, Hint.Window, Hint.Place);
    Note(Hint.Bank * Layout.BankSize, "hint: this bank runs at " + Hex4(Window.Base));
  }

  // What the data and table hints cover, counted over all of them: they may overlap, but a file
  // that covers the PRG more than CoverBound times over is refused, so that the work (and the
  // entries the tables give) stays in proportion to the image.
  static constexpr std::size_t CoverBound = 4;
  void Cover(std::size_t Bytes, const FilePlace& Place) {
    // The sum runs over the whole file. For a PRG of $8000 bytes the limit is $20000: reaching it
    // exactly passes, one byte more is refused. Callers count a hint before they walk its bytes.
    Covered += Bytes;
    if (Covered > CoverBound * Image.Prg.size())
      throw HintFault{Place, "the data and table hints cover the PRG more than " +
                                 std::to_string(CoverBound) + " times over"};
  }

  void Data(const DataHint& Hint) {
    const std::size_t First = Offset(Hint.Bank, Hint.Address, Hint.Place);
    // Last is inclusive, hence the one added: $8000 to $800F is 16 bytes.
    const std::size_t Bytes = Hint.Last - Hint.Address + 1;
    const std::size_t BankEnd = (Hint.Bank + 1) * Layout.BankSize;
    // A range must stay in its bank, since the next bank in the PRG need not follow it in the
    // CPU's view. The check also keeps the marking loop below inside NeverCode.
    if (First + Bytes > std::min(BankEnd, Image.Prg.size()))
      throw HintFault{Hint.Place,
                      "the data runs past the end of bank " + std::to_string(Hint.Bank)};
    Cover(Bytes, Hint.Place);
    for (std::size_t At = First; At < First + Bytes; ++At) Analysis.NeverCode[At] = true;
    if (Hint.Kind == DataKind::Bytes) {
      Note(First, "hint: data to " + Hex4(Hint.Last));
      return;
    }
    if (Hint.Kind == DataKind::Text) {
      Note(First, "hint: text to " + Hex4(Hint.Last));
      // Row ranges are half-open: the second number is the offset after the last byte.
      Applied.Source.Rows.Text.emplace_back(First, First + Bytes);
      return;
    }
    if (Bytes % 2 != 0) throw HintFault{Hint.Place, "words have an even number of bytes"};
    if (Hint.Kind == DataKind::Words) {
      Note(First, "hint: words to " + Hex4(Hint.Last));
      Applied.Source.Rows.Words.emplace_back(First, First + Bytes);
      return;
    }
    // A data hint of addresses becomes a table with the default two-byte stride and no bank given,
    // so its words are resolved as seen from its own bank. Code is off, so the targets are not
    // queued as entries.
    TableHint Words;
    Words.Bank = Hint.Bank;
    Words.Address = Hint.Address;
    Words.Count = Bytes / 2;
    Words.Code = false;
    Words.Place = Hint.Place;
    // The note's text also tells Table that these bytes were already counted by Cover; without it
    // they would count twice.
    Table(Words, "hint: addresses to " + Hex4(Hint.Last));
  }

  // The bank an entry's target is in, or none where the table's words do not tell it.
  std::optional<std::size_t> TargetBank(const TableHint& Hint, std::size_t Entry) {
    // A bank given for the whole table wins over a bank byte in the entry.
    if (Hint.TargetBank) {
      Check(*Hint.TargetBank, Hint.Place);
      return *Hint.TargetBank;
    }
    if (Hint.BankByte) {
      const std::size_t Bank = Image.Prg[Entry + *Hint.BankByte];
      // The byte comes from the image, not from the user, so a bank out of range costs this one
      // entry and a warning instead of failing the whole file.
      if (Bank < Layout.BankCount) return Bank;
      Warn(Hint.Place, "the entry at " + Hex4(CpuAddressOf(Entry)) + " names bank " +
                           std::to_string(Bank) + ", which the image does not have");
      return std::nullopt;
    }
    return std::nullopt;
  }

  void Table(const TableHint& Hint, std::string Said = {}) {
    const std::size_t First = Offset(Hint.Bank, Hint.Address, Hint.Place);
    const std::size_t BankEnd = std::min((Hint.Bank + 1) * Layout.BankSize, Image.Prg.size());
    if (First + Hint.Count * Hint.Stride > BankEnd)
      throw HintFault{Hint.Place,
                      "the table runs past the end of bank " + std::to_string(Hint.Bank)};
    if (Said.empty()) Cover(Hint.Count * Hint.Stride, Hint.Place);  // a data hint's is counted
    AddressTable Words;
    Words.At = First;
    Words.Rts = Hint.Rts;
    Words.Code = Hint.Code;
    // Whole means the table is nothing but address words side by side. Split strides and bank
    // bytes still yield entries for the walk, but such a table is not passed on in Applied.Tables.
    bool Whole = Hint.Stride == 2 && Hint.Low == 0 && !Hint.BankByte;
    for (std::size_t Index = 0; Index < Hint.Count; ++Index) {
      const std::size_t Entry = First + Index * Hint.Stride;
      for (std::size_t At = Entry; At < Entry + Hint.Stride; ++At) Analysis.NeverCode[At] = true;
      const unsigned Value = WordOf(Image.Prg, Entry + Hint.Low, Entry + Hint.Low + 1);
      // RTS adds one to the address it pulls, so a stored $8FFF leads to $9000. The mask wraps
      // $FFFF to $0000, which then fails the ROM test.
      const unsigned Target = (Value + (Hint.Rts ? 1U : 0U)) & 0xFFFF;
      std::optional<std::size_t> To;
      if (const auto Bank = TargetBank(Hint, Entry); Bank && Target >= 0x8000) {
        // The same sum as in Offset: with $2000-byte banks, target $8123 in bank 5 is $A000 + $123
        // = $A123.
        To = *Bank * Layout.BankSize + (Target - 0x8000) % Layout.BankSize;
      } else if (!Hint.BankByte && !Hint.TargetBank) {
        // Reached when the hint gives no bank at all. An entry whose bank byte was out of range
        // does not come here, so its bank is not guessed from the address.
        const RomPlace Place = SeenFrom(Layout, Homes, Hint.Bank, Target);
        if (Place.Is == RomPlace::Kind::Rom) To = Place.Offset;
      }
      if (!To || *To >= Image.Prg.size()) {
        // One word that leads to no known ROM byte bars the table from Applied.Tables, while the
        // targets resolved in other entries still go to the walk.
        Whole = false;
        continue;
      }
      if (Hint.Code) Analysis.CodeAt.push_back(*To);
      Words.Targets.push_back(*To);
      // The word is kept as stored, before the RTS adjustment, and runs parallel to Targets.
      Words.Values.push_back(static_cast<std::uint16_t>(Value));
    }
    if (Said.empty())
      Said = "hint: a table of " + std::to_string(Hint.Count) + " address" +
             (Hint.Count == 1 ? "" : "es") + (Hint.Code ? ", each an entry" : "");
    Note(First, Said);
    if (Whole) Applied.Tables.push_back(std::move(Words));
  }

  void Inline(const InlineHint& Hint) {
    // This array and Said are indexed by the value of InlineKind, so their order must follow that
    // enum's; a new kind needs a row in both.
    static constexpr InlineRule::Kind Kinds[] = {InlineRule::Kind::ZeroTerminated,
                                                 InlineRule::Kind::FixedCount,
                                                 InlineRule::Kind::CountFirst};
    static constexpr const char* Said[] = {"a zero-terminated string", "a fixed count of bytes",
                                           "a count, then its bytes"};
    const std::size_t At = Offset(Hint.Bank, Hint.Address, Hint.Place);
    const auto Kind = static_cast<std::size_t>(Hint.Kind);
    Analysis.InlineRules.push_back({At, {Kinds[Kind], Hint.Count}});
    // The routine is itself queued as an entry, so the user needs no separate code hint for it.
    Analysis.CodeAt.push_back(At);
    Note(At,
         std::string("hint: takes ") + Said[Kind] + " after its call" +
             (Hint.Kind == InlineKind::FixedCount ? " (" + std::to_string(Hint.Count) + ")" : ""));
  }

  void Call(const CallHint& Hint) {
    // With a site, the hint is tied to one instruction by PRG offset; without one, it is tied to a
    // CPU address, whoever calls it.
    if (Hint.SiteBank) {
      const std::size_t Site = Offset(*Hint.SiteBank, Hint.Site, Hint.Place);
      Check(Hint.TargetBank, Hint.Place);
      Analysis.SiteBanks.push_back({Site, Hint.TargetBank});
      Note(Site, "hint: reaches bank " + std::to_string(Hint.TargetBank));
      return;
    }
    // The offset serves the note, but computing it also checks that the bank exists and the target
    // is in ROM.
    const std::size_t At = Offset(Hint.TargetBank, Hint.Target, Hint.Place);
    Analysis.CallBanks.push_back({static_cast<std::uint16_t>(Hint.Target), Hint.TargetBank});
    Note(At, "hint: calls and jumps to " + Hex4(Hint.Target) + " reach this bank");
  }

  void Name(const NameHint& Hint) {
    LabelEntry Entry;
    Entry.Name = Hint.Name;
    Entry.Comment = Hint.Comment;
    if (Hint.Bank) {
      Entry.Address = static_cast<std::uint32_t>(Offset(*Hint.Bank, Hint.Address, Hint.Place));
      if (Hint.Name.empty()) {
        // A comment alone: the source shows it where no label would.
        Note(Entry.Address, "hint: " + Hint.Comment);
        return;
      }
      Note(Entry.Address, "hint: name");
    } else {
      // A ROM address could belong to several banks, so it means nothing without one; RAM and
      // cartridge RAM need none.
      if (Hint.Address >= 0x8000) throw HintFault{Hint.Place, "a name in ROM needs its bank"};
      const SpaceAddress Space = SpaceOfCpuAddress(Hint.Address);
      if (Space.Space == LabelSpace::Register)
        throw HintFault{Hint.Place, Hex4(Hint.Address) + " is no RAM ($0000-$07FF or $6000-$7FFF)"};
      Entry.Space = Space.Space;
      Entry.Address = Space.Address;
    }
    Applied.Names.push_back(std::move(Entry));
  }

  // The reverse of Offset, for messages: with $4000-byte banks, offset $8010 is in bank 2, and a
  // home of $8000 makes it $8010.
  unsigned CpuAddressOf(std::size_t Offset) const {
    const std::size_t Bank = Offset / Layout.BankSize;
    return static_cast<unsigned>(Homes[Bank] + Offset % Layout.BankSize);
  }

  // The references must outlive the applier; ApplyHints uses it as a temporary within one
  // expression.
  const Cartridge& Image;
  const PrgLayout& Layout;
  const std::string& Path;
  AnalysisHints& Analysis;
  std::vector<std::uint16_t> Homes;  // the layout's, with the home hints
  std::size_t Covered = 0;           // bytes of data and table hints, overlaps counted again
  AppliedHints Applied;
};

// Half-open: the byte at First + Bytes is outside.
bool Within(std::size_t At, std::size_t First, std::size_t Bytes) {
  return At >= First && At < First + Bytes;
}
}  // namespace

AppliedHints ApplyHints(const ProjectHints& Hints, const Cartridge& Image, const PrgLayout& Layout,
                        const std::string& Path, AnalysisHints& Analysis) {
  // Without hints Analysis stays untouched, so NeverCode may still be empty afterwards.
  if (Hints.Empty()) return {};
  return Applier(Image, Layout, Path, Analysis).Apply(Hints);
}

std::vector<std::string> HintWarnings(const ProjectHints& Hints, const PrgLayout& Layout,
                                      const std::vector<std::uint8_t>& Prg,
                                      const CartridgeAnalysis& Analysis, const std::string& Path) {
  std::vector<std::string> Warnings;
  const ByteMap& Bytes = Analysis.Bytes;
  const auto OffsetOf = [&Layout](std::size_t Bank, unsigned At) {
    // No checks here: an address below $8000 would wrap, but ApplyHints refuses such hints with an
    // error.
    return Bank * Layout.BankSize + (At - 0x8000) % Layout.BankSize;
  };
  const auto AddressOf = [&Layout, &Analysis](std::size_t Offset) {
    return static_cast<unsigned>(Analysis.Homes[Offset / Layout.BankSize] +
                                 Offset % Layout.BankSize);
  };
  for (const CodeHint& Hint : Hints.Code) {
    const std::size_t At = OffsetOf(Hint.Bank, Hint.Address);
    // An opcode at the hinted byte means the walk took the hint, so there is nothing to tell.
    if (At >= Bytes.Size() || Bytes.Roles[At] == ByteRole::Opcode) continue;
    // Steps back over operand bytes to the opcode that owns them: a hint on the last byte of a
    // three-byte instruction at $8000 goes from $8002 to $8000.
    std::size_t Holder = At;
    while (Holder > 0 && Bytes.Roles[Holder] == ByteRole::Operand) --Holder;
    const std::string Why = Bytes.Roles[At] == ByteRole::Operand
                                ? "lies inside the instruction at " + Hex4(AddressOf(Holder)) +
                                      ", which the walk reached; the source keeps that one"
                                : "is not written as code: the code there does not decode";
    Warnings.push_back(PlaceMessage(
        Path, Hint.Place,
        "code hinted at bank " + std::to_string(Hint.Bank) + " " + Hex4(Hint.Address) + " " + Why));
  }
  for (const CallHint& Hint : Hints.Calls) {
    if (!Hint.SiteBank) continue;
    const std::size_t At = OffsetOf(*Hint.SiteBank, Hint.Site);
    // The size test comes first because the operand's two bytes are read below.
    const bool Transfer = At + 2 < Bytes.Size() && Bytes.Roles[At] == ByteRole::Opcode &&
                          (Prg[At] == 0x20 || Prg[At] == 0x4C);  // JSR, JMP absolute
    // Zero stands for no transfer; it fails the ROM test next, so a missing call and one into RAM
    // end in the same warning. That test also keeps WindowAt from being asked about addresses
    // below $8000.
    const unsigned Target = Transfer ? WordOf(Prg, At + 1, At + 2) : 0;
    const bool Switched =
        Target >= 0x8000 && !Layout.WindowAt(static_cast<CpuAddress>(Target)).FixedBank;
    if (!Switched)
      Warnings.push_back(PlaceMessage(
          Path, Hint.Place,
          "the walk found no call or jump into a switched window at bank " +
              std::to_string(*Hint.SiteBank) + " " + Hex4(Hint.Site) + "; the hint has no effect"));
  }
  // The calls, jumps, branches and vectors by the byte they enter, so that each data hint looks
  // at those into its own bytes alone.
  std::vector<Reference> Entries;
  for (const Reference& Each : Bytes.References)
    if (Each.Kind == ReferenceKind::Call || Each.Kind == ReferenceKind::Jump ||
        Each.Kind == ReferenceKind::Branch || Each.Kind == ReferenceKind::Vector)
      Entries.push_back(Each);
  // Sorting by the byte entered allows the binary search below; the source as second key makes the
  // reported entry the same from run to run.
  std::sort(Entries.begin(), Entries.end(), [](const Reference& A, const Reference& B) {
    return std::tie(A.To, A.From) < std::tie(B.To, B.From);
  });
  const auto EntersBefore = [](const Reference& Each, std::size_t At) { return Each.To < At; };
  for (const DataHint& Hint : Hints.Data) {
    const std::size_t First = OffsetOf(Hint.Bank, Hint.Address);
    const std::size_t Count = Hint.Last - Hint.Address + 1;
    const std::string Said = "data hinted at bank " + std::to_string(Hint.Bank) + " " +
                             Hex4(Hint.Address) + "-" + Hex4(Hint.Last);
    // An instruction the walk found that can only go on to the next one runs into the data.
    std::optional<std::size_t> RunsIn;
    // Tries the starts one to three bytes back, three being the longest 6502 instruction. An
    // opcode counts when its length ends exactly at the data: one found three bytes back must be
    // three long. The remainder keeps the search in the same bank, and data at a bank's start is
    // not searched at all.
    for (std::size_t Length = 1; Length <= 3 && Length <= First % Layout.BankSize; ++Length) {
      const std::size_t Start = First - Length;
      if (Bytes.Roles[Start] == ByteRole::Opcode && InstructionLengths[Prg[Start]] == Length &&
          CpuRows[Prg[Start]].Goes == Flow::Continue)
        RunsIn = Start;
    }
    if (RunsIn) {
      Warnings.push_back(PlaceMessage(Path, Hint.Place,
                                      Said + " is run into by the instruction at " +
                                          Hex4(AddressOf(*RunsIn)) + "; kept as data"));
      // One warning per data hint is enough, so the search for entries is skipped.
      continue;
    }
    // The first way in from outside the data, by the byte it enters.
    for (auto Each = std::lower_bound(Entries.begin(), Entries.end(), First, EntersBefore);
         Each != Entries.end() && Each->To < First + Count; ++Each) {
      // A reference that starts in the hinted bytes themselves does not show that outside code
      // reaches them.
      if (Within(Each->From, First, Count)) continue;
      Warnings.push_back(PlaceMessage(Path, Hint.Place,
                                      Said + " is entered by the code at " +
                                          Hex4(AddressOf(Each->From)) + " (to " +
                                          Hex4(Each->Target) + "); kept as data"));
      break;
    }
  }
  return Warnings;
}

void AddHintedTables(const std::vector<AddressTable>& Tables, CartridgeAnalysis& Analysis,
                     PointerFinds& Finds) {
  // Kept apart from Finds so that MarkPointerTargets gets just the tables that are new.
  PointerFinds Added;
  for (const AddressTable& Table : Tables) {
    const auto Overlaps = [&Table](const AddressTable& Found) {
      // Two half-open ranges overlap when each starts before the other ends, so a table that
      // begins right where another stops is accepted. On overlap the table already in Finds wins,
      // then the hinted one that comes first.
      return Found.At < Table.At + Table.Size() && Table.At < Found.At + Found.Size();
    };
    if (std::any_of(Finds.Tables.begin(), Finds.Tables.end(), Overlaps) ||
        std::any_of(Added.Tables.begin(), Added.Tables.end(), Overlaps))
      continue;
    Added.Tables.push_back(Table);
  }
  if (Added.Tables.empty()) return;
  MarkPointerTargets(Analysis, Added);
  Finds.Tables.insert(Finds.Tables.end(), Added.Tables.begin(), Added.Tables.end());
  // The new tables were appended at the end, which breaks the order by offset.
  std::sort(Finds.Tables.begin(), Finds.Tables.end(),
            [](const AddressTable& A, const AddressTable& B) { return A.At < B.At; });
}

LabelTable WithHintedNames(const LabelTable& Names, const LabelTable& Hinted) {
  // The names come back as they are here, in their own order; the merged table below is in order
  // of space and address.
  if (Hinted.empty()) return Names;
  std::map<std::pair<LabelSpace, std::uint32_t>, LabelEntry> Kept;
  // Hinted comes second so that its entry replaces the other at the same space and address. The
  // whole entry is replaced: a hinted name without a comment also drops the comment the other had.
  for (const LabelTable* Table : {&Names, &Hinted})
    for (const LabelEntry& Entry : *Table) Kept[{Entry.Space, Entry.Address}] = Entry;
  LabelTable Merged;
  for (auto& Each : Kept) Merged.push_back(std::move(Each.second));
  return Merged;
}
