#include "ProjectSource.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "Ca65Spelling.h"
#include "DataRows.h"
#include "NesRegisters.h"
#include "OpcodeUse.h"
#include "SourceText.h"

namespace {
std::string Decimal(std::size_t Value, int Digits) {
  std::string Text = std::to_string(Value);
  if (Text.size() < static_cast<std::size_t>(Digits))
    Text.insert(0, static_cast<std::size_t>(Digits) - Text.size(), '0');
  return Text;
}

// Banks count from 0, so 100 banks end at 99 and still fit two digits; the third digit starts at
// 101 banks.
int DigitsFor(std::size_t Count) { return Count > 100 ? 3 : 2; }

// The NMI, RESET and IRQ words, the last six bytes of the CPU's address space.
constexpr unsigned VectorsAt = 0xFFFA;
constexpr std::size_t VectorBytes = 6;

bool IsAbsoluteForm(OperandForm Form) {
  return Form == OperandForm::Absolute || Form == OperandForm::AbsoluteX ||
         Form == OperandForm::AbsoluteY;
}

// Whether the copy read its bytes where their bank runs, so that ld65's load address of its
// segment is the address the copy loop reads (not so where a board mirrors the bank elsewhere).
bool LoadsFromHome(const PrgLayout& Layout, const CartridgeAnalysis& Analysis, const RamRun& Run) {
  const std::size_t Bank = Run.Offset / Layout.BankSize;
  return Run.LoadAt == Analysis.Homes[Bank] + (Run.Offset - Bank * Layout.BankSize);
}

class BankWriter {
 public:
  BankWriter(const Cartridge& Image_, const PrgLayout& Layout_, const CartridgeAnalysis& Analysis_,
             const ProjectLabels& Labels_, std::size_t Bank, RamNames& Ram_, const SourceForm& Form,
             const std::vector<std::size_t>& FixedPlaces = {})
      : Prg(Image_.Prg),
        Layout(Layout_),
        Analysis(Analysis_),
        Map(Analysis_.Bytes),
        Labels(Labels_),
        Ram(Ram_),
        Start(Bank * Layout_.BankSize),
        End(Start + Layout_.BankSize),
        CodeColumn(Form.CodeColumn),
        CommentColumn(Form.CommentColumn),
        UnknownBankNote(Form.UnknownBankNote),
        Addresses(Form.Addresses),
        LinkerPlaced(Form.LinkerPlaced),
        Strings(Form.Text),
        HintRows(Form.Rows),
        VectorSegmentName(VectorSegment(Layout_, Bank)) {
    const Reference First{Start, 0, 0, ReferenceKind::Call, false};
    NextReference = std::lower_bound(Map.References.begin(), Map.References.end(), First);
    Ending.VectorsApart = LinkerPlaced && VectorsStandApart();
    BodyEnd = Ending.VectorsApart ? End - VectorBytes : End;
    Ending.FreeFrom = BodyEnd - Start;
    // A fixed place inside code that runs in RAM is not kept there: the copy moves it.
    if (LinkerPlaced)
      for (const std::size_t Place : FixedPlaces)
        if (Place != 0 && Start + Place < BodyEnd && !InsideRun(Start + Place))
          Pins.push_back(Start + Place);
    if (Ending.VectorsApart) Pins.push_back(BodyEnd);
    std::vector<std::pair<std::size_t, PlacedSegment>> Later;
    for (const std::size_t Pin : Pins) {
      const bool Vectors = Pin == BodyEnd && Ending.VectorsApart;
      Later.push_back(
          {Pin,
           {Vectors ? VectorSegmentName
                    : BankSegment(Layout, Bank) + "_" + HexDigits(Labels.CpuAddressOf(Pin), 4),
            Labels.CpuAddressOf(Pin),
            true,
            {},
            0,
            0}});
    }
    if (LinkerPlaced) PlaceRuns(Bank, Later);
    std::sort(Later.begin(), Later.end(),
              [](const auto& One, const auto& Other) { return One.first < Other.first; });
    for (auto& [Offset, Segment] : Later) {
      Segments.push_back(Offset);
      Ending.Placed.push_back(std::move(Segment));
    }
  }

  const BankEnding& Ends() const { return Ending; }

  void Write(std::string& Out) {
    for (std::size_t Offset = Start; Offset < End;) {
      if (const auto Begins = std::find(Segments.begin(), Segments.end(), Offset);
          Begins != Segments.end()) {
        const PlacedSegment& Segment =
            Ending.Placed[static_cast<std::size_t>(Begins - Segments.begin())];
        Out += std::string(
                   Segment.Name == VectorSegmentName
                       ? "\n; the vectors, where the CPU reads them whatever comes before\n"
                   : Segment.Fixed ? "\n; the same bytes stand here in other banks: kept at this "
                                     "address, whatever comes before\n"
                   : !Segment.Run.empty()
                       ? "\n; copied to RAM and run there: its labels are its addresses there\n"
                       : "\n; after the code copied to RAM\n") +
               ".segment \"" + Segment.Name + "\"\n\n";
      }
      const ByteRole Role = Map.Roles[Offset];
      const std::size_t Length = InstructionLengths[Prg[Offset]];
      if (Map.Has(Offset, ByteFlag::Inferred))
        Out += "; an inferred entry: called from another bank into this window, not proven\n";
      WriteComment(Out, Offset);
      std::string Line = Labels.Labelled(Offset) ? Labels.Name(Offset) + ":" : std::string();
      PadTo(Line, CodeColumn);
      if (const AddressTable* Table = WholeTableAt(Offset)) {
        TableRows(Out, Line, *Table);
        Offset += Table->Size();
      } else if (Role == ByteRole::Opcode && SkipsNext(Offset)) {
        Line += ".byte " + Hex2(Prg[Offset]);
        AddComment(Line, CommentColumn, Offset, 1, "skips the next instruction");
        WriteLine(Out, Line, Offset, 1);
        Offset += 1;
        if (Map.Has(Offset, ByteFlag::Inferred))
          Out += "; an inferred entry: called from another bank into this window, not proven\n";
        WriteComment(Out, Offset);
        Line = Labels.Labelled(Offset) ? Labels.Name(Offset) + ":" : std::string();
        PadTo(Line, CodeColumn);
        Line += Instruction(Offset);
        WriteLine(Out, Line, Offset, Length - 1);
        Offset += Length - 1;
      } else if (Role == ByteRole::Opcode) {
        Line += Instruction(Offset);
        WriteLine(Out, Line, Offset, Length);
        Offset += Length;
      } else if (Role == ByteRole::Vector) {
        Line += std::string(".word ") + WordOperand(Offset);
        AddComment(Line, CommentColumn, Offset, 2,
                   VectorNames[(Labels.CpuAddressOf(Offset) - VectorsAt) / 2]);
        WriteLine(Out, Line, Offset, 2);
        Offset += 2;
      } else if (const HintedRun Run = HintedRowsAt(Offset); Run.End != Offset) {
        if (Run.Words)
          WordRows(Out, Line, Offset, Run.End);
        else
          TextRows(Out, Line, Offset, Run.End);
        Offset = Run.End;
      } else if (const CallData* After = WholeCallDataAt(Offset)) {
        CallDataRows(Out, Line, *After);
        Offset += After->Length;
      } else {
        Offset = DataRun(Out, Line, Offset);
      }
    }
  }

