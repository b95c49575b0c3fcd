#include "RamCode.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "CpuRows.h"
#include "OpcodeMap.h"
#include "OpcodeUse.h"

bool RunsInRam(unsigned Where) { return Where < 0x0800 || (Where >= 0x6000 && Where < 0x8000); }

namespace {
constexpr std::size_t Nowhere = std::numeric_limits<std::size_t>::max();

// How an instruction formed the address it read or wrote: an absolute operand (its
// instruction), or a zero-page pointer whose bytes immediates set (their instructions); Base is
// the operand or the pointer, before the index.
struct AddressMade {
  std::size_t WordAt = Nowhere;
  std::size_t LowAt = Nowhere, HighAt = Nowhere;
  unsigned Base = 0;
};

// A byte the little CPU holds: its value where known, and where it came from.
struct Held {
  std::optional<Byte> Known;
  std::size_t FromRom = Nowhere;    // the PRG offset it was read from
  unsigned RomAddress = 0;          // the CPU address of that read
  AddressMade Via;                  // how that read's address was formed
  std::size_t Immediate = Nowhere;  // the instruction whose immediate it is
};

struct Store {
  unsigned To = 0;
  AddressMade Via;
  Held Byte_;
  std::size_t Order = 0;
};

// The copy loop, run on a 6502 that knows only what the code before it sets.
class CopyMachine {
 public:
  CopyMachine(std::span<const std::uint8_t> Prg_, const RomOffsetAt& Rom_, unsigned Trigger_)
      : Prg(Prg_), Rom(Rom_), Trigger(Trigger_) {}

  void Run(unsigned Lead, std::size_t& StepsLeft) {
    Pc = Lead;
    for (std::size_t Step = 0;
         Step < CopyStepsMaximum && StepsLeft != 0 && Stores.size() < CopyBytesMaximum; ++Step) {
      --StepsLeft;
      if (!Execute()) return;
    }
  }

  bool StoreRan = false;
  std::vector<Store> Stores;  // of ROM bytes into RAM, in order
  struct Compare {
    std::size_t At = Nowhere;  // the last compare with an immediate
    Byte Value = 0;
  } LastCompare;
  // The immediates the loop counts from (an index or a count of pages or of bytes, counted up
  // or down by one), in the order first counted.
  struct Counted {
    std::size_t At = 0;  // the instruction whose immediate it is
    Byte Value = 0;
  };
  std::vector<Counted> Counts;

 private:
  std::optional<std::size_t> Fetch(unsigned At) const {
    const std::optional<std::size_t> Offset = Rom(At & 0xFFFF);
    if (!Offset || *Offset >= Prg.size()) return std::nullopt;
    return Offset;
  }

  Held Read(unsigned Where, const AddressMade& Via) const {
    Where &= 0xFFFF;
    if (Where < 0x100) return Zp[Where];
    if (Where < 0x2000 || (Where >= 0x6000 && Where < 0x8000)) {
      const auto Found = Ram.find(Where < 0x2000 ? Where & 0x7FF : Where);
      return Found == Ram.end() ? Held{} : Found->second;
    }
    if (Where < 0x8000) return {};
    const std::optional<std::size_t> Offset = Fetch(Where);
    if (!Offset) return {};
    return {Prg[*Offset], *Offset, Where, Via, Nowhere};
  }

  // False where the write may change what the loop reads (a register of the board).
  bool Write(unsigned Where, const Held& Value) {
    Where &= 0xFFFF;
    if (Where < 0x100) {
      Zp[Where] = Value;
    } else if (Where < 0x2000 || (Where >= 0x6000 && Where < 0x8000)) {
      Ram[Where < 0x2000 ? Where & 0x7FF : Where] = Value;
    } else if (Where >= 0x4020) {
      return false;
    }
    return true;
  }

