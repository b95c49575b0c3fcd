#include "Ca65Source.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <vector>

#include "Ca65Spelling.h"
#include "DataRows.h"
#include "NesRegisters.h"
#include "RamNames.h"

namespace {
constexpr unsigned BankStart = 0xC000;
constexpr unsigned ListedEnd = VectorsAddress;  // the vectors follow
constexpr unsigned BankEnd = 0x10000;
constexpr std::size_t CodeColumn = 8;  // after a label of five characters and its colon
constexpr std::size_t CommentColumn = 32;
constexpr const char* LineEnd = "\r\n";

constexpr const char* VectorNames[] = {"NMI", "RESET", "IRQ"};

// One line's worth of the bank: an instruction, a data byte or a vector word.
enum class ItemKind { Code, Data, Word };
struct Item {
  unsigned At;
  unsigned Length;
  ItemKind Kind;
};

std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](char C) { return static_cast<char>(std::tolower(static_cast<unsigned char>(C))); });
  return Text;
}

// Appends the pieces in order to one new text. (Written so rather than as "lit" + text, which
// GCC 12 at -O3 flags with a false -Wrestrict alarm.)
template <typename... Pieces>
std::string Concat(const Pieces&... Piece) {
  std::string Text;
  (Text += ... += Piece);
  return Text;
}

std::string Hex2(unsigned Value) { return Concat("$", HexByte(static_cast<Byte>(Value))); }
std::string Hex4(unsigned Value) { return Concat("$", HexWord(static_cast<Address>(Value))); }
std::string LabelName(unsigned At) { return Concat("L", HexWord(static_cast<Address>(At))); }

void PadTo(std::string& Line, std::size_t Column) {
  if (Line.size() < Column) Line.append(Column - Line.size(), ' ');
  else Line += ' ';
}

std::vector<std::string> RegisterNames() {
  std::vector<std::string> Names;
  for (const NesRegister& Register : NesRegisters) Names.emplace_back(Register.Name);
  return Names;
}

class SourceWriter {
 public:
  explicit SourceWriter(const CPU6502& Cpu_)
      : Cpu(Cpu_), Labelled(BankEnd, false), IsData(BankEnd - BankStart, false), Ram({}, RegisterNames()) {
    CutIntoItems();
    PlaceLabels();
    CutDataRows();
  }

  // The names of the RAM the body used, each defined once: written before the body, after it.
  void WriteRamNames(std::string& Out) const {
    const std::vector<std::string> Lines = Ram.Definitions();
    if (Lines.empty()) return;
    Out += std::string("; RAM the code uses") + LineEnd;
    for (const std::string& Line : Lines) Out += Line + LineEnd;
    Out += LineEnd;
  }

  void WriteBody(std::string& Out) {
    for (std::size_t Index = 0; Index < Items.size();) {
      const Item& Each = Items[Index];
      WriteInnerLabels(Out, Each);
      std::string Line = Labelled[Each.At] ? LabelName(Each.At) + ":" : std::string();
      PadTo(Line, CodeColumn);
      switch (Each.Kind) {
        case ItemKind::Code:
          Line += Instruction(Each);
          ++Index;
          break;
        case ItemKind::Word:
          Line += Concat(".word ", WordValue(Each));
          PadTo(Line, CommentColumn);
          Line += std::string("; ") + VectorNames[(Each.At - ListedEnd) / 2];
          ++Index;
          break;
        case ItemKind::Data: {
          // Each data item is one byte, and the rows cover every one of them.
          const DataRow& Row = RowAt.at(Each.At);
          Line += DataRowText(BankBytes(), Row);
          Index += Row.Length;
          break;
        }
      }
      Out += Line + LineEnd;
    }
  }

 private:
  unsigned ByteAt(unsigned At) const { return Cpu.ReadByte(static_cast<Address>(At)); }
  std::span<const Byte> BankBytes() const {
    return std::span<const Byte>(Cpu.Memory).subspan(BankStart, BankEnd - BankStart);
  }
  unsigned WordAt(unsigned At) const { return Cpu.ReadWord(static_cast<Address>(At)); }

