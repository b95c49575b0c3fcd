#include "Pointers.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

#include "CpuRows.h"
#include "OpcodeUse.h"

namespace {
constexpr std::size_t None = static_cast<std::size_t>(-1);
constexpr unsigned RamEnd = 0x2000;     // stores below here land in RAM (or its mirrors)
constexpr std::size_t PatternSpan = 8;  // lda #<T / sta abs / lda #>T: the loads are 5 bytes apart

using Place = RomPlace;

Place SeenFrom(const PrgLayout& Layout, const CartridgeAnalysis& Analysis, std::size_t FromBank,
               unsigned At) {
  return SeenFrom(Layout, Analysis.Homes, FromBank, At);
}

unsigned WordOf(std::uint8_t Low, std::uint8_t High) {
  return static_cast<unsigned>(Low) | static_cast<unsigned>(High) << 8;
}

// What a register, a RAM byte or a pushed byte holds on a straight line of code.
struct Held {
  enum class Kind : std::uint8_t { Nothing, Immediate, TableByte } Is = Kind::Nothing;
  std::size_t From = 0;   // the instruction that loaded it
  unsigned Value = 0;     // the immediate, or the CPU address of the table read
  char Index = 0;         // the register the table read is indexed by
  unsigned Guard = 0;     // entries the index was checked against (cpx/cpy #N), 0 if none
  unsigned Run = 0;       // the run of loads and stores it was loaded in (Finder::Runs)
  unsigned Indexing = 0;  // Finder::IndexChanges when it was loaded
};

// The instructions of the pattern that builds an address: loads, stores, transfers, pushes.
constexpr std::array<Operation, 11> BuildsAddress{
    Operation::Lda, Operation::Ldx, Operation::Ldy, Operation::Sta, Operation::Stx, Operation::Sty,
    Operation::Tax, Operation::Tay, Operation::Txa, Operation::Tya, Operation::Pha,
};

// The register a load or store names, a transfer's source or destination: 'A', 'X' or 'Y'.
char RegisterIn(RegisterSet Registers) {
  return Registers & Register::X ? 'X' : Registers & Register::Y ? 'Y' : 'A';
}

// A pair of table reads that came together as one address, before its length is known.
struct TableUse {
  std::size_t Low = 0, High = 0;  // PRG offsets of the tables of low and high bytes
  bool Rts = false;
  bool Code = false;
  unsigned Guard = 0;
  std::size_t Bank = 0;         // of the code that uses it: where its entries are seen from
  std::size_t Dispatch = None;  // the RTS or JMP (ind) that goes to its entries, if it does
  char Index = 0;               // the index register, where the dispatch still holds it
  std::size_t Banks = None;     // a far call's: the bank byte of the first entry, read likewise
};

class Finder {
 public:
  Finder(const Cartridge& Image, const PrgLayout& Layout_, const CartridgeAnalysis& Analysis_)
      : Prg(Image.Prg), Layout(Layout_), Analysis(Analysis_), Routines(Prg, Layout_.BankSize) {
    for (const Reference& Each : Analysis.Bytes.References)
      if (Each.Kind == ReferenceKind::Through) Walked[{Each.From, Each.Target}].push_back(Each.To);
  }

  // One pass over the code for the pointers it reads through, one per bank for what it builds,
  // then the tables measured (MeasureTables): linear in the PRG, with at most 256 entries a table.
  PointerFinds Run() {
    NotePointerUses();
    for (Bank = 0; Bank < Layout.BankCount; ++Bank) ScanBank();
    for (auto& [Key, Half] : Immediates)
      if (!Conflicted.count(Key)) Found.Immediates.push_back(Half);
    MeasureTables();
    std::sort(Found.TableJumps.begin(), Found.TableJumps.end());
    Found.TableJumps.erase(std::unique(Found.TableJumps.begin(), Found.TableJumps.end()),
                           Found.TableJumps.end());
    std::sort(Found.Entries.begin(), Found.Entries.end());
    Found.Entries.erase(std::unique(Found.Entries.begin(), Found.Entries.end()),
                        Found.Entries.end());
    return std::move(Found);
  }

