/*
 * Reads a TOML project file into ProjectSettings and writes such settings out as TOML again.
 * ReadProjectFile parses the text and passes the root table to ReadSettings, which wraps each
 * table in a Row and, for hints, calls the reader listed in HintTables. Reading stops at the first
 * fault, thrown as a FileFault or toml::parse_error; ReadProjectFile turns either into a message
 * with path, line and column and returns empty settings beside it. ProjectFileText goes the other
 * way with the same table and key names, so a key added on one side needs its counterpart on the
 * other.
 */
#include "ProjectFile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "TomlCharacters.h"

namespace {
// A fault of the file at a place in it.
struct FileFault {
  FilePlace Place;
  // Holds neither path nor place: PlaceMessage puts them in front once ReadProjectFile has caught
  // the fault.
  std::string Message;
};

FilePlace PlaceOf(const toml::source_region& Region) {
  return {Region.begin.line, Region.begin.column};
}

// One table of the file: its keys read by type, each once; a key it does not know is a fault
// (a misspelt key would otherwise be a hint silently lost).
class Row {
 public:
  Row(const toml::table& Table_, std::string What_) : Table(Table_), What(std::move(What_)) {}

  FilePlace Place() const { return PlaceOf(Table.source()); }

  // A missing optional key gives nullopt, while a missing required one throws in Find. Callers
  // that pass Required as true may therefore dereference the result at once.
  std::optional<std::int64_t> Integer(const char* Key, std::int64_t Least, std::int64_t Most,
                                      bool Required) {
    const toml::node* Node = Find(Key, Required);
    if (Node == nullptr) return std::nullopt;
    const auto* Value = Node->as_integer();
    if (Value == nullptr) Fail(*Node, std::string(Key) + " must be a whole number");
    const std::int64_t Number = Value->get();
    // Both ends are allowed. An address of 0x10000 gives "address must be from 0 to 0xFFFF, not
    // 0x10000".
    if (Number < Least || Number > Most)
      Fail(*Node, std::string(Key) + " must be from " + Shown(Least) + " to " + Shown(Most) +
                      ", not " + Shown(Number));
    return Number;
  }
  // The cast to an unsigned type keeps the value only while Least is not negative, which holds for
  // the calls below.
  std::optional<std::size_t> Count(const char* Key, std::int64_t Least, std::int64_t Most,
                                   bool Required) {
    const auto Number = Integer(Key, Least, Most, Required);
    return Number ? std::optional<std::size_t>(static_cast<std::size_t>(*Number)) : std::nullopt;
  }
  std::optional<unsigned> Address(const char* Key, bool Required) {
    const auto Number = Integer(Key, 0, 0xFFFF, Required);
    return Number ? std::optional<unsigned>(static_cast<unsigned>(*Number)) : std::nullopt;
  }
  // An empty string counts as present, so Required alone does not rule it out.
  std::optional<std::string> Text(const char* Key, bool Required) {
    const toml::node* Node = Find(Key, Required);
    if (Node == nullptr) return std::nullopt;
    const auto* Value = Node->as_string();
    if (Value == nullptr) Fail(*Node, std::string(Key) + " must be a string");
    return Value->get();
  }
  bool Flag(const char* Key, bool Default) {
    const toml::node* Node = Find(Key, false);
    if (Node == nullptr) return Default;
    const auto* Value = Node->as_boolean();
    if (Value == nullptr) Fail(*Node, std::string(Key) + " must be true or false");
    return Value->get();
  }
  std::vector<std::string> Texts(const char* Key) {
    const toml::node* Node = Find(Key, false);
    if (Node == nullptr) return {};
    const auto* List = Node->as_array();
    if (List == nullptr) Fail(*Node, std::string(Key) + " must be a list of strings");
    std::vector<std::string> Read;
    for (const toml::node& Each : *List) {
      // The fault is placed at the element that is no string, not at the list's start.
      const auto* Value = Each.as_string();
      if (Value == nullptr) Fail(Each, std::string(Key) + " must be a list of strings");
      Read.push_back(Value->get());
    }
    return Read;
  }
  // One of Words, by its index.
  template <std::size_t N>
  std::optional<std::size_t> Choice(const char* Key, const std::array<const char*, N>& Words,
                                    bool Required) {
    const auto Word = Text(Key, Required);
    if (!Word) return std::nullopt;
    // Collects the allowed words while comparing, so the list is complete only when none matched.
    // For InlineKindWords it reads "zero-terminated", "fixed-count" or "count-first".
    std::string Said;
    for (std::size_t Index = 0; Index < N; ++Index) {
      if (*Word == Words[Index]) return Index;
      Said += std::string(Index == 0       ? ""
                          : Index + 1 == N ? " or "
                                           : ", ") +
              "\"" + Words[Index] + "\"";
    }
    Fail(*Table.get(Key), std::string(Key) + " must be " + Said + ", not \"" + *Word + "\"");
  }
  // Every key was read: one that was not is not a key of this table.
  void Done() const {
    // Seen holds the keys Find was asked for, so a reader must ask for its optional keys too
    // before Done runs. A [[call]] with both site_bank and target fails here, because ReadCall
    // asks for target only when site_bank is absent.
    for (const auto& [Key, Node] : Table)
      if (!Seen.contains(std::string(Key.str())))
        throw FileFault{PlaceOf(Key.source()),
                        std::string("unknown key ") + std::string(Key.str()) + " in " + What};
  }
  // Never returns, which is why callers use a pointer right after testing it for null, with no
  // else branch.
  [[noreturn]] void Fail(const toml::node& Node, const std::string& Message) const {
    throw FileFault{PlaceOf(Node.source()), Message + " (in " + What + ")"};
  }