  // The address an operand names, and how it was formed; none where an index or pointer is
  // not known.
  std::optional<unsigned> AddressOf(OperandForm Form, unsigned Operand, std::size_t At,
                                    AddressMade& Via) const {
    const auto Index = [](const Held& Register) -> std::optional<unsigned> {
      if (!Register.Known) return std::nullopt;
      return *Register.Known;
    };
    switch (Form) {
      case OperandForm::ZeroPage:
        return Operand;
      case OperandForm::ZeroPageX:
        if (!X.Known) return std::nullopt;
        return (Operand + *X.Known) & 0xFF;
      case OperandForm::ZeroPageY:
        if (!Y.Known) return std::nullopt;
        return (Operand + *Y.Known) & 0xFF;
      case OperandForm::Absolute:
      case OperandForm::AbsoluteX:
      case OperandForm::AbsoluteY: {
        const std::optional<unsigned> By = Form == OperandForm::Absolute
                                               ? std::optional<unsigned>(0)
                                           : Form == OperandForm::AbsoluteX ? Index(X)
                                                                            : Index(Y);
        if (!By) return std::nullopt;
        Via = {At, Nowhere, Nowhere, Operand};
        return (Operand + *By) & 0xFFFF;
      }
      case OperandForm::IndirectY: {
        const Held& Low = Zp[Operand & 0xFF];
        const Held& High = Zp[(Operand + 1) & 0xFF];
        if (!Low.Known || !High.Known || !Y.Known) return std::nullopt;
        const unsigned Pointer = *Low.Known | static_cast<unsigned>(*High.Known) << 8;
        Via = {Nowhere, Low.Immediate, High.Immediate, Pointer};
        return (Pointer + *Y.Known) & 0xFFFF;
      }
      case OperandForm::IndirectX: {
        if (!X.Known) return std::nullopt;
        const Held& Low = Zp[(Operand + *X.Known) & 0xFF];
        const Held& High = Zp[(Operand + *X.Known + 1) & 0xFF];
        if (!Low.Known || !High.Known) return std::nullopt;
        return *Low.Known | static_cast<unsigned>(*High.Known) << 8;
      }
      default:
        return std::nullopt;
    }
  }

  void NoteCount(const Held& Counted_) {
    if (Counted_.Immediate != Nowhere && Counted_.Known)
      Counts.push_back({Counted_.Immediate, *Counted_.Known});
  }

  void SetNz(const std::optional<Byte>& Result) {
    N = Result ? std::optional<bool>((*Result & 0x80) != 0) : std::nullopt;
    Z = Result ? std::optional<bool>(*Result == 0) : std::nullopt;
  }

  static Held Computed(std::optional<Byte> Value) { return {Value, Nowhere, 0, {}, Nowhere}; }

  Held* RegisterOf(Operation Does) {
    switch (Does) {
      case Operation::Lda:
      case Operation::Sta:
      case Operation::Cmp:
        return &A;
      case Operation::Ldx:
      case Operation::Stx:
      case Operation::Cpx:
      case Operation::Inx:
      case Operation::Dex:
        return &X;
      default:
        return &Y;
    }
  }