 private:
  static constexpr const char* VectorNames[] = {"NMI", "RESET", "IRQ"};

  // BIT abs or BIT zp whose operand is an instruction the code also runs, of the operand's
  // length: lda #1 / .byte $2C / lda #2 runs BIT $02A9 after lda #1, lda #2 when jumped into.
  // The BIT is written as its opcode byte, the instruction it skips as code after it.
  bool SkipsNext(std::size_t Offset) const {
    const Byte Opcode = Prg[Offset];
    const std::size_t Length = InstructionLengths[Opcode];
    return (Opcode == 0x2C || Opcode == 0x24) && Offset + Length <= End &&
           Map.Has(Offset + 1, ByteFlag::Start) &&
           InstructionLengths[Prg[Offset + 1]] == Length - 1 && PinAt(Offset + 1) == Pins.size();
  }

  // The index of the segment placed at Offset, or Pins.size().
  std::size_t PinAt(std::size_t Offset) const {
    return static_cast<std::size_t>(std::find(Pins.begin(), Pins.end(), Offset) - Pins.begin());
  }
  // Where the segment that holds Offset ends: the next placed one, or the bank's end.
  std::size_t SegmentEnd(std::size_t Offset) const {
    const auto Next = std::upper_bound(Segments.begin(), Segments.end(), Offset);
    return Next == Segments.end() ? End : *Next;
  }

  bool InsideRun(std::size_t Offset) const { return Map.RunHolding(Offset) != nullptr; }

  // The segments of the bank's bytes that run in RAM, and of the bytes after each, up to the
  // next segment; and the copy loops' operands in this bank that name their bounds.
  void PlaceRuns(std::size_t Bank, std::vector<std::pair<std::size_t, PlacedSegment>>& Later) {
    for (std::size_t Index = 0; Index < Map.RunsInRam.size(); ++Index) {
      const RamRun& Run = Map.RunsInRam[Index];
      for (const RamRun::Bound& Bound : Run.Bounds)
        if (Bound.At >= Start && Bound.At < End) Bounds[Bound.At] = {Index, Bound};
      if (Run.Offset < Start || Run.Offset >= BodyEnd) continue;
      const std::size_t Room = Run.RunAt < 0x0800 ? 0x0800u - Run.RunAt : 0x8000u - Run.RunAt;
      Later.push_back(
          {Run.Offset, {RamSegment(Index), 0, false, RamSegment(Index), Run.RunAt, Room}});
      const std::size_t After = Run.Offset + Run.Length;
      if (After >= BodyEnd || std::find(Pins.begin(), Pins.end(), After) != Pins.end() ||
          Map.RunHolding(After) != nullptr)
        continue;
      Later.push_back({After,
                       {BankSegment(Layout, Bank) + "_" + HexDigits(Labels.CpuAddressOf(After), 4),
                        0,
                        false,
                        {},
                        0,
                        0}});
    }
  }

  // An operand of a copy loop that holds a bound of the copy, as ld65 names it, where its bytes
  // are what that name gives today; else empty.
  std::string BoundOperand(std::size_t Offset) const {
    const auto Found = Bounds.find(Offset);
    if (Found == Bounds.end()) return {};
    const auto& [Index, Bound] = Found->second;
    const RamRun& Run = Map.RunsInRam[Index];
    using Of = RamRun::Bound::Of;
    using Part = RamRun::Bound::Part;
    if (Bound.Names == Of::Load && !LoadsFromHome(Layout, Analysis, Run)) return {};
    const unsigned Base = Bound.Names == Of::Load  ? Run.LoadAt
                          : Bound.Names == Of::Run ? Run.RunAt
                                                   : static_cast<unsigned>(Run.Length);
    const bool Negated = Bound.Is == Part::NegatedLow || Bound.Is == Part::NegatedHigh;
    unsigned Value = (Base + static_cast<unsigned>(Bound.Distance)) & 0xFFFF;
    if (Negated) Value = (0x10000u - Value) & 0xFFFF;
    const bool Low = Bound.Is == Part::Low || Bound.Is == Part::NegatedLow;
    const std::size_t Length = InstructionLengths[Prg[Offset]];
    const bool Matches = Bound.Is == Part::Word
                             ? Length == 3 && WordOf(Prg, Offset + 1, Offset + 2) == Value
                             : Length == 2 && Prg[Offset + 1] == (Low ? Value & 0xFF : Value >> 8);
    if (!Matches) return {};
    std::string Named = RamBound(Index, Bound.Names);
    if (Bound.Distance != 0)
      Named += (Bound.Distance < 0 ? "-" : "+") + std::to_string(std::abs(Bound.Distance));
    if (Bound.Is == Part::Word) return Named;
    if (Negated) Named = "-" + Named;
    const bool Plain = Bound.Distance == 0 && !Negated;
    return std::string(Low ? "<" : ">") + (Plain ? Named : "(" + Named + ")");
  }

  // The bank runs where the CPU reads its vectors, and its last six bytes are the three words.
  bool VectorsStandApart() const {
    if (Labels.CpuAddressOf(Start) + Layout.BankSize != 0x10000 || Layout.BankSize < VectorBytes)
      return false;
    for (std::size_t Offset = End - VectorBytes; Offset < End; ++Offset)
      if (Map.Roles[Offset] != ByteRole::Vector) return false;
    return true;
  }