 private:
  static std::string Shown(std::int64_t Number) {
    // Negative numbers leave here too, so the unsigned cast below only meets values from 0x100 up.
    // 255 is shown as 255, and 256 as 0x100.
    if (Number < 0x100) return std::to_string(Number);
    char Text[24];
    std::snprintf(Text, sizeof Text, "0x%llX", static_cast<unsigned long long>(Number));
    return Text;
  }
  // The typed readers all reach the table through here, which is how Seen gets filled. A missing
  // required key has no node to point at, so its fault is placed at the table itself.
  const toml::node* Find(const char* Key, bool Required) {
    Seen.insert(Key);
    const toml::node* Node = Table.get(Key);
    if (Node == nullptr && Required) throw FileFault{Place(), What + " needs " + std::string(Key)};
    return Node;
  }
  // A reference, so the parsed file must outlive the Row.
  const toml::table& Table;
  // How messages name the table, such as [image] or [[code]].
  std::string What;
  std::set<std::string> Seen;  // the keys asked for
};

// An exclusive limit: the callers pass MostBanks - 1, so the highest bank number accepted is
// 0xFFFFF. MostEntries is itself an accepted count.
constexpr std::int64_t MostBanks = std::int64_t{1} << 20;
constexpr std::int64_t MostEntries = 0x10000;

// A word's index is cast to DataKind when reading, and the enumerator indexes this array when
// writing, so both orders must agree. The first word is also the default for a missing kind.
// InlineKindWords is tied to InlineKind in the same way, but has no default.
constexpr std::array<const char*, 4> DataKindWords{"bytes", "addresses", "text", "words"};
constexpr std::array<const char*, 3> InlineKindWords{"zero-terminated", "fixed-count",
                                                     "count-first"};

// Dereferenced without a test because Count, with Required true, either gives a value or throws.
// The readers below rely on the same rule wherever they put * before a required key.
std::size_t BankOf(Row& Read) { return *Read.Count("bank", 0, MostBanks - 1, true); }

void ReadCode(Row& Read, ProjectHints& Hints) {
  CodeHint Hint{BankOf(Read), *Read.Address("address", true), Read.Place()};
  Hints.Code.push_back(Hint);
}

void ReadData(Row& Read, ProjectHints& Hints) {
  DataHint Hint;
  Hint.Place = Read.Place();
  Hint.Bank = BankOf(Read);
  Hint.Address = *Read.Address("address", true);
  Hint.Last = *Read.Address("last", true);
  Hint.Kind = static_cast<DataKind>(Read.Choice("kind", DataKindWords, false).value_or(0));
  // Equal addresses pass: 0x8000 to 0x8000 is accepted, 0x8000 to 0x7FFF is not.
  if (Hint.Last < Hint.Address) throw FileFault{Hint.Place, "data: last comes before address"};
  Hints.Data.push_back(Hint);
}

// Count checks each key's own range. The checks between keys wait until all are read, since stride
// and low may have come from their defaults.
void ReadTable(Row& Read, ProjectHints& Hints) {
  TableHint Hint;
  Hint.Place = Read.Place();
  Hint.Bank = BankOf(Read);
  Hint.Address = *Read.Address("address", true);
  Hint.Count = *Read.Count("count", 1, MostEntries, true);
  Hint.Stride = Read.Count("stride", 2, 16, false).value_or(2);
  Hint.Low = Read.Count("low", 0, 15, false).value_or(0);
  // Kept optional instead of defaulting to 0, because 0 is a valid position and a valid bank; the
  // checks below and ProjectFileText need to tell a missing key from a zero.
  Hint.BankByte = Read.Count("bank_byte", 0, 15, false);
  Hint.TargetBank = Read.Count("target_bank", 0, MostBanks - 1, false);
  Hint.Code = Read.Flag("code", true);
  Hint.Rts = Read.Flag("rts", false);
  // The address takes two bytes, at low and low + 1. Stride 3 with low 1 passes, as 1 + 2 is 3;
  // stride 2 with low 1 fails.
  if (Hint.Low + 2 > Hint.Stride)
    throw FileFault{Hint.Place, "table: the address at low and low + 1 must lie in the entry"};
  // With stride 3 and low 1 the address fills bytes 1 and 2, so the only bank_byte accepted is 0.
  if (Hint.BankByte && (*Hint.BankByte >= Hint.Stride || *Hint.BankByte == Hint.Low ||
                        *Hint.BankByte == Hint.Low + 1))
    throw FileFault{Hint.Place, "table: bank_byte must lie in the entry, beside the address"};
  if (Hint.BankByte && Hint.TargetBank)
    throw FileFault{Hint.Place, "table: give bank_byte or target_bank, not both"};
  Hints.Tables.push_back(Hint);
}

void ReadInline(Row& Read, ProjectHints& Hints) {
  InlineHint Hint;
  Hint.Place = Read.Place();
  Hint.Bank = BankOf(Read);
  Hint.Address = *Read.Address("address", true);
  Hint.Kind = static_cast<InlineKind>(*Read.Choice("kind", InlineKindWords, true));
  const bool Counted = Hint.Kind == InlineKind::FixedCount;
  // Count is asked for whatever the kind, though required only for fixed-count. Otherwise a count
  // given with another kind would end as an unknown key in Done instead of the clearer fault
  // below.
  Hint.Count = Read.Count("count", 1, 256, Counted).value_or(0);
  // The least count accepted is 1, so 0 can only mean that the key is missing.
  if (!Counted && Hint.Count != 0)
    throw FileFault{Hint.Place, "inline: count is for kind \"fixed-count\" only"};
  Hints.Inline.push_back(Hint);
}

void ReadCall(Row& Read, ProjectHints& Hints) {
  CallHint Hint;
  Hint.Place = Read.Place();
  // The presence of site_bank decides which form the row has: with it site is required, without it
  // target is. The bank key gives the bank reached in both forms and is stored as TargetBank.
  Hint.SiteBank = Read.Count("site_bank", 0, MostBanks - 1, false);
  if (Hint.SiteBank)
    Hint.Site = *Read.Address("site", true);
  else
    Hint.Target = *Read.Address("target", true);
  Hint.TargetBank = BankOf(Read);
  Hints.Calls.push_back(Hint);
}

void ReadHome(Row& Read, ProjectHints& Hints) {
  HomeHint Hint;
  Hint.Place = Read.Place();
  Hint.Bank = BankOf(Read);
  Hint.Window = *Read.Address("window", true);
  Hints.Homes.push_back(Hint);
}

void ReadName(Row& Read, ProjectHints& Hints) {
  NameHint Hint;
  Hint.Place = Read.Place();
  // Stays optional because a missing bank has a meaning of its own: the address is then in RAM,
  // not in bank 0.
  Hint.Bank = Read.Count("bank", 0, MostBanks - 1, false);
  Hint.Address = *Read.Address("address", true);
  Hint.Name = Read.Text("name", false).value_or("");
  Hint.Comment = Read.Text("comment", false).value_or("");
  // Tests the texts, not the presence of the keys, so name = "" without a comment is refused as
  // well.
  if (Hint.Name.empty() && Hint.Comment.empty())
    throw FileFault{Hint.Place, "name: give a name, a comment or both"};
  Hints.Names.push_back(Hint);
}

// The hint tables, one row each: the name of its [[table]] and how a row of it is read.
struct HintTable {
  const char* Name;
  void (*ReadRow)(Row&, ProjectHints&);
};
// ReadSettings takes both the accepted table names and the readers from here, so a new kind of
// hint needs one more entry, plus its own loop in ProjectFileText. Tables are read in this order,
// not the file's: with faults in a [[data]] and a [[code]] row, the one in [[code]] is reported.
constexpr HintTable HintTables[] = {
    {"code", ReadCode}, {"data", ReadData}, {"table", ReadTable}, {"inline", ReadInline},
    {"call", ReadCall}, {"home", ReadHome}, {"name", ReadName},
};

void ReadSettings(const toml::table& File, ProjectSettings& Settings) {
  // Top-level names are checked before any table is read, so a misspelt table name is reported
  // ahead of faults inside the tables.
  std::set<std::string> Known{"image", "options", "text"};
  for (const HintTable& Each : HintTables) Known.insert(Each.Name);
  for (const auto& [Key, Node] : File)
    if (!Known.contains(std::string(Key.str())))
      throw FileFault{PlaceOf(Key.source()),
                      std::string("unknown table ") + std::string(Key.str())};
  // A file a user writes may leave out the image (a run gives it) or its digest (not checked).
  if (const toml::node* Image = File.get("image")) {
    if (!Image->is_table()) throw FileFault{PlaceOf(Image->source()), "image must be a table"};
    Row ImageRow(*Image->as_table(), "[image]");
    Settings.Image = ImageRow.Text("path", false).value_or("");
    Settings.Sha256 = ImageRow.Text("sha256", false).value_or("");
    // An empty digest is let through as not given. Capital hexadecimal digits are refused. The
    // get("sha256") below cannot be null, since a text that is not empty came from that key.
    if (!Settings.Sha256.empty() &&
        (Settings.Sha256.size() != 64 ||
         Settings.Sha256.find_first_not_of("0123456789abcdef") != std::string::npos))
      ImageRow.Fail(*Image->as_table()->get("sha256"),
                    "sha256 must be 64 lower-case hexadecimal digits");
    ImageRow.Done();
  }
  if (const toml::node* Options = File.get("options")) {
    if (!Options->is_table())
      throw FileFault{PlaceOf(Options->source()), "options must be a table"};
    Row Read(*Options->as_table(), "[options]");
    Settings.CodeDataLog = Read.Text("cdl", false).value_or("");
    Settings.Labels = Read.Texts("labels");
    Settings.Addresses = Read.Flag("addresses", false);
    Settings.Report = Read.Flag("report", false);
    Read.Done();
  }
  if (const toml::node* Text = File.get("text")) {
    if (!Text->is_table()) throw FileFault{PlaceOf(Text->source()), "text must be a table"};
    Row Read(*Text->as_table(), "[text]");
    // Required, so a [text] table without table is a fault, while leaving out [text] altogether is
    // fine.
    Settings.Hints.TextTable = *Read.Text("table", true);
    Settings.Hints.TextTablePlace = Read.Place();
    Read.Done();
  }
  for (const HintTable& Each : HintTables) {
    const toml::node* Node = File.get(Each.Name);
    if (Node == nullptr) continue;
    const std::string What = std::string("[[") + Each.Name + "]]";
    const toml::array* List = Node->as_array();
    // A single [code] table in place of [[code]] is no array and is refused here. Past this test
    // each element is a table, so as_table below cannot give null.
    if (List == nullptr || !List->is_array_of_tables())
      throw FileFault{PlaceOf(Node->source()),
                      std::string(Each.Name) + " must be written as " + What + " tables"};
    for (const toml::node& Table : *List) {
      // A new Row for each entry, so that keys asked for in one are not counted as known in the
      // next. Done must come after ReadRow, when Seen is complete.
      Row Read(*Table.as_table(), What);
      Each.ReadRow(Read, Settings.Hints);
      Read.Done();
    }
  }
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& Text) {
  std::string Out = "\"";
  for (const char C : Text) {
    // Compared as unsigned, because where char is signed the bytes of a UTF-8 character would be
    // negative and be escaped as control characters. They pass through unchanged instead.
    const auto Byte = static_cast<unsigned char>(C);
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += C;
    } else if (C == '\n') {
      Out += "\\n";
    } else if (C == '\t') {
      Out += "\\t";
    } else if (Byte < 0x20 || Byte == 0x7F) {
      char Escape[8];
      std::snprintf(Escape, sizeof Escape, "\\u%04X", Byte);
      Out += Escape;
    } else {
      Out += C;
    }
  }
  return Out + "\"";
}

