#include "InlineData.h"

#include <algorithm>

#include "CpuRows.h"
#include "OpcodeMap.h"
#include "OpcodeUse.h"

namespace {
constexpr int CaptureSteps = 12;  // the return address is pulled among the first instructions
constexpr int ScanSteps = 96;     // instructions looked at in all, the routines it calls included
constexpr int CallDepth = 3;      // how deep into the routines it calls

// Opcodes the capture and the pointer arithmetic are written with.
constexpr Byte StaZeroPage = 0x85, IncZeroPage = 0xE6, LdaZeroPage = 0xA5, AdcImmediate = 0x69,
               AdcZeroPage = 0x65, LdaAbsoluteX = 0xBD, IncAbsoluteX = 0xFE, AdcAbsoluteX = 0x7D;

struct Instruction {
  Byte Opcode = 0;
  Byte Low = 0;       // the operand's first byte
  unsigned Word = 0;  // the whole operand, for an absolute or indirect one
  std::size_t Length = 1;
};

std::optional<Instruction> Decode(const RomByte& Rom, unsigned At) {
  const std::optional<std::uint8_t> Opcode = Rom(At);
  if (!Opcode) return std::nullopt;
  Instruction Found{*Opcode, 0, 0, InstructionLengths[*Opcode]};
  for (std::size_t Each = 1; Each < Found.Length; ++Each) {
    const std::optional<std::uint8_t> Operand = Rom(At + static_cast<unsigned>(Each));
    if (!Operand) return std::nullopt;
    Found.Word |= static_cast<unsigned>(*Operand) << (8 * (Each - 1));
  }
  Found.Low = static_cast<Byte>(Found.Word & 0xFF);
  return Found;
}

// What the routine's instructions show, read in a straight line (a branch is read as not
// taken, a call is read into, a JMP is followed).
class RoutineScan {
 public:
  explicit RoutineScan(const RomByte& Rom_) : Rom(Rom_) {}

  InlineRule Rule(unsigned Entry) {
    const std::optional<unsigned> After = Capture(Entry);
    if (!After) return {};
    Read(*After, 0);
    using Kind = InlineRule::Kind;
    if (Doubled && ExitOther && ReadsThrough) return {Kind::JumpEngine, 0};
    // lda (ptr),y / pha twice, then RTS: the entry A picks, less one, pushed and entered.
    if (Doubled && ExitRts && PushedReads >= 2) return {Kind::JumpEngine, 0, true};
    if (ZeroTest) return {Kind::ZeroTerminated, 0};
    if (AddsRead) return {Kind::CountFirst, 0};
    // The pulled address is the JSR's last byte: RTS adds one, JMP (pointer) does not.
    const std::size_t Past = Added + (ExitRts ? 1 : 0);
    if ((ExitRts || ExitPointer) && Past >= 2 && Past - 1 <= InlineDataMaximum)
      return {Kind::FixedCount, Past - 1};
    return {ReadsThrough ? Kind::Undecided : Kind::None, 0};
  }

 private:
  // The opening: PLA / STA pointer, PLA / STA pointer+1, among instructions that leave the stack
  // alone; or, with the address left on the stack, TSX and LDA $0101,X / STA pointer and
  // LDA $0102,X / STA pointer+1 (each slot one further for each byte pushed before the TSX).
  // Where the opening ends, or nothing.
  std::optional<unsigned> Capture(unsigned At) {
    int Pulls = 0;
    bool StackInX = false;
    std::optional<Byte> Low, High;
    for (int Step = 0; Step < CaptureSteps; ++Step) {
      const std::optional<Instruction> Now = Decode(Rom, At);
      if (!Now) return std::nullopt;
      const CpuRow& Row = CpuRows[Now->Opcode];
      At += static_cast<unsigned>(Now->Length);
      if (Row.Does == Operation::Pla && Pushed == 0) {
        const std::optional<Instruction> Store = Decode(Rom, At);
        if (!Store || Store->Opcode != StaZeroPage) return std::nullopt;
        if (Pulls == 0) Pointer = Store->Low;
        if (Pulls == 1 && Store->Low != static_cast<Byte>(Pointer + 1)) return std::nullopt;
        At += static_cast<unsigned>(Store->Length);
        if (++Pulls == 2) return At;
        continue;
      }
      if (StackInX && Now->Opcode == LdaAbsoluteX &&
          (Now->Word == LowSlot() || Now->Word == LowSlot() + 1)) {
        const std::optional<Instruction> Store = Decode(Rom, At);
        if (!Store || Store->Opcode != StaZeroPage) return std::nullopt;
        (Now->Word == LowSlot() ? Low : High) = Store->Low;
        At += static_cast<unsigned>(Store->Length);
        if (!Low || !High) continue;
        if (*High != static_cast<Byte>(*Low + 1)) return std::nullopt;
        Pointer = *Low;
        OnStack = true;
        return At;
      }
      if (Pulls == 0 && !StackInX && (Row.Does == Operation::Pha || Row.Does == Operation::Php)) {
        ++Pushed;
        continue;
      }
      if (Pulls == 0 && Row.Does == Operation::Tsx) {
        StackInX = true;
        continue;
      }
      if (Row.Goes != Flow::Continue || Writes(Row, Register::S) || Row.Reads & Register::S ||
          (StackInX && Writes(Row, Register::X)))
        return std::nullopt;
      if (Row.Does == Operation::Asl && FormOf(Now->Opcode) == OperandForm::Implied) Doubled = true;
    }
    return std::nullopt;
  }

