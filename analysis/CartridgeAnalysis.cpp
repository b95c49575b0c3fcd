#include "CartridgeAnalysis.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "Board.h"
#include "CpuRows.h"
#include "CpuState.h"
#include "OpcodeUse.h"

namespace {
constexpr unsigned VectorsAt = 0xFFFA;
constexpr unsigned VectorCount = 3;
constexpr std::size_t ResetVector = 1;  // of NMI, RESET, IRQ

static_assert(WalkChanges == StateChanges + SlotCount + 2, "the CPU, the slots, the shift");

using Place = RomPlace;

// What the walk knows at an instruction: the CPU's flags and registers, and the board's
// registers (nes/Board.h) as the code wrote them. All unknown is the default.
struct WalkState {
  CpuState Cpu;
  BoardSlots Slots{};
  MaybeByte Shift, ShiftCount;
  friend bool operator==(const WalkState&, const WalkState&) = default;
};

template <typename Value>
Value Agreed(const Value& One, const Value& Other) {
  return One == Other ? One : Value{};
}

WalkState JoinWalk(const WalkState& One, const WalkState& Other) {
  WalkState Both;
  Both.Cpu = Join(One.Cpu, Other.Cpu);
  for (std::size_t Slot = 0; Slot < SlotCount; ++Slot)
    Both.Slots[Slot] = Agreed(One.Slots[Slot], Other.Slots[Slot]);
  Both.Shift = Agreed(One.Shift, Other.Shift);
  Both.ShiftCount = Agreed(One.ShiftCount, Other.ShiftCount);
  return Both;
}

WalkState WithoutRegisters(WalkState State) {
  State.Cpu.A = State.Cpu.X = State.Cpu.Y = KnownByte{};
  return State;
}

MaybeByte ValueOf(const KnownByte& Register) {
  return Register.Known ? MaybeByte{Register.Value} : std::nullopt;
}

// The register a store writes, known or not; read-modify-write stores write what they read
// first, which the caller knows.
MaybeByte StoredValue(const CpuState& Before, Byte Opcode) {
  switch (CpuRows[Opcode].Does) {
    case Operation::Sta:
      return ValueOf(Before.A);
    case Operation::Stx:
      return ValueOf(Before.X);
    case Operation::Sty:
      return ValueOf(Before.Y);
    case Operation::Sax:
      if (Before.A.Known && Before.X.Known)
        return static_cast<Byte>(Before.A.Value & Before.X.Value);
      return std::nullopt;
    default:  // SHA, SHX, SHY, TAS: unstable
      return std::nullopt;
  }
}

// A routine's analysis for one way it is called (Calls in context below).
using ContextId = std::uint32_t;
struct Context {
  bool Interrupt = false;          // walked from an NMI or IRQ vector, or called from there
  std::optional<WalkState> Out;    // joined over its returns so far
  std::vector<std::size_t> Sites;  // the calls waiting for its returns
};

// A JSR walked in a context: where the walk goes on when a routine it calls returns.
struct CallSite {
  ContextId Caller = 0;
  std::size_t At = 0;   // PRG offset of the JSR
  bool Waited = false;  // went on knowing nothing, no routine it calls having returned
  std::vector<ContextId> Callees;
};

class Analyser {
 public:
  Analyser(const Cartridge& Image_, const PrgLayout& Layout_, const AnalysisHints& Hints_,
           bool TrustBoard)
      : Prg(Image_.Prg), Layout(Layout_), Hints(Hints_), Homed(Layout_.Fixed) {
    Result.Bytes = ByteMap(Prg.size());
    Result.Homes = Layout.Homes;
    // The board model reads banks of 8 KB; a layout that had to be assumed says nothing.
    if (TrustBoard && !Layout.Assumed && !Prg.empty() && Prg.size() % 0x2000 == 0)
      Board = FindBoard(Layout.Mapper);
    if (Board) {
      const BoardState On = PowerOn(*Board, Prg.size());
      PoweredOn.Slots = On.Slots;
      PoweredOn.Shift = On.Shift;
      PoweredOn.ShiftCount = On.ShiftCount;
    }
    Budget = ContextVisitsPerByte * Prg.size();
  }