  // The line's comment at Column: with Addresses the CPU address and bytes of the line's
  // Length bytes from Offset first (a run of one byte by its count), then Comment.
  void AddComment(std::string& Line, std::size_t Column, std::size_t Offset, std::size_t Length,
                  const std::string& Comment, bool Repeated = false) const {
    std::string Text = Comment;
    if (Addresses) {
      std::string Note = Hex4(Labels.CpuAddressOf(Offset)) + ":";
      if (Repeated) {
        Note += std::string(" ") + HexDigits(Prg[Offset], 2) + " (" + std::to_string(Length) +
                " bytes)";
      } else {
        for (std::size_t Each = Offset; Each < Offset + Length; ++Each)
          Note += std::string(" ") + HexDigits(Prg[Each], 2);
      }
      if (!Comment.empty()) {
        PadTo(Note, 16);
        Note += Comment;
      }
      Text = Note;
    }
    if (Text.empty()) return;
    PadTo(Line, Column);
    Line += std::string("; ") + Text;
  }

  // A line, after the labels that fall inside its bytes.
  void WriteLine(std::string& Out, const std::string& Line, std::size_t Offset,
                 std::size_t Length) const {
    for (std::size_t Inside = 1; Inside < Length; ++Inside)
      if (Labels.Labelled(Offset + Inside))
        Out +=
            Labels.Name(Offset + Inside) + std::string(" := * + ") + std::to_string(Inside) + "\n";
    Out += Line;
    Out += '\n';
  }

  // The table that starts at Offset, where its bytes can be written as its rows: none of them
  // code or at the vectors. (A label inside it, a user's, stands on its entry's row.)
  const AddressTable* WholeTableAt(std::size_t Offset) const {
    const AddressTable* Table = Labels.Pointers().TableHolding(Offset);
    if (Table == nullptr || Table->At != Offset || Table->At + Table->Size() > SegmentEnd(Offset))
      return nullptr;
    for (std::size_t Each = Table->At; Each < Table->At + Table->Size(); ++Each)
      if (Map.Has(Each, ByteFlag::Code | ByteFlag::AtVectors)) return nullptr;
    return Table;
  }

  // One row per entry: .word of the target's label, or its low or high byte; an RTS-trick
  // table holds each target minus one. Line holds the first row's label; a later entry's label
  // begins its row, and one on an entry's second byte is defined from the row.
  void TableRows(std::string& Out, std::string Line, const AddressTable& Table) {
    static constexpr const char* Directives[] = {".word ", ".lobytes ", ".hibytes ", ".word "};
    const char* Directive = Directives[static_cast<int>(Table.Form)];
    const std::size_t Stride = Table.Stride();
    const bool Records = Table.Form == AddressTable::Shape::Records;
    for (std::size_t Entry = 0; Entry < Table.Targets.size(); ++Entry) {
      const std::size_t At = Table.At + Entry * Stride;
      if (Entry != 0) {
        WriteComment(Out, At);
        Line = Labels.Labelled(At) ? Labels.Name(At) + ":" : std::string();
        PadTo(Line, CodeColumn);
      }
      const auto Target = static_cast<std::uint16_t>(Table.Values[Entry] + (Table.Rts ? 1 : 0));
      const bool Known = Table.Targets[Entry] != AddressTable::Unknown;
      Line += std::string(Directive) +
              (Known ? Labels.Operand(Table.Targets[Entry], Target) + (Table.Rts ? "-1" : "")
                     : Hex4(Table.Values[Entry]));
      const char* Comment = Entry != 0 ? (Known ? "" : UnknownBankNote)
                            : Table.Code
                                ? (Table.Rts ? "jump table: pushed, entered by rts" : "jump table")
                                : "table of addresses";
      AddComment(Line, CommentColumn, At, Records ? 2 : Stride,
                 Records && Entry == 0 ? (Table.Rts ? "far calls: pushed address, then bank"
                                                    : "far calls: address, then bank")
                                       : Comment);
      WriteLine(Out, Line, At, Records ? 2 : Stride);
      if (Records) {
        // The bank byte names the target's bank where it is the bank's number, so that it
        // stays right if the routine moves to another bank; else a number.
        Line = Labels.Labelled(At + 2) ? Labels.Name(At + 2) + ":" : std::string();
        PadTo(Line, CodeColumn);
        const bool OwnBank = Known && Table.Targets[Entry] / Layout.BankSize == Prg[At + 2];
        Line += ".byte " + (OwnBank ? "<.bank(" + Labels.Operand(Table.Targets[Entry], Target) + ")"
                                    : Hex2(Prg[At + 2]));
        if (OwnBank) Ending.NamesBanks = true;
        AddComment(Line, CommentColumn, At + 2, 1, "");
        WriteLine(Out, Line, At + 2, 1);
      }
    }
  }

  // The data after a call that starts at Offset, where its bytes can be written as its own
  // rows: all of them data, in this bank, with no label inside.
  const CallData* WholeCallDataAt(std::size_t Offset) const {
    const CallData* After = Map.AfterCallAt(Offset);
    if (After == nullptr || After->Offset + After->Length > SegmentEnd(Offset)) return nullptr;
    for (std::size_t Each = Offset; Each < Offset + After->Length; ++Each)
      if (Map.Roles[Each] != ByteRole::Data || (Each != Offset && Labels.Labelled(Each)))
        return nullptr;
    return After;
  }