  // The items begin exactly where the listing's lines do, so that the two read side by side.
  void CutIntoItems() {
    unsigned At = BankStart;
    while (At < ListedEnd) {
      const auto Here = static_cast<Address>(At);
      if (Cpu.Blocks.IsInsideBlock(Here)) {
        const auto Length = static_cast<unsigned>(InstructionLength(static_cast<Byte>(ByteAt(At))));
        Items.push_back({At, Length, ItemKind::Code});
        At += Length;
      } else {
        Items.push_back({At, 1, ItemKind::Data});
        IsData[At - BankStart] = true;
        ++At;
      }
    }
    // An instruction listed last may reach into the vectors; what it leaves of them is data.
    for (; At % 2 != 0; ++At) {
      Items.push_back({At, 1, ItemKind::Data});
      IsData[At - BankStart] = true;
    }
    for (; At < BankEnd; At += 2) Items.push_back({At, 2, ItemKind::Word});
  }

  void Label(unsigned At) {
    if (At >= BankStart && At < BankEnd) Labelled[At] = true;
  }

  void PlaceLabels() {
    for (unsigned At = BankStart; At < BankEnd; ++At)
      if (Cpu.Blocks.IsBlockStart(static_cast<Address>(At))) Labelled[At] = true;
    for (const Item& Each : Items) {
      if (Each.Kind == ItemKind::Word) Label(WordAt(Each.At));
      if (Each.Kind != ItemKind::Code) continue;
      const OperandForm Form = Ca65Candidate(static_cast<Byte>(ByteAt(Each.At))).Form;
      if (Form == OperandForm::JumpTarget) Label(WordAt(Each.At + 1));
      if (Form == OperandForm::Relative) Label(TargetOf(Each.At));
    }
  }

  // Where the branch at At goes.
  Address TargetOf(unsigned At) const {
    return BranchTarget(static_cast<Address>(At), static_cast<Byte>(ByteAt(At + 1)));
  }

  // A label that no line begins at is defined from the line whose bytes hold it.
  void WriteInnerLabels(std::string& Out, const Item& Each) const {
    for (unsigned Offset = 1; Offset < Each.Length; ++Offset)
      if (Labelled[Each.At + Offset])
        Out += LabelName(Each.At + Offset) + " := * + " + std::to_string(Offset) + LineEnd;
  }

  // Data is written in rows of plain bytes, text and filler; a label begins a new row.
  void CutDataRows() {
    const std::vector<DataRow> Rows =
        DataRows(BankBytes(), BankStart, [&](std::size_t Index) { return bool(IsData[Index]); },
                 [&](std::size_t Index) { return bool(Labelled[BankStart + Index]); });
    for (const DataRow& Row : Rows) RowAt.emplace(static_cast<unsigned>(BankStart + Row.Start), Row);
  }

  std::string WordValue(const Item& Each) const {
    const unsigned Value = WordAt(Each.At);
    return Labelled[Value] && Value >= BankStart ? LabelName(Value) : Hex4(Value);
  }

  // An address operand: a label, a register's name, RAM's name or the number, in absolute
  // form even below $0100 where the instruction's form is absolute.
  std::string AddressName(unsigned Value, OperandForm Form) {
    if (Value >= BankStart && Labelled[Value]) return LabelName(Value);
    if (Form == OperandForm::Absolute || Form == OperandForm::AbsoluteX ||
        Form == OperandForm::AbsoluteY) {
      for (const NesRegister& Register : NesRegisters)
        if (Register.At == Value) return Register.Name;
    }
    std::string Name = Ram.Use(Value);
    if (Name.empty()) Name = Hex4(Value);
    if (Value < 0x100 && Form != OperandForm::Indirect) return Concat("a:", Name);
    return Name;
  }

  // A zero page operand: RAM's name.
  std::string ZeroPageName(unsigned Value) { return Ram.Use(Value); }

  // A target outside the bank is written from the branch's own address: ca65 places the code
  // only when it links, and the CPU wraps a target past $FFFF round to $0000.
  std::string BranchOperand(unsigned At) const {
    const Address Target = TargetOf(At);
    // An Address is below BankEnd by its type: only the start needs a test.
    if (Target >= BankStart && Labelled[Target]) return LabelName(Target);
    const int Distance = static_cast<std::int16_t>(Target - At);
    return Concat(Distance < 0 ? "*-" : "*+", std::to_string(std::abs(Distance)));
  }

