#include "CartridgeAnalysis.h"

#include <algorithm>
#include <map>

#include "CpuRows.h"
#include "CpuState.h"
#include "OpcodeUse.h"

namespace {
constexpr unsigned VectorsAt = 0xFFFA;
constexpr unsigned VectorCount = 3;
constexpr std::uint8_t Walked = ByteFlag::Scratch;  // reached by the walk, cleared at the end

using Place = RomPlace;

CpuState WithoutRegisters(CpuState State) {
  State.A = State.X = State.Y = KnownByte{};
  return State;
}

}  // namespace

bool IsFiller(const std::vector<std::uint8_t>& Prg, std::size_t Offset, std::size_t BankEnd) {
  if (Offset + FillerRun > BankEnd) return false;
  const Byte Repeated = Prg[Offset];
  const Flow Goes = CpuRows[Repeated].Goes;
  const MemoryUse Use = MemoryUseOf(Repeated);
  const bool Written = !IsUndocumented(Repeated) && Goes != Flow::Break &&
                       (InstructionLengths[Repeated] == 1 ||
                        (InstructionLengths[Repeated] == 2 && Goes == Flow::Continue &&
                         (Use == MemoryUse::None || Use == MemoryUse::Read)));
  if (Written) return false;
  for (std::size_t Each = Offset + 1; Each < Offset + FillerRun; ++Each)
    if (Prg[Each] != Repeated) return false;
  return true;
}

namespace {
class Analyser {
 public:
  Analyser(const Cartridge& Image_, const PrgLayout& Layout_, const AnalysisHints& Hints_)
      : Prg(Image_.Prg),
        Layout(Layout_),
        Hints(Hints_),
        States(Prg.size(), NothingKnown),
        Homed(Layout_.Fixed),
        Routines(Prg, Layout_.BankSize) {
    Result.Bytes = ByteMap(Prg.size());
    Result.Homes = Layout.Homes;
  }

  CartridgeAnalysis Run() {
    StartFromVectors();
    for (const std::size_t Offset : Hints.CodeAt)
      if (Offset < Prg.size()) Enter(Offset, NothingKnown, false);
    while (!Work.empty()) {
      const std::size_t Offset = Work.back();
      Work.pop_back();
      Step(Offset);
    }
    for (std::uint8_t& Each : Result.Bytes.Flags) Each &= static_cast<std::uint8_t>(~Walked);
    for (const auto& [At, Taken] : Decisions) Result.Decided.push_back({At, Taken});
    Result.Bytes.SortReferences();
    SettleRoles(Result.Bytes, Prg, Layout.BankSize);
    return std::move(Result);
  }

 private:
  std::size_t BankOf(std::size_t Offset) const { return Offset / Layout.BankSize; }
  std::size_t BankEnd(std::size_t Bank) const { return (Bank + 1) * Layout.BankSize; }
  unsigned CpuAt(std::size_t Offset) const {
    const std::size_t Bank = BankOf(Offset);
    return Result.Homes[Bank] + static_cast<unsigned>(Offset - Bank * Layout.BankSize);
  }

  Place Resolve(std::size_t FromBank, unsigned At) const {
    return SeenFrom(Layout, Result.Homes, FromBank, At);
  }

  // The banks a call or jump into a switched window may mean: the one a hint names, otherwise
  // every switchable bank (not yet placed elsewhere) whose bytes there begin a routine. Such a
  // bank runs in that window from then on. Decided once per address, so revisits agree: the
  // routine rule is asked at most once per (address, bank), at a constant cost (RoutineStarts).
  struct WindowBanks {
    std::vector<std::size_t> Banks;
    bool Hinted = false;   // settled by a hint, not inferred
    bool Entered = false;  // past MaxWindowBanks: its banks entered with the state in Joined
    CpuState Joined = NothingKnown;
  };
  WindowBanks& BanksFor(unsigned At) {
    const auto Known = Inferred.find(At);
    if (Known != Inferred.end()) return Known->second;
    WindowBanks& Found = Inferred[At];
    std::vector<std::size_t>& Banks = Found.Banks;
    const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
    const std::size_t Into = At - Window.Base;
    for (const AnalysisHints::WindowBank& Hint : Hints.CallBanks)
      if (Hint.Target == At && Hint.Bank < Layout.BankCount) Banks.push_back(Hint.Bank);
    Found.Hinted = !Banks.empty();
    if (Banks.empty()) {
      for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
        if (Layout.Fixed[Bank] || (Homed[Bank] && Result.Homes[Bank] != Window.Base)) continue;
        if (Routines.At(Bank * Layout.BankSize + Into)) Banks.push_back(Bank);
      }
    }
    for (const std::size_t Bank : Banks) {
      Result.Homes[Bank] = Window.Base;
      Homed[Bank] = true;
    }
    return Found;
  }