 private:
  // The code of one bank in address order, one straight line at a time: what the tracker knows
  // is forgotten where a line is entered from elsewhere (an entry) or not from the instruction
  // before.
  void ScanBank() {
    const std::size_t Start = Bank * Layout.BankSize;
    const std::size_t End = Start + Layout.BankSize;
    std::size_t Expected = None;
    for (std::size_t Offset = Start; Offset < End;) {
      const std::size_t Length = InstructionLengths[Prg[Offset]];
      if (!Analysis.Bytes.Has(Offset, ByteFlag::Start) || Offset + Length > End) {
        ++Offset;
        Expected = None;
        continue;
      }
      if (Offset != Expected || Analysis.Bytes.Has(Offset, ByteFlag::Entry)) {
        // An RTS that a bounds check also branches to (cmp #N / bcs Out / ... / pha / Out: rts)
        // still returns through what the line before it pushed.
        const bool PushedOn = Offset == Expected && CpuRows[Prg[Offset]].Goes == Flow::Return;
        std::vector<Held> Kept = PushedOn ? Pushed : std::vector<Held>{};
        Forget();
        Pushed = std::move(Kept);
        BankRead = {};
      }
      Expected = Step(Offset) ? Offset + Length : None;
      Offset += Length;
    }
  }

  void Forget() {
    ++Runs;
    A = X = Y = Held{};
    Stored.clear();
    Pushed.clear();
    GuardA = GuardX = GuardY = 0;
    ++IndexChanges;
  }

  Held& Register(char Name) { return Name == 'X' ? X : Name == 'Y' ? Y : A; }

  // One instruction; false where the line does not go on to the next one.
  bool Step(std::size_t Offset) {
    const Byte Opcode = Prg[Offset];
    const OperandForm Form = FormOf(Opcode);
    const CpuRow& Row = CpuRows[Opcode];
    Here = Offset;
    if (Row.Writes & (Register::X | Register::Y)) ++IndexChanges;
    const Operation Does = Row.Does;
    const unsigned Operand = InstructionLengths[Opcode] == 3
                                 ? WordOf(Prg[Offset + 1], Prg[Offset + 2])
                             : InstructionLengths[Opcode] == 2 ? Prg[Offset + 1]
                                                               : 0u;
    if (std::find(BuildsAddress.begin(), BuildsAddress.end(), Does) == BuildsAddress.end()) ++Runs;
    switch (Row.Goes) {
      case Flow::Call: {  // the routine may change anything
        // A table byte it is handed is a bank that a trampoline maps (lda Bank,x / jsr SetBank).
        const Held Passed = A;
        Forget();
        if (Passed.Is == Held::Kind::TableByte) BankRead = Passed;
        return true;
      }
      case Flow::Return:
        ReturnThrough();
        return false;
      case Flow::Jump:
        ReturnThrough();
        return false;
      case Flow::JumpIndirect:
        JumpThrough(Operand);
        ReturnThrough();
        return false;
      case Flow::ReturnFromInterrupt:
      case Flow::Break:
      case Flow::Halt:
        return false;
      case Flow::Branch:
        return true;
      case Flow::Continue:
        break;
    }
    switch (Does) {
      case Operation::Lda:
      case Operation::Ldx:
      case Operation::Ldy: {
        Held& Into = Register(RegisterIn(Row.Writes));
        Into = {};
        if (Form == OperandForm::Immediate)
          Into = {Held::Kind::Immediate, Offset, Operand, 0, 0, Runs};
        const char Index = Form == OperandForm::AbsoluteX   ? 'X'
                           : Form == OperandForm::AbsoluteY ? 'Y'
                                                            : 0;
        if (Does == Operation::Lda && Index && Operand >= RomStart)
          Into = {Held::Kind::TableByte,          Offset, Operand,     Index,
                  Index == 'X' ? GuardX : GuardY, Runs,   IndexChanges};
        if (&Into == &A) GuardA = 0;
        return true;
      }
      case Operation::Cmp:
        // cmp #N / bcs (or bcc): A is an index below N; asl doubles it into a word table's.
        if (Form != OperandForm::Immediate) break;
        GuardA = TestsCarry(Offset + 2) ? Operand : 0;
        return true;
      case Operation::Asl:
        if (Form != OperandForm::Implied) break;
        A = {};
        GuardA = std::min(2 * GuardA, 256u);
        return true;
      case Operation::Cpx:
      case Operation::Cpy:
        if (Form != OperandForm::Immediate) break;
        (Does == Operation::Cpx ? GuardX : GuardY) = Operand;
        return true;
      case Operation::Tax:
      case Operation::Tay:
        Register(RegisterIn(Row.Writes)) = A;
        (Does == Operation::Tax ? GuardX : GuardY) = GuardA;
        return true;
      case Operation::Txa:
      case Operation::Tya:
        A = Register(RegisterIn(Row.Reads));
        GuardA = Does == Operation::Txa ? GuardX : GuardY;
        return true;
      case Operation::Inx:
      case Operation::Dex:
        X = {};
        GuardX = 0;
        return true;
      case Operation::Iny:
      case Operation::Dey:
        Y = {};
        GuardY = 0;
        return true;
      case Operation::Pha:
      case Operation::Php:
        Pushed.push_back(Does == Operation::Pha ? A : Held{});
        break;
      case Operation::Pla:
      case Operation::Plp:
        if (!Pushed.empty()) Pushed.pop_back();
        if (Does == Operation::Pla) A = {};
        GuardA = 0;
        return true;
      case Operation::Txs:
        Pushed.clear();
        break;
      default:
        break;
    }
    const MemoryUse Use = MemoryUseOf(Opcode);
    // A table byte stored over ROM goes to the board's register: a bank.
    if (Does == Operation::Sta && Operand >= RomStart && A.Is == Held::Kind::TableByte &&
        (Form == OperandForm::Absolute || Form == OperandForm::AbsoluteX ||
         Form == OperandForm::AbsoluteY))
      BankRead = A;
    if (Use == MemoryUse::Write || Use == MemoryUse::ReadWrite) Written(Row, Form, Operand);
    // What the CPU rows say the instruction writes of A, X and Y, it may change: all three are
    // forgotten, as a value built from one of them is not tracked.
    if (Row.Writes & (Register::A | Register::X | Register::Y)) {
      A = X = Y = {};
      GuardA = GuardX = GuardY = 0;
    }
    return true;
  }