  // One instruction; false where the loop's course is no longer known.
  bool Execute() {
    const std::optional<std::size_t> At = Fetch(Pc);
    if (!At) return false;
    const Byte Opcode = Prg[*At];
    const std::size_t Length = InstructionLengths[Opcode];
    unsigned Operand = 0;
    for (std::size_t Each = 1; Each < Length; ++Each) {
      const std::optional<std::size_t> Byte_ = Fetch(Pc + static_cast<unsigned>(Each));
      if (!Byte_) return false;
      Operand |= static_cast<unsigned>(Prg[*Byte_]) << (8 * (Each - 1));
    }
    const CpuRow& Row = CpuRows[Opcode];
    const OperandForm Form = FormOf(Opcode);
    const unsigned Next = (Pc + static_cast<unsigned>(Length)) & 0xFFFF;
    if (IsUndocumented(Opcode) || Row.Unstable) return false;
    AddressMade Via;
    const auto Operand_ = [&]() -> Held {
      if (Form == OperandForm::Immediate) return {static_cast<Byte>(Operand), Nowhere, 0, {}, *At};
      const std::optional<unsigned> Where = AddressOf(Form, Operand, *At, Via);
      return Where ? Read(*Where, Via) : Held{};
    };
    switch (Row.Does) {
      case Operation::Lda:
      case Operation::Ldx:
      case Operation::Ldy: {
        Held& Register = *RegisterOf(Row.Does);
        Register = Operand_();
        SetNz(Register.Known);
        break;
      }
      case Operation::Sta:
      case Operation::Stx:
      case Operation::Sty: {
        const std::optional<unsigned> Where = AddressOf(Form, Operand, *At, Via);
        const Held& Value = *RegisterOf(Row.Does);
        // The trigger must copy; the loop's other stores of ROM bytes into RAM (two pairs of
        // loads and stores a pass) are part of the copy.
        const bool Copying = Where && RunsInRam(*Where) && Value.FromRom != Nowhere;
        if (Pc == Trigger) {
          StoreRan = true;
          if (!Copying) return false;
        }
        if (Copying) Stores.push_back({*Where, Via, Value, Stores.size()});
        if (!Where || !Write(*Where, Value)) return false;
        break;
      }
      case Operation::Tax:
        X = A;
        SetNz(X.Known);
        break;
      case Operation::Tay:
        Y = A;
        SetNz(Y.Known);
        break;
      case Operation::Txa:
        A = X;
        SetNz(A.Known);
        break;
      case Operation::Tya:
        A = Y;
        SetNz(A.Known);
        break;
      case Operation::Inx:
      case Operation::Iny:
      case Operation::Dex:
      case Operation::Dey: {
        Held& Register = *RegisterOf(Row.Does);
        const bool Up = Row.Does == Operation::Inx || Row.Does == Operation::Iny;
        NoteCount(Register);
        Register =
            Computed(Register.Known
                         ? std::optional<Byte>(static_cast<Byte>(*Register.Known + (Up ? 1 : 0xFF)))
                         : std::nullopt);
        SetNz(Register.Known);
        break;
      }
      case Operation::Inc:
      case Operation::Dec: {
        const std::optional<unsigned> Where = AddressOf(Form, Operand, *At, Via);
        if (!Where) return false;
        const Held Was = Read(*Where, Via);
        NoteCount(Was);
        const Held Now =
            Computed(Was.Known ? std::optional<Byte>(static_cast<Byte>(
                                     *Was.Known + (Row.Does == Operation::Inc ? 1 : 0xFF)))
                               : std::nullopt);
        if (!Write(*Where, Now)) return false;
        SetNz(Now.Known);
        break;
      }
      case Operation::Cmp:
      case Operation::Cpx:
      case Operation::Cpy: {
        const Held Value = Operand_();
        const Held& Register = *RegisterOf(Row.Does);
        if (Form == OperandForm::Immediate) LastCompare = {*At, static_cast<Byte>(Operand)};
        if (!Value.Known || !Register.Known) {
          N = Z = C = std::nullopt;
          break;
        }
        SetNz(static_cast<Byte>(*Register.Known - *Value.Known));
        C = *Register.Known >= *Value.Known;
        break;
      }
      case Operation::Adc:
      case Operation::Sbc:
      case Operation::And:
      case Operation::Ora:
      case Operation::Eor: {
        const Held Value = Operand_();
        const bool Carried = Row.Does == Operation::Adc || Row.Does == Operation::Sbc;
        if (!Value.Known || !A.Known || (Carried && !C)) {
          A = Held{};
          N = Z = std::nullopt;
          if (Carried) C = std::nullopt;
          break;
        }
        const unsigned Left = *A.Known;
        const unsigned Right = Row.Does == Operation::Sbc ? 0xFFu ^ *Value.Known : *Value.Known;
        unsigned Result = 0;
        if (Carried) {
          Result = Left + Right + (*C ? 1u : 0u);
          C = Result > 0xFF;
        } else {
          Result = Row.Does == Operation::And   ? Left & Right
                   : Row.Does == Operation::Ora ? Left | Right
                                                : Left ^ Right;
        }
        A = Computed(static_cast<Byte>(Result));
        SetNz(A.Known);
        break;
      }
      case Operation::Clc:
        C = false;
        break;
      case Operation::Sec:
        C = true;
        break;
      case Operation::Cld:
      case Operation::Cli:
      case Operation::Sei:
      case Operation::Clv:
      case Operation::Nop:
        break;
      case Operation::Bxx: {
        const std::optional<bool>* Tested = Row.Test.Tested == Flag::N   ? &N
                                            : Row.Test.Tested == Flag::Z ? &Z
                                            : Row.Test.Tested == Flag::C ? &C
                                                                         : nullptr;
        if (Tested == nullptr || !*Tested) return false;
        if (**Tested == Row.Test.TakenWhenSet) {
          Pc = (Next + static_cast<unsigned>(static_cast<std::int8_t>(Operand))) & 0xFFFF;
          return true;
        }
        break;
      }
      case Operation::Jmp:
        if (Row.Goes != Flow::Jump) return false;
        Pc = Operand;
        return true;
      default:
        return false;
    }
    Pc = Next;
    return true;
  }

