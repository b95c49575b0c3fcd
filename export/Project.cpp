/*
 * Turns an analysed cartridge into the texts of a ca65 project that rebuilds it, collected in
 * memory as pairs of file name and content. MakeProject drives the rest: it drops names outside
 * the image, has labels and notes put into its own copy of the analysis, then writes the sources
 * from that finished copy. Each bank's source also yields an ending (filler, placed segments, need
 * for bank numbers), and the linker configuration is built from these endings, so it comes after
 * the banks. The image's parts appear under the same segment names in main.s and link.cfg, and the
 * two must change together. The build commands are kept in one list, from which the Makefile's
 * recipe and its clean target are both derived.
 */
#include "Project.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "FixedPlaces.h"
#include "LabelPlaces.h"
#include "NesRegisters.h"
#include "ProjectFile.h"
#include "ProjectSource.h"
#include "SourceText.h"

namespace {
// A name as a comment or a make recipe can hold it: no control characters.
std::string Printable(std::string Name) {
  // A line break left in the name would end the comment or recipe line early and turn the rest
  // into a line of its own: "a\nb" becomes "a_b". The cast matters where char is signed: without
  // it the bytes from 0x80 up, as in UTF-8 names, would be negative and be replaced too.
  for (char& C : Name)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) C = '_';
  return Name;
}

// Only the directory and the last extension go: "roms/game.v2.nes" gives "game.v2". The result is
// the start of several file names, so an empty stem is replaced by "image".
std::string ProjectName(const std::string& ImageName) {
  const std::string Stem = std::filesystem::path(ImageName).stem().string();
  return Stem.empty() ? std::string("image") : Printable(Stem);
}

// Pads the code so that the comments of successive rows line up. Comment must hold no line break,
// since what follows it would be read as assembly.
std::string Commented(const std::string& Code, const std::string& Comment) {
  std::string Line = std::string("        ") + Code;
  PadTo(Line, 40);
  return Line + std::string("; ") + Comment + "\n";
}

// The values come from the raw header bytes and the parsed fields only feed the comments, so a
// header with unusual bits is rebuilt with them even where the parser gives them no meaning. Only
// the four identification bytes are written as constants.
std::string HeaderSource(const Cartridge& Image) {
  const CartridgeHeader& Fields = Image.Header;
  const auto& Bytes = Image.HeaderBytes;
  // The mapper number is split over two header bytes, so this comment shows the low half and the
  // one for flags 7 the whole: for mapper 66 (0x42) they say 2 and 66.
  std::string Flags6 = std::string("flags 6: mapper low nibble ") +
                       std::to_string(Fields.Mapper & 0x0F) + ", " + MirroringName(Fields.Wiring) +
                       " mirroring";
  if (Fields.Battery) Flags6 += ", battery-backed RAM";
  if (Fields.HasTrainer) Flags6 += ", trainer";
  std::string Rest = ".byte ";
  // Bytes 8 to 15 go into one row with whatever they hold, also when iNES does not use them;
  // writing zeros instead would change the rebuilt image.
  for (std::size_t Index = 8; Index < InesHeaderSize; ++Index) {
    if (Index > 8) Rest += ",";
    Rest += HexNumber(Bytes[Index], 2);
  }
  std::string Out = ".segment \"HEADER\"\n";
  Out += Commented(".byte \"NES\", $1A", "iNES identification");
  Out += Commented(std::string(".byte ") + HexNumber(Bytes[4], 2),
                   std::string("PRG: ") + std::to_string(Fields.PrgSize / 1024) + " KB");
  Out += Commented(std::string(".byte ") + HexNumber(Bytes[5], 2),
                   std::string("CHR: ") + std::to_string(Fields.ChrSize / 1024) + " KB" +
                       (Fields.ChrSize == 0 ? " (the board has CHR RAM)" : ""));
  Out += Commented(std::string(".byte ") + HexNumber(Bytes[6], 2), Flags6);
  Out += Commented(std::string(".byte ") + HexNumber(Bytes[7], 2),
                   std::string("flags 7: mapper ") + std::to_string(Fields.Mapper) +
                       (Fields.Nes2 ? ", NES 2.0 header" : ""));
  Out += Commented(Rest, Fields.Nes2 ? "NES 2.0 fields" : "unused by iNES");
  return Out;
}