// Pads to four digits, so 0x42 is written as 0x0042; a larger value would simply take more digits.
std::string Hex(unsigned Value) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%04X", Value);
  return Text;
}

// Value goes in as it stands, so a string has to come through Quoted first.
std::string Key(const char* Name, const std::string& Value) {
  return std::string(Name) + " = " + Value + "\n";
}
std::string Number(std::size_t Value) { return std::to_string(Value); }
std::string Truth(bool Value) { return Value ? "true" : "false"; }

// Each line starts with #, so the parser skips the whole text. It tells users which keys and
// defaults the readers above accept and has to change with them, as a key they do not know is
// refused.
constexpr const char* Head =
    "# nesdis project file: how this folder was made and what you know better than the code\n"
    "# shows. \"nesdis-cli --project DIR\" with no image makes the project again from it; an\n"
    "# image or options given then are recorded here. Numbers may be written in hex (0x8123).\n"
    "# Addresses are CPU addresses where the bank runs. Each hint is a table of its own, as\n"
    "# many as you need, and the source says where one took effect (; hint: ...):\n"
    "#\n"
    "#   [[code]]    bank, address: code starts here\n"
    "#   [[data]]    bank, address, last: these bytes are data, never code;\n"
    "#               kind = \"bytes\" (the default), \"words\" (.word rows of numbers),\n"
    "#               \"addresses\" (.word rows of labels) or \"text\" (strings, in the\n"
    "#               game's encoding where [text] names its table)\n"
    "#   [[table]]   bank, address, count: a table of count addresses; stride (bytes per\n"
    "#               entry, 2), low (where the address's low byte is, 0), bank_byte (where\n"
    "#               the target's bank is, for tables of bank calls) or target_bank, code\n"
    "#               (the targets are code, true), rts (entries hold the target minus 1)\n"
    "#   [[inline]]  bank, address, kind: the routine there takes the bytes after its JSR:\n"
    "#               \"zero-terminated\", \"fixed-count\" (with count) or \"count-first\"\n"
    "#   [[call]]    target, bank: a call or jump to target reaches this bank; or\n"
    "#               site_bank, site, bank: the one at site (of site_bank) does\n"
    "#   [[home]]    bank, window: the bank runs in the window at this address\n"
    "#   [[name]]    bank, address, name, comment: a label and its comment; without bank,\n"
    "#               a RAM address ($0000-$07FF, or the cartridge's RAM at $6000-$7FFF)\n"
    "#   [text]      table: a character table (.tbl, lines such as 41=A), relative to this\n"
    "#               folder, for the text of [[data]] kind = \"text\"\n"
    "#\n"
    "# nesdis writes this file anew on each run (comments are not kept); once you change it,\n"
    "# it is yours: a run keeps it, reads your hints from it, and writes its own version\n"
    "# beside it as nesdis.toml.new.\n";
}  // namespace