  CartridgeAnalysis Run() {
    StartFromVectors();
    for (const std::size_t Offset : Hints.CodeAt)
      if (Offset < Prg.size()) {
        Entered(Offset, false);
        Reach(NewContext(false), Offset, WalkState{});
      }
    for (;;) {
      while (!Work.empty()) {
        const auto [In, Offset] = Work.back();
        Work.pop_back();
        Step(In, Offset);
      }
      if (!ContinueUnreturnedCalls() && !GuessDarkBanks()) break;
    }
    for (const auto& [At, Decided] : Decisions)
      if (Decided != BranchKnown::Either)
        Result.Decided.push_back({At, Decided == BranchKnown::Always});
    Result.Bytes.SortReferences();
    SettleRoles(Result.Bytes, Prg, Layout.BankSize);
    return std::move(Result);
  }

  // An interrupt handler stored to a board register: the main code's belief is not to be kept.
  // A handler that never returns (a vector to code that resets the game) does not come back
  // into the main code, so what it stores does not matter there.
  bool HandlerWroteBoard() const { return HandlerWrites && HandlerReturns; }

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

  BoardState BoardOf(const WalkState& State) const {
    BoardState Made;
    Made.Row = Board;
    Made.PrgSize = Prg.size();
    Made.Slots = State.Slots;
    Made.Shift = State.Shift;
    Made.ShiftCount = State.ShiftCount;
    return Made;
  }

  // ---- Which bank a switched window holds