  // The instruction at Offset is a branch on the carry (bcc, bcs).
  bool TestsCarry(std::size_t Offset) const {
    if (Offset >= Prg.size() || !Analysis.Bytes.Has(Offset, ByteFlag::Start)) return false;
    const CpuRow& Row = CpuRows[Prg[Offset]];
    return Row.Goes == Flow::Branch && Row.Test.Tested == Flag::C;
  }

  // A store of a register to one RAM byte is remembered; any other write forgets what it may
  // have overwritten.
  void Written(const CpuRow& Row, OperandForm Form, unsigned At) {
    const bool OneByte = Form == OperandForm::ZeroPage || Form == OperandForm::Absolute;
    if (!OneByte) {
      Stored.clear();
      return;
    }
    if (At >= RamEnd) return;
    const bool Store =
        Row.Does == Operation::Sta || Row.Does == Operation::Stx || Row.Does == Operation::Sty;
    const Held Value = Store ? Register(Row.Does == Operation::Sta   ? 'A'
                                        : Row.Does == Operation::Stx ? 'X'
                                                                     : 'Y')
                             : Held{};
    if (Value.Is == Held::Kind::Nothing) {
      Stored.erase(At);
      return;
    }
    Stored[At] = Value;
    PairAt(At - 1, false);
    PairAt(At, false);
  }

  // The bytes at At and At+1 as one address, if both hold halves of one (a pointer at $xxFF
  // takes its high byte from $xx00, so none is built there). Where nothing jumps through them
  // yet, only if they were loaded and stored in one run of the pattern (nothing else between,
  // the two loads at most PatternSpan bytes apart) and the code reads through them as a pointer
  // somewhere: two variables set side by side are not an address.
  void PairAt(unsigned At, bool Code) {
    const auto Low = Stored.find(At);
    const auto High = Stored.find((At + 1) & 0xFFFF);
    if (Low == Stored.end() || High == Stored.end() || (At & 0xFF) == 0xFF) return;
    const bool OneRun = Low->second.Run == Runs && High->second.Run == Runs &&
                        std::max(Low->second.From, High->second.From) -
                                std::min(Low->second.From, High->second.From) <=
                            PatternSpan;
    if (!Code && (!OneRun || !PointerUses.count(At))) return;
    // A table's entry stored to a pointer that some jmp (ptr) jumps through, wherever that is
    // (an interrupt handler that goes where the main code set it), is the address of code,
    // unless the code also reads data through that pointer (a scratch pointer, the message's
    // as well). The entries are still checked where they lead (Plausible); two immediates are
    // left to the walk's stored pointers, which check theirs.
    const bool Jumped = At < RamEnd && JumpUses.count(At) && !DataPointers.count(At) &&
                        Low->second.Is == Held::Kind::TableByte;
    Address(Low->second, High->second, Code || Jumped, false);
  }