  // The state at an address is the join over every way in; the address is walked again only
  // where the join lost something, so at most StateChanges + 1 times (CpuState.h).
  void Reach(std::size_t Offset, const CpuState& Known) {
    std::uint8_t& Marks = Result.Bytes.Flags[Offset];
    if (!(Marks & Walked)) {
      Marks |= Walked;
      States[Offset] = Known;
      Work.push_back(Offset);
      return;
    }
    const CpuState Joined = Join(States[Offset], Known);
    if (Joined == States[Offset]) return;
    States[Offset] = Joined;
    Work.push_back(Offset);
  }

  void Enter(std::size_t Offset, const CpuState& Known, bool IsInferred) {
    Homed[BankOf(Offset)] = true;
    Result.Bytes.Mark(Offset, ByteFlag::Entry);
    if (IsInferred) Result.Bytes.Mark(Offset, ByteFlag::Inferred);
    Reach(Offset, Known);
  }

  // A call, jump, branch or vector to At: walked where it is ROM of a known or inferred bank.
  void Follow(std::size_t From, unsigned At, const CpuState& Known, ReferenceKind Kind) {
    const Place Where = Resolve(BankOf(From), At);
    if (Where.Is == Place::Kind::Rom) {
      Result.Bytes.References.push_back(
          {From, Where.Offset, static_cast<CpuAddress>(At), Kind, false});
      Enter(Where.Offset, Known, false);
    } else if (Where.Is == Place::Kind::Ambiguous) {
      const std::size_t Into = At - Layout.WindowAt(static_cast<CpuAddress>(At)).Base;
      WindowBanks& Found = BanksFor(At);
      if (Found.Banks.size() > MaxWindowBanks) return JoinedEntries(Found, Into, Known);
      for (const std::size_t Bank : Found.Banks) {
        const std::size_t Offset = Bank * Layout.BankSize + Into;
        Result.Bytes.References.push_back(
            {From, Offset, static_cast<CpuAddress>(At), Kind, !Found.Hinted});
        Enter(Offset, Known, !Found.Hinted);
      }
    }
  }

  // More banks than MaxWindowBanks begin a routine at the address: the call names none of them
  // (it stays a number, its bank not known), and they are entered once for all the calls there,
  // with the join of the calls' states, again only where the join loses something. So the work
  // is per address and bank, not per call and bank.
  void JoinedEntries(WindowBanks& Found, std::size_t Into, const CpuState& Known) {
    const CpuState Joined = Found.Entered ? Join(Found.Joined, Known) : Known;
    if (Found.Entered && Joined == Found.Joined) return;
    Found.Entered = true;
    Found.Joined = Joined;
    for (const std::size_t Bank : Found.Banks) Enter(Bank * Layout.BankSize + Into, Joined, true);
  }

  // Falling through to the next instruction: into the next window only where that is known.
  void Continue(std::size_t From, unsigned At, const CpuState& Known) {
    const Place Where = Resolve(BankOf(From), At);
    if (Where.Is == Place::Kind::Rom) Reach(Where.Offset, Known);
  }