// Reads Made.LayoutNote, so MakeProject sets that first. The order of the parts here does not
// decide their order in the image: each has its own segment, and link.cfg lays the segments out.
std::string MainSource(const Project& Made, const Cartridge& Image, const PrgLayout& Layout,
                       const std::string& ImageName) {
  std::string Out = std::string("; ") +
                    CommentText(std::filesystem::path(ImageName).filename().string()) +
                    ": the whole cartridge as one ca65 module, written by nesdis.\n";
  Out += std::string("; ") + Made.LayoutNote + "\n";
  Out += "; Instructions where the analysis found code the console runs, .byte rows elsewhere;\n";
  Out += "; labels of banks that switch carry the bank's number. Rebuild the image with: make\n\n";
  // Both include files stand before the banks because ca65 works in one pass: a zero page name
  // used before its definition is assembled with absolute addressing, which makes the instruction
  // a byte longer and moves all that follows. The 6502X setting lets the sources use undocumented
  // opcodes by mnemonic.
  Out +=
      "        .setcpu \"6502X\"\n        .include \"registers.inc\"\n        .include "
      "\"ram.inc\"\n\n";
  Out += HeaderSource(Image);
  // An optional part needs three things under the same condition: its segment here, its area in
  // LinkConfig and its .bin file in MakeProject. With one of them missing, ca65 finds no file to
  // include or ld65 no place for the segment.
  if (!Image.Trainer.empty()) Out += "\n.segment \"TRAINER\"\n        .incbin \"trainer.bin\"\n";
  Out += "\n";
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
    Out += std::string("        .include \"") + BankFileName(Layout, Bank) + "\"\n";
  if (!Image.Chr.empty()) Out += "\n.segment \"CHR\"\n        .incbin \"chr.bin\"\n";
  if (!Image.Trailing.empty())
    Out +=
        "\n; bytes after the last bank, kept as the image has them\n.segment \"TRAILING\"\n        "
        ".incbin \"trailing.bin\"\n";
  return Out;
}

std::string RegistersSource(const PrgLayout& Layout) {
  std::string Out = "; NES registers\n";
  // Writes a plain symbol assignment, which takes no space in any segment; the registers of the
  // console and of the board share this form.
  const auto Define = [&Out](const std::string& Name, unsigned At) {
    std::string Line = Name;
    PadTo(Line, 20);
    Out += Line + std::string("= ") + HexNumber(At, 4) + "\n";
  };
  for (const NesRegister& Register : NesRegisters) Define(Register.Name, Register.At);
  // Layout.Row must point to a board even when that board has no registers; only the heading and
  // the definitions are left out then.
  if (!Layout.Row->Registers.empty()) {
    Out += std::string("\n; ") + std::string(Layout.Row->Name) +
           " registers: a write anywhere in a register's range\n";
    Out += "; reaches it; the source writes such a write as the name plus the distance\n";
    for (const MapperRegister& Register : Layout.Row->Registers) Define(Register.Name, Register.At);
  }
  return Out;
}

// The names the project's RAM names keep clear of: the user's PRG names and the registers'.
std::vector<std::string> TakenNames(const PrgLayout& Layout, const ProjectLabels& Labels) {
  // All sources are assembled as one module, so a RAM name equal to one of these would define the
  // same symbol twice and stop the build.
  std::vector<std::string> Taken = Labels.UserNames();
  for (const NesRegister& Register : NesRegisters) Taken.emplace_back(Register.Name);
  for (const MapperRegister& Register : Layout.Row->Registers) Taken.emplace_back(Register.Name);
  return Taken;
}

// Ram passes through every ProjectBankSource call as the banks are written, so its definitions are
// taken only after the last bank.
std::string RamSource(const RamNames& Ram) {
  std::string Out =
      "; RAM the code uses, by name; ca65 picks zero page addressing for the names below $0100\n";
  for (const std::string& Line : Ram.Definitions()) Out += Line + "\n";
  return Out;
}