  // A message as its text and its zero (.byte "TEXT", $0A, "MORE", 0), cut into rows of about
  // TextRowMaximum characters; a jump engine's table as one .addr row of its entries' labels;
  // arguments as data rows.
  void CallDataRows(std::string& Out, std::string Line, const CallData& After) const {
    const std::span<const std::uint8_t> Bytes(Prg.data() + After.Offset, After.Length);
    if (After.Is == CallData::Shape::Message) {
      std::vector<std::string> Pieces;  // a run of text, or one byte's number, or the zero
      for (std::size_t At = 0; At + 1 < Bytes.size();) {
        std::size_t Run = At;
        while (Run + 1 < Bytes.size() && Run - At < TextRowMaximum && IsTextByte(Bytes[Run])) ++Run;
        if (Run == At) {
          Pieces.push_back(Hex2(Bytes[At++]));
          continue;
        }
        Pieces.push_back("\"" +
                         std::string(Bytes.begin() + static_cast<std::ptrdiff_t>(At),
                                     Bytes.begin() + static_cast<std::ptrdiff_t>(Run)) +
                         "\"");
        At = Run;
      }
      Pieces.push_back("0");
      std::string Row;
      for (std::size_t Piece = 0; Piece < Pieces.size(); ++Piece) {
        Row += (Row.empty() ? "" : ", ") + Pieces[Piece];
        if (Piece + 1 < Pieces.size() && Row.size() < TextRowMaximum) continue;
        Out += Line + ".byte " + Row + "\n";
        Line.assign(CodeColumn, ' ');
        Row.clear();
      }
      return;
    }
    if (After.Is == CallData::Shape::Table) {
      Line += ".addr ";
      for (std::size_t Entry = 0; Entry < After.Entries.size(); ++Entry) {
        const std::size_t Word = After.Offset + 2 * Entry;
        Line += (Entry == 0 ? "" : ", ") +
                Labels.Operand(After.Entries[Entry],
                               static_cast<std::uint16_t>(WordOf(Prg, Word, Word + 1) +
                                                          (After.Pushed ? 1 : 0))) +
                (After.Pushed ? "-1" : "");
      }
      PadTo(Line, CommentColumn);
      Out += Line + (After.Pushed ? "; jump engine's table: pushed, entered by rts\n"
                                  : "; jump engine's table\n");
      return;
    }
    const auto All = [](std::size_t) { return true; };
    const auto None = [](std::size_t) { return false; };
    for (const DataRow& Row :
         DataRows(Bytes, Labels.CpuAddressOf(After.Offset), All, None, Strings)) {
      if (Row.Start != 0) Line.assign(CodeColumn, ' ');
      Out += Line + DataRowText(Bytes, Row) + "\n";
    }
  }

  // Where the rows a hint gives from Offset end (Words: as .word rows, else as text), within
  // the segment and as long as their bytes are data (words whole); Offset where none start.
  struct HintedRun {
    std::size_t End;
    bool Words = false;
  };
  HintedRun HintedRowsAt(std::size_t Offset) const {
    if (HintRows == nullptr) return {Offset};
    for (const auto* Runs : {&HintRows->Text, &HintRows->Words}) {
      const auto Run = std::lower_bound(Runs->begin(), Runs->end(),
                                        std::pair<std::size_t, std::size_t>(Offset, 0));
      if (Run == Runs->end() || Run->first != Offset) continue;
      const bool Words = Runs == &HintRows->Words;
      const std::size_t Limit = std::min(Run->second, SegmentEnd(Offset));
      std::size_t At = Offset;
      while (At < Limit && Map.Roles[At] != ByteRole::Opcode &&
             Map.Roles[At] != ByteRole::Operand && Map.Roles[At] != ByteRole::Vector)
        ++At;
      return {Words ? At - (At - Offset) % 2 : At, Words};
    }
    return {Offset};
  }

  // Words from Offset to WordsEnd as .word rows of up to eight, a row ending at a label.
  void WordRows(std::string& Out, std::string Line, std::size_t Offset,
                std::size_t WordsEnd) const {
    for (std::size_t At = Offset; At < WordsEnd;) {
      std::size_t RowEnd = At + 2;
      while (RowEnd < WordsEnd && RowEnd - At < 16 && !Labels.Labelled(RowEnd)) RowEnd += 2;
      if (At != Offset) {
        WriteComment(Out, At);
        Line = Labels.Labelled(At) ? Labels.Name(At) + ":" : std::string();
        PadTo(Line, CodeColumn);
      }
      Line += ".word ";
      for (std::size_t Word = At; Word < RowEnd; Word += 2)
        Line += (Word == At ? "" : ",") + Hex4(WordOf(Prg, Word, Word + 1));
      AddComment(Line, CommentColumn, At, RowEnd - At, "");
      WriteLine(Out, Line, At, RowEnd - At);
      At = RowEnd;
    }
  }

  // The text from Offset to TextEnd as rows of strings of the hinted characters (a row ends
  // at a label, or after TextRowMaximum bytes), between the .charmap lines that make ca65
  // assemble them as the game's bytes and set them back.
  void TextRows(std::string& Out, std::string Line, std::size_t Offset, std::size_t TextEnd) const {
    const std::span<const std::uint8_t> Bytes(Prg.data() + Offset, TextEnd - Offset);
    const std::string Indent(CodeColumn, ' ');
    for (const std::string& Each : CharmapLines(Bytes, HintRows->Characters, false))
      Out += Indent + Each + "\n";
    for (std::size_t At = Offset; At < TextEnd;) {
      std::size_t RowEnd = At + 1;
      while (RowEnd < TextEnd && RowEnd - At < TextRowMaximum && !Labels.Labelled(RowEnd)) ++RowEnd;
      if (At != Offset) {
        WriteComment(Out, At);
        Line = Labels.Labelled(At) ? Labels.Name(At) + ":" : std::string();
        PadTo(Line, CodeColumn);
      }
      Line +=
          ".byte " + TextRowOperand(Bytes.subspan(At - Offset, RowEnd - At), HintRows->Characters);
      AddComment(Line, CommentColumn, At, RowEnd - At, "");
      Out += Line + "\n";
      At = RowEnd;
    }
    for (const std::string& Each : CharmapLines(Bytes, HintRows->Characters, true))
      Out += Indent + Each + "\n";
  }

  void WriteComment(std::string& Out, std::size_t Offset) const {
    for (const std::string& Each : Labels.Comment(Offset)) Out += std::string("; ") + Each + "\n";
  }