  std::span<const std::uint8_t> Prg;
  const RomOffsetAt& Rom;
  const unsigned Trigger;
  unsigned Pc = 0;
  Held A, X, Y;
  std::optional<bool> N, Z, C;
  std::array<Held, 256> Zp{};
  std::unordered_map<unsigned, Held> Ram;
};

// The bounds an address's making gives: the instruction that holds the word, or the
// immediates of the pointer's two bytes.
void AddBounds(std::vector<RamRun::Bound>& Bounds, const AddressMade& Via, RamRun::Bound::Of Names,
               unsigned Bound) {
  using Part = RamRun::Bound::Part;
  const int Distance = static_cast<int>(Via.Base) - static_cast<int>(Bound);
  if (Via.WordAt != Nowhere) Bounds.push_back({Via.WordAt, Names, Part::Word, Distance});
  if (Via.LowAt != Nowhere) Bounds.push_back({Via.LowAt, Names, Part::Low, Distance});
  if (Via.HighAt != Nowhere) Bounds.push_back({Via.HighAt, Names, Part::High, Distance});
}

// A count the loop starts from that its length gives: an index down from the length (dex /
// bne) or from one less (dey / bpl), pages (a whole number of them, counted down), or the
// length as a negative count up to zero in two bytes (inx / bne / inc count / bne). Not an
// immediate that already gives the source or destination (a pointer's byte is counted too).
void AddCounts(RamRun& Copy, const std::vector<CopyMachine::Counted>& Counts) {
  using Of = RamRun::Bound::Of;
  using Part = RamRun::Bound::Part;
  const auto Taken = [&](std::size_t At) {
    return std::any_of(Copy.Bounds.begin(), Copy.Bounds.end(),
                       [&](const RamRun::Bound& Bound) { return Bound.At == At; });
  };
  const std::size_t Length = Copy.Length;
  const unsigned Negative = (0x10000u - static_cast<unsigned>(Length)) & 0xFFFF;
  std::vector<RamRun::Bound> Made;
  for (const CopyMachine::Counted& Each : Counts) {
    if (Taken(Each.At)) continue;
    if (Length < 0x100 && Each.Value == Length)
      Made.push_back({Each.At, Of::Size, Part::Low, 0});
    else if (Length < 0x100 && Each.Value + 1u == Length)
      Made.push_back({Each.At, Of::Size, Part::Low, -1});
    else if (Length % 0x100 == 0 && Each.Value == Length / 0x100)
      Made.push_back({Each.At, Of::Size, Part::High, 0xFF});
    else if (Length > 0x100 && Each.Value == (Negative & 0xFF))
      Made.push_back({Each.At, Of::Size, Part::NegatedLow, 0});
    else if (Length > 0x100 && Each.Value == Negative >> 8)
      Made.push_back({Each.At, Of::Size, Part::NegatedHigh, 0});
  }
  // The negated count is two immediates, one of each half, or none.
  const auto Count = [&](Part Which) {
    return std::count_if(Made.begin(), Made.end(),
                         [&](const RamRun::Bound& Bound) { return Bound.Is == Which; });
  };
  if (Count(Part::NegatedLow) != 1 || Count(Part::NegatedHigh) != 1)
    std::erase_if(Made, [](const RamRun::Bound& Bound) {
      return Bound.Is == Part::NegatedLow || Bound.Is == Part::NegatedHigh;
    });
  // One count names the length; two that could are a coincidence.
  if (Made.size() == 1 || (Made.size() == 2 && Count(Part::NegatedLow) == 1))
    Copy.Bounds.insert(Copy.Bounds.end(), Made.begin(), Made.end());
}
// The loop's count names the whole copy's length, not that of a run cut shorter.
void DropSize(RamRun& Run) {
  std::erase_if(Run.Bounds,
                [](const RamRun::Bound& Bound) { return Bound.Names == RamRun::Bound::Of::Size; });
}
}  // namespace