// The names for the emulators: the user's entries as given, each PRG label and RAM name of the
// project with the name the source gives it (the user's comment kept).
LabelTable NamesOut(const LabelTable& Names, const ByteMap& Bytes, const RamNames& Ram) {
  // The map merges and sorts at once: its key, space and then address, is the order a LabelTable
  // must have, with one entry per key. Should Names hold a key twice, the later entry replaces the
  // earlier.
  std::map<std::pair<LabelSpace, std::uint32_t>, LabelEntry> Kept;
  for (const LabelEntry& Entry : Names) Kept[{Entry.Space, Entry.Address}] = Entry;
  for (const ByteLabel& Label : Bytes.Labels) {
    // Where the user named this byte, the entry exists and only its name changes: its length and
    // comment stay, so a table the user gave 16 bytes still covers 16. Otherwise the lookup
    // creates an entry of length 1 without a comment, which is why space and address are set here.
    LabelEntry& Entry = Kept[{LabelSpace::Prg, static_cast<std::uint32_t>(Label.Offset)}];
    Entry.Space = LabelSpace::Prg;
    Entry.Address = static_cast<std::uint32_t>(Label.Offset);
    Entry.Name = Label.Name;
  }
  for (const LabelEntry& Used : Ram.Entries()) {
    LabelEntry& Entry = Kept[{LabelSpace::Ram, Used.Address}];
    if (Entry.Name.empty())
      Entry = Used;
    else
      Entry.Name = Used.Name;
  }
  LabelTable Out;
  for (auto& Each : Kept) Out.push_back(std::move(Each.second));
  return Out;
}

// One part of the image: its memory area, of the same name, and the segments in it.
struct LinkArea {
  std::string Name;
  // The address ld65 gives the area's first byte. It matters for the banks and the trainer; the
  // header, CHR and trailing bytes have 0, as no label is resolved in them.
  unsigned Start = 0;
  std::size_t Size = 0;
  std::optional<std::uint8_t> Fill;   // the byte ld65 fills free bytes with, else zero
  std::vector<PlacedSegment> Placed;  // later segments
  std::optional<std::size_t> Bank;    // the PRG bank's number, where a source asks .bank
};

// "file = %O" appends the area to the output file, in the order of the MEMORY lines, and "fill =
// yes" pads it to its full size. Without the padding a bank that ends early would pull every later
// bank and the CHR ROM forward in the image.
std::string MemoryLine(const LinkArea& Area) {
  std::string Line = std::string("    ") + Area.Name + ":";
  PadTo(Line, 14);
  Line += std::string("start = ") + HexNumber(Area.Start, 4) + std::string(", size = ") +
          HexNumber(static_cast<unsigned>(Area.Size), 6) + ", file = %O, fill = yes";
  if (Area.Fill) Line += std::string(", fillval = ") + HexNumber(*Area.Fill, 2);
  if (Area.Bank) Line += ", bank = " + HexNumber(static_cast<unsigned>(*Area.Bank), 2);
  return Line + ";\n";
}

// Placing is added as it is after the type, so a value that is not empty must begin with a comma.
std::string SegmentLine(const std::string& Name, const std::string& Area,
                        const std::string& Placing = {}) {
  std::string Line = std::string("    ") + Name + ":";
  PadTo(Line, 14);
  return Line + std::string("load = ") + Area + ", type = ro" + Placing + ";\n";
}