  // The data from Offset up to the next label, instruction or vector, in rows of bytes, text
  // and filler (DataRows); Line holds the label of the first. Returns where the run ends. A
  // filler row that ends the bank's body is left to ld65 where the linker places the ends,
  // unless a label stands on it: then the code reads it, and it is an item like any other.
  std::size_t DataRun(std::string& Out, std::string Line, std::size_t Offset) {
    std::size_t RunEnd = Offset + 1;
    const std::size_t Limit = SegmentEnd(Offset);
    while (RunEnd < Limit && !Labels.Labelled(RunEnd) && Map.Roles[RunEnd] != ByteRole::Opcode &&
           Map.Roles[RunEnd] != ByteRole::Vector)
      ++RunEnd;
    const std::span<const std::uint8_t> Bytes(Prg.data() + Offset, RunEnd - Offset);
    const auto All = [](std::size_t) { return true; };
    const auto None = [](std::size_t) { return false; };
    const std::vector<DataRow> Rows =
        DataRows(Bytes, Labels.CpuAddressOf(Offset), All, None, Strings);
    for (const DataRow& Row : Rows) {
      if (Row.Start != 0) Line.assign(CodeColumn, ' ');
      const bool Ends = RunEnd == BodyEnd || (RunEnd < BodyEnd && PinAt(RunEnd) != Pins.size());
      if (LinkerPlaced && &Row == &Rows.back() && Ends && Row.Kind == DataRowKind::Fill &&
          !(Row.Start == 0 && Labels.Labelled(Offset)) &&
          (!Ending.Fill || *Ending.Fill == Bytes[Row.Start])) {
        if (!Ending.Fill) {  // the first free stretch: what an edit before it may take
          Ending.FreeFrom = Offset + Row.Start - Start;
          Ending.Free = Row.Length;
        }
        Ending.Fill = Bytes[Row.Start];
        break;
      }
      std::string Text = Line + DataRowText(Bytes, Row);
      AddComment(Text, CommentColumn, Offset + Row.Start, Row.Length, "",
                 Row.Kind == DataRowKind::Fill);
      Out += Text + "\n";
    }
    return RunEnd;
  }

  // The references from Offset that pass Wanted. An instruction that runs over the vectors has
  // the vector word's reference at its own offset beside those of its operand: each writer asks
  // for its own kind.
  template <typename Test>
  std::vector<const Reference*> ReferencesFrom(std::size_t Offset, Test Wanted) {
    std::vector<const Reference*> Found;
    while (NextReference != Map.References.end() && NextReference->From < Offset) ++NextReference;
    for (auto Each = NextReference; Each != Map.References.end() && Each->From == Offset; ++Each)
      if (Wanted(*Each)) Found.push_back(&*Each);
    return Found;
  }

  // The references of the instruction at Offset that its operand names; at most one unless
  // the bank was inferred among several.
  std::vector<const Reference*> OperandReferences(std::size_t Offset) {
    return ReferencesFrom(Offset, [](const Reference& Each) { return Each.OfOperand(); });
  }

  std::string WordOperand(std::size_t Offset) {
    const auto Found =
        ReferencesFrom(Offset, [](const Reference& Each) { return Each.OfVector(); });
    const unsigned Value = WordOf(Prg, Offset, Offset + 1);
    if (Found.size() == 1)
      return Labels.Operand(Found.front()->To, static_cast<std::uint16_t>(Value));
    return Hex4(Value);
  }

  // A write to a mapper register is the register's name; a register of the NES by name too.
  std::string RegisterOperand(Byte Opcode, unsigned Value) const {
    const MemoryUse Use = MemoryUseOf(Opcode);
    if (Use == MemoryUse::Write || Use == MemoryUse::ReadWrite) {
      if (const MapperRegister* Register = Layout.RegisterAt(static_cast<CpuAddress>(Value)))
        return Value == Register->At ? std::string(Register->Name)
               : Value > Register->At
                   ? std::string(Register->Name) + std::string("+") + Hex4(Value - Register->At)
                   : std::string(Register->Name) + std::string("-") + Hex4(Register->At - Value);
    }
    for (const NesRegister& Register : NesRegisters)
      if (Register.At == Value) return Register.Name;
    return {};
  }

  // An address operand: a register, a label, or the number (absolute even below $0100).
  std::string AddressOperand(std::size_t Offset, Byte Opcode, OperandForm Form,
                             std::string& Comment) {
    const unsigned Value = WordOf(Prg, Offset + 1, Offset + 2);
    const auto Found = OperandReferences(Offset);
    // A store that names ROM is to a bus-conflict table: its label, as the table may move.
    const bool NamesRom = Found.size() == 1 && MemoryUseOf(Opcode) != MemoryUse::Read;
    if (IsAbsoluteForm(Form) && !NamesRom) {
      const std::string Register = RegisterOperand(Opcode, Value);
      if (!Register.empty()) return Register;
      if (const std::string Bound = BoundOperand(Offset); !Bound.empty()) return Bound;
    }
    if (Found.size() == 1) {
      if (Found.front()->Inferred)
        Comment =
            std::string("inferred bank ") + std::to_string(Found.front()->To / Layout.BankSize);
      return Labels.Operand(Found.front()->To, static_cast<std::uint16_t>(Value));
    }
    if (Found.size() > 1) {
      // Each bank once: a bank may hold more than one copy that runs at a RAM address.
      Comment = "inferred in banks";
      std::optional<std::size_t> Last;
      for (const Reference* Each : Found) {
        const std::size_t Bank = Each->To / Layout.BankSize;
        if (Bank == Last) continue;
        Last = Bank;
        Comment += " ";
        Comment += std::to_string(Bank);
      }
    } else if (Value >= RomStart) {
      Comment = RomNumberNote(Offset, Opcode, Value);
    }
    std::string Named = Ram.Use(Value);
    if (Named.empty()) Named = Hex4(Value);
    if (Value < 0x100 && Form != OperandForm::Indirect && Form != OperandForm::JumpTarget)
      return std::string("a:") + Named;
    return Named;
  }

  // Why an operand into ROM stays a number: it names a switched window from outside it (any of
  // its banks may be there), a bank the board's state puts there that is written at another
  // window, or it writes ROM, where this board has no register.
  std::string RomNumberNote(std::size_t Offset, Byte Opcode, unsigned Value) const {
    const RomPlace Where = SeenFrom(Layout, Analysis.Homes, Offset / Layout.BankSize, Value);
    if (const PlacedElsewhere* Other = ElsewhereAt(Analysis, Offset))
      return "bank " + std::to_string(Other->Bank) + " is switched in here, placed at " +
             Hex4(Analysis.Homes[Other->Bank]);
    if (Where.Is == RomPlace::Kind::Ambiguous) return UnknownBankNote;
    if (MemoryUseOf(Opcode) != MemoryUse::Read && MemoryUseOf(Opcode) != MemoryUse::None)
      return Layout.Assumed ? "a write to ROM: the board's registers are not known"
                            : "a write to ROM: no register here";
    return std::string("not followed: ") + Hex4(Value);
  }