CopySearch CopiesFrom(std::span<const std::uint8_t> Prg, unsigned Lead, unsigned Store,
                      const RomOffsetAt& Rom, std::size_t& StepsLeft) {
  CopyMachine Machine(Prg, Rom, Store);
  Machine.Run(Lead, StepsLeft);
  CopySearch Found;
  Found.StoreRan = Machine.StoreRan;
  // The last store to each RAM byte, in RAM order.
  std::vector<const ::Store*> Sorted;
  Sorted.reserve(Machine.Stores.size());
  for (const ::Store& Each : Machine.Stores) Sorted.push_back(&Each);
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const ::Store* One, const ::Store* Other) { return One->To < Other->To; });
  std::size_t Kept = 0;
  for (std::size_t Each = 0; Each < Sorted.size(); ++Each) {
    if (Kept != 0 && Sorted[Kept - 1]->To == Sorted[Each]->To) --Kept;
    Sorted[Kept++] = Sorted[Each];
  }
  Sorted.resize(Kept);
  for (std::size_t First = 0; First < Sorted.size();) {
    std::size_t End = First + 1;
    while (End < Sorted.size() && Sorted[End]->To == Sorted[End - 1]->To + 1 &&
           Sorted[End]->Byte_.FromRom == Sorted[End - 1]->Byte_.FromRom + 1 &&
           Sorted[End]->Byte_.RomAddress == Sorted[End - 1]->Byte_.RomAddress + 1)
      ++End;
    if (End - First >= CopyMinimum) {
      const ::Store& Low = *Sorted[First];
      const ::Store& Earliest = **std::min_element(
          Sorted.begin() + static_cast<std::ptrdiff_t>(First),
          Sorted.begin() + static_cast<std::ptrdiff_t>(End),
          [](const ::Store* One, const ::Store* Other) { return One->Order < Other->Order; });
      RamRun Copy;
      Copy.Offset = Low.Byte_.FromRom;
      Copy.Length = End - First;
      Copy.RunAt = static_cast<std::uint16_t>(Low.To);
      Copy.LoadAt = static_cast<std::uint16_t>(Low.Byte_.RomAddress);
      // A pointer's immediates as they were at the first store (its bytes change as it goes
      // on); every absolute operand that loads or stores the copy's bytes (pairs a pass).
      AddBounds(Copy.Bounds, Earliest.Via, RamRun::Bound::Of::Run, Copy.RunAt);
      AddBounds(Copy.Bounds, Earliest.Byte_.Via, RamRun::Bound::Of::Load, Copy.LoadAt);
      for (std::size_t Each = First; Each < End; ++Each) {
        const ::Store& Made = *Sorted[Each];
        if (Made.Via.WordAt != Nowhere)
          AddBounds(Copy.Bounds, {Made.Via.WordAt, Nowhere, Nowhere, Made.Via.Base},
                    RamRun::Bound::Of::Run, Copy.RunAt);
        if (Made.Byte_.Via.WordAt != Nowhere)
          AddBounds(Copy.Bounds, {Made.Byte_.Via.WordAt, Nowhere, Nowhere, Made.Byte_.Via.Base},
                    RamRun::Bound::Of::Load, Copy.LoadAt);
      }
      std::sort(Copy.Bounds.begin(), Copy.Bounds.end(),
                [](const RamRun::Bound& One, const RamRun::Bound& Other) {
                  return std::tie(One.At, One.Names, One.Is, One.Distance) <
                         std::tie(Other.At, Other.Names, Other.Is, Other.Distance);
                });
      Copy.Bounds.erase(std::unique(Copy.Bounds.begin(), Copy.Bounds.end()), Copy.Bounds.end());
      // A loop that counts an index from 0 up to its length compares with the length.
      if (Machine.LastCompare.At != Nowhere && Machine.LastCompare.Value == Copy.Length % 0x100 &&
          Copy.Length < 0x100 && Earliest.Via.WordAt != Nowhere && Earliest.To == Copy.RunAt &&
          Earliest.Via.Base == Copy.RunAt)
        Copy.Bounds.push_back(
            {Machine.LastCompare.At, RamRun::Bound::Of::Size, RamRun::Bound::Part::Low, 0});
      if (Found.Copies.empty()) AddCounts(Copy, Machine.Counts);
      Found.Copies.push_back(std::move(Copy));
    }
    First = End;
  }
  // An operand that would name two bounds (one immediate stored in both pointers) names none:
  // moving the code would change the one with the other.
  std::map<std::size_t, int> Uses;
  for (const RamRun& Copy : Found.Copies)
    for (const RamRun::Bound& Bound : Copy.Bounds) ++Uses[Bound.At];
  for (RamRun& Copy : Found.Copies) {
    std::erase_if(Copy.Bounds, [&](const RamRun::Bound& Bound) { return Uses[Bound.At] > 1; });
    std::sort(
        Copy.Bounds.begin(), Copy.Bounds.end(),
        [](const RamRun::Bound& One, const RamRun::Bound& Other) { return One.At < Other.At; });
  }
  return Found;
}