// Endings are the banks' (ProjectBankSource): a bank whose vectors stand apart has their
// segment at $FFFA, and ld65 fills the gap before it with the bank's filler byte.
std::string LinkConfig(const Cartridge& Image, const PrgLayout& Layout,
                       const CartridgeAnalysis& Analysis, const std::vector<BankEnding>& Endings) {
  // Endings and Analysis.Homes are indexed by bank and must hold an element for each of the
  // layout's banks. The areas are added in the order iNES stores the parts: header, trainer, PRG,
  // CHR, then what is left over.
  std::vector<LinkArea> Areas;
  Areas.push_back({"HEADER", 0, InesHeaderSize, {}, {}, {}});
  // $7000 is where a trainer is loaded on the console; in the file its 512 bytes still follow the
  // header directly.
  if (!Image.Trainer.empty()) Areas.push_back({"TRAINER", 0x7000, TrainerSize, {}, {}, {}});
  // One source that asks for bank numbers gives them to all banks, as the label it asks about may
  // stand in a bank whose own source never asks.
  const bool NamesBanks = std::any_of(Endings.begin(), Endings.end(),
                                      [](const BankEnding& Each) { return Each.NamesBanks; });
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
    Areas.push_back({BankSegment(Layout, Bank), Analysis.Homes[Bank], Layout.BankSize,
                     Endings[Bank].Fill, Endings[Bank].Placed,
                     NamesBanks ? std::optional<std::size_t>(Bank) : std::nullopt});
  if (!Image.Chr.empty()) Areas.push_back({"CHR", 0, Image.Chr.size(), {}, {}, {}});
  if (!Image.Trailing.empty()) Areas.push_back({"TRAILING", 0, Image.Trailing.size(), {}, {}, {}});
  std::string Out =
      "# ld65: the image's parts in file order, each PRG bank at the address where it runs,\n"
      "# its vectors at $FFFA where it holds them; a bank's free bytes are its filler.\n"
      "MEMORY {\n";
  for (const LinkArea& Area : Areas) Out += MemoryLine(Area);
  // Code that runs in RAM: its area there, as much as the RAM from its address holds, in no file.
  for (const LinkArea& Area : Areas)
    for (const PlacedSegment& Segment : Area.Placed)
      if (!Segment.Run.empty()) {
        // The empty file name makes ld65 use the area for addresses only. The segment's bytes are
        // stored in its bank, so writing this area out as well would add bytes to the image.
        std::string Line = std::string("    ") + Segment.Run + ":";
        PadTo(Line, 14);
        Out += Line + "start = " + HexNumber(Segment.RunAt, 4) +
               ", size = " + HexNumber(static_cast<unsigned>(Segment.RunRoom), 6) +
               ", file = \"\";\n";
      }
  Out += "}\nSEGMENTS {\n";
  for (const LinkArea& Area : Areas) {
    // The area's own segment comes first because ld65 fills an area in the order of these lines;
    // the placed segments follow the bank's ordinary code and must be listed by rising address.
    Out += SegmentLine(Area.Name, Area.Name);
    // Three cases: a fixed segment gets its address, as ", start = $FFFA" for vectors; one with
    // neither a fixed address nor a run area simply follows the segment before it; one that runs
    // in RAM is loaded here and gets its labels from the run area. For the last, "define = yes"
    // makes ld65 create the load and size symbols that the copy loop names.
    for (const PlacedSegment& Segment : Area.Placed)
      Out += SegmentLine(Segment.Name, Area.Name,
                         Segment.Fixed ? std::string(", start = ") + HexNumber(Segment.At, 4)
                         : Segment.Run.empty() ? std::string()
                                               : ", run = " + Segment.Run + ", define = yes");
  }
  return Out + "}\n";
}