  // An immediate that is half of an address the code builds: < or > of its label, of the
  // label minus one for the RTS trick; where the bank is not known the number stays.
  std::string ImmediateOperand(std::size_t Offset, std::string& Comment) const {
    if (const std::string Bound = BoundOperand(Offset); !Bound.empty()) return "#" + Bound;
    const std::string Number = std::string("#") + Hex2(Prg[Offset + 1]);
    const AddressByte* Half = Labels.Pointers().ImmediateAt(Offset);
    if (Half == nullptr) return Number;
    const auto Target = static_cast<std::uint16_t>(Half->Value + (Half->Rts ? 1 : 0));
    if (!Half->Known) {
      Comment = std::string(Half->High ? "high" : "low") + " byte of " + Hex4(Target) +
                (Half->Rts ? " (less one)" : "") + ": " + UnknownBankNote;
      return Number;
    }
    const std::string Label = Labels.Operand(Half->To, Target);
    const bool Parenthesised = Half->Rts || Label.find_first_of("+-") != std::string::npos;
    const std::string Expression =
        Parenthesised ? std::string("(") + Label + (Half->Rts ? "-1)" : ")") : Label;
    return std::string(Half->High ? "#>" : "#<") + Expression;
  }

  std::string BranchOperand(std::size_t Offset, std::string& Comment) {
    const auto Found = OperandReferences(Offset);
    const unsigned At = Labels.CpuAddressOf(Offset);
    const int Distance = 2 + static_cast<std::int8_t>(Prg[Offset + 1]);
    // ld65 cannot take a branch across segments (it reports a range error at any distance), so
    // a branch into another bank is written by its distance, the label in the comment.
    // So is one the walk took at an address other than where its target runs (in ROM, before
    // it knew the bytes run in RAM).
    if (Found.size() == 1 && SegmentOf(Found.front()->To) == SegmentOf(Offset) &&
        (Map.RunHolding(Found.front()->To) == nullptr ||
         Found.front()->Target == Labels.CpuAddressOf(Found.front()->To)))
      return Labels.Operand(Found.front()->To, Found.front()->Target);
    Comment = Found.size() == 1 ? Labels.Operand(Found.front()->To, Found.front()->Target)
                                : Hex4(At + static_cast<unsigned>(Distance));
    return (Distance < 0 ? "*-" : "*+") + std::to_string(std::abs(Distance));
  }

  // Which segment of the source holds the byte at Offset: its bank's, or its bank's vectors'.
  std::size_t SegmentOf(std::size_t Offset) const {
    const std::size_t Bank = Offset / Layout.BankSize;
    const bool Here = Offset >= Start && Offset < End;
    const auto Placed =
        Here ? std::upper_bound(Segments.begin(), Segments.end(), Offset) - Segments.begin() : 0;
    return Bank * (Segments.size() + 1) + static_cast<std::size_t>(Placed);
  }

  std::string OperandText(std::size_t Offset, Byte Opcode, OperandForm Form, std::string& Comment) {
    // Named only for the forms that use it: an immediate or a branch names no RAM.
    const auto Low = [&] { return Offset + 1 < End ? Ram.Use(Prg[Offset + 1]) : std::string(); };
    switch (Form) {
      case OperandForm::Implied:
        return "";
      case OperandForm::Immediate:
        return std::string(" ") + ImmediateOperand(Offset, Comment);
      case OperandForm::ZeroPage:
        return std::string(" ") + Low();
      case OperandForm::ZeroPageX:
        return std::string(" ") + Low() + ",x";
      case OperandForm::ZeroPageY:
        return std::string(" ") + Low() + ",y";
      case OperandForm::IndirectX:
        return std::string(" (") + Low() + ",x)";
      case OperandForm::IndirectY:
        return std::string(" (") + Low() + "),y";
      case OperandForm::Relative:
        return std::string(" ") + BranchOperand(Offset, Comment);
      case OperandForm::JumpTarget:
      case OperandForm::Absolute:
        return std::string(" ") + AddressOperand(Offset, Opcode, Form, Comment);
      case OperandForm::AbsoluteX:
        return std::string(" ") + AddressOperand(Offset, Opcode, Form, Comment) + ",x";
      case OperandForm::AbsoluteY:
        return std::string(" ") + AddressOperand(Offset, Opcode, Form, Comment) + ",y";
      case OperandForm::Indirect:
        return std::string(" (") + AddressOperand(Offset, Opcode, Form, Comment) + ")";
    }
    return "";
  }

  std::string Instruction(std::size_t Offset) {
    const Byte Opcode = Prg[Offset];
    std::string Comment;
    std::string Text;
    if (const auto Spelled = Ca65Spelling(Opcode)) {
      Text = Lower(Spelled->Mnemonic) + OperandText(Offset, Opcode, Spelled->Form, Comment);
    } else {
      // ca65 has no name that gives these bytes: they stand as data, the instruction beside.
      // An address operand that names ROM is still written by its label, as two bytes of it.
      Text = std::string(".byte ") + Hex2(Opcode);
      const std::size_t Length = InstructionLengths[Opcode];
      const Spelling Decoded = DecoderSpelling(Opcode);
      std::string Ignored;
      const std::string Named = Length == 3 && Decoded.Form != OperandForm::Relative
                                    ? AddressOperand(Offset, Opcode, Decoded.Form, Ignored)
                                    : std::string("$");
      if (Named[0] != '$' && Named.rfind("a:", 0) != 0)
        Text += std::string(",<(") + Named + "),>(" + Named + ")";
      else
        for (std::size_t Inside = 1; Inside < Length; ++Inside)
          Text += std::string(",") + Hex2(Prg[Offset + Inside]);
      Comment = Decoded.Mnemonic + OperandText(Offset, Opcode, Decoded.Form, Ignored);
    }
    AddComment(Text, CommentColumn - CodeColumn, Offset, InstructionLengths[Opcode], Comment);
    return Text;
  }

  const std::vector<std::uint8_t>& Prg;
  const PrgLayout& Layout;
  const CartridgeAnalysis& Analysis;
  const ByteMap& Map;
  const ProjectLabels& Labels;
  RamNames& Ram;
  const std::size_t Start;
  const std::size_t End;
  const std::size_t CodeColumn;
  const std::size_t CommentColumn;
  const char* const UnknownBankNote;
  const bool Addresses;
  const bool LinkerPlaced;
  const TextRule Strings;
  const HintedRows* HintRows;  // the project file's text and words, or none
  const std::string VectorSegmentName;
  BankEnding Ending;
  std::vector<std::size_t> Pins;  // PRG offsets where a segment at a fixed address begins, in order
  std::vector<std::size_t> Segments;  // where each of Ending.Placed begins
  std::map<std::size_t, std::pair<std::size_t, RamRun::Bound>> Bounds;  // by instruction
  std::size_t BodyEnd = 0;  // where the bank's own segment ends: its vectors' segment begins
  std::vector<Reference>::const_iterator NextReference;
};
}  // namespace