  void StartFromVectors() {
    const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(VectorsAt));
    for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
      const bool AtVectors = Window.FixedBank
                                 ? *Window.FixedBank == Bank
                                 : !Layout.Fixed[Bank] && Result.Homes[Bank] == Window.Base;
      if (!AtVectors) continue;
      Homed[Bank] = true;
      const std::size_t First = Bank * Layout.BankSize + (VectorsAt - Window.Base);
      for (std::size_t Offset = First; Offset < First + 2 * VectorCount; ++Offset)
        Result.Bytes.Mark(Offset, ByteFlag::AtVectors | ByteFlag::DataRead);
      for (std::size_t Word = First; Word < First + 2 * VectorCount; Word += 2)
        Follow(Word, WordOf(Prg, Word, Word + 1), NothingKnown, ReferenceKind::Vector);
    }
  }

  // An absolute operand in ROM: a read marks data there; a write is a mapper register (or
  // nothing), never data.
  void NoteOperand(std::size_t From, Byte Opcode, unsigned Operand) {
    if (Operand < RomStart) return;
    const MemoryUse Use = MemoryUseOf(Opcode);
    if (Use != MemoryUse::Read) return;
    const Place Where = Resolve(BankOf(From), Operand);
    if (Where.Is != Place::Kind::Rom) return;
    Result.Bytes.References.push_back(
        {From, Where.Offset, static_cast<CpuAddress>(Operand), ReferenceKind::Read, false});
    Result.Bytes.Mark(Where.Offset, ByteFlag::DataRead | ByteFlag::DataStart);
  }

  // JMP (ind) with its pointer in ROM: the pointer is data and its target an entry. The 6502
  // takes the pointer's high byte from the same page ($xxFF wraps to $xx00).
  void JumpThrough(std::size_t From, unsigned Pointer, const CpuState& Known) {
    const unsigned HighAt = (Pointer & 0xFF00) | ((Pointer + 1) & 0xFF);
    const Place Low = Resolve(BankOf(From), Pointer);
    const Place High = Resolve(BankOf(From), HighAt);
    if (Low.Is != Place::Kind::Rom || High.Is != Place::Kind::Rom) return;
    Result.Bytes.References.push_back(
        {From, Low.Offset, static_cast<CpuAddress>(Pointer), ReferenceKind::Pointer, false});
    Result.Bytes.Mark(Low.Offset, ByteFlag::DataRead | ByteFlag::DataStart);
    Result.Bytes.Mark(High.Offset, ByteFlag::DataRead);
    Follow(From, WordOf(Prg, Low.Offset, High.Offset), Known, ReferenceKind::Through);
  }

  // A log saw an instruction run at At, seen from the code at From.
  bool Ran(std::size_t From, unsigned At) const {
    if (Hints.RanAsCode.empty()) return false;
    const Place Where = Resolve(BankOf(From), At);
    return Where.Is == Place::Kind::Rom && Where.Offset < Hints.RanAsCode.size() &&
           Hints.RanAsCode[Where.Offset];
  }

  bool HintedData(std::size_t Offset, std::size_t Length) const {
    if (Hints.NeverCode.empty()) return false;
    for (std::size_t Each = Offset; Each < Offset + Length; ++Each)
      if (Each < Hints.NeverCode.size() && Hints.NeverCode[Each]) return true;
    return false;
  }

  // Whether the walk decodes an instruction at Offset. It stops before
  // - an instruction that runs over its bank's end: it would take its operand from whatever
  //   bank follows, which is not a routine anyone writes;
  // - what a hint says is data;
  // - filler (IsFiller), unless a log saw an instruction run there.
  bool Decodes(std::size_t Offset, std::size_t Length) const {
    const std::size_t End = BankEnd(BankOf(Offset));
    if (Offset + Length > End || HintedData(Offset, Length)) return false;
    const bool Logged =
        !Hints.RanAsCode.empty() && Offset < Hints.RanAsCode.size() && Hints.RanAsCode[Offset];
    return Logged || !IsFiller(Prg, Offset, End);
  }

  void Step(std::size_t Offset) {
    const Byte Opcode = Prg[Offset];
    const std::size_t Length = InstructionLengths[Opcode];
    if (!Decodes(Offset, Length)) return;
    ++Result.Visits;
    Result.Bytes.Mark(Offset, ByteFlag::Start);
    for (std::size_t Each = Offset; Each < Offset + Length; ++Each)
      Result.Bytes.Mark(Each, ByteFlag::Code);
    const unsigned Operand = Length == 3   ? WordOf(Prg, Offset + 1, Offset + 2)
                             : Length == 2 ? static_cast<unsigned>(Prg[Offset + 1])
                                           : 0u;
    const CpuState Known = Transfer(States[Offset], Opcode, Operand);
    const unsigned At = CpuAt(Offset);
    const unsigned Next = At + static_cast<unsigned>(Length);
    const CpuRow& Row = CpuRows[Opcode];
    switch (Row.Goes) {
      case Flow::Branch: {
        // Each edge knows the flag the branch tested; an edge the state rules out is not walked.
        const unsigned Target =
            (Next + static_cast<unsigned>(static_cast<std::int8_t>(Operand))) & 0xFFFF;
        // An edge the console was seen to take is walked all the same, knowing nothing.
        const BranchKnown Decided = Decide(Known, Row.Test);
        // The last walk of an address has its final state, so the last decision stands.
        if (Decided == BranchKnown::Either)
          Decisions.erase(Offset);
        else
          Decisions[Offset] = Decided == BranchKnown::Always;
        if (Decided != BranchKnown::Never)
          Follow(Offset, Target, OnEdge(Known, Row.Test, true), ReferenceKind::Branch);
        else if (Ran(Offset, Target))
          Follow(Offset, Target, NothingKnown, ReferenceKind::Branch);
        if (Decided != BranchKnown::Always)
          Continue(Offset, Next, OnEdge(Known, Row.Test, false));
        else if (Ran(Offset, Next))
          Continue(Offset, Next, NothingKnown);
        return;
      }
      case Flow::Call:
        // A routine is entered knowing the caller's flags but none of its registers: callers
        // the walk does not see (through a table, a pointer in RAM) may pass any value, and a
        // test of a register the found callers happen to agree on would hide code they run.
        // The routine may change any register or flag before it returns.
        Follow(Offset, Operand, WithoutRegisters(Known), ReferenceKind::Call);
        Continue(Offset, Next, NothingKnown);
        return;
      case Flow::Jump:
        Follow(Offset, Operand, Known, ReferenceKind::Jump);
        return;
      case Flow::JumpIndirect:  // the walk goes on at the pointer's target
        JumpThrough(Offset, Operand, Known);
        return;
      case Flow::Return:
      case Flow::ReturnFromInterrupt:
        // RTS and RTI go back to an address on the stack: whoever called or interrupted.
        return;
      case Flow::Break:
        // BRK goes to the IRQ vector, already an entry; what follows it is a signature byte and
        // whatever the handler returns to, which the code alone does not tell.
      case Flow::Halt:
        return;
      case Flow::Continue:
        break;
    }
    const OperandForm Form = FormOf(Opcode);
    if (Form == OperandForm::Absolute || Form == OperandForm::AbsoluteX ||
        Form == OperandForm::AbsoluteY)
      NoteOperand(Offset, Opcode, Operand);
    Continue(Offset, Next, Known);
  }

  const std::vector<std::uint8_t>& Prg;
  const PrgLayout& Layout;
  const AnalysisHints& Hints;
  std::vector<CpuState> States;  // per PRG byte, joined over the ways in so far
  std::vector<bool> Homed;       // per bank: its window is settled
  std::vector<std::size_t> Work;
  RoutineStarts Routines;
  std::map<unsigned, WindowBanks> Inferred;
  std::map<std::size_t, bool> Decisions;  // branch offset: always taken (else never)
  CartridgeAnalysis Result;
};
}  // namespace

RomPlace SeenFrom(const PrgLayout& Layout, const std::vector<std::uint16_t>& Homes,
                  std::size_t FromBank, unsigned At) {
  if (At < RomStart || At > 0xFFFF) return {};
  const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
  const std::size_t Into = At - Window.Base;
  if (Window.FixedBank) return {RomPlace::Kind::Rom, *Window.FixedBank * Layout.BankSize + Into};
  if (!Layout.Fixed[FromBank] && Homes[FromBank] == Window.Base)
    return {RomPlace::Kind::Rom, FromBank * Layout.BankSize + Into};
  return {RomPlace::Kind::Ambiguous, 0};
}

CartridgeAnalysis AnalyseCartridge(const Cartridge& Image, const PrgLayout& Layout,
                                   const AnalysisHints& Hints) {
  return Analyser(Image, Layout, Hints).Run();
}