  // The RAM the code reads through as a pointer: (zp),y, (zp,x) and jmp (ind).
  void NotePointerUses() {
    for (std::size_t Offset = 0; Offset + 2 < Prg.size(); ++Offset) {
      if (!Analysis.Bytes.Has(Offset, ByteFlag::Start)) continue;
      const OperandForm Form = FormOf(Prg[Offset]);
      if (Form == OperandForm::IndirectX || Form == OperandForm::IndirectY) {
        PointerUses.insert(Prg[Offset + 1]);
        DataPointers.insert(Prg[Offset + 1]);
      }
      if (Form == OperandForm::Indirect) {
        PointerUses.insert(WordOf(Prg[Offset + 1], Prg[Offset + 2]));
        JumpUses.insert(WordOf(Prg[Offset + 1], Prg[Offset + 2]));
      }
    }
    // A pointer kept in RAM and copied into the one read through (lda Message / sta ptr /
    // lda Message+1 / sta ptr+1) is read through too: twice, for a copy of a copy.
    for (int Round = 0; Round < 2; ++Round) NotePointerCopies();
  }

  // One register's load and store, in zero page and absolute: a byte moved from one address to
  // another by a load and the store right after it.
  struct MoveRow {
    std::uint8_t LoadZp, LoadAbs, StoreZp, StoreAbs;
  };
  static constexpr MoveRow Moves[] = {
      {0xA5, 0xAD, 0x85, 0x8D},  // lda, sta
      {0xA6, 0xAE, 0x86, 0x8E},  // ldx, stx
      {0xA4, 0xAC, 0x84, 0x8C},  // ldy, sty
  };

  void NotePointerCopies() {
    for (std::size_t Offset = 0; Offset + 4 < Prg.size(); ++Offset) {
      if (!Analysis.Bytes.Has(Offset, ByteFlag::Start)) continue;
      for (const MoveRow& Move : Moves) {
        const std::uint8_t Load = Prg[Offset];
        if (Load != Move.LoadZp && Load != Move.LoadAbs) continue;
        const std::size_t Next = Offset + (Load == Move.LoadZp ? 2 : 3);
        const unsigned From =
            Load == Move.LoadZp ? Prg[Offset + 1] : WordOf(Prg[Offset + 1], Prg[Offset + 2]);
        if (From >= RamEnd || Next + 2 >= Prg.size() ||
            Next / Layout.BankSize != Offset / Layout.BankSize ||
            !Analysis.Bytes.Has(Next, ByteFlag::Start))
          continue;
        const std::uint8_t Store = Prg[Next];
        if (Store != Move.StoreZp && Store != Move.StoreAbs) continue;
        const unsigned To =
            Store == Move.StoreZp ? Prg[Next + 1] : WordOf(Prg[Next + 1], Prg[Next + 2]);
        if (PointerUses.count(To)) PointerUses.insert(From);
        if (To > 0 && From > 0 && PointerUses.count(To - 1)) PointerUses.insert(From - 1);
      }
    }
  }

  void JumpThrough(unsigned Pointer) {
    if (Pointer < RamEnd) {
      PairAt(Pointer, true);
      return;
    }
    // jmp (T) with T in ROM: a table of one address; the 6502 reads the high byte from the
    // same page, so a pointer at $xxFF is no table.
    if ((Pointer & 0xFF) == 0xFF) return;
    const Place Where = SeenFrom(Layout, Analysis, Bank, Pointer);
    if (Where.Is == Place::Kind::Rom)
      Tables.push_back({Where.Offset, Where.Offset + 1, false, true, 2, Bank, Here});
  }

  // RTS pops the low byte, then the high byte, and goes on one byte after what they hold. Two
  // bytes pushed before a jump are the same: the return address of the routine jumped to.
  void ReturnThrough() {
    if (Pushed.size() < 2) return;
    Address(Pushed[Pushed.size() - 1], Pushed[Pushed.size() - 2], true, true);
    Pushed.clear();
  }

  void Address(const Held& Low, const Held& High, bool Code, bool Rts) {
    if (Low.Is == Held::Kind::Immediate && High.Is == Held::Kind::Immediate &&
        Low.From != High.From)
      ImmediatePair(Low, High, Code, Rts);
    else if (Low.Is == Held::Kind::TableByte && High.Is == Held::Kind::TableByte &&
             Low.Index == High.Index) {
      const Place LowAt = SeenFrom(Layout, Analysis, Bank, Low.Value);
      const Place HighAt = SeenFrom(Layout, Analysis, Bank, High.Value);
      // The instruction that goes to the entries: an RTS for pushed ones, a JMP (ind) for a
      // pointer (pushes before a jump return through the routine jumped to, not known here).
      const Flow Goes = CpuRows[Prg[Here]].Goes;
      const bool Dispatched = Code && (Rts ? Goes == Flow::Return : Goes == Flow::JumpIndirect);
      const bool Held = Low.Indexing == IndexChanges && High.Indexing == IndexChanges;
      // A bank read with the same index on the way: the entries are far calls.
      std::size_t Banks = None;
      if (Code && BankRead.Is == Held::Kind::TableByte && BankRead.Index == Low.Index) {
        const Place BanksAt = SeenFrom(Layout, Analysis, Bank, BankRead.Value);
        if (BanksAt.Is == Place::Kind::Rom) Banks = BanksAt.Offset;
      }
      if (LowAt.Is == Place::Kind::Rom && HighAt.Is == Place::Kind::Rom)
        Tables.push_back({LowAt.Offset, HighAt.Offset, Rts, Code, std::max(Low.Guard, High.Guard),
                          Bank, Dispatched ? Here : None, Held ? Low.Index : '\0', Banks});
    }
  }