  // Where the return address's low byte is, seen through X after the TSX.
  unsigned LowSlot() const { return 0x0101u + static_cast<unsigned>(Pushed); }

  void Read(unsigned At, int Depth) {
    while (Steps++ < ScanSteps) {
      const std::optional<Instruction> Now = Decode(Rom, At);
      if (!Now) return;
      const CpuRow& Row = CpuRows[Now->Opcode];
      const unsigned Next = At + static_cast<unsigned>(Now->Length);
      Note(*Now, Row, Next);
      if (Depth == 0 && Row.Does == Operation::Pha) {
        ++Pushes;
        if (ReadInA) ++PushedReads;
      }
      switch (Row.Goes) {
        case Flow::Call:
          if (Depth < CallDepth) Read(Now->Word, Depth + 1);
          break;
        case Flow::Return:
          // At the top an RTS goes where the routine pushed, or where the address it left on the
          // stack says; having pulled it and pushed nothing back, past its caller's caller: not
          // after the call.
          if (Depth == 0 && (Pushes >= 2 || OnStack))
            ExitRts = true;
          else if (Depth == 0)
            ExitOther = true;
          return;
        case Flow::Jump:
          At = Now->Word;
          continue;
        case Flow::JumpIndirect:
          if (Now->Word == Pointer && Depth == 0)
            ExitPointer = true;
          else
            ExitOther = true;
          return;
        case Flow::ReturnFromInterrupt:
        case Flow::Break:
        case Flow::Halt:
          return;
        case Flow::Branch:
        case Flow::Continue:
          break;
      }
      At = Next;
    }
  }

  // One instruction's use of the pointer: a read through it (and whether a zero test follows),
  // an increment, an immediate or a read byte added to its low half.
  void Note(const Instruction& Now, const CpuRow& Row, unsigned Next) {
    const bool OnPointer = Now.Length == 2 && Now.Low == Pointer;
    if (FormOf(Now.Opcode) == OperandForm::IndirectY && OnPointer &&
        MemoryUseOf(Now.Opcode) == MemoryUse::Read) {
      ReadsThrough = true;
      const std::optional<Instruction> Then = Decode(Rom, Next);
      if (Then && CpuRows[Then->Opcode].Goes == Flow::Branch &&
          CpuRows[Then->Opcode].Test.Tested == Flag::Z)
        ZeroTest = true;
    }
    // The address the routine returns through: the pointer, or the stack slot it came from.
    const bool OnSlot = OnStack && Now.Length == 3 && Now.Word == LowSlot();
    const bool OnReturn = OnStack ? OnSlot : OnPointer;
    if (Now.Opcode == (OnStack ? IncAbsoluteX : IncZeroPage) && OnReturn) ++Added;
    if (Now.Opcode == AdcImmediate && LoadedPointer) Added += Now.Low;
    if (Now.Opcode == (OnStack ? AdcAbsoluteX : AdcZeroPage) && OnReturn && ReadsThrough)
      AddsRead = true;
    if (Writes(Row, Register::A)) {
      LoadedPointer = Now.Opcode == (OnStack ? LdaAbsoluteX : LdaZeroPage) && OnReturn;
      ReadInA = FormOf(Now.Opcode) == OperandForm::IndirectY && OnPointer &&
                MemoryUseOf(Now.Opcode) == MemoryUse::Read;
    }
  }

  const RomByte& Rom;
  Byte Pointer = 0;            // the zero-page pointer the return address is pulled into
  bool Doubled = false;        // A was doubled before the pull: an index into a word table
  bool ReadsThrough = false;   // a byte is read through the pointer
  bool ZeroTest = false;       // and tested for zero
  bool AddsRead = false;       // a byte is added to the pointer after a read through it
  bool LoadedPointer = false;  // A holds the pointer's low half
  std::size_t Added = 0;       // added to the pointer in increments and immediates
  bool ExitRts = false, ExitPointer = false, ExitOther = false;
  int Pushes = 0;        // PHAs at the top, after the pull
  bool ReadInA = false;  // A holds a byte read through the pointer
  int PushedReads = 0;   // PHAs at the top of such a byte
  int Pushed = 0;        // bytes pushed before the TSX
  bool OnStack = false;  // the return address stays on the stack (the TSX opening)
  int Steps = 0;
};
}  // namespace

InlineRule ClassifyRoutine(const RomByte& Rom, unsigned Entry) {
  return RoutineScan(Rom).Rule(Entry);
}

std::optional<std::size_t> DataAfterCall(const InlineRule& Rule,
                                         std::span<const std::uint8_t> After) {
  using Kind = InlineRule::Kind;
  std::optional<std::size_t> Length;
  switch (Rule.Is) {
    case Kind::None:
      return 0;
    case Kind::ZeroTerminated: {
      const auto Last =
          After.begin() + static_cast<std::ptrdiff_t>(std::min(After.size(), InlineDataMaximum));
      const auto Zero = std::find(After.begin(), Last, std::uint8_t{0});
      if (Zero != Last) Length = static_cast<std::size_t>(Zero - After.begin()) + 1;
      break;
    }
    case Kind::FixedCount:
      Length = Rule.Count;
      break;
    case Kind::CountFirst:
      if (!After.empty()) Length = std::size_t{1} + After[0];
      break;
    case Kind::JumpEngine:
    case Kind::Undecided:
      break;
  }
  if (Length && *Length > After.size()) return std::nullopt;
  return Length;
}