// A word for sh inside a make recipe: as it is when plain, else in single quotes, with make's
// "$" doubled.
std::string RecipeWord(const std::string& Word) {
  // An empty word does not count as plain: unquoted it would vanish from the command, while ''
  // stays an argument.
  const bool Plain =
      !Word.empty() && Word.find_first_not_of(
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/-+") ==
                           std::string::npos;
  if (Plain) return Word;
  // Within single quotes sh takes everything literally except the quote itself, which is written
  // by closing the string, adding an escaped quote and opening it again. The dollar sign is
  // doubled for make, which expands the line before sh sees it. So it's $5 becomes 'it'\''s $$5'.
  std::string Quoted = "'";
  for (const char C : Word) {
    if (C == '\'')
      Quoted += "'\\''";
    else if (C == '$')
      Quoted += "$$";
    else
      Quoted += C;
  }
  return Quoted + "'";
}

// Both targets are phony and list no prerequisites, so each run of make assembles and links anew.
// Each command is a recipe line of its own, so make stops after a failed ca65 and does not link an
// old main.o.
std::string Makefile(const std::string& Name) {
  std::string Out = std::string("# Rebuilds ") + Name +
                    ".nes from the sources with ca65 and ld65 (cc65): make\n\nall:\n";
  for (const auto& Command : ProjectBuildCommands(Name)) {
    Out += "\t";
    for (const std::string& Word : Command) {
      // Compares addresses and not texts: a later word that happens to equal the first one still
      // gets its space.
      if (&Word != &Command.front()) Out += " ";
      Out += RecipeWord(Word);
    }
    Out += "\n";
  }
  Out += "\nclean:\n\trm -f";
  // The list is taken from the build commands, so an output added there is removed here too, and
  // no source file is ever named.
  for (const std::string& Built : ProjectBuildOutputs(Name))
    Out += std::string(" ") + RecipeWord(Built);
  Out += "\n\n.PHONY: all clean\n";
  return Out;
}

// Needs the project's name and layout note in place. The lines on optional parts use the same
// tests as the files themselves, so the text mentions trainer.bin or chr.bin only where the
// project has one.
std::string ReadMe(const Project& Made, const Cartridge& Image, const CartridgeAnalysis& Analysis) {
  std::string Out = std::string("# ") + Made.Name + ": a ca65 project of the whole cartridge\n\n";
  Out +=
      std::string("Written by nesdis from the image. `make` (ca65 and ld65 from cc65) rebuilds `") +
      Made.Name + ".nes`, byte for byte the image it was made from.\n\n";
  Out += std::string("- ") + Made.LayoutNote + ".\n";
  Out +=
      "- `main.s` holds the 16-byte iNES header as commented `.byte`s and includes one source per "
      "PRG bank (`prg00.s` ...), each at the CPU address where it runs. Labels are the address "
      "(`LC123`) in a fixed bank and the bank and address (`B03_8123`) in a bank that switches.\n";
  Out +=
      "- Code is what the analysis found the console runs, from the vectors and every call, jump "
      "and "
      "branch; entries marked `inferred` were reached by a call into a switched window whose bank "
      "the code does not tell, taken where the bytes begin a plausible routine.\n";
  Out +=
      "- Every operand, vector and table entry that names ROM is a label, and so are immediates "
      "the "
      "code stores as a pointer and pushes for `rts`: code and data may be inserted or deleted "
      "and the project rebuilt, as long as each bank still fits. An operand into ROM left as a "
      "number says why in its comment.\n";
  Out +=
      "- The vectors stand in a segment of their own at `$FFFA`, and so does code that every bank "
      "holds at one address (`PRG00_BFF0`): editing the code before them leaves them where they "
      "are. A bank's trailing filler is not in its source but ld65's `fillval` in `link.cfg`, so "
      "what an edit frees is filled, and a bank that grows over them is refused.\n";
  Out +=
      "- `registers.inc` names the NES registers and the mapper's; `ram.inc` the RAM the code uses "
      "(`ZP_D7`, `RAM_0300`, or the names of the label files given with --labels).\n";
  Out +=
      std::string("- `") + Made.Name + ".mlb` (Mesen, by PRG offset) and `" + Made.Name +
      ".nes.N.nl` (N the PRG bank in hex, counted in 16 KB banks as FCEUX does), `" + Made.Name +
      ".nes.ram.nl` (FCEUX) hold the project's labels and comments, for the emulator's debugger; "
      "`make` also has ld65 write `" +
      Made.Name +
      ".dbg`, its debug file, which Mesen reads with "
      "the source lines.\n";
  if (!Image.Trainer.empty()) Out += "- `trainer.bin` is the 512-byte trainer.\n";
  if (!Image.Chr.empty()) Out += "- `chr.bin` is the CHR ROM.\n";
  if (!Image.Trailing.empty()) Out += "- `trailing.bin` holds the bytes after the last bank.\n";
  Out += std::string("- `") + Made.Name +
         ".cdl` is the code/data log of what the analysis found (bit 0 code, bit 1 "
         "data), one byte per PRG byte then one per CHR byte, as FCEUX and Mesen read it.\n";
  if (!Analysis.Bytes.RunsInRam.empty())
    Out +=
        "- Code the program copies to RAM and runs there stays in its bank, in a segment that "
        "loads there and runs in RAM (`RAMCODE0`, `load =` and `run =` in `link.cfg`); its labels "
        "are its RAM addresses (`R0_0400`), and the copy loop names the segment's bounds "
        "(`__RAMCODE0_LOAD__`, `__RAMCODE0_SIZE__`), so the copy follows an edit.\n";
  Out +=
      std::string("- `") + std::string(ProjectFileName) +
      "` records the image (its path and SHA-256), the options the project was made with and "
      "your hints (code, data, tables, inline data, banks, names, a character table): `nesdis-cli "
      "--project DIR` alone makes the project again from it.\n";
  Out += std::string("- `link.cfg` is the ld65 configuration; `") + std::string(ManifestName) +
         "` lists the files nesdis wrote with their SHA-256, so that a later run replaces a file "
         "nobody changed and keeps one you changed, writing its new version beside it as "
         "`NAME.new`.\n";
  return Out;
}
// The item each note stands before (the instruction that holds its byte), given a label where
// it has none, so that the source begins a line there.
std::vector<std::size_t> LabelNotedItems(CartridgeAnalysis& Analysis, const PrgLayout& Layout,
                                         const std::vector<SourceNote>& Notes) {
  // Has to run before NameLabels, as the marks set here ask for labels that do not exist yet. The
  // result has one item per note in the order of Notes, and AddNotes relies on that pairing.
  ByteMap& Bytes = Analysis.Bytes;
  std::vector<std::size_t> Items;
  for (const SourceNote& Note : Notes) {
    std::size_t At = Note.Offset;
    // The walk back to the opcode stops at the start of the bank, since an instruction is not
    // followed across banks. With banks of 0x4000 bytes, a note at 0x8002 on the last byte of a
    // three-byte instruction steps over two operand bytes to 0x8000 and can go no lower.
    const std::size_t BankStart = At - At % Layout.BankSize;
    while (At > BankStart && Bytes.Roles[At] == ByteRole::Operand) --At;
    // An entry already gets a label, and marking it as data too would say something false about
    // code.
    if (!Bytes.Has(At, ByteFlag::Entry)) Bytes.Mark(At, ByteFlag::DataStart);
    Items.push_back(At);
  }
  return Items;
}

// Runs after the labels are named, for only then is there a label to carry the text. Several notes
// on one item are appended in their order in Notes.
void AddNotes(CartridgeAnalysis& Analysis, const std::vector<SourceNote>& Notes,
              const std::vector<std::size_t>& Items) {
  ByteMap& Bytes = Analysis.Bytes;
  // Without a label table there is nothing to look up, and indexing it would read past its end.
  if (Bytes.LabelAt.empty()) return;
  // LabelAt holds the label's position plus one, so that 0 can mean none: a value of 1 stands for
  // Labels[0].
  for (std::size_t Index = 0; Index < Notes.size(); ++Index)
    if (const std::uint32_t Label = Bytes.LabelAt[Items[Index]]; Label != 0)
      Bytes.Labels[Label - 1].Comment.push_back(Notes[Index].Text);
}
}  // namespace