std::string PlaceMessage(const std::string& Path, const FilePlace& Place,
                         const std::string& Message) {
  return Path + ":" + std::to_string(Place.Line) + ":" + std::to_string(Place.Column) + ": " +
         Message;
}

// Does not throw for a faulty file: the fault comes back in Error, which is empty on success.
ProjectFileRead ReadProjectFile(std::string_view Text, const std::string& Path) {
  ProjectFileRead Result;
  try {
    if (const std::optional<FilePlace> Misplaced = MisplacedBeyondAscii(Text))
      throw FileFault{*Misplaced,
                      "a character beyond ASCII may stand only in a comment or in a one-line "
                      "string value (\"...\" or '...')"};
    if (std::any_of(Text.begin(), Text.end(),
                    [](char C) { return static_cast<unsigned char>(C) >= 0x80; }))
      (void)toml::parse(AsciiStandIns(Text), Path);  // its faults, before the text's own
    const toml::table File = toml::parse(Text, Path);
    ReadSettings(File, Result.Settings);
  } catch (const toml::parse_error& Error) {
    Result.Error = PlaceMessage(Path, PlaceOf(Error.source()), std::string(Error.description()));
  } catch (const FileFault& Fault) {
    Result.Error = PlaceMessage(Path, Fault.Place, Fault.Message);
  }
  // ReadSettings fills Settings as it goes, so a fault in a late table leaves the earlier ones in
  // place. Clearing them keeps a caller from using half a file.
  if (!Result.Error.empty()) Result.Settings = {};
  return Result;
}