  void ImmediatePair(const Held& Low, const Held& High, bool Code, bool Rts) {
    const unsigned Value = Low.Value | High.Value << 8;
    const Place Where = SeenFrom(Layout, Analysis, Bank, (Value + (Rts ? 1 : 0)) & 0xFFFF);
    if (Where.Is == Place::Kind::NotRom) return;
    const bool Known = Where.Is == Place::Kind::Rom;
    const auto Keep = [&](const Held& Half, bool IsHigh) {
      const AddressByte Made{Half.From, Where.Offset, static_cast<std::uint16_t>(Value),
                             IsHigh,    Rts,          Known};
      const auto [It, New] = Immediates.try_emplace(Half.From, Made);
      if (!New &&
          (It->second.High != IsHigh || It->second.Value != Made.Value || It->second.Rts != Rts))
        Conflicted.insert(Half.From);
    };
    Keep(Low, false);
    Keep(High, true);
    if (Code && Known) Found.Entries.push_back(Where.Offset);
  }

  bool IsCode(std::size_t Offset) const { return Analysis.Bytes.Has(Offset, ByteFlag::Code); }
  bool IsLabelled(std::size_t Offset) const {
    return Analysis.Bytes.Has(Offset, ByteFlag::Entry | ByteFlag::DataStart);
  }

  // A table byte at Offset, the Index-th of its table: free where it is in the table's bank, not
  // code, and not named by anything else (the first byte is the table's own label; so is the
  // second of a word table, read as T+1).
  bool FreeTableByte(std::size_t Offset, std::size_t First, std::size_t Own) const {
    if (Offset >= Prg.size() || Offset / Layout.BankSize != First / Layout.BankSize ||
        IsCode(Offset))
      return false;
    return Offset == First || Offset == Own || !IsLabelled(Offset);
  }

  // Whether an entry's address is a plausible target: in ROM of a known bank, and for a jump
  // table where code is (an instruction's start) or where the bytes begin code (BeginsCode).
  // An entry of a jump table into a switched window is judged in the banks the walk reached
  // from the dispatch (the board's state there, or the routine rule's candidates: CodeThere),
  // and before the walk has been there in any bank that can sit in the window; it is Jumped,
  // its Target Unknown unless one bank was reached.
  bool Plausible(const TableUse& Use, unsigned Value, std::size_t BankByte, std::size_t& Target,
                 bool& Jumped) {
    const unsigned At = (Value + (Use.Rts ? 1 : 0)) & 0xFFFF;
    const Place Where = SeenFrom(Layout, Analysis, Use.Bank, At);
    Jumped = false;
    if (Where.Is == Place::Kind::Ambiguous && BankByte != None) {
      // A far call's entry: in the bank its row names, where that bank can run.
      const std::size_t Number = Prg[BankByte];
      const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
      if (Number >= Layout.BankCount || Layout.Fixed[Number] ||
          Analysis.Homes[Number] != Window.Base)
        return false;
      Target = Number * Layout.BankSize + (At - Window.Base);
      return CodeThere(Target);
    }
    if (Where.Is == Place::Kind::Ambiguous && Use.Code && Use.Dispatch != None) {
      Jumped = true;
      Target = AddressTable::Unknown;
      const auto Reached = Walked.find({Use.Dispatch, At});
      if (Reached == Walked.end()) return CouldRun(At);
      if (Reached->second.size() == 1) Target = Reached->second.front();
      return std::any_of(Reached->second.begin(), Reached->second.end(),
                         [&](std::size_t Each) { return CodeThere(Each); });
    }
    if (Where.Is != Place::Kind::Rom) return false;
    Target = Where.Offset;
    return !Use.Code || CodeThere(Target);
  }

  // An instruction found there, or bytes that begin code and are not filler nor inside an
  // instruction.
  bool CodeThere(std::size_t Target) const {
    if (Analysis.Bytes.Has(Target, ByteFlag::Start)) return true;
    if (Analysis.Bytes.Has(Target, ByteFlag::Code)) return false;  // inside an instruction
    const std::size_t BankEnd = (Target / Layout.BankSize + 1) * Layout.BankSize;
    return !IsFiller(Prg, Target, BankEnd) && BeginsCode(Target, BankEnd);
  }

