#include "CartridgeAnalysis.h"

#include <algorithm>
#include <map>

#include "Board.h"

#include "CpuRows.h"
#include "CpuState.h"
#include "InlineData.h"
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
  // Homes: where each bank runs, the layout's or a window its vectors chose (VectorHomes).
  Analyser(const Cartridge& Image_, const PrgLayout& Layout_, const AnalysisHints& Hints_,
           const std::vector<CpuAddress>& Homes)
      : Prg(Image_.Prg),
        Layout(Layout_),
        Hints(Hints_),
        States(Prg.size(), NothingKnown),
        Homed(Layout_.Fixed),
        Routines(Prg, Layout_.BankSize),
        AfterCallDone(Prg.size(), false) {
    Result.Bytes = ByteMap(Prg.size());
    Result.Homes = Homes;
    for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
      if (Homes[Bank] != Layout.Homes[Bank]) Homed[Bank] = true;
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
    Result.Bytes.SortAfterCalls();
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

  // After a call, the walk goes on where the routine returns: past the data it takes from
  // after the JSR (InlineData.h), at each entry of a jump engine's table, or, for a routine
  // whose rule is not recognised, nowhere.
  // Once per call: what follows a call is entered knowing nothing, so a call walked again
  // (its state before it changed) changes nothing after it.
  void GoOnAfterCall(std::size_t From, unsigned Target, unsigned Next) {
    if (AfterCallDone[From]) return;
    AfterCallDone[From] = true;
    const Place Routine = Resolve(BankOf(From), Target);
    const Place After = Resolve(BankOf(From), Next);
    if (Routine.Is != Place::Kind::Rom || After.Is != Place::Kind::Rom)
      return Continue(From, Next, NothingKnown);
    auto Known = Rules.find(Routine.Offset);
    if (Known == Rules.end()) {
      const std::size_t Bank = BankOf(Routine.Offset);
      const RomByte Rom = [&](unsigned At) -> std::optional<std::uint8_t> {
        const Place Where = Resolve(Bank, At);
        if (Where.Is != Place::Kind::Rom) return std::nullopt;
        return Prg[Where.Offset];
      };
      Known = Rules.emplace(Routine.Offset, ClassifyRoutine(Rom, Target)).first;
    }
    const std::span<const std::uint8_t> Bytes(Prg.data() + After.Offset,
                                              BankEnd(BankOf(After.Offset)) - After.Offset);
    if (Known->second.Is == InlineRule::Kind::JumpEngine) return EnterTable(From, After.Offset);
    const std::optional<std::size_t> Data = DataAfterCall(Known->second, Bytes);
    // Where the rule is not known, a log that saw the bytes after the call run says more.
    if (!Data) {
      if (Ran(From, Next)) Continue(From, Next, NothingKnown);
      return;
    }
    if (*Data == 0) return Continue(From, Next, NothingKnown);
    for (std::size_t Each = After.Offset; Each < After.Offset + *Data; ++Each)
      Result.Bytes.Mark(Each, ByteFlag::DataRead);
    const bool Message = Known->second.Is == InlineRule::Kind::ZeroTerminated;
    Result.Bytes.AfterCalls.push_back(
        {Message ? CallData::Shape::Message : CallData::Shape::Arguments, After.Offset, *Data, {}});
    if (After.Offset + *Data == BankEnd(BankOf(After.Offset))) return;
    Result.Bytes.Mark(After.Offset + *Data, ByteFlag::Entry);
    Continue(From, Next + static_cast<unsigned>(*Data), NothingKnown);
  }

  // A jump engine's table after the call: words, each an entry, up to the first that is not a
  // plausible routine in its bank or that stands on code already found.
  bool InsideInstruction(std::size_t Offset) const {
    return Result.Bytes.Has(Offset, ByteFlag::Code) && !Result.Bytes.Has(Offset, ByteFlag::Start);
  }

  void EnterTable(std::size_t From, std::size_t Table) {
    CallData Found{CallData::Shape::Table, Table, 0, {}};
    for (std::size_t Entry = 0; Entry < JumpEngineEntriesMaximum; ++Entry) {
      const std::size_t Word = Table + 2 * Entry;
      if (Word + 2 > BankEnd(BankOf(Table)) || Result.Bytes.Has(Word, ByteFlag::Start) ||
          Result.Bytes.Has(Word + 1, ByteFlag::Start))
        break;
      const Place Target = Resolve(BankOf(From), WordOf(Prg, Word, Word + 1));
      if (Target.Is != Place::Kind::Rom || InsideInstruction(Target.Offset) ||
          !BeginsRoutine(Prg, Target.Offset, BankEnd(BankOf(Target.Offset))))
        break;
      Result.Bytes.Mark(Word,
                        Entry == 0 ? ByteFlag::DataRead | ByteFlag::DataStart : ByteFlag::DataRead);
      Result.Bytes.Mark(Word + 1, ByteFlag::DataRead);
      Found.Length += 2;
      Found.Entries.push_back(Target.Offset);
      Enter(Target.Offset, NothingKnown, false);
    }
    if (Found.Length != 0) Result.Bytes.AfterCalls.push_back(std::move(Found));
  }

  // Every bank that runs in the window holding the vectors: the fixed bank there, or the
  // switched banks the layout homes there; and those whose own vectors placed them there.
  void StartFromVectors() {
    const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(VectorsAt));
    for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
      const unsigned Home = Result.Homes[Bank];
      const bool Moved = Home != Layout.Homes[Bank];
      const bool AtVectors = Moved ? VectorsAt >= Home && VectorsAt - Home < Layout.BankSize
                             : Window.FixedBank ? *Window.FixedBank == Bank
                                                : !Layout.Fixed[Bank] && Home == Window.Base;
      if (!AtVectors) continue;
      Homed[Bank] = true;
      const std::size_t First = Bank * Layout.BankSize + (VectorsAt - Home);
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
        GoOnAfterCall(Offset, Operand, Next);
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
  // Per routine (its offset): how it takes data after a call to it.
  std::map<std::size_t, InlineRule> Rules;
  std::vector<bool> AfterCallDone;  // per PRG byte: the call there has gone on after it
  CartridgeAnalysis Result;
};
}  // namespace