  // The banks a call or jump into a switched window may mean when the board's state does not
  // tell: the one a hint names, otherwise every switchable bank (not yet placed elsewhere) whose
  // bytes there begin a routine. Such a bank runs in that window from then on. Decided once per
  // address, so revisits agree.
  struct WindowBanks {
    std::vector<std::size_t> Banks;
    bool Hinted = false;  // settled by a hint, not inferred
  };
  const WindowBanks& BanksFor(unsigned At) {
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
        if (BeginsRoutine(Prg, Bank * Layout.BankSize + Into, BankEnd(Bank))) Banks.push_back(Bank);
      }
    }
    for (const std::size_t Bank : Banks) Home(Bank, Window.Base);
    return Found;
  }

  void Home(std::size_t Bank, CpuAddress Base) {
    Result.Homes[Bank] = Base;
    Homed[Bank] = true;
  }

  // What the board's state says a switched window holds at At: nothing known, a bank of the
  // layout that can run there (placed there from then on), or a bank the layout cannot place
  // there (fixed elsewhere, placed in another window, or not on the layout's bank bounds); with
  // Offset the PRG offset the CPU reads at At.
  enum class StateSays : std::uint8_t { Nothing, Bank, Unplaceable };
  StateSays BankInState(const WalkState& State, unsigned At, std::size_t& Offset) {
    if (!Board) return StateSays::Nothing;
    const std::optional<std::size_t> Held =
        PrgOffsetAt(BoardOf(State), static_cast<CpuAddress>(At));
    if (!Held || *Held >= Prg.size()) return StateSays::Nothing;
    const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
    const std::size_t Bank = BankOf(*Held);
    Offset = *Held;
    if (*Held - Bank * Layout.BankSize != At - Window.Base || Layout.Fixed[Bank] ||
        (Homed[Bank] && Result.Homes[Bank] != Window.Base))
      return StateSays::Unplaceable;
    Home(Bank, Window.Base);
    return StateSays::Bank;
  }

  // ---- Where a call, jump, branch or vector leads

  void Entered(std::size_t Offset, bool IsInferred) {
    Homed[BankOf(Offset)] = true;
    Result.Bytes.Mark(Offset, ByteFlag::Entry);
    if (IsInferred) Result.Bytes.Mark(Offset, ByteFlag::Inferred);
  }

  // The PRG offsets a transfer from From to At reaches, in the state State: ROM of the caller's
  // own or a fixed window; in a switched window the bank the state knows is there, and only
  // where it knows nothing the banks BanksFor proposes. Each gets its reference and its mark.
  std::vector<std::size_t> Targets(std::size_t From, unsigned At, const WalkState& State,
                                   ReferenceKind Kind) {
    const Place Where = Resolve(BankOf(From), At);
    if (Where.Is == Place::Kind::NotRom) return {};
    if (Where.Is == Place::Kind::Rom) {
      Result.Bytes.References.push_back(
          {From, Where.Offset, static_cast<CpuAddress>(At), Kind, false});
      Entered(Where.Offset, false);
      return {Where.Offset};
    }
    if (Kind == ReferenceKind::Call || Kind == ReferenceKind::Jump) WindowTargets.insert(At);
    std::size_t Offset = 0;
    const StateSays Says = BankInState(State, At, Offset);
    if (Says == StateSays::Unplaceable) {
      // The CPU runs those bytes: they are walked where the layout places their bank, and the
      // operand stays a number (no reference), as each bank is written in one window.
      Entered(Offset, false);
      return {Offset};
    }
    if (Says == StateSays::Bank) {
      Result.Bytes.References.push_back({From, Offset, static_cast<CpuAddress>(At), Kind, false});
      Entered(Offset, false);
      return {Offset};
    }
    const std::size_t Into = At - Layout.WindowAt(static_cast<CpuAddress>(At)).Base;
    const WindowBanks& Found = BanksFor(At);
    std::vector<std::size_t> Offsets;
    for (const std::size_t Bank : Found.Banks) {
      const std::size_t Each = Bank * Layout.BankSize + Into;
      Result.Bytes.References.push_back(
          {From, Each, static_cast<CpuAddress>(At), Kind, !Found.Hinted});
      Entered(Each, !Found.Hinted);
      Offsets.push_back(Each);
    }
    return Offsets;
  }

  // ---- Banks the walk never reached
  //
  // Code can reach a bank in ways the walk cannot follow: a far call that reads the bank and
  // the address from a table and enters with RTS. Once the walk has ended, a switchable bank
  // with no code found in it at all is tried at the addresses in a switched window that calls
  // and jumps from outside that window target (whatever bank the state said for them; not
  // where a hint names the bank): where
  // its bytes there begin a routine, that is an inferred entry, walked knowing nothing. A bank
  // with any code is never guessed into, and each (bank, address) is tried once
  // (DarkEntriesPerByte). True when that gave more to walk.
  bool GuessDarkBanks() {
    bool Guessed = false;
    for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
      if (Layout.Fixed[Bank] || HasCode(Bank)) continue;
      for (const unsigned At : WindowTargets) {
        if (HintedTarget(At)) continue;  // the user said which bank it is
        const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
        if (Homed[Bank] && Result.Homes[Bank] != Window.Base) continue;
        const std::size_t Offset = Bank * Layout.BankSize + (At - Window.Base);
        if (DarkTried[Offset] >= DarkEntriesPerByte) continue;
        ++DarkTried[Offset];
        if (!BeginsRoutine(Prg, Offset, BankEnd(Bank))) continue;
        Home(Bank, Window.Base);
        Entered(Offset, true);
        Reach(NewContext(false), Offset, WalkState{});
        Guessed = true;
      }
    }
    return Guessed;
  }

  bool HintedTarget(unsigned At) const {
    return std::any_of(Hints.CallBanks.begin(), Hints.CallBanks.end(),
                       [&](const AnalysisHints::WindowBank& Hint) { return Hint.Target == At; });
  }

  bool HasCode(std::size_t Bank) const {
    for (std::size_t Offset = Bank * Layout.BankSize; Offset < BankEnd(Bank); ++Offset)
      if (Result.Bytes.Has(Offset, ByteFlag::Code)) return true;
    return false;
  }

  // A jump or branch: walked on in the same context. False where it leads nowhere the walk
  // can follow.
  bool Follow(ContextId In, std::size_t From, unsigned At, const WalkState& State,
              ReferenceKind Kind) {
    const std::vector<std::size_t> Offsets = Targets(From, At, State, Kind);
    for (const std::size_t Offset : Offsets) Reach(In, Offset, State);
    return !Offsets.empty();
  }

  // Falling through to the next instruction: into the next window only where that is known.
  bool Continue(ContextId In, std::size_t From, unsigned At, const WalkState& State) {
    const Place Where = Resolve(BankOf(From), At);
    if (Where.Is != Place::Kind::Rom) return false;
    Reach(In, Where.Offset, State);
    return true;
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
      // A vector to the reset code is the reset: walked once, not as a handler.
      const std::size_t ResetAt = First + 2 * ResetVector;
      for (std::size_t Word = First; Word < First + 2 * VectorCount; Word += 2) {
        const unsigned Target = WordOf(Prg, Word, Word + 1);
        const bool Interrupt = Target != WordOf(Prg, ResetAt, ResetAt + 1);
        for (const std::size_t Offset : Targets(Word, Target, PoweredOn, ReferenceKind::Vector))
          Reach(ContextFor(Offset, Interrupt, PoweredOn), Offset, PoweredOn);
      }
    }
  }

  // ---- Calls in context
  //
  // A routine is walked once for each distinct way in that matters (its entry, whether an
  // interrupt handler called it, the board's registers and A, X, Y: a ContextKey), up to
  // ContextsPerRoutine of them; later ways in share one more context, joined. The flags are
  // joined over the calls of a context. The walk after a JSR goes on in the caller's context
  // with the board as the routine's context has it at its returns (so a routine that writes no
  // board register leaves the board as its caller had it; the CPU is not kept: AfterCall), or
  // knowing nothing where the routine may
  // return in ways the walk does not see (it leaves for RAM, jumps through a pointer outside
  // ROM) or no return of it is found at all.
  //
  // Every routine is also walked with its callers' registers unknown (the flags and the board
  // kept): callers the walk does not see (through a table, a pointer in RAM) may pass any
  // value, and a test of a register the found callers agree on must not hide code they run.
  // That walk decides what is code; the one with the registers gives the state after the call.
  //
  // Interrupt handlers are walked from the board's power-on state and are taken not to change
  // the main code's board state; where a handler (or a routine it calls) stores to a board
  // register and returns with RTI, the whole analysis is made again with the board unknown
  // everywhere (AnalyseCartridge), as it was before the walk knew the board. A vector to the
  // reset code is the reset, not a handler.
  //
  // The bound: a context's state at an instruction only loses knowledge, WalkChanges things at
  // most, so it walks each instruction at most WalkChanges + 1 times. The contexts together
  // walk at most ContextVisitsPerByte instructions per PRG byte; past that every context is
  // merged into one, where calls go on knowing nothing after the JSR, walked at most
  // WalkChanges + 1 times per byte again. So VisitBound.
  using ContextKey = std::array<std::uint8_t, 8 + 1 + 2 * SlotCount + 4 + 6>;

  ContextKey KeyOf(std::size_t Entry, bool Interrupt, const WalkState& State) const {
    ContextKey Key{};
    std::size_t At = 0;
    for (int Shift = 56; Shift >= 0; Shift -= 8)
      Key[At++] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(Entry) >> Shift);
    Key[At++] = Interrupt ? 1 : 0;
    const auto Put = [&](const MaybeByte& Value) {
      Key[At++] = Value ? 1 : 0;
      Key[At++] = Value.value_or(0);
    };
    for (const MaybeByte& Slot : State.Slots) Put(Slot);
    Put(State.Shift);
    Put(State.ShiftCount);
    for (const KnownByte* Register : {&State.Cpu.A, &State.Cpu.X, &State.Cpu.Y})
      Put(ValueOf(*Register));
    return Key;
  }

  ContextId NewContext(bool Interrupt) {
    Contexts.push_back({Interrupt, std::nullopt, {}});
    return static_cast<ContextId>(Contexts.size() - 1);
  }

  ContextId ContextFor(std::size_t Entry, bool Interrupt, const WalkState& State) {
    const ContextKey Key = KeyOf(Entry, Interrupt, State);
    const auto Known = Keys.find(Key);
    if (Known != Keys.end()) return Known->second;
    RoutineContexts& Routine = Routines[Entry * 2 + (Interrupt ? 1 : 0)];
    if (Routine.Count < ContextsPerRoutine) {
      ++Routine.Count;
      const ContextId Made = NewContext(Interrupt);
      Keys.emplace(Key, Made);
      return Made;
    }
    if (!Routine.Joined) Routine.Joined = NewContext(Interrupt);
    return *Routine.Joined;
  }

  std::size_t SiteFor(ContextId Caller, std::size_t At) {
    const auto [Known, Made] = SiteAt.try_emplace(Key64(Caller, At), Sites.size());
    if (Made) Sites.push_back({Caller, At, false, {}});
    return Known->second;
  }

  void Call(ContextId In, std::size_t At, unsigned Target, const WalkState& State) {
    const unsigned Next = CpuAt(At) + 3;
    const std::vector<std::size_t> Offsets = Targets(At, Target, State, ReferenceKind::Call);
    if (Merged) {
      for (const std::size_t Offset : Offsets) Reach(In, Offset, WithoutRegisters(State));
      Continue(In, At, Next, WalkState{});
      return;
    }
    const std::size_t Site = SiteFor(In, At);
    if (Offsets.empty()) {  // code outside ROM, or a bank the walk cannot place: anything
      Continue(In, At, Next, WalkState{});
      return;
    }
    const bool Interrupt = Contexts[In].Interrupt;
    for (const std::size_t Offset : Offsets) {
      const WalkState Unknown = WithoutRegisters(State);
      Reach(ContextFor(Offset, Interrupt, Unknown), Offset, Unknown);
      const ContextId Callee = ContextFor(Offset, Interrupt, State);
      std::vector<ContextId>& Callees = Sites[Site].Callees;
      if (std::find(Callees.begin(), Callees.end(), Callee) == Callees.end()) {
        Callees.push_back(Callee);
        Contexts[Callee].Sites.push_back(Site);
      }
      Reach(Callee, Offset, State);
      if (Contexts[Callee].Out) Continue(In, At, Next, AfterCall(*Contexts[Callee].Out));
    }
  }

  // What the caller knows after the call: the board as the routine returns it, and none of the
  // CPU. Code the walk does not see may come back into the caller after a call (an RTI to an
  // address pushed before jumping to RAM, as a test ROM's loop does), and a register kept
  // across the call would decide a branch there that such a way in takes.
  static WalkState AfterCall(WalkState Out) {
    Out.Cpu = NothingKnown;
    return Out;
  }

  // A return (or a way out the walk does not see, with State unknown) of a context.
  void Returned(ContextId In, const WalkState& State) {
    Context& Routine = Contexts[In];
    const WalkState Out = Routine.Out ? JoinWalk(*Routine.Out, State) : State;
    if (Routine.Out && *Routine.Out == Out) return;
    Routine.Out = Out;
    for (const std::size_t Site : std::vector<std::size_t>(Routine.Sites))
      Continue(Sites[Site].Caller, Sites[Site].At, CpuAt(Sites[Site].At) + 3, AfterCall(Out));
  }

  // Once the walk has ended: the calls no routine has returned from go on knowing nothing, as
  // a routine may return in ways the code does not show. True when that gave more to walk.
  bool ContinueUnreturnedCalls() {
    for (CallSite& Site : Sites) {
      if (Site.Waited) continue;
      const bool AnyReturned = std::any_of(Site.Callees.begin(), Site.Callees.end(),
                                           [&](ContextId Each) { return Contexts[Each].Out; });
      if (AnyReturned) continue;
      Site.Waited = true;
      Continue(Site.Caller, Site.At, CpuAt(Site.At) + 3, WalkState{});
    }
    return !Work.empty();
  }

  static std::uint64_t Key64(ContextId In, std::size_t Offset) {
    return static_cast<std::uint64_t>(In) << 32 | static_cast<std::uint64_t>(Offset);
  }

  // The state at an address in a context is the join over every way in; the address is walked
  // again only where the join lost something.
  void Reach(ContextId In, std::size_t Offset, const WalkState& Known) {
    WalkState Entering = Known;
    if (Merged) {  // one context, and no board: its state there would be every context's join
      In = MergedContext;
      Entering.Slots = {};
      Entering.Shift = Entering.ShiftCount = std::nullopt;
    }
    const auto [Found, Made] = States.try_emplace(Key64(In, Offset), Entering);
    if (!Made) {
      const WalkState Joined = JoinWalk(Found->second, Entering);
      if (Joined == Found->second) return;
      Found->second = Joined;
    }
    Work.emplace_back(In, Offset);
  }

  // ---- Stores to the board

  // The PRG offset the CPU reads at Address from code in FromBank, if known: the layout's, or
  // in a switched window the board state's.
  std::optional<std::size_t> HeldAt(std::size_t FromBank, unsigned Address,
                                    const WalkState& State) const {
    const Place Where = Resolve(FromBank, Address);
    if (Where.Is == Place::Kind::Rom) return Where.Offset;
    if (Where.Is == Place::Kind::NotRom || !Board) return std::nullopt;
    const std::optional<std::size_t> Held =
        PrgOffsetAt(BoardOf(State), static_cast<CpuAddress>(Address));
    if (!Held || *Held >= Prg.size()) return std::nullopt;
    return Held;
  }

  // The ROM byte the CPU reads at Address from code in FromBank, if known.
  MaybeByte RomByteAt(std::size_t FromBank, unsigned Address, const WalkState& State) const {
    const std::optional<std::size_t> Held = HeldAt(FromBank, Address, State);
    if (!Held) return std::nullopt;
    return Prg[*Held];
  }

  // A store of an absolute address, indexed or not, that the board decodes as a register
  // changes the board's state in After. A store through a pointer is taken to reach RAM or the
  // console's registers, not the board: code that banks through a pointer is not known to us.
  void StoreToBoard(ContextId In, std::size_t Offset, Byte Opcode, unsigned Operand,
                    const WalkState& Before, WalkState& After) {
    if (!Board || Merged) return;
    const MemoryUse Use = MemoryUseOf(Opcode);
    if (Use != MemoryUse::Write && Use != MemoryUse::ReadWrite) return;
    const OperandForm Form = FormOf(Opcode);
    KnownByte Index{true, 0};
    if (Form == OperandForm::AbsoluteX)
      Index = Before.Cpu.X;
    else if (Form == OperandForm::AbsoluteY)
      Index = Before.Cpu.Y;
    else if (Form != OperandForm::Absolute)
      return;
    if (!Index.Known) {
      // Any of 256 addresses: where one of them is a register, nothing is known of the board.
      const unsigned Last = Operand + 0xFF;
      for (const BoardRegister& Register : Board->Registers)
        if (Register.First <= std::min(Last, 0xFFFFu) && Register.Last >= Operand) {
          After.Slots = {};
          After.Shift = After.ShiftCount = std::nullopt;
          NoteBoardWrite(In);
          return;
        }
      return;
    }
    const auto Address = static_cast<CpuAddress>((Operand + Index.Value) & 0xFFFF);
    const BoardRegister* Register = RegisterAt(*Board, Address);
    if (!Register) return;
    BoardState Changed = BoardOf(Before);
    const MaybeByte Rom = RomByteAt(BankOf(Offset), Address, Before);
    if (Use == MemoryUse::Write) {
      ApplyWrite(Changed, Address, StoredValue(Before.Cpu, Opcode), Rom);
    } else {
      // The old value first, then the new: MMC1's serial register takes only the first.
      ApplyWrite(Changed, Address, Rom, Rom);
      if (Register->Kind != WriteKind::SerialShift) ApplyWrite(Changed, Address, std::nullopt, Rom);
    }
    After.Slots = Changed.Slots;
    After.Shift = Changed.Shift;
    After.ShiftCount = Changed.ShiftCount;
    NoteBoardWrite(In);
  }

  void NoteBoardWrite(ContextId In) {
    if (Contexts[In].Interrupt) HandlerWrites = true;
  }

  // ---- Operands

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
  // takes the pointer's high byte from the same page ($xxFF wraps to $xx00). A pointer in a
  // switched window is read in the bank the board's state says is there (marked, with no
  // reference: the layout may place that bank elsewhere). False where the pointer is not in ROM
  // the walk knows.
  bool JumpThrough(ContextId In, std::size_t From, unsigned Pointer, const WalkState& Known) {
    const unsigned HighAt = (Pointer & 0xFF00) | ((Pointer + 1) & 0xFF);
    const Place Low = Resolve(BankOf(From), Pointer);
    const Place High = Resolve(BankOf(From), HighAt);
    if (Low.Is == Place::Kind::Rom && High.Is == Place::Kind::Rom) {
      Result.Bytes.References.push_back(
          {From, Low.Offset, static_cast<CpuAddress>(Pointer), ReferenceKind::Pointer, false});
      Result.Bytes.Mark(Low.Offset, ByteFlag::DataRead | ByteFlag::DataStart);
      Result.Bytes.Mark(High.Offset, ByteFlag::DataRead);
      return Follow(In, From, WordOf(Prg, Low.Offset, High.Offset), Known, ReferenceKind::Through);
    }
    const std::optional<std::size_t> LowHeld = HeldAt(BankOf(From), Pointer, Known);
    const std::optional<std::size_t> HighHeld = HeldAt(BankOf(From), HighAt, Known);
    if (!LowHeld || !HighHeld) return false;
    Result.Bytes.Mark(*LowHeld, ByteFlag::DataRead | ByteFlag::DataStart);
    Result.Bytes.Mark(*HighHeld, ByteFlag::DataRead);
    return Follow(In, From, WordOf(Prg, *LowHeld, *HighHeld), Known, ReferenceKind::Through);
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

  // A branch is decided where every walk of it, in every context, decides it the same way.
  void NoteDecision(std::size_t Offset, BranchKnown Decided) {
    const auto [Known, Made] = Decisions.try_emplace(Offset, Decided);
    if (!Made && Known->second != Decided) Known->second = BranchKnown::Either;
  }

  void Step(ContextId In, std::size_t Offset) {
    const WalkState Before = States.at(Key64(In, Offset));
    if (!Merged && Result.Visits >= Budget) {
      // The contexts have had their share: from here on there is one.
      Merged = true;
      MergedContext = NewContext(false);
    }
    if (Merged && In != MergedContext) {
      Reach(In, Offset, Before);
      return;
    }
    const Byte Opcode = Prg[Offset];
    const std::size_t Length = InstructionLengths[Opcode];
    // An instruction that runs over its bank's end would take its operand from whatever bank
    // follows; that is not a routine anyone writes, so the walk stops before it.
    if (Offset + Length > BankEnd(BankOf(Offset)) || HintedData(Offset, Length)) return;
    ++Result.Visits;
    Result.Bytes.Mark(Offset, ByteFlag::Start);
    for (std::size_t Each = Offset; Each < Offset + Length; ++Each)
      Result.Bytes.Mark(Each, ByteFlag::Code);
    const unsigned Operand = Length == 3   ? WordOf(Prg, Offset + 1, Offset + 2)
                             : Length == 2 ? static_cast<unsigned>(Prg[Offset + 1])
                                           : 0u;
    WalkState Known = Before;
    Known.Cpu = Transfer(Before.Cpu, Opcode, Operand);
    StoreToBoard(In, Offset, Opcode, Operand, Before, Known);
    const unsigned At = CpuAt(Offset);
    const unsigned Next = At + static_cast<unsigned>(Length);
    const CpuRow& Row = CpuRows[Opcode];
    const auto OnEdgeOf = [&](bool Taken) {
      WalkState Edge = Known;
      Edge.Cpu = OnEdge(Known.Cpu, Row.Test, Taken);
      return Edge;
    };
    switch (Row.Goes) {
      case Flow::Branch: {
        // Each edge knows the flag the branch tested; an edge the state rules out is not walked.
        const unsigned Target =
            (Next + static_cast<unsigned>(static_cast<std::int8_t>(Operand))) & 0xFFFF;
        // An edge the console was seen to take is walked all the same, knowing nothing.
        const BranchKnown Decided = Decide(Known.Cpu, Row.Test);
        NoteDecision(Offset, Decided);
        if (Decided != BranchKnown::Never) {
          if (!Follow(In, Offset, Target, OnEdgeOf(true), ReferenceKind::Branch)) Escape(In);
        } else if (Ran(Offset, Target)) {
          Follow(In, Offset, Target, WalkState{}, ReferenceKind::Branch);
        }
        if (Decided != BranchKnown::Always) {
          if (!Continue(In, Offset, Next, OnEdgeOf(false))) Escape(In);
        } else if (Ran(Offset, Next)) {
          Continue(In, Offset, Next, WalkState{});
        }
        return;
      }
      case Flow::Call:
        Call(In, Offset, Operand, Known);
        return;
      case Flow::Jump:
        if (!Follow(In, Offset, Operand, Known, ReferenceKind::Jump)) Escape(In);
        return;
      case Flow::JumpIndirect:  // the walk goes on at the pointer's target
        if (!JumpThrough(In, Offset, Operand, Known)) Escape(In);
        return;
      case Flow::Return:
        // RTS goes back to an address on the stack: whoever called.
        Returned(In, Known);
        return;
      case Flow::ReturnFromInterrupt:
        // RTI goes back to whatever the interrupt came in on.
        if (Contexts[In].Interrupt) HandlerReturns = true;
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
    if (!Continue(In, Offset, Next, Known)) Escape(In);
  }

  // The walk of a context leaves for code it does not see, which may return to the callers
  // with anything.
  void Escape(ContextId In) {
    if (!Merged) Returned(In, WalkState{});
  }

  const std::vector<std::uint8_t>& Prg;
  const PrgLayout& Layout;
  const AnalysisHints& Hints;
  const BoardRow* Board = nullptr;  // none: the board's state is not followed
  WalkState PoweredOn;              // the CPU unknown, the board as it powers on
  std::size_t Budget = 0;           // visits before the contexts are merged
  bool Merged = false;
  ContextId MergedContext = 0;
  bool HandlerWrites = false;   // a handler's walk stored to a board register
  bool HandlerReturns = false;  // a handler's walk reached an RTI
  std::unordered_map<std::uint64_t, WalkState> States;  // per context and PRG byte
  std::vector<Context> Contexts;
  std::map<ContextKey, ContextId> Keys;
  struct RoutineContexts {
    std::size_t Count = 0;
    std::optional<ContextId> Joined;
  };
  std::unordered_map<std::size_t, RoutineContexts> Routines;  // by entry and interrupt
  std::vector<CallSite> Sites;
  std::unordered_map<std::uint64_t, std::size_t> SiteAt;
  std::vector<bool> Homed;  // per bank: its window is settled
  std::vector<std::pair<ContextId, std::size_t>> Work;
  std::map<unsigned, WindowBanks> Inferred;
  std::set<unsigned> WindowTargets;  // calls and jumps into a switched window from outside it
  std::map<std::size_t, std::size_t> DarkTried;  // per PRG offset: GuessDarkBanks' tries
  std::map<std::size_t, BranchKnown> Decisions;  // over every walk of a branch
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
  Analyser Trusting(Image, Layout, Hints, true);
  CartridgeAnalysis Result = Trusting.Run();
  if (!Trusting.HandlerWroteBoard()) return Result;
  // An interrupt handler banks: the main code's board state is not known at any instruction.
  const std::size_t Visits = Result.Visits;
  Result = Analyser(Image, Layout, Hints, false).Run();
  Result.Visits += Visits;
  return Result;
}