namespace {
// Where the byte at Offset runs.
unsigned CpuAddressIn(const PrgLayout& Layout, const CartridgeAnalysis& Analysis,
                      std::size_t Offset) {
  if (const RamRun* Run = Analysis.Bytes.RunHolding(Offset))
    return Run->RunAt + static_cast<unsigned>(Offset - Run->Offset);
  const std::size_t Bank = Offset / Layout.BankSize;
  return Analysis.Homes[Bank] + static_cast<unsigned>(Offset - Bank * Layout.BankSize);
}

// "LC123" in a fixed bank, "B03_8123" in a switched one; "_" after it while a user has it.
std::string GeneratedName(const PrgLayout& Layout, const CartridgeAnalysis& Analysis,
                          std::size_t Offset, const std::set<std::string>& Given) {
  const std::size_t Bank = Offset / Layout.BankSize;
  const std::string Digits = HexDigits(CpuAddressIn(Layout, Analysis, Offset), 4);
  const RamRun* Run = Analysis.Bytes.RunHolding(Offset);
  std::string Made =
      Run != nullptr
          ? std::string("R") + std::to_string(Run - Analysis.Bytes.RunsInRam.data()) + "_" + Digits
      : Layout.Fixed[Bank] ? std::string("L") + Digits
                           : std::string("B") + Decimal(Bank, DigitsFor(Layout.BankCount)) +
                                 std::string("_") + Digits;
  while (Given.count(Made) != 0) Made += '_';
  return Made;
}

// A comment's lines stand as comment lines, each as a source can hold it (CommentText).
void AddCommentLines(std::vector<std::string>& Lines, const std::string& Comment) {
  std::string Line;
  for (const char C : Comment + "\n") {
    if (C == '\n') {
      if (!Line.empty()) Lines.push_back(CommentText(Line));
      Line.clear();
    } else {
      Line += C;
    }
  }
}
}  // namespace

void NameLabels(CartridgeAnalysis& Analysis, const PrgLayout& Layout, const LabelTable& Names) {
  ByteMap& Bytes = Analysis.Bytes;
  LabelTable Prg;
  for (const LabelEntry& Entry : Names)
    if (Entry.Space == LabelSpace::Prg && Entry.Address < Bytes.Size() && !Entry.Name.empty())
      Prg.push_back(Entry);
  std::vector<std::string> Taken;
  for (const NesRegister& Register : NesRegisters) Taken.emplace_back(Register.Name);
  for (const MapperRegister& Register : Layout.Row->Registers) Taken.emplace_back(Register.Name);
  const std::vector<Ca65Naming> Named = UniqueCa65Names(Prg, Taken);
  std::set<std::string> Given;
  for (std::size_t Index = 0; Index < Prg.size(); ++Index) {
    ByteLabel Label;
    Label.Name = Named[Index].Name;
    Label.Given = true;
    if (!Named[Index].Note.empty()) Label.Comment.push_back(Named[Index].Note);
    AddCommentLines(Label.Comment, Prg[Index].Comment);
    Given.insert(Label.Name);
    Bytes.SetLabel(Prg[Index].Address, std::move(Label));
  }
  // The user's RAM, named as the project's RAM names take it (clear of the PRG names and the
  // registers): no generated label may take one of those names either.
  std::vector<std::string> RamTaken(Given.begin(), Given.end());
  RamTaken.insert(RamTaken.end(), Taken.begin(), Taken.end());
  Bytes.KeptClear.clear();
  for (const LabelEntry& Ram : RamNames(Names, RamTaken).UserEntries()) {
    Bytes.KeptClear.push_back(Ram.Name);
    Given.insert(Ram.Name);
  }
  constexpr std::uint8_t Labelled = ByteFlag::Entry | ByteFlag::DataStart;
  for (std::size_t Offset = Bytes.NextMarked(0, Labelled); Offset < Bytes.Size();
       Offset = Bytes.NextMarked(Offset + 1, Labelled))
    if (Bytes.LabelOf(Offset) == nullptr)
      Bytes.SetLabel(Offset, {Offset, GeneratedName(Layout, Analysis, Offset, Given), {}, false});
}

std::vector<std::string> NameVectorTargets(const Cartridge& Image, const PrgLayout& Layout,
                                           CartridgeAnalysis& Analysis) {
  ByteMap& Bytes = Analysis.Bytes;
  std::optional<std::size_t> Holder;
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
    const std::size_t End = (Bank + 1) * Layout.BankSize;
    if (Analysis.Homes[Bank] + Layout.BankSize == 0x10000 && End <= Bytes.Size() &&
        Bytes.Has(End - VectorBytes, ByteFlag::AtVectors))
      Holder = Bank;
  }
  if (!Holder) return {};
  std::set<std::string> Taken(Bytes.KeptClear.begin(), Bytes.KeptClear.end());
  for (const ByteLabel& Label : Bytes.Labels) Taken.insert(Label.Name);
  // clang-format off
  struct VectorName { std::size_t Index; const char* Name; };
  static constexpr VectorName Names[] = {{1, "Reset"}, {0, "Nmi"}, {2, "Irq"}};  // first wins
  // clang-format on
  const std::size_t First = (*Holder + 1) * Layout.BankSize - VectorBytes;
  std::vector<std::string> Targets(VectorBytes / 2);
  std::set<std::size_t> Named;
  for (const VectorName& Vector : Names) {
    const std::size_t Word = First + 2 * Vector.Index;
    const Reference* Found = nullptr;
    for (const Reference& Each : Bytes.ReferencesFrom(Word))
      if (Each.OfVector()) Found = &Each;
    if (Found == nullptr) {
      Targets[Vector.Index] = Hex4(WordOf(Image.Prg, Word, Word + 1));
      continue;
    }
    const ByteLabel* Label = Bytes.LabelOf(Found->To);
    if (Label != nullptr && (Label->Given || Named.count(Found->To) != 0)) {
      Targets[Vector.Index] = Label->Name;
      continue;
    }
    std::string Name = Vector.Name;
    while (Taken.count(Name) != 0) Name += '_';
    Bytes.SetLabel(Found->To, {Found->To, Name, {}, false});
    Taken.insert(Name);
    Named.insert(Found->To);
    Targets[Vector.Index] = Name;
  }
  return Targets;
}