std::vector<unsigned> CopyLeads(const ByteMap& Map, std::span<const std::uint8_t> Prg,
                                std::size_t Store, unsigned StoreAt, std::size_t BankStart) {
  std::vector<unsigned> Leads{StoreAt};
  std::size_t At = Store;
  unsigned Where = StoreAt;
  for (std::size_t Back = 0; Back < CopyLeadMaximum; ++Back) {
    std::optional<std::size_t> Before;
    for (std::size_t Length = 1; Length <= 3 && Length <= At - BankStart; ++Length)
      if (Map.Has(At - Length, ByteFlag::Start) && InstructionLengths[Prg[At - Length]] == Length) {
        Before = At - Length;
        break;
      }
    if (!Before || CpuRows[Prg[*Before]].Goes != Flow::Continue) break;
    Where -= static_cast<unsigned>(At - *Before);
    At = *Before;
    Leads.push_back(Where);
  }
  std::reverse(Leads.begin(), Leads.end());
  return Leads;
}

bool RamCopies::Add(RamRun Copy, std::size_t PrgSize, std::size_t BankSize, std::size_t Store) {
  const std::size_t BankEnd = (Copy.Offset / BankSize + 1) * BankSize;
  Copy.Length = std::min({Copy.Length, BankEnd - Copy.Offset, CopyBytesMaximum});
  if (Copy.Offset + Copy.Length > PrgSize) return false;
  // What runs in ROM is not in the run: it ends before the first such byte.
  if (Rom.size() == PrgSize)
    for (std::size_t Each = Copy.Offset; Each < Copy.Offset + Copy.Length; ++Each)
      if (Rom[Each]) {
        Copy.Length = Each - Copy.Offset;
        DropSize(Copy);
        break;
      }
  if (Copy.Length < CopyMinimum) return false;
  if (Owner.empty()) Owner.assign(PrgSize, 0);
  for (std::size_t Each = Copy.Offset; Each < Copy.Offset + Copy.Length; ++Each)
    if (Owner[Each] != 0) return false;
  Found.push_back(std::move(Copy));
  BankBytes = BankSize;
  MadeIn.push_back(Store / BankSize);
  Entered.push_back(false);
  const RamRun& Made = Found.back();
  for (std::size_t Each = Made.Offset; Each < Made.Offset + Made.Length; ++Each)
    Owner[Each] = static_cast<std::int32_t>(Found.size());
  return true;
}

// The run ends before Offset; the bytes after it are free for another copy to run.
void RamCopies::EndRun(std::size_t Index, std::size_t Offset) {
  RamRun& Run = Found[Index];
  if (Offset < Run.Offset || Offset >= Run.Offset + Run.Length) return;
  for (std::size_t Each = Offset; Each < Run.Offset + Run.Length; ++Each) Owner[Each] = 0;
  Run.Length = Offset - Run.Offset;
  DropSize(Run);
}

bool RamCopies::RunsInRom(std::size_t Offset, std::size_t PrgSize) {
  if (Offset >= PrgSize) return false;
  if (Rom.size() != PrgSize) Rom.resize(PrgSize, false);
  if (Rom[Offset]) return false;
  Rom[Offset] = true;
  const std::optional<std::size_t> Copy = Holding(Offset);
  if (!Copy) return false;
  const std::size_t End = Found[*Copy].Offset + Found[*Copy].Length;
  EndRun(*Copy, Offset);
  if (InRam.empty()) return false;
  for (std::size_t Each = Offset; Each < End; ++Each)
    if (InRam[Each]) return true;
  return false;
}

void RamCopies::WalkedInRam(std::size_t Offset) {
  if (InRam.size() != Owner.size()) InRam.resize(Owner.size(), false);
  if (Offset < InRam.size()) InRam[Offset] = true;
}