  std::string Operand(const Item& Each, OperandForm Form) {
    const unsigned Low = ByteAt(Each.At + 1);
    const unsigned Wide = WordAt(Each.At + 1);
    switch (Form) {
      case OperandForm::Implied: return "";
      case OperandForm::Immediate: return Concat(" #", Hex2(Low));
      case OperandForm::ZeroPage: return Concat(" ", ZeroPageName(Low));
      case OperandForm::ZeroPageX: return Concat(" ", ZeroPageName(Low), ",x");
      case OperandForm::ZeroPageY: return Concat(" ", ZeroPageName(Low), ",y");
      case OperandForm::IndirectX: return Concat(" (", ZeroPageName(Low), ",x)");
      case OperandForm::IndirectY: return Concat(" (", ZeroPageName(Low), "),y");
      case OperandForm::Relative: return Concat(" ", BranchOperand(Each.At));
      case OperandForm::JumpTarget:
      case OperandForm::Absolute: return Concat(" ", AddressName(Wide, Form));
      case OperandForm::AbsoluteX: return Concat(" ", AddressName(Wide, Form), ",x");
      case OperandForm::AbsoluteY: return Concat(" ", AddressName(Wide, Form), ",y");
      case OperandForm::Indirect: return Concat(" (", AddressName(Wide, Form), ")");
    }
    return "";
  }

  std::string Instruction(const Item& Each) {
    const auto Opcode = static_cast<Byte>(ByteAt(Each.At));
    if (const auto Spelled = Ca65Spelling(Opcode)) {
      std::string Line = Lower(Spelled->Mnemonic) + Operand(Each, Spelled->Form);
      if (Spelled->Form == OperandForm::Relative && Line.find('*') != std::string::npos) {
        PadTo(Line, CommentColumn - CodeColumn);
        Line += Concat("; ", Hex4(TargetOf(Each.At)));
      }
      return Line;
    }
    // ca65 has no name that gives these bytes: they stand as data, the instruction beside.
    std::string Line = Concat(".byte ", Hex2(Opcode));
    for (unsigned Offset = 1; Offset < Each.Length; ++Offset)
      Line += Concat(",", Hex2(ByteAt(Each.At + Offset)));
    PadTo(Line, CommentColumn - CodeColumn);
    const Spelling Decoded = DecoderSpelling(Opcode);
    return Concat(Line, "; ", Decoded.Mnemonic, Operand(Each, Decoded.Form));
  }

  const CPU6502& Cpu;
  std::vector<Item> Items;
  std::vector<bool> Labelled;  // by address; only $C000-$FFFF are ever set
  std::vector<bool> IsData;    // by offset in the bank
  std::map<unsigned, DataRow> RowAt;  // by the address of the row's first byte; Start is in the bank
  RamNames Ram;
};

// A file name as a comment shows it: a control character in it would end the comment.
std::string InComment(std::string Name) {
  for (char& C : Name)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) C = '?';
  return Name;
}

void WriteHeader(std::string& Out, const Ca65SourceTitle& Title) {
  const std::string Lines[] = {
      "; " + InComment(Title.ImageName) + ", PRG bank " + std::to_string(Title.Bank) + " of " +
          std::to_string(Title.PrgCount) + ", at $C000-$FFFF: instructions where nesdis",
      "; traced code, data rows elsewhere. Undocumented opcodes that ca65 has no name for",
      "; are .byte rows with the instruction in a comment. Rebuild the bank's 16384 bytes with",
      ";",
      ";     " + InComment(RebuildCommand(Title.SourceName)),
      "",
      std::string(CodeColumn, ' ') + ".setcpu \"6502X\"",
      "",
      "; NES registers",
  };
  for (const std::string& Line : Lines) Out += Line + LineEnd;
  for (const NesRegister& Register : NesRegisters) {
    std::string Line = Register.Name;
    PadTo(Line, 12);
    Out += Line + "= " + Hex4(Register.At) + LineEnd;
  }
  Out += LineEnd;
}
}  // namespace

std::vector<std::string> RebuildWords(const std::string& SourceName) {
  return {"cl65", "-t", "none", "--start-addr", "0xC000", "-o", "bank.bin", SourceName};
}

std::string RebuildCommand(const std::string& SourceName) {
  std::string Line;
  for (const std::string& Word : RebuildWords(SourceName)) {
    if (!Line.empty()) Line += ' ';
    Line += Word;
  }
  return Line;
}

std::string Ca65Source(const CPU6502& Cpu, const Ca65SourceTitle& Title) {
  SourceWriter Writer(Cpu);
  std::string Body;
  Body.reserve(16384 * 24);
  Writer.WriteBody(Body);
  std::string Out;
  WriteHeader(Out, Title);
  Writer.WriteRamNames(Out);
  return Out + Body;
}

std::string Ca65SourcePath(const std::string& ImagePath) {
  std::filesystem::path Path(ImagePath);
  if (!Path.has_extension() || Path.extension() == ".s") return ImagePath + ".s";
  return Path.replace_extension(".s").string();
}