  // Whether some bank that can be switched into At's window has code there: asked once per
  // address, so a table's cost does not grow with the banks.
  bool CouldRun(unsigned At) {
    const auto [Known, New] = Runnable.try_emplace(At, false);
    if (!New) return Known->second;
    const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
    for (std::size_t Each = 0; Each < Layout.BankCount && !Known->second; ++Each)
      if (!Layout.Fixed[Each] && Analysis.Homes[Each] == Window.Base)
        Known->second = CodeThere(Each * Layout.BankSize + (At - Window.Base));
    return Known->second;
  }

  // The code that reads the table says its entries are code, so the bar is lower than the
  // routine rule's for a guessed bank (test programs run undocumented opcodes on purpose, and
  // long straight lines): a routine by that rule, or CodeSteps instructions that neither halt
  // (KIL), break (BRK), step onto code found inside an instruction, nor run off the bank.
  bool BeginsCode(std::size_t Offset, std::size_t BankEnd) const {
    // Offset's own bank ends at BankEnd, as RoutineStarts assumes.
    if (Routines.At(Offset)) return true;
    constexpr int CodeSteps = 16;
    for (int Step = 0; Step < CodeSteps; ++Step) {
      if (Offset >= BankEnd || Analysis.Bytes.Has(Offset, ByteFlag::Start)) return Offset < BankEnd;
      const Byte Opcode = Prg[Offset];
      const Flow Goes = CpuRows[Opcode].Goes;
      if (Analysis.Bytes.Has(Offset, ByteFlag::Code) || Goes == Flow::Halt || Goes == Flow::Break)
        return false;
      if (Goes == Flow::Return || Goes == Flow::ReturnFromInterrupt || Goes == Flow::Jump)
        return Offset + InstructionLengths[Opcode] <= BankEnd;
      Offset += InstructionLengths[Opcode];
    }
    return Offset <= BankEnd;
  }

  // The length rule: a table runs from its first entry until the first of
  // - the known count: entries the index was checked against (cpx #N / cpy #N before the read;
  //   a word table's index counts bytes, so N/2 words), or one for the pointer of jmp (T);
  // - what an index register reaches: 256 bytes, 128 words;
  // - a byte that is code, outside the table's bank, or named by another reference (the next
  //   label): the table's own halves excepted;
  // - for split tables, the start of the other half;
  // - an entry that is not a plausible target (Plausible).
  // Entries are collected only where Keep; the count is the table's length either way.
  std::size_t Measure(const TableUse& Use, AddressTable* Keep) {
    const bool Words = Use.High == Use.Low + 1;
    const std::size_t Stride = StrideOf(Use);
    std::size_t Limit = 256 / Stride;
    if (Use.Guard) Limit = std::min<std::size_t>(Limit, (Use.Guard + Stride - 1) / Stride);
    std::size_t Entry = 0;
    for (; Entry < Limit; ++Entry) {
      const std::size_t LowAt = Use.Low + Entry * Stride;
      const std::size_t HighAt = Use.High + Entry * Stride;
      if (!FreeTableByte(LowAt, Use.Low, Words ? Use.High : Use.Low) ||
          !FreeTableByte(HighAt, Use.High, Words ? Use.High : Use.High))
        break;
      if (!Words && Entry > 0 && (LowAt == Use.High || HighAt == Use.Low)) break;
      const std::size_t BankByte = Use.Banks == None ? None : Use.Banks + Entry * Stride;
      if (BankByte != None && !FreeTableByte(BankByte, Use.Banks, Use.Banks)) break;
      const unsigned Value = WordOf(Prg[LowAt], Prg[HighAt]);
      std::size_t Target = 0;
      bool Jumped = false;
      if (!Plausible(Use, Value, BankByte, Target, Jumped)) break;
      if (Keep) {
        Keep->Targets.push_back(Target);
        Keep->Values.push_back(static_cast<std::uint16_t>(Value));
        // An entry into a switched window is followed from each dispatch, with the board's
        // state there (only these: the walk's work at a dispatch grows with what it follows);
        // one whose bank is known is walked knowing nothing, as from any other way in.
        const auto Ways = Dispatches.find(KeyOf(Use));
        if (Jumped && Ways != Dispatches.end())
          for (const auto& [From, Index] : Ways->second)
            Found.TableJumps.push_back(
                {From, static_cast<std::uint16_t>((Value + (Use.Rts ? 1 : 0)) & 0xFFFF), Index,
                 static_cast<std::uint8_t>(Entry * Stride)});
        if (Use.Code && !Jumped) Found.Entries.push_back(Target);
      }
    }
    return Entry;
  }