std::optional<std::size_t> RamCopies::Holding(std::size_t Offset) const {
  if (Owner.empty() || Offset >= Owner.size() || Owner[Offset] == 0) return std::nullopt;
  return static_cast<std::size_t>(Owner[Offset] - 1);
}

std::optional<std::size_t> RamCopies::RunningAt(std::size_t Offset) const {
  const std::optional<std::size_t> Copy = Holding(Offset);
  if (!Copy || !Entered[*Copy] || Offset - Found[*Copy].Offset >= Found[*Copy].Length)
    return std::nullopt;
  return Copy;
}

std::vector<std::size_t> RamCopies::Covering(unsigned At, std::size_t From) const {
  const auto Covers = [&](std::size_t Index) {
    return At >= Found[Index].RunAt && At - Found[Index].RunAt < Found[Index].Length;
  };
  if (const std::optional<std::size_t> Own = RunningAt(From)) {
    if (Covers(*Own)) return {*Own};
  }
  std::vector<std::size_t> Copies, OwnBanks;
  for (std::size_t Index = 0; Index < Found.size(); ++Index)
    if (Covers(Index)) {
      Copies.push_back(Index);
      if (MadeIn[Index] == From / BankBytes) OwnBanks.push_back(Index);
    }
  return OwnBanks.empty() ? Copies : OwnBanks;
}

void RecordRunRegions(ByteMap& Map, const RamCopies& Copies, std::span<const std::uint8_t> Prg,
                      std::size_t BankSize) {
  Map.RunsInRam.clear();
  for (std::size_t Index = 0; Index < Copies.Size(); ++Index) {
    if (!Copies.WasEntered(Index)) continue;
    RamRun Run = Copies[Index];
    const std::size_t BankStart = Run.Offset / BankSize * BankSize;
    // The vectors stay where the CPU reads them: a copy ends before them.
    for (std::size_t Each = Run.Offset; Each < Run.Offset + Run.Length; ++Each)
      if (Map.Has(Each, ByteFlag::AtVectors)) {
        Run.Length = Each - Run.Offset;
        DropSize(Run);
        break;
      }
    if (Run.Length == 0) continue;
    // An instruction that begins before the copy (its operand copied) or runs past its end,
    // where the RAM before or after it is RAM still; else the copy is not written as one.
    bool Whole = true;
    while (Whole && Map.Roles[Run.Offset] == ByteRole::Operand) {
      Whole = Run.Offset > BankStart && Run.RunAt > 0 && RunsInRam(Run.RunAt - 1u);
      if (!Whole) break;
      --Run.Offset;
      ++Run.Length;
      --Run.RunAt;
      --Run.LoadAt;
      DropSize(Run);
      for (RamRun::Bound& Bound : Run.Bounds) ++Bound.Distance;
    }
    std::size_t End = Run.Offset + Run.Length;
    while (Whole && End < BankStart + BankSize && End < Prg.size() &&
           Map.Roles[End] == ByteRole::Operand) {
      Whole = RunsInRam(Run.RunAt + static_cast<unsigned>(End - Run.Offset));
      if (Whole) ++End;
    }
    if (!Whole) continue;
    if (End != Run.Offset + Run.Length) DropSize(Run);
    Run.Length = End - Run.Offset;
    Map.RunsInRam.push_back(std::move(Run));
  }
  std::sort(Map.RunsInRam.begin(), Map.RunsInRam.end(),
            [](const RamRun& One, const RamRun& Other) { return One.Offset < Other.Offset; });
  // Widened runs that now meet another are kept apart: the later one is dropped.
  std::vector<RamRun> Apart;
  for (RamRun& Run : Map.RunsInRam)
    if (Apart.empty() || Apart.back().Offset + Apart.back().Length <= Run.Offset)
      Apart.push_back(std::move(Run));
  if (Apart.size() > RunsInRamMaximum) Apart.resize(RunsInRamMaximum);
  Map.RunsInRam = std::move(Apart);
  // A reference names a RAM address only inside a run written at that address; one into a
  // copy not written so (dropped above) stays a number.
  std::erase_if(Map.References, [&](const Reference& Each) {
    if (Each.Target >= 0x8000) return false;
    const RamRun* Run = Map.RunHolding(Each.To);
    return Run == nullptr || Each.Target != Run->RunAt + (Each.To - Run->Offset);
  });
}