// The words are bare arguments without quoting; RecipeWord adds that for the Makefile. The file
// names are relative, so the commands must run in the project's directory and in this order. The
// -g of ca65 puts the debug information into main.o from which ld65 writes its --dbgfile.
std::vector<std::vector<std::string>> ProjectBuildCommands(const std::string& Name) {
  return {{"ca65", "-g", "-o", "main.o", "main.s"},
          {"ld65", "-C", "link.cfg", "-o", Name + ".nes", "--dbgfile", Name + ".dbg", "main.o"}};
}

// Takes the word after each output option, so the loop starts at 1 to have a word before it. For
// the name "game" this gives main.o, game.nes and game.dbg. A command with another output option
// needs that option added here.
std::vector<std::string> ProjectBuildOutputs(const std::string& Name) {
  std::vector<std::string> Outputs;
  for (const auto& Command : ProjectBuildCommands(Name))
    for (std::size_t Index = 1; Index < Command.size(); ++Index)
      if (Command[Index - 1] == "-o" || Command[Index - 1] == "--dbgfile")
        Outputs.push_back(Command[Index]);
  return Outputs;
}

// Analysis is taken by value because the marks, labels and notes added below are this project's
// own and must not reach the caller's map.
Project MakeProject(const Cartridge& Image, const PrgLayout& Layout, CartridgeAnalysis Analysis,
                    const std::string& ImageName, const PointerFinds& Finds,
                    const LabelTable& Names, bool Addresses, const SourceHints& Hinted) {
  const std::vector<SourceNote>& Notes = Hinted.Notes;
  Project Made;
  Made.Name = ProjectName(ImageName);
  Made.LayoutNote = LayoutDescription(Layout);
  // The two counts overlap: a byte that is both run and read as data adds to each, so their sum is
  // not the number of bytes reached.
  for (const std::uint8_t Flags : Analysis.Bytes.Flags) {
    if (Flags & ByteFlag::Code) ++Made.CodeBytes;
    if (Flags & ByteFlag::DataRead) ++Made.DataBytes;
  }
  // A name outside the image is never written: not in a source, not back into a label file.
  const PlacedLabels Placed = PlaceLabels(Names, Image.Prg.size());
  Made.IgnoredNames = IgnoredNamesNote(Placed.Ignored);
  // The order of the next steps is fixed: mark the noted items, name the labels, attach the notes,
  // and only then build Labels and Ram, which take their names from the finished analysis.
  const std::vector<std::size_t> NotedAt = LabelNotedItems(Analysis, Layout, Notes);
  NameLabels(Analysis, Layout, Placed.Kept);
  Made.VectorTargets = NameVectorTargets(Image, Layout, Analysis);
  AddNotes(Analysis, Notes, NotedAt);
  const ProjectLabels Labels(Layout, Analysis, Finds);
  RamNames Ram(Placed.Kept, TakenNames(Layout, Labels));
  Ram.SetArrays(FindRamArrays(Image.Prg, Analysis.Bytes));  // OamBuffer+1, not RAM_0201
  Made.Files.push_back({"main.s", MainSource(Made, Image, Layout, ImageName)});
  // A reference into the result: the endings collected for link.cfg are also handed to the caller
  // with the project.
  std::vector<BankEnding>& Endings = Made.Endings;
  const std::vector<std::vector<std::size_t>> Fixed = FixedPlaces(Image, Layout, Analysis, Finds);
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
    WrittenBank Source = ProjectBankSource(Image, Layout, Analysis, Labels, Bank, Ram, Addresses,
                                           Fixed[Bank], &Hinted.Rows);
    Made.Files.push_back({BankFileName(Layout, Bank), std::move(Source.Text)});
    Endings.push_back(Source.Ending);
  }
  Made.Files.push_back({"registers.inc", RegistersSource(Layout)});
  Made.Files.push_back({"ram.inc", RamSource(Ram)});
  // One merged table feeds both emulators' files, so Mesen and FCEUX show the same names as the
  // sources.
  const LabelTable Out = NamesOut(Placed.Kept, Analysis.Bytes, Ram);
  Made.Files.push_back({Made.Name + ".mlb", WriteMesenLabels(Out)});
  const PrgPlacing Window = [&Labels](std::uint32_t Offset) {
    return static_cast<std::uint32_t>(Labels.CpuAddressOf(Offset));
  };
  // Bank counts FCEUX's 16 KB banks, whatever size the board's banks have: with 8 KB banks, PRG
  // offset 0x6010 lies in the project's bank 3 but goes into FCEUX's file for bank 1. The RAM
  // names come under the key RamFile.
  for (const auto& [Bank, Text] : WriteFceuxNames(Out, Window))
    Made.Files.push_back({FceuxFileName(Made.Name + ".nes", Bank), Text});
  Made.Files.push_back({"link.cfg", LinkConfig(Image, Layout, Analysis, Endings)});
  Made.Files.push_back({"Makefile", Makefile(Made.Name)});
  // The string is used as a byte container: it is built from a range and knows its length, so zero
  // bytes inside are kept. Such content must be written in binary mode.
  const auto Bin = [](const std::vector<std::uint8_t>& Bytes) {
    return std::string(Bytes.begin(), Bytes.end());
  };
  if (!Image.Trainer.empty()) Made.Files.push_back({"trainer.bin", Bin(Image.Trainer)});
  if (!Image.Chr.empty()) Made.Files.push_back({"chr.bin", Bin(Image.Chr)});
  if (!Image.Trailing.empty()) Made.Files.push_back({"trailing.bin", Bin(Image.Trailing)});
  Made.Files.push_back({Made.Name + ".cdl", CodeDataLog(Analysis, Image.Chr.size())});
  Made.Files.push_back({"README.md", ReadMe(Made, Image, Analysis)});
  return Made;
}