ProjectLabels::ProjectLabels(const PrgLayout& Layout_, const CartridgeAnalysis& Analysis_,
                             const PointerFinds& Finds_)
    : Layout(Layout_), Analysis(Analysis_), Finds(Finds_) {
  for (const ByteLabel& Label : Analysis.Bytes.Labels)
    if (Label.Given) GivenNames.insert(Label.Name);
  KeptClear = GivenNames;
  KeptClear.insert(Analysis.Bytes.KeptClear.begin(), Analysis.Bytes.KeptClear.end());
}

const std::vector<std::string>& ProjectLabels::Comment(std::size_t Offset) const {
  static const std::vector<std::string> None;
  const ByteLabel* Label = Analysis.Bytes.LabelOf(Offset);
  return Label == nullptr ? None : Label->Comment;
}

std::vector<std::string> ProjectLabels::UserNames() const {
  return {GivenNames.begin(), GivenNames.end()};
}

unsigned ProjectLabels::CpuAddressOf(std::size_t Offset) const {
  return CpuAddressIn(Layout, Analysis, Offset);
}

std::string ProjectLabels::Name(std::size_t Offset) const {
  if (const ByteLabel* Label = Analysis.Bytes.LabelOf(Offset)) return Label->Name;
  return GeneratedName(Layout, Analysis, Offset, KeptClear);  // as NameLabels would name it
}

std::string ProjectLabels::Operand(std::size_t Offset, std::uint16_t Target) const {
  // Code that runs in RAM, named where it is read from in ROM: the copy's source.
  if (const RamRun* Run = Analysis.Bytes.RunHolding(Offset);
      Run != nullptr && Target >= RomStart && LoadsFromHome(Layout, Analysis, *Run)) {
    const int Distance = static_cast<int>(Target) - static_cast<int>(Run->LoadAt);
    const std::string Load = RamBound(
        static_cast<std::size_t>(Run - Analysis.Bytes.RunsInRam.data()), RamRun::Bound::Of::Load);
    if (Distance == 0) return Load;
    return Load + (Distance < 0 ? "-" : "+") + std::to_string(std::abs(Distance));
  }
  if (!Labelled(Offset))
    if (const AddressTable* Table = Finds.TableHolding(Offset)) Offset = Table->At;
  const int Distance = static_cast<int>(Target) - static_cast<int>(CpuAddressOf(Offset));
  if (Distance == 0) return Name(Offset);
  const unsigned Size = static_cast<unsigned>(std::abs(Distance));
  return Name(Offset) + (Distance < 0 ? "-" : "+") +
         (Size < 10 ? std::to_string(Size) : Hex4(Size));
}

WrittenBank ProjectBankSource(const Cartridge& Image, const PrgLayout& Layout,
                              const CartridgeAnalysis& Analysis, const ProjectLabels& Labels,
                              std::size_t Bank, RamNames& Ram, bool Addresses,
                              const std::vector<std::size_t>& FixedPlaces, const HintedRows* Rows) {
  std::string Out;
  Out.reserve(Layout.BankSize * 8);
  const unsigned Home = Analysis.Homes[Bank];
  Out += std::string("; PRG bank ") + std::to_string(Bank) + std::string(" of ") +
         std::to_string(Layout.BankCount) + std::string(", at ") + Hex4(Home) + std::string("-") +
         Hex4(Home + static_cast<unsigned>(Layout.BankSize) - 1) +
         (Layout.Fixed[Bank] ? " (fixed)" : " (switched)") + "; included by main.s\n\n";
  // ld65 defines the bounds of the code that runs in RAM; the first bank imports them for all.
  if (Bank == 0)
    for (std::size_t Index = 0; Index < Analysis.Bytes.RunsInRam.size(); ++Index) {
      using Of = RamRun::Bound::Of;
      Out += std::string(".import ") + RamBound(Index, Of::Load) + ", " + RamBound(Index, Of::Run) +
             ", " + RamBound(Index, Of::Size) + "\n";
      if (Index + 1 == Analysis.Bytes.RunsInRam.size()) Out += "\n";
    }
  Out += std::string(".segment \"") + BankSegment(Layout, Bank) + "\"\n\n";
  SourceForm Form;
  Form.Addresses = Addresses;
  Form.LinkerPlaced = true;
  Form.Text = TextRule::Words;
  Form.Rows = Rows;
  BankWriter Writer(Image, Layout, Analysis, Labels, Bank, Ram, Form, FixedPlaces);
  Writer.Write(Out);
  return {std::move(Out), Writer.Ends()};
}

std::string BankLines(const Cartridge& Image, const PrgLayout& Layout,
                      const CartridgeAnalysis& Analysis, const ProjectLabels& Labels,
                      std::size_t Bank, RamNames& Ram, const SourceForm& Form) {
  std::string Out;
  Out.reserve(Layout.BankSize * 8);
  BankWriter(Image, Layout, Analysis, Labels, Bank, Ram, Form).Write(Out);
  return Out;
}

// The width follows the bank count, not the bank: bank 5 is PRG05 among 8 banks and PRG005 among
// 128.
std::string BankSegment(const PrgLayout& Layout, std::size_t Bank) {
  return std::string("PRG") + Decimal(Bank, DigitsFor(Layout.BankCount));
}

std::string VectorSegment(const PrgLayout& Layout, std::size_t Bank) {
  return BankSegment(Layout, Bank) + "_VECTORS";
}

// Built from the segment name so that the two cannot drift apart.
std::string BankFileName(const PrgLayout& Layout, std::size_t Bank) {
  return Lower(BankSegment(Layout, Bank)) + ".s";
}

std::string RamSegment(std::size_t Index) { return "RAMCODE" + std::to_string(Index); }

std::string RamBound(std::size_t Index, RamRun::Bound::Of Which) {
  static constexpr const char* Names[] = {"LOAD", "RUN", "SIZE"};
  return "__" + RamSegment(Index) + "_" + Names[static_cast<int>(Which)] + "__";
}