namespace {
// A switched bank the board can put at the vectors, away from where the layout homes it.
struct VectorHome {
  std::size_t Bank = 0;
  CpuAddress Home = 0;
};

// The value a store or read-modify-write at an absolute address puts on the bus: a store's
// register where the state knows it; a read-modify-write's first write, the byte it read
// (MMC1 takes only that one: the `inc $FFFF` reset).
MaybeByte WrittenValue(const CpuState& Known, const CpuRow& Row, MaybeByte Read) {
  const KnownByte* Source = Row.Reads == Register::A   ? &Known.A
                            : Row.Reads == Register::X ? &Known.X
                            : Row.Reads == Register::Y ? &Known.Y
                                                       : nullptr;
  if (MemoryUseOf(Row.Opcode) == MemoryUse::ReadWrite) return Read;
  if (Source == nullptr || !Source->Known) return std::nullopt;
  return Source->Value;
}

// Whether the code a bank's reset vector points at (with the bank at Home) runs as its own
// program: documented instructions, no BRK, until the first jump or return or for RoutineSteps
// of them, inside the bank (filler, $00 or $FF, and most data fail at once); and its jump does
// not leave the bank by the board's state its writes left. A game's reset stub in every bank
// resets MMC1 (the last bank then sits at $C000) and jumps there: the stub's bank does not run
// at $C000. A jump to RAM stays (reset code often copies a trampoline there).
bool ResetRunsHere(const std::vector<std::uint8_t>& Prg, const BoardRow& Board,
                   std::size_t BankStart, std::size_t BankSize, unsigned Home, unsigned Reset) {
  BoardState Mapper = PowerOn(Board, Prg.size());
  CpuState Known = NothingKnown;
  const auto Own = [&](unsigned At) -> std::optional<std::size_t> {
    if (At < Home || At - Home >= BankSize) return std::nullopt;
    return BankStart + (At - Home);
  };
  std::size_t Offset = BankStart + (Reset - Home);
  for (int Step = 0; Step < RoutineSteps; ++Step) {
    const Byte Opcode = Prg[Offset];
    const std::size_t Length = InstructionLengths[Opcode];
    const CpuRow& Row = CpuRows[Opcode];
    if (Offset + Length > BankStart + BankSize || IsUndocumented(Opcode) ||
        Row.Goes == Flow::Break || Row.Goes == Flow::Halt)
      return false;
    const unsigned Operand = Length == 3   ? WordOf(Prg, Offset + 1, Offset + 2)
                             : Length == 2 ? static_cast<unsigned>(Prg[Offset + 1])
                                           : 0u;
    if (Row.Goes == Flow::Jump) {
      if (Operand < RomStart) return true;
      const std::optional<std::size_t> Lands =
          PrgOffsetAt(Mapper, static_cast<CpuAddress>(Operand));
      return !Lands || (*Lands >= BankStart && *Lands < BankStart + BankSize);
    }
    if (Row.Goes != Flow::Continue && Row.Goes != Flow::Branch) return true;
    if (FormOf(Opcode) == OperandForm::Absolute && Operand >= RomStart &&
        MemoryUseOf(Opcode) != MemoryUse::Read && MemoryUseOf(Opcode) != MemoryUse::None) {
      const std::optional<std::size_t> At = Own(Operand);
      const MaybeByte RomByte = At ? MaybeByte(Prg[*At]) : std::nullopt;
      ApplyWrite(Mapper, static_cast<CpuAddress>(Operand), WrittenValue(Known, Row, RomByte),
                 RomByte);
    }
    Known = Transfer(Known, Opcode, Operand);
    Offset += Length;
  }
  return true;
}

// The banks the board model says can sit at $FFFA in some mode (MMC1's switched $C000 under a
// fixed first bank, a 32 KB bank mirrored from 16 KB of PRG), whose reset vector points into
// that window and begins a routine there: each may be a program of its own, run from its
// vectors (a multi-test image carries one per bank).
std::vector<VectorHome> VectorHomes(const Cartridge& Image, const PrgLayout& Layout) {
  std::vector<VectorHome> Found;
  const BoardRow* Board = FindBoard(Layout.Mapper);
  if (Board == nullptr || Layout.Assumed) return Found;
  const std::vector<std::uint8_t>& Prg = Image.Prg;
  for (const std::size_t At : PrgOffsetsEverAt(*Board, Prg.size(), VectorsAt)) {
    const std::size_t Bank = At / Layout.BankSize;
    const std::size_t Into = At % Layout.BankSize;
    if (Bank >= Layout.BankCount || Layout.Fixed[Bank] || Into > VectorsAt - RomStart) continue;
    const auto Home = static_cast<CpuAddress>(VectorsAt - Into);
    if (Home == Layout.Homes[Bank] || Layout.WindowAt(Home).Base != Home) continue;
    const std::size_t Start = Bank * Layout.BankSize;
    const unsigned Reset = WordOf(Prg, At + 2, At + 3);
    if (Reset < Home || Reset >= VectorsAt) continue;
    if (!ResetRunsHere(Prg, *Board, Start, Layout.BankSize, Home, Reset)) continue;
    Found.push_back({Bank, Home});
  }
  return Found;
}

// The bytes of a bank's documented instructions: what the walk found there, without the runs
// of filler ($FF is ISC $FFFF,X) a stray jump may walk.
std::size_t CodeIn(const CartridgeAnalysis& Result, const std::vector<std::uint8_t>& Prg,
                   std::size_t Bank, std::size_t BankSize) {
  std::size_t Count = 0;
  for (std::size_t Offset = Bank * BankSize; Offset < (Bank + 1) * BankSize; ++Offset)
    if (Result.Bytes.Has(Offset, ByteFlag::Start) && !IsUndocumented(Prg[Offset]))
      Count += InstructionLengths[Prg[Offset]];
  return Count;
}
}  // namespace