std::string ProjectFileText(const ProjectSettings& Settings) {
  std::string Out = Head;
  Out +=
      "\n[image]\n" + Key("path", Quoted(Settings.Image)) + Key("sha256", Quoted(Settings.Sha256));
  Out += "\n[options]\n";
  // Left out when empty, which ReadSettings reads back as empty. The labels, in contrast, are
  // always written, as [] when there are none.
  if (!Settings.CodeDataLog.empty()) Out += Key("cdl", Quoted(Settings.CodeDataLog));
  std::string Labels = "[";
  for (std::size_t Index = 0; Index < Settings.Labels.size(); ++Index)
    Labels += (Index == 0 ? "" : ", ") + Quoted(Settings.Labels[Index]);
  Out += Key("labels", Labels + "]") + Key("addresses", Truth(Settings.Addresses)) +
         Key("report", Truth(Settings.Report));
  const ProjectHints& Hints = Settings.Hints;
  // An empty TextTable means that no table was named, so the whole section is left out.
  if (!Hints.TextTable.empty()) Out += "\n[text]\n" + Key("table", Quoted(Hints.TextTable));
  for (const CodeHint& Hint : Hints.Code)
    Out += "\n[[code]]\n" + Key("bank", Number(Hint.Bank)) + Key("address", Hex(Hint.Address));
  for (const DataHint& Hint : Hints.Data)
    Out += "\n[[data]]\n" + Key("bank", Number(Hint.Bank)) + Key("address", Hex(Hint.Address)) +
           Key("last", Hex(Hint.Last)) +
           Key("kind", Quoted(DataKindWords[static_cast<std::size_t>(Hint.Kind)]));
  for (const TableHint& Hint : Hints.Tables) {
    Out += "\n[[table]]\n" + Key("bank", Number(Hint.Bank)) + Key("address", Hex(Hint.Address)) +
           Key("count", Number(Hint.Count)) + Key("stride", Number(Hint.Stride)) +
           Key("low", Number(Hint.Low));
    // At most one of these two may be set, or ReadTable would refuse the file written here.
    if (Hint.BankByte) Out += Key("bank_byte", Number(*Hint.BankByte));
    if (Hint.TargetBank) Out += Key("target_bank", Number(*Hint.TargetBank));
    Out += Key("code", Truth(Hint.Code)) + Key("rts", Truth(Hint.Rts));
  }
  for (const InlineHint& Hint : Hints.Inline) {
    Out += "\n[[inline]]\n" + Key("bank", Number(Hint.Bank)) + Key("address", Hex(Hint.Address)) +
           Key("kind", Quoted(InlineKindWords[static_cast<std::size_t>(Hint.Kind)]));
    // Written for this kind alone, because ReadInline refuses a count with the others.
    if (Hint.Kind == InlineKind::FixedCount) Out += Key("count", Number(Hint.Count));
  }
  // Writes one of the two forms ReadCall knows, never both, since the other form's key would be
  // unknown to it.
  for (const CallHint& Hint : Hints.Calls)
    Out += "\n[[call]]\n" +
           (Hint.SiteBank ? Key("site_bank", Number(*Hint.SiteBank)) + Key("site", Hex(Hint.Site))
                          : Key("target", Hex(Hint.Target))) +
           Key("bank", Number(Hint.TargetBank));
  for (const HomeHint& Hint : Hints.Homes)
    Out += "\n[[home]]\n" + Key("bank", Number(Hint.Bank)) + Key("window", Hex(Hint.Window));
  for (const NameHint& Hint : Hints.Names) {
    Out += "\n[[name]]\n";
    // A RAM name has no bank, and writing one would turn it into a name inside that bank on the
    // next read.
    if (Hint.Bank) Out += Key("bank", Number(*Hint.Bank));
    Out += Key("address", Hex(Hint.Address));
    if (!Hint.Name.empty()) Out += Key("name", Quoted(Hint.Name));
    if (!Hint.Comment.empty()) Out += Key("comment", Quoted(Hint.Comment));
  }
  return Out;
}