  // Every use measured; one table per place, the first found kept where two overlap. Uses are
  // first only counted, then the kept ones measured again for their entries, so that memory
  // holds the tables shown, not every use's (up to 256 entries each).
  // Words read as T,x and T+1,x; a far call's rows with the bank read as T+2,x; else halves.
  static AddressTable::Shape ShapeOf(const TableUse& Use, bool HighHalf) {
    if (Use.High != Use.Low + 1)
      return HighHalf ? AddressTable::Shape::High : AddressTable::Shape::Low;
    return Use.Banks == Use.Low + 2 ? AddressTable::Shape::Records : AddressTable::Shape::Words;
  }
  static std::size_t StrideOf(const TableUse& Use) {
    AddressTable Shaped;
    Shaped.Form = ShapeOf(Use, false);
    return Shaped.Stride();
  }

  using UseKey =
      std::tuple<std::size_t, std::size_t, bool, bool, unsigned, std::size_t, std::size_t>;
  static UseKey KeyOf(const TableUse& Use) {
    return {Use.Low, Use.High, Use.Rts, Use.Code, Use.Guard, Use.Bank, Use.Banks};
  }
  struct Counted {
    std::size_t At = 0;
    bool Code = false;
    std::size_t Size = 0;  // bytes
    std::size_t Use = 0;   // index in Tables
    bool HighHalf = false;
  };
  void MeasureTables() {
    std::vector<Counted> Measured;
    // A table read the same way from many places is measured once (the copies would be
    // dropped as overlapping).
    // Each of its dispatches is kept, for the entries to be followed from each.
    std::set<UseKey> Seen;
    for (const TableUse& Use : Tables)
      if (Use.Dispatch != None) Dispatches[KeyOf(Use)].push_back({Use.Dispatch, Use.Index});
    for (auto& [Key, Ways] : Dispatches) {
      std::sort(Ways.begin(), Ways.end());
      Ways.erase(std::unique(Ways.begin(), Ways.end()), Ways.end());
    }
    // A read that goes on to its dispatch is measured before one that only stores the entry
    // for a jump elsewhere, so the entries are judged from the dispatch where there is one.
    std::vector<std::size_t> Order(Tables.size());
    for (std::size_t Index = 0; Index < Tables.size(); ++Index) Order[Index] = Index;
    std::stable_partition(Order.begin(), Order.end(),
                          [this](std::size_t Index) { return Tables[Index].Dispatch != None; });
    for (const std::size_t Index : Order) {
      const TableUse& Use = Tables[Index];
      if (!Seen.insert(KeyOf(Use)).second) continue;
      const std::size_t Entries = Measure(Use, nullptr);
      if (Entries == 0) continue;
      const bool Words = Use.High == Use.Low + 1;
      const std::size_t Size = Entries * StrideOf(Use);
      if (!Words) Measured.push_back({Use.High, Use.Code, Size, Index, true});
      Measured.push_back({Use.Low, Use.Code, Size, Index, false});
    }
    std::stable_sort(Measured.begin(), Measured.end(), [](const Counted& L, const Counted& R) {
      return L.At < R.At || (L.At == R.At && L.Code > R.Code);
    });
    std::size_t Free = 0;
    for (const Counted& Each : Measured) {
      if (!Found.Tables.empty() && Each.At < Free) continue;
      const TableUse& Use = Tables[Each.Use];
      AddressTable Table;
      Table.At = Each.At;
      Table.Form = ShapeOf(Use, Each.HighHalf);
      Table.Rts = Use.Rts;
      Table.Code = Use.Code;
      Measure(Use, &Table);
      Free = Table.At + Table.Size();
      Found.Tables.push_back(std::move(Table));
    }
  }

  const std::vector<std::uint8_t>& Prg;
  const PrgLayout& Layout;
  const CartridgeAnalysis& Analysis;
  std::size_t Bank = 0;
  std::size_t Here = 0;  // the instruction Step is at
  Held A, X, Y;
  unsigned GuardA = 0, GuardX = 0, GuardY = 0;  // cpx/cpy #N, or cmp #N doubled by asl
  unsigned Runs = 0;          // counts instructions outside the pattern that builds an address
  unsigned IndexChanges = 0;  // counts writes of X or Y and the lines' starts
  std::set<unsigned> PointerUses;
  std::set<unsigned> JumpUses;      // the RAM some jmp (ptr) jumps through
  std::set<unsigned> DataPointers;  // the RAM some (zp),y or (zp,x) reads through
  std::map<unsigned, Held> Stored;
  std::vector<Held> Pushed;
  Held BankRead;  // a table byte handed to a call or the board on this line: a bank
  std::map<std::size_t, AddressByte> Immediates;
  std::set<std::size_t> Conflicted;
  std::vector<TableUse> Tables;
  PointerFinds Found;
  mutable RoutineStarts Routines;
  // Where the walk went from each dispatch (its Through references), by target address.
  std::map<std::pair<std::size_t, unsigned>, std::vector<std::size_t>> Walked;
  std::map<unsigned, bool> Runnable;  // CouldRun's answers
  // Per table read the same way: the dispatches that go to its entries, and their index.
  std::map<UseKey, std::vector<std::pair<std::size_t, char>>> Dispatches;
};

}  // namespace