RomPlace SeenFrom(const PrgLayout& Layout, const std::vector<std::uint16_t>& Homes,
                  std::size_t FromBank, unsigned At) {
  if (At < RomStart || At > 0xFFFF) return {};
  const std::size_t FromStart = FromBank * Layout.BankSize;
  const unsigned Home = Homes[FromBank];
  // A switched bank its vectors placed over a fixed window sees itself there (MMC1 with the
  // first bank fixed, 16 KB mirrored in a 32 KB window), not the bank the layout fixes.
  if (!Layout.Fixed[FromBank] && Home != Layout.Homes[FromBank] && At >= Home &&
      At - Home < Layout.BankSize)
    return {RomPlace::Kind::Rom, FromStart + (At - Home)};
  const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
  const std::size_t Into = At - Window.Base;
  if (Window.FixedBank) return {RomPlace::Kind::Rom, *Window.FixedBank * Layout.BankSize + Into};
  if (!Layout.Fixed[FromBank] && Home == Window.Base)
    return {RomPlace::Kind::Rom, FromStart + Into};
  return {RomPlace::Kind::Ambiguous, 0};
}

// A bank that can sit at the vectors runs either there, from its vectors, or where the layout
// homes it, entered by calls into that window. Both walks are made (without the hints' entries,
// which name offsets as the banks were placed before, so the choice is the same in every
// round), and the bank is placed where more of its bytes are code. A bank that runs in both
// windows is written in the one holding most of its code; calls into it from the other stay
// numbers ("the bank switched in here is not known").
std::vector<CpuAddress> PlaceBanks(const Cartridge& Image, const PrgLayout& Layout,
                                   const AnalysisHints& Hints) {
  const std::vector<VectorHome> Moves = VectorHomes(Image, Layout);
  std::vector<CpuAddress> Chosen = Layout.Homes;
  if (Moves.empty()) return Chosen;
  AnalysisHints Bare = Hints;
  Bare.CodeAt.clear();
  std::vector<CpuAddress> Moved = Layout.Homes;
  for (const VectorHome& Move : Moves) Moved[Move.Bank] = Move.Home;
  const CartridgeAnalysis AtVectors = Analyser(Image, Layout, Bare, Moved).Run();
  const CartridgeAnalysis AsLaid = Analyser(Image, Layout, Bare, Layout.Homes).Run();
  for (const VectorHome& Move : Moves)
    if (CodeIn(AtVectors, Image.Prg, Move.Bank, Layout.BankSize) >
        CodeIn(AsLaid, Image.Prg, Move.Bank, Layout.BankSize))
      Chosen[Move.Bank] = Move.Home;
  return Chosen;
}

CartridgeAnalysis AnalyseCartridge(const Cartridge& Image, const PrgLayout& Layout,
                                   const AnalysisHints& Hints) {
  const std::vector<CpuAddress> Homes =
      Hints.Homes.size() == Layout.BankCount ? Hints.Homes : PlaceBanks(Image, Layout, Hints);
  return Analyser(Image, Layout, Hints, Homes).Run();
}