void MarkPointerTargets(CartridgeAnalysis& Analysis, const PointerFinds& Finds) {
  ByteMap& Bytes = Analysis.Bytes;
  const auto Name = [&Bytes](std::size_t Offset) {
    if (!Bytes.Has(Offset, ByteFlag::Entry)) Bytes.Mark(Offset, ByteFlag::DataStart);
  };
  for (const AddressTable& Table : Finds.Tables) {
    for (std::size_t Inside = Table.At + 1; Inside < Table.At + Table.Size(); ++Inside)
      Bytes.Unmark(Inside, ByteFlag::DataStart);
    Bytes.Mark(Table.At, ByteFlag::DataStart);
    // A table holds no code (Finder::FreeTableByte); one over a vector word leaves it a vector.
    for (std::size_t Inside = Table.At; Inside < Table.At + Table.Size(); ++Inside) {
      Bytes.Mark(Inside, ByteFlag::DataRead);
      Bytes.SetData(Inside);
    }
  }
  for (const AddressTable& Table : Finds.Tables)
    for (const std::size_t Target : Table.Targets)
      if (Target != AddressTable::Unknown) Name(Target);
  for (const AddressByte& Half : Finds.Immediates)
    if (Half.Known) Name(Half.To);
}

const AddressByte* PointerFinds::ImmediateAt(std::size_t From) const {
  const auto It =
      std::lower_bound(Immediates.begin(), Immediates.end(), From,
                       [](const AddressByte& Each, std::size_t Key) { return Each.From < Key; });
  return It != Immediates.end() && It->From == From ? &*It : nullptr;
}

const AddressTable* PointerFinds::TableHolding(std::size_t Offset) const {
  const auto It =
      std::upper_bound(Tables.begin(), Tables.end(), Offset,
                       [](std::size_t Key, const AddressTable& Table) { return Key < Table.At; });
  if (It == Tables.begin()) return nullptr;
  const AddressTable& Table = *std::prev(It);
  return Offset < Table.At + Table.Size() ? &Table : nullptr;
}

PointerFinds FindPointers(const Cartridge& Image, const PrgLayout& Layout,
                          const CartridgeAnalysis& Analysis) {
  return Finder(Image, Layout, Analysis).Run();
}

PointerAnalysis AnalyseWithPointers(const Cartridge& Image, const PrgLayout& Layout,
                                    const AnalysisHints& Hints) {
  AnalysisHints Fed = Hints;
  if (Fed.Homes.empty()) PlaceBanksInto(Image, Layout, Fed);  // the same every round
  std::sort(Fed.TableJumps.begin(), Fed.TableJumps.end());
  std::set<std::size_t> Seen(Fed.CodeAt.begin(), Fed.CodeAt.end());
  PointerAnalysis Made;
  for (int Round = 1;; ++Round) {
    Made.Analysis = AnalyseCartridge(Image, Layout, Fed);
    Made.Finds = FindPointers(Image, Layout, Made.Analysis);
    Made.Finds.Rounds = Round;
    bool Grew = false;
    const std::size_t JumpsBefore = Fed.TableJumps.size();
    Fed.TableJumps.insert(Fed.TableJumps.end(), Made.Finds.TableJumps.begin(),
                          Made.Finds.TableJumps.end());
    std::sort(Fed.TableJumps.begin(), Fed.TableJumps.end());
    Fed.TableJumps.erase(std::unique(Fed.TableJumps.begin(), Fed.TableJumps.end()),
                         Fed.TableJumps.end());
    if (Fed.TableJumps.size() != JumpsBefore) Grew = true;
    for (const std::size_t Entry : Made.Finds.Entries)
      if (Seen.insert(Entry).second) {
        Fed.CodeAt.push_back(Entry);
        Grew = true;
      }
    if (!Grew || Round == MaxRounds) break;
  }
  MarkPointerTargets(Made.Analysis, Made.Finds);
  return Made;
}
