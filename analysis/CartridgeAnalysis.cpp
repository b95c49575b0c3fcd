#include "CartridgeAnalysis.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "Board.h"
#include "CpuRows.h"
#include "CpuState.h"
#include "InlineData.h"
#include "OpcodeUse.h"
#include "RamCode.h"
#include "RamState.h"

namespace {
constexpr unsigned VectorsAt = 0xFFFA;
constexpr unsigned RamEnd = 0x2000;  // the console's RAM and its mirrors
constexpr unsigned VectorCount = 3;
constexpr std::size_t ResetVector = 1;  // of NMI, RESET, IRQ

static_assert(WalkChanges == StateChanges + RamChanges + SlotCount + 2,
              "the CPU, RAM and the stack, the slots, the shift");

using Place = RomPlace;

// What the walk knows at an instruction: the CPU's flags and registers, RAM and the stack
// (RamState.h), and the board's registers (nes/Board.h) as the code wrote them. All unknown is
// the default.
struct WalkState {
  CpuState Cpu;
  RamState Ram;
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
  Both.Ram = Join(One.Ram, Other.Ram);
  for (std::size_t Slot = 0; Slot < SlotCount; ++Slot)
    Both.Slots[Slot] = Agreed(One.Slots[Slot], Other.Slots[Slot]);
  Both.Shift = Agreed(One.Shift, Other.Shift);
  Both.ShiftCount = Agreed(One.ShiftCount, Other.ShiftCount);
  return Both;
}

// Nor RAM: a caller the walk does not see may have stored anything.
WalkState WithoutRegisters(WalkState State) {
  State.Cpu.A = State.Cpu.X = State.Cpu.Y = KnownByte{};
  State.Ram = RamState{};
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
  // Homes: where each bank runs, the layout's or a window its vectors chose (VectorHomes).
  Analyser(const Cartridge& Image_, const PrgLayout& Layout_, const AnalysisHints& Hints_,
           const std::vector<CpuAddress>& Homes, bool TrustBoard)
      : Prg(Image_.Prg),
        Layout(Layout_),
        Hints(Hints_),
        Homed(Layout_.Fixed),
        Starts(Prg, Layout_.BankSize) {
    Result.Bytes = ByteMap(Prg.size());
    Result.Homes = Homes;
    for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
      if (Homes[Bank] != Layout.Homes[Bank] || (Bank < Hints.Settled.size() && Hints.Settled[Bank]))
        Homed[Bank] = true;
    for (const std::size_t Bank : Hints.SettledHomes)
      if (Bank < Layout.BankCount) Homed[Bank] = true;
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
    CopySteps = CopyStepsShare(Prg.size());
    // A user's word on how a routine takes its data comes before what its code suggests.
    for (const AnalysisHints::RoutineRule& Given : Hints.InlineRules)
      if (Given.Offset < Prg.size()) Rules.insert_or_assign(Given.Offset, Given.Rule);
  }

  CartridgeAnalysis Run() {
    // The interrupt handlers first, so that the main code knows which RAM they store to (it
    // may change under it at any instruction) before it trusts a byte it stored.
    StartFromVectors();
    WalkingHandlers = true;
    Drain(false);
    WalkingHandlers = false;
    ResetStarted = true;
    for (const std::size_t Offset : ResetEntries)
      Reach(ContextFor(Offset, false, PoweredOn), Offset, PoweredOn);
    for (const std::size_t Offset : Hints.CodeAt)
      if (Offset < Prg.size()) {
        Entered(Offset, false);
        Reach(NewContext(false), Offset, WalkState{});
      }
    Drain(true);
    for (const auto& [At, Decided] : Decisions)
      if (Decided != BranchKnown::Either)
        Result.Decided.push_back({At, Decided == BranchKnown::Always});
    Result.Bytes.SortReferences();
    Result.Bytes.SortAfterCalls();
    std::sort(Result.Elsewhere.begin(), Result.Elsewhere.end());
    Result.Elsewhere.erase(std::unique(Result.Elsewhere.begin(), Result.Elsewhere.end()),
                           Result.Elsewhere.end());
    SettleRoles(Result.Bytes, Prg, Layout.BankSize);
    RecordRunRegions(Result.Bytes, Copies, Prg, Layout.BankSize);
    return std::move(Result);
  }

  // An interrupt handler stored to a board register: the main code's belief is not to be kept.
  // A handler that never returns (a vector to code that resets the game) does not come back
  // into the main code, so what it stores does not matter there.
  bool HandlerWroteBoard() const { return HandlerWrites && HandlerReturns; }

  // The RAM interrupt handlers store to, per RAM address; and whether a handler's walk stored
  // to more of it after the main code had been walked trusting it (then made again: Analyse).
  const std::bitset<0x800>& HandlerStores() const { return HandlerRam; }
  bool HandlerStoredLate() const { return HandlerRamLate && HandlerReturns; }
  void TakeAsVolatile(const std::bitset<0x800>& Ram) { HandlerRam = Ram; }

  // The walk entered a copied byte at its ROM address after it had walked that copy in RAM at
  // or past it (RamCopies::RunsInRom); made again knowing the bytes that run in ROM (InRom).
  bool RanInRamPastRom() const { return RamPastRom; }
  const std::vector<bool>& InRom() const { return Copies.InRom(); }
  void TakeInRom(const std::vector<bool>& Marks) { Copies.TakeInRom(Marks); }

 private:
  // Walks until nothing is left, then the calls no routine returned from; and with
  // Everything, the banks the walk never reached.
  void Drain(bool Everything) {
    for (;;) {
      while (!Work.empty()) {
        const auto [In, Offset] = Work.back();
        Work.pop_back();
        Step(In, Offset);
      }
      if (!ContinueUnreturnedCalls() && !EnterLaterCopies() && !EnterStoredPointers() &&
          !(Everything && GuessDarkBanks()))
        break;
    }
  }

  std::size_t BankOf(std::size_t Offset) const { return Offset / Layout.BankSize; }
  std::size_t BankEnd(std::size_t Bank) const { return (Bank + 1) * Layout.BankSize; }
  unsigned CpuAt(std::size_t Offset) const {
    if (const std::optional<std::size_t> Copy = Copies.RunningAt(Offset))
      return Copies[*Copy].RunAt + static_cast<unsigned>(Offset - Copies[*Copy].Offset);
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
  // address, so revisits agree: the routine rule is asked at most once per (address, bank), at
  // a constant cost (RoutineStarts).
  struct WindowBanks {
    std::vector<std::size_t> Banks;
    bool Hinted = false;  // settled by a hint, not inferred
    // Past MaxWindowBanks: its banks entered, in the context In, with the state in Joined.
    bool Entered = false;
    WalkState Joined;
    ContextId In = 0;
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
        if (Starts.At(Bank * Layout.BankSize + Into)) Banks.push_back(Bank);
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
  // Offset the PRG offset the CPU reads at At. The instruction at From sees the bank there
  // (Sightings), or a bank placed elsewhere (Elsewhere).
  enum class StateSays : std::uint8_t { Nothing, Bank, Unplaceable };
  StateSays BankInState(std::size_t From, const WalkState& State, unsigned At,
                        std::size_t& Offset) {
    if (!Board) return StateSays::Nothing;
    const std::optional<std::size_t> Held =
        PrgOffsetAt(BoardOf(State), static_cast<CpuAddress>(At));
    if (!Held || *Held >= Prg.size()) return StateSays::Nothing;
    const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
    const std::size_t Bank = BankOf(*Held);
    Offset = *Held;
    const bool Switched = *Held - Bank * Layout.BankSize == At - Window.Base && !Layout.Fixed[Bank];
    if (Switched) Result.Sightings.Saw(From, Bank, Window.Base);
    if (!Switched || (Homed[Bank] && Result.Homes[Bank] != Window.Base)) {
      if (Switched) Result.Elsewhere.push_back({From, Bank});
      return StateSays::Unplaceable;
    }
    Home(Bank, Window.Base);
    return StateSays::Bank;
  }

  // ---- Where a call, jump, branch or vector leads

  void Entered(std::size_t Offset, bool IsInferred) {
    Homed[BankOf(Offset)] = true;
    RunsInRom(Offset);
    Result.Bytes.Mark(Offset, ByteFlag::Entry);
    if (IsInferred) Result.Bytes.Mark(Offset, ByteFlag::Inferred);
  }

  // The PRG offsets a transfer from From to At reaches, in the state State: ROM of the caller's
  // own or a fixed window; in a switched window the bank the state knows is there, and only
  // where it knows nothing the banks BanksFor proposes. Each gets its reference and its mark.
  std::vector<std::size_t> Targets(std::size_t From, unsigned At, const WalkState& State,
                                   ReferenceKind Kind) {
    if (At < RomStart) return RamTargets(From, At, Kind);
    const Place Where = Resolve(BankOf(From), At);
    if (Where.Is == Place::Kind::NotRom) return {};
    if (Where.Is == Place::Kind::Rom) {
      Result.Bytes.References.push_back(
          {From, Where.Offset, static_cast<CpuAddress>(At), Kind, false});
      Entered(Where.Offset, false);
      return {Where.Offset};
    }
    if (Kind == ReferenceKind::Call || Kind == ReferenceKind::Jump) WindowTargets.insert(At);
    for (const AnalysisHints::SiteBank& Hint : Hints.SiteBanks)
      if (Hint.From == From && Hint.Bank < Layout.BankCount) {
        const PrgWindow& Window = Layout.WindowAt(static_cast<CpuAddress>(At));
        const std::size_t Each = Hint.Bank * Layout.BankSize + (At - Window.Base);
        Result.Bytes.References.push_back({From, Each, static_cast<CpuAddress>(At), Kind, false});
        Entered(Each, false);
        if (!Layout.Fixed[Hint.Bank]) Home(Hint.Bank, Window.Base);
        return {Each};
      }
    std::size_t Offset = 0;
    const StateSays Says = BankInState(From, State, At, Offset);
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
    WindowBanks& Found = BanksFor(At);
    if (Found.Banks.size() > MaxWindowBanks) {
      JoinedEntries(Found, Into, Kind == ReferenceKind::Call ? WithoutRegisters(State) : State);
      return {};
    }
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

  // More banks than MaxWindowBanks begin a routine at the address: the call names none of them
  // (it stays a number, its bank not known), and they are entered once for all the calls there,
  // in one context of their own, with the join of the calls' states, again only where the join
  // loses something. So the work is per address and bank, not per call and bank. The caller
  // does not follow them: a call goes on after it knowing nothing, a jump is a way out.
  void JoinedEntries(WindowBanks& Found, std::size_t Into, const WalkState& Known) {
    const WalkState Joined = Found.Entered ? JoinWalk(Found.Joined, Known) : Known;
    if (Found.Entered && Joined == Found.Joined) return;
    if (!Found.Entered) Found.In = NewContext(false);
    Found.Entered = true;
    Found.Joined = Joined;
    for (const std::size_t Bank : Found.Banks) {
      const std::size_t Offset = Bank * Layout.BankSize + Into;
      Entered(Offset, true);
      Reach(Found.In, Offset, Joined);
    }
  }

  // ---- Code copied to RAM (RamCode.h)
  //
  // A store through an index or a zero-page pointer may be a copy loop's: the loop is run from
  // the straight line before the store (CopyLeads, CopiesFrom), once per store, with the bank
  // the board's state says the copying code sees. A transfer into RAM enters the copies that
  // cover the address (RamTargets), whose PRG bytes are then walked at their run address
  // (CpuAt); one found after the walk met a transfer there is entered then (EnterLaterCopies).
  // The bound stands: a copied byte is a PRG byte walked at one address, its run address, in
  // place of the one its bank gives it, within the same visits.
  void FindCopies(std::size_t Store, const WalkState& Before) {
    if (CopySteps == 0 || Copies.RunningAt(Store) || !CopyTried.insert(Store).second) return;
    const std::size_t Bank = BankOf(Store);
    const RomOffsetAt Rom = [&](unsigned Address) { return HeldAt(Bank, Address, Before); };
    for (const unsigned Lead :
         CopyLeads(Result.Bytes, Prg, Store, CpuAt(Store), Bank * Layout.BankSize)) {
      CopySearch Found = CopiesFrom(Prg, Lead, CpuAt(Store), Rom, CopySteps);
      if (!Found.StoreRan) continue;
      for (RamRun& Copy : Found.Copies)
        Copies.Add(std::move(Copy), Prg.size(), Layout.BankSize, Store);
      return;
    }
  }

  // A PRG byte entered at its ROM address runs there, not in a copy's RAM.
  void RunsInRom(std::size_t Offset) {
    if (Copies.RunsInRom(Offset, Prg.size())) RamPastRom = true;
  }

  // The copies a transfer to a RAM address enters (RamCopies::Covering), each with its
  // reference and its mark.
  std::vector<std::size_t> RamTargets(std::size_t From, unsigned At, ReferenceKind Kind) {
    std::vector<std::size_t> Offsets;
    for (const std::size_t Index : Copies.Covering(At, From)) {
      Copies.Enter(Index);
      const std::size_t Offset = Copies[Index].Offset + (At - Copies[Index].RunAt);
      Result.Bytes.References.push_back({From, Offset, static_cast<CpuAddress>(At), Kind, false});
      Result.Bytes.Mark(Offset, ByteFlag::Entry);
      Copies.WalkedInRam(Offset);
      Offsets.push_back(Offset);
    }
    return Offsets;
  }

  struct RamTransfer {
    ContextId In = 0;
    std::size_t From = 0;
    unsigned At = 0;
    WalkState State;
    ReferenceKind Kind = ReferenceKind::Call;
    bool Done = false;
  };
  void WaitForCopy(ContextId In, std::size_t From, unsigned At, const WalkState& State,
                   ReferenceKind Kind) {
    if (RunsInRam(At) && WaitingForCopy.size() < Prg.size())
      WaitingForCopy.push_back({In, From, At, State, Kind, false});
  }

  // Once the walk has ended: a transfer into RAM that found no copy there, where one has been
  // found since, goes there now, each once. True when that gave more to walk.
  bool EnterLaterCopies() {
    for (std::size_t Each = 0; Each < WaitingForCopy.size(); ++Each) {
      RamTransfer& Waiting = WaitingForCopy[Each];
      if (Waiting.Done || Copies.Covering(Waiting.At, Waiting.From).empty()) continue;
      Waiting.Done = true;
      const RamTransfer Now = Waiting;  // the calls below may add to the list
      if (Now.Kind == ReferenceKind::Call)
        Call(Now.In, Now.From, Now.At, Now.State);
      else if (Now.Kind == ReferenceKind::Vector)
        EnterVector(Now.From, Now.At, Now.In != 0);  // In: whether it is a handler's
      else
        Follow(Now.In, Now.From, Now.At, Now.State, Now.Kind);
    }
    return !Work.empty();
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
        if (!Starts.At(Offset)) continue;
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
    if (Offsets.empty() && Kind != ReferenceKind::Branch) WaitForCopy(In, From, At, State, Kind);
    return !Offsets.empty();
  }

  // Falling through to the next instruction: into the next window only where that is known;
  // in RAM, on in the same copy only.
  bool Continue(ContextId In, std::size_t From, unsigned At, const WalkState& State) {
    if (At < RomStart) {
      const std::optional<std::size_t> Own = Copies.RunningAt(From);
      if (!Own || At < Copies[*Own].RunAt || At - Copies[*Own].RunAt >= Copies[*Own].Length)
        return false;
      Reach(In, Copies[*Own].Offset + (At - Copies[*Own].RunAt), State);
      return true;
    }
    const Place Where = Resolve(BankOf(From), At);
    if (Where.Is != Place::Kind::Rom) return false;
    RunsInRom(Where.Offset);
    Reach(In, Where.Offset, State);
    return true;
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
      // A vector to the reset code is the reset: walked once, not as a handler.
      const std::size_t ResetAt = First + 2 * ResetVector;
      for (std::size_t Word = First; Word < First + 2 * VectorCount; Word += 2) {
        const unsigned Target = WordOf(Prg, Word, Word + 1);
        const bool Interrupt = Target != WordOf(Prg, ResetAt, ResetAt + 1);
        EnterVector(Word, Target, Interrupt);
      }
    }
  }

  void EnterVector(std::size_t Word, unsigned Target, bool Interrupt) {
    const std::vector<std::size_t> Offsets =
        Targets(Word, Target, PoweredOn, ReferenceKind::Vector);
    for (const std::size_t Offset : Offsets) {
      if (Interrupt || ResetStarted)
        Reach(ContextFor(Offset, Interrupt, PoweredOn), Offset, PoweredOn);
      else
        ResetEntries.push_back(Offset);  // walked once the handlers have been
    }
    // A vector into RAM the reset code fills (a handler copied there) is entered once the copy
    // is found.
    if (Offsets.empty())
      WaitForCopy(Interrupt ? 1 : 0, Word, Target, PoweredOn, ReferenceKind::Vector);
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
  //
  // The RAM bytes a routine reads near its entry (ReadsNearEntry) are a part of its way in:
  // the bank and the address a far-call trampoline takes from zero page, the pointer a
  // jmp (ptr) reads. The other bytes its callers know are joined over them.
  using ContextKey = std::array<std::uint8_t, 8 + 1 + 2 * SlotCount + 4 + 6 + 3 * RamBytesKept>;

  ContextKey KeyOf(std::size_t Entry, bool Interrupt, const WalkState& State) {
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
    std::array<RamByte, RamBytesKept> Read{};
    std::size_t Count = 0;
    const std::vector<std::uint16_t>& Reads = ReadsNearEntry(Entry);
    for (std::uint8_t Each = 0; Each < State.Ram.Count; ++Each) {
      const RamByte& Stored = State.Ram.Bytes[Each];
      if (!std::binary_search(Reads.begin(), Reads.end(), Stored.Address)) continue;
      std::size_t Into = Count++;  // in address order, whatever order they were stored in
      for (; Into > 0 && Read[Into - 1].Address > Stored.Address; --Into)
        Read[Into] = Read[Into - 1];
      Read[Into] = Stored;
    }
    for (std::size_t Each = 0; Each < Count; ++Each) {
      Key[At++] = static_cast<std::uint8_t>(Read[Each].Address >> 8 | 0x80);
      Key[At++] = static_cast<std::uint8_t>(Read[Each].Address);
      Key[At++] = Read[Each].Value;
    }
    return Key;
  }

  // The RAM addresses (folded to $0000-$07FF) the straight line of code from a routine's entry
  // reads as a byte or a pointer, over at most RoutineSteps instructions, through its jumps:
  // worked out once per entry.
  const std::vector<std::uint16_t>& ReadsNearEntry(std::size_t Entry) {
    const auto [Known, Made] = EntryReads.try_emplace(Entry);
    if (!Made) return Known->second;
    std::vector<std::uint16_t>& Reads = Known->second;
    const auto Add = [&](unsigned Address) {
      if (Address < 0x2000) Reads.push_back(static_cast<std::uint16_t>(Address % 0x800));
    };
    std::size_t Offset = Entry;
    std::size_t End = BankEnd(BankOf(Entry));
    for (int Count = 0; Count < RoutineSteps && Offset < End; ++Count) {
      const Byte Opcode = Prg[Offset];
      const std::size_t Length = InstructionLengths[Opcode];
      if (Offset + Length > End) break;
      const unsigned Operand = Length == 3   ? WordOf(Prg, Offset + 1, Offset + 2)
                               : Length == 2 ? static_cast<unsigned>(Prg[Offset + 1])
                                             : 0u;
      const MemoryUse Use = MemoryUseOf(Opcode);
      const OperandForm Form = FormOf(Opcode);
      if ((Use == MemoryUse::Read || Use == MemoryUse::ReadWrite) &&
          (Form == OperandForm::ZeroPage || Form == OperandForm::Absolute))
        Add(Operand);
      if (Form == OperandForm::IndirectY) {
        Add(Operand);
        Add((Operand + 1) & 0xFF);
      }
      const Flow Goes = CpuRows[Opcode].Goes;
      if (Goes == Flow::JumpIndirect) {
        Add(Operand);
        Add((Operand & 0xFF00) | ((Operand + 1) & 0xFF));
      }
      if (Goes == Flow::Jump) {
        const Place Where = Resolve(BankOf(Offset), Operand);
        if (Where.Is != Place::Kind::Rom) break;
        Offset = Where.Offset;
        End = BankEnd(BankOf(Offset));
        continue;
      }
      if (Goes != Flow::Continue && Goes != Flow::Branch && Goes != Flow::Call) break;
      Offset += Length;
    }
    std::sort(Reads.begin(), Reads.end());
    Reads.erase(std::unique(Reads.begin(), Reads.end()), Reads.end());
    return Reads;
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
    const std::vector<std::size_t> Offsets = Targets(At, Target, State, ReferenceKind::Call);
    if (Merged) {
      for (const std::size_t Offset : Offsets) Reach(In, Offset, WithoutRegisters(State));
      GoOnAfterCall(In, At, WalkState{});
      return;
    }
    const std::size_t Site = SiteFor(In, At);
    if (Offsets.empty()) {  // code outside ROM, or a bank the walk cannot place: anything
      WaitForCopy(In, At, Target, State, ReferenceKind::Call);
      GoOnAfterCall(In, At, WalkState{});
      return;
    }
    const bool Interrupt = Contexts[In].Interrupt;
    WalkState Entering = State;  // the routine's own pushes on top of its return address
    ForgetStack(Entering.Ram);
    for (const std::size_t Offset : Offsets) {
      const WalkState Unknown = WithoutRegisters(Entering);
      Reach(ContextFor(Offset, Interrupt, Unknown), Offset, Unknown);
      const ContextId Callee = ContextFor(Offset, Interrupt, Entering);
      std::vector<ContextId>& Callees = Sites[Site].Callees;
      if (std::find(Callees.begin(), Callees.end(), Callee) == Callees.end()) {
        Callees.push_back(Callee);
        Contexts[Callee].Sites.push_back(Site);
      }
      Reach(Callee, Offset, Entering);
      if (Contexts[Callee].Out) GoOnAfterCall(In, At, AfterCall(*Contexts[Callee].Out));
    }
  }

  // What the caller knows after the call: the board and RAM as the routine returns them, and
  // none of the CPU nor of the stack. Code the walk does not see may come back into the caller
  // after a call (an RTI to an address pushed before jumping to RAM, as a test ROM's loop
  // does), and a register kept across the call would decide a branch there that such a way in
  // takes; such a routine leaves for code the walk does not see, which returns knowing nothing
  // (Escape).
  static WalkState AfterCall(WalkState Out) {
    Out.Cpu = NothingKnown;
    Out.Ram.FromRam = 0;
    ForgetStack(Out.Ram);
    return Out;
  }

  // A return (or a way out the walk does not see, with State unknown) of a context.
  void Returned(ContextId In, const WalkState& State) {
    Context& Routine = Contexts[In];
    const WalkState Out = Routine.Out ? JoinWalk(*Routine.Out, State) : State;
    if (Routine.Out && *Routine.Out == Out) return;
    Routine.Out = Out;
    for (const std::size_t Site : std::vector<std::size_t>(Routine.Sites))
      GoOnAfterCall(Sites[Site].Caller, Sites[Site].At, AfterCall(Out));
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
      GoOnAfterCall(Site.Caller, Site.At, WalkState{});
    }
    return !Work.empty();
  }

  // ---- After a call
  //
  // The walk goes on where the routine returns: past the data it takes from after the JSR
  // (InlineData.h), at each entry of a jump engine's table, or, for a routine whose rule is not
  // recognised, nowhere (unless a log saw the bytes after the call run). Where that is is
  // decided once per JSR (AfterCallPlan: its data marked, its table entered), and every way the
  // walk goes on after that JSR, in any context and state, goes there.
  struct AfterCallPlan {
    bool GoesOn = false;
    unsigned Skip = 0;  // bytes of data after the JSR
  };

  void GoOnAfterCall(ContextId In, std::size_t At, const WalkState& State) {
    const auto Known = Plans.find(At);
    const AfterCallPlan Plan = Known != Plans.end() ? Known->second : PlanAfterCall(In, At);
    if (Plan.GoesOn) Continue(In, At, CpuAt(At) + 3 + Plan.Skip, State);
  }

  AfterCallPlan PlanAfterCall(ContextId In, std::size_t From) {
    AfterCallPlan& Plan = Plans[From];
    const unsigned Target = WordOf(Prg, From + 1, From + 2);
    const unsigned Next = CpuAt(From) + 3;
    const Place Routine = Resolve(BankOf(From), Target);
    const std::optional<std::pair<std::size_t, std::size_t>> After = AfterTheCall(From, Next);
    Plan.GoesOn = true;
    if (Routine.Is != Place::Kind::Rom || !After) return Plan;
    const auto [AfterAt, AfterEnd] = *After;
    auto Known = Rules.find(Routine.Offset);
    if (Known == Rules.end()) {
      const std::size_t Bank = BankOf(Routine.Offset);
      const RomByte Rom = [&](unsigned Address) -> std::optional<std::uint8_t> {
        const Place Where = Resolve(Bank, Address);
        if (Where.Is != Place::Kind::Rom) return std::nullopt;
        return Prg[Where.Offset];
      };
      Known = Rules.emplace(Routine.Offset, ClassifyRoutine(Rom, Target)).first;
    }
    const std::span<const std::uint8_t> Bytes(Prg.data() + AfterAt, AfterEnd - AfterAt);
    if (Known->second.Is == InlineRule::Kind::JumpEngine) {
      Plan.GoesOn = false;
      EnterTable(In, From, AfterAt, Known->second.Pushed);
      return Plan;
    }
    const std::optional<std::size_t> Data = DataAfterCall(Known->second, Bytes);
    // Where the rule is not known, a log that saw the bytes after the call run says more.
    if (!Data) {
      Plan.GoesOn = Ran(From, Next);
      return Plan;
    }
    if (*Data == 0) return Plan;
    for (std::size_t Each = AfterAt; Each < AfterAt + *Data; ++Each)
      Result.Bytes.Mark(Each, ByteFlag::DataRead);
    const bool Message = Known->second.Is == InlineRule::Kind::ZeroTerminated;
    Result.Bytes.AfterCalls.push_back(
        {Message ? CallData::Shape::Message : CallData::Shape::Arguments, AfterAt, *Data, {}});
    if (AfterAt + *Data == AfterEnd) {
      Plan.GoesOn = false;
      return Plan;
    }
    Result.Bytes.Mark(AfterAt + *Data, ByteFlag::Entry);
    Plan.Skip = static_cast<unsigned>(*Data);
    return Plan;
  }

  // The PRG bytes after a JSR at From (its return address + 1 being Next) as the code runs:
  // on in its bank to the bank's end in ROM, on in its copy to the run's end in RAM; none
  // where the walk does not know them.
  std::optional<std::pair<std::size_t, std::size_t>> AfterTheCall(std::size_t From,
                                                                  unsigned Next) const {
    if (Next >= RomStart) {
      const Place Where = Resolve(BankOf(From), Next);
      if (Where.Is != Place::Kind::Rom) return std::nullopt;
      return std::pair{Where.Offset, BankEnd(BankOf(Where.Offset))};
    }
    const std::optional<std::size_t> Own = Copies.RunningAt(From);
    if (!Own || Copies.RunningAt(From + 3) != Own) return std::nullopt;
    return std::pair{From + 3, Copies[*Own].Offset + Copies[*Own].Length};
  }

  // A jump engine's table after the call: words, each an entry, up to the first that is not a
  // plausible routine in its bank or that stands on code already found. Each entry is walked
  // knowing nothing, as the caller's kind of context (a handler's or not).
  bool InsideInstruction(std::size_t Offset) const {
    return Result.Bytes.Has(Offset, ByteFlag::Code) && !Result.Bytes.Has(Offset, ByteFlag::Start);
  }

  void EnterTable(ContextId In, std::size_t From, std::size_t Table, bool Pushed) {
    CallData Found{CallData::Shape::Table, Table, 0, {}, Pushed};
    const bool Interrupt = Contexts[In].Interrupt;
    for (std::size_t Entry = 0; Entry < JumpEngineEntriesMaximum; ++Entry) {
      const std::size_t Word = Table + 2 * Entry;
      if (Word + 2 > BankEnd(BankOf(Table)) || Result.Bytes.Has(Word, ByteFlag::Start) ||
          Result.Bytes.Has(Word + 1, ByteFlag::Start))
        break;
      const Place Target =
          Resolve(BankOf(From), (WordOf(Prg, Word, Word + 1) + (Pushed ? 1 : 0)) & 0xFFFF);
      if (Target.Is != Place::Kind::Rom || InsideInstruction(Target.Offset) ||
          !BeginsRoutine(Prg, Target.Offset, BankEnd(BankOf(Target.Offset))))
        break;
      Result.Bytes.Mark(Word,
                        Entry == 0 ? ByteFlag::DataRead | ByteFlag::DataStart : ByteFlag::DataRead);
      Result.Bytes.Mark(Word + 1, ByteFlag::DataRead);
      Found.Length += 2;
      Found.Entries.push_back(Target.Offset);
      Entered(Target.Offset, false);
      Reach(ContextFor(Target.Offset, Interrupt, WalkState{}), Target.Offset, WalkState{});
    }
    if (Found.Length != 0) Result.Bytes.AfterCalls.push_back(std::move(Found));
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
      Entering.Ram = {};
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
  // nothing), never data, except on a board with bus conflicts, where the ROM byte under the
  // store is on the bus too: a store (not a read-modify-write) indexed into ROM, or one whose
  // known value the ROM byte under it equals, names its table (bytes that equal the values
  // written), so that the table moves with an edit; a plain `sta $8000` over any byte names
  // the register. A read of a switched window is of the bank the board's state says is there,
  // placed there as a call would place it (BankInState).
  void NoteOperand(std::size_t From, Byte Opcode, unsigned Operand, const WalkState& State) {
    if (Operand < RomStart) return;
    const MemoryUse Use = MemoryUseOf(Opcode);
    const bool ConflictTable = Use == MemoryUse::Write && StoreMeetsRom(Operand) &&
                               ConflictTableAt(From, Opcode, Operand, State);
    if (Use != MemoryUse::Read && !ConflictTable) return;
    Place Where = Resolve(BankOf(From), Operand);
    if (!ConflictTable && Where.Is == Place::Kind::Ambiguous &&
        BankInState(From, State, Operand, Where.Offset) == StateSays::Bank)
      Where.Is = Place::Kind::Rom;
    if (Where.Is != Place::Kind::Rom) return;
    Result.Bytes.References.push_back(
        {From, Where.Offset, static_cast<CpuAddress>(Operand), ReferenceKind::Read, false});
    Result.Bytes.Mark(Where.Offset, ByteFlag::DataRead | ByteFlag::DataStart);
  }

  bool ConflictTableAt(std::size_t From, Byte Opcode, unsigned Operand,
                       const WalkState& State) const {
    const OperandForm Form = FormOf(Opcode);
    if (Form == OperandForm::AbsoluteX || Form == OperandForm::AbsoluteY) return true;
    const MaybeByte Value = StoredValue(State.Cpu, Opcode);
    const Place Where = Resolve(BankOf(From), Operand);
    return Value && Where.Is == Place::Kind::Rom && Prg[Where.Offset] == *Value;
  }

  bool StoreMeetsRom(unsigned Operand) const {
    if (Layout.Assumed) return false;
    const BoardRow* Row = FindBoard(Layout.Mapper);
    const BoardRegister* Register =
        Row ? RegisterAt(*Row, static_cast<CpuAddress>(Operand)) : nullptr;
    return Register && (Register->Kind == WriteKind::LatchBusConflict ||
                        Register->Kind == WriteKind::LatchMaybeConflict);
  }

  // JMP (ind) with its pointer in ROM: the pointer is data and its target an entry. The 6502
  // takes the pointer's high byte from the same page ($xxFF wraps to $xx00). A pointer in a
  // switched window is read in the bank the board's state says is there (marked, with no
  // reference: the layout may place that bank elsewhere). False where the pointer is not in ROM
  // the walk knows.
  bool JumpThrough(ContextId In, std::size_t From, unsigned Pointer, const WalkState& Known) {
    const unsigned HighAt = (Pointer & 0xFF00) | ((Pointer + 1) & 0xFF);
    if (Pointer < RamEnd) {  // a pointer in RAM whose bytes the state knows
      const KnownByte Low = ReadRam(Known.Ram, Pointer), High = ReadRam(Known.Ram, HighAt);
      if (!Low.Known || !High.Known) {
        if (OpenJumpSeen.insert(From).second)
          OpenJumps.push_back({Pointer % 0x800, HighAt % 0x800, From, Contexts[In].Interrupt});
        return false;
      }
      const auto Target = static_cast<unsigned>(Low.Value | High.Value << 8);
      KnownThrough.insert(static_cast<std::uint64_t>(From) << 16 | Target);
      return Follow(In, From, Target, Known, ReferenceKind::Through);
    }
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

  // ---- RAM

  // RTS to two bytes the code pushed and the state knows: a jump to the address after the word
  // they make. False where RTS returns to whoever called.
  bool ReturnThroughPushed(ContextId In, std::size_t From, const WalkState& Known) {
    const KnownByte Low = Pushed(Known.Ram, 0), High = Pushed(Known.Ram, 1);
    if (!Low.Known || !High.Known) return false;
    WalkState After = Known;
    Pull(After.Ram);
    Pull(After.Ram);
    const unsigned Target = (static_cast<unsigned>(Low.Value | High.Value << 8) + 1u) & 0xFFFF;
    if (!Follow(In, From, Target, After, ReferenceKind::Through)) Escape(In);
    return true;
  }

  // An interrupt may come between any two instructions, and its handler's stores with it: no
  // code keeps a RAM byte a handler stores to, not even a handler (one may wait for another's
  // store: an NMI handler that enables IRQs). The handlers' walks (and the routines they call)
  // note each RAM byte they may store to; a byte the main code trusted that a handler's walk
  // found a store to only later makes the analysis again (Analyse).
  void KeepRam(ContextId In, Byte Opcode, unsigned Operand, const WalkState& Before,
               WalkState& After) {
    const MemoryUse Use = MemoryUseOf(Opcode);
    if ((Contexts[In].Interrupt || WalkingHandlers) &&
        (Use == MemoryUse::Write || Use == MemoryUse::ReadWrite)) {
      const Access Where = AccessOf(Opcode, Operand, Before.Cpu, Before.Ram);
      std::bitset<0x800> Hit;
      if (Where.Is == Access::Kind::Anywhere) Hit.set();
      for (unsigned Each = 0; Where.Is != Access::Kind::Anywhere && Each < Where.Count; ++Each) {
        const unsigned Address = (Where.First + Each) & 0xFFFF;
        if (Address < RamEnd) Hit.set(Address % Hit.size());
      }
      if (!WalkingHandlers && (Hit & ~HandlerRam & MainKnew).any()) HandlerRamLate = true;
      HandlerRam |= Hit;
    }
    ForgetVolatile(After.Ram, HandlerRam);
    if (!Contexts[In].Interrupt && !WalkingHandlers)
      for (std::uint8_t Each = 0; Each < After.Ram.Count; ++Each)
        MainKnew.set(After.Ram.Bytes[Each].Address);
  }

  // ---- Addresses the code stores for later
  //
  // The last resort after the state: a store of a known byte to RAM (an immediate, or a
  // register a caller set) is noted once per instruction and value, with the board as the
  // store's state has it. Once the walk has ended, a JMP (ptr) through RAM the state did not
  // know goes to each word stored at ptr and ptr+1 by two stores of one straight line (at most
  // PairSpan bytes apart in one bank, in either order: lda #<L / sta ptr / lda #>L / sta ptr+1),
  // wherever they are (a state machine's next state, set in one place and jumped through from
  // the NMI): an entry walked knowing nothing, in the bank the store's state says, where the
  // bytes there begin a routine, and no (zp),y or (zp,x) reads through the pointer; not where
  // a walk of that jump knew the word. Each (jump, pair of stores) is entered once.
  static constexpr std::size_t PairSpan = 12;
  struct StoredByte {
    std::size_t At = 0;  // PRG offset of the store
    Byte Value = 0;
    WalkState Banks;  // the board as the store's state has it (nothing else known)
  };
  struct OpenJump {
    unsigned Low = 0, High = 0;  // the RAM bytes of its pointer
    std::size_t From = 0;
    bool Interrupt = false;
  };

  void NoteStore(std::size_t Offset, Byte Opcode, unsigned Operand, const WalkState& Before) {
    const OperandForm Form = FormOf(Opcode);
    if (Form == OperandForm::IndirectX || Form == OperandForm::IndirectY) ReadThrough.set(Operand);
    if (MemoryUseOf(Opcode) != MemoryUse::Write) return;
    const Access Where = AccessOf(Opcode, Operand, Before.Cpu, Before.Ram);
    const MaybeByte Value = StoredValue(Before.Cpu, Opcode);
    if (Where.Is != Access::Kind::One || Where.First >= RamEnd || !Value) return;
    WalkState Banks;
    Banks.Slots = Before.Slots;
    Banks.Shift = Before.Shift;
    Banks.ShiftCount = Before.ShiftCount;
    const unsigned Ram = Where.First % 0x800;
    const std::uint64_t Key =
        static_cast<std::uint64_t>(Offset) << 19 | std::uint64_t{Ram} << 8 | *Value;
    const auto Known = StoreSeen.find(Key);
    if (Known == StoreSeen.end())
      StoreSeen.emplace(Key, StoredAt[Ram].emplace(Offset, StoredByte{Offset, *Value, Banks}));
    else
      Known->second->second.Banks = JoinWalk(Known->second->second.Banks, Banks);
  }

  bool EnterStoredPointers() {
    bool Any = false;
    for (const OpenJump& Jump : OpenJumps) {
      const auto Lows = StoredAt.find(Jump.Low), Highs = StoredAt.find(Jump.High);
      // A pointer the code also reads data through holds the addresses of data too (a text
      // to print), whatever else the code jumps through it to.
      if (Lows == StoredAt.end() || Highs == StoredAt.end() || ReadThrough[Jump.Low]) continue;
      for (const auto& [LowAt, Low] : Lows->second) {
        // Only the stores of the other byte within PairSpan: the work stays linear in the
        // stores however many the code makes to one pointer.
        const auto First = Highs->second.lower_bound(LowAt - std::min(LowAt, PairSpan));
        const auto Last = Highs->second.upper_bound(LowAt + PairSpan);
        for (auto Each = First; Each != Last; ++Each) {
          const StoredByte& High = Each->second;
          if (BankOf(Low.At) != BankOf(High.At)) continue;
          if (!PairsEntered.insert({Jump.From, Low.At, High.At, Low.Value, High.Value}).second)
            continue;
          Any |= EnterStored(Jump, Low, High);
        }
      }
    }
    return Any;
  }

  bool EnterStored(const OpenJump& Jump, const StoredByte& Low, const StoredByte& High) {
    const unsigned Target = static_cast<unsigned>(Low.Value | High.Value << 8);
    // Where a walk of the jump knew the pointer to be this word, it went there in the bank its
    // state said: a walk that knew nothing (the routine called from anywhere) adds no guess.
    if (KnownThrough.count(static_cast<std::uint64_t>(Jump.From) << 16 | Target)) return false;
    const Place Own = Resolve(BankOf(Low.At), Target);
    std::vector<std::size_t> Offsets;
    if (Own.Is == Place::Kind::Rom) {
      if (!Starts.At(Own.Offset)) return false;
      Result.Bytes.References.push_back(
          {Jump.From, Own.Offset, static_cast<CpuAddress>(Target), ReferenceKind::Through, false});
      Entered(Own.Offset, false);
      Offsets.push_back(Own.Offset);
    } else if (Own.Is == Place::Kind::Ambiguous) {
      Offsets = Targets(Jump.From, Target, JoinWalk(Low.Banks, High.Banks), ReferenceKind::Through);
    }
    for (const std::size_t Offset : Offsets)
      Reach(ContextFor(Offset, Jump.Interrupt, WalkState{}), Offset, WalkState{});
    return !Offsets.empty();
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

  // Whether the walk decodes an instruction at Offset. It stops before
  // - an instruction that runs over its bank's end: it would take its operand from whatever
  //   bank follows, which is not a routine anyone writes;
  // - what a hint says is data;
  // - filler (IsFiller), unless a log saw an instruction run there.
  bool Decodes(std::size_t Offset, std::size_t Length) const {
    std::size_t End = BankEnd(BankOf(Offset));
    if (const std::optional<std::size_t> Copy = Copies.RunningAt(Offset))
      End = Copies[*Copy].Offset + Copies[*Copy].Length;
    if (Offset + Length > End || HintedData(Offset, Length)) return false;
    const bool Logged =
        !Hints.RanAsCode.empty() && Offset < Hints.RanAsCode.size() && Hints.RanAsCode[Offset];
    return Logged || !IsFiller(Prg, Offset, End);
  }

  // The table entries a dispatch at Offset goes to (AnalysisHints::TableJumps, sorted), walked
  // on in its context: false where it has none.
  bool FollowTableJumps(ContextId In, std::size_t Offset, const WalkState& Known) {
    const auto First = std::lower_bound(Hints.TableJumps.begin(), Hints.TableJumps.end(),
                                        AnalysisHints::TableJump{Offset, 0});
    bool Any = false;
    for (auto It = First; It != Hints.TableJumps.end() && It->From == Offset; ++It) {
      Any = true;
      const KnownByte Index = It->Register == 'X'   ? Known.Cpu.X
                              : It->Register == 'Y' ? Known.Cpu.Y
                                                    : KnownByte{};
      if (Index.Known && Index.Value != It->Index) continue;  // another row's entry
      Follow(In, Offset, It->Target, Known, ReferenceKind::Through);
    }
    return Any;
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
    if (!Decodes(Offset, Length)) return;
    ++Result.Visits;
    Result.Bytes.Mark(Offset, ByteFlag::Start);
    for (std::size_t Each = Offset; Each < Offset + Length; ++Each)
      Result.Bytes.Mark(Each, ByteFlag::Code);
    const unsigned Operand = Length == 3   ? WordOf(Prg, Offset + 1, Offset + 2)
                             : Length == 2 ? static_cast<unsigned>(Prg[Offset + 1])
                                           : 0u;
    WalkState Known = Before;
    Execute(Known.Cpu, Known.Ram, Opcode, Operand);
    NoteStore(Offset, Opcode, Operand, Before);
    KeepRam(In, Opcode, Operand, Before, Known);
    StoreToBoard(In, Offset, Opcode, Operand, Before, Known);
    const unsigned At = CpuAt(Offset);
    if (At < RomStart)
      for (std::size_t Each = Offset; Each < Offset + Length; ++Each) Copies.WalkedInRam(Each);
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
        // Through a table: its other entries, walked from entries of their own, are taken to
        // return with the board as here, as for the RTS of a pushed one.
        if (!JumpThrough(In, Offset, Operand, Known)) {
          if (FollowTableJumps(In, Offset, Known))
            Returned(In, Known);
          else
            Escape(In);
        }
        return;
      case Flow::Return:
        // RTS goes back to an address on the stack: to two bytes the code pushed, where it
        // knows them (lda #>(T-1) / pha / lda #<(T-1) / pha / rts goes to T), else to the
        // entries of a table the line before pushed, and whoever called.
        if (!ReturnThroughPushed(In, Offset, Known)) {
          FollowTableJumps(In, Offset, Known);
          Returned(In, Known);
        }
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
      NoteOperand(Offset, Opcode, Operand, Before);
    if (MemoryUseOf(Opcode) == MemoryUse::Write &&
        (Form == OperandForm::AbsoluteX || Form == OperandForm::AbsoluteY ||
         Form == OperandForm::IndirectY))
      FindCopies(Offset, Before);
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
  bool HandlerWrites = false;    // a handler's walk stored to a board register
  bool HandlerReturns = false;   // a handler's walk reached an RTI
  bool WalkingHandlers = false;  // the walk from the interrupt vectors, before the main code's
  std::vector<std::size_t> ResetEntries;  // the reset code's offsets, walked after the handlers
  bool ResetStarted = false;              // the reset code's walk has begun
  std::bitset<0x800> HandlerRam;          // per RAM byte: a handler may store to it
  bool HandlerRamLate = false;            // a handler stored to more after the main code's walk
  std::bitset<0x800> MainKnew;            // per RAM byte: the main code's walk knew its value
  // Per RAM byte: the stores of known bytes to it by their offset (NoteStore); and each one
  // by its offset, RAM byte and value.
  std::unordered_map<unsigned, std::multimap<std::size_t, StoredByte>> StoredAt;
  std::unordered_map<std::uint64_t, std::multimap<std::size_t, StoredByte>::iterator> StoreSeen;
  std::vector<OpenJump> OpenJumps;
  std::bitset<0x100> ReadThrough;  // per zero-page byte: the code reads (zp),y or (zp,x)
  std::set<std::size_t> OpenJumpSeen;
  std::set<std::uint64_t> KnownThrough;  // per JMP (ptr) and word: a walk's state knew it
  std::set<std::array<std::size_t, 5>> PairsEntered;
  std::unordered_map<std::size_t, std::vector<std::uint16_t>> EntryReads;  // ReadsNearEntry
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
  RoutineStarts Starts;
  std::map<unsigned, WindowBanks> Inferred;
  std::set<unsigned> WindowTargets;  // calls and jumps into a switched window from outside it
  std::map<std::size_t, std::size_t> DarkTried;  // per PRG offset: GuessDarkBanks' tries
  std::map<std::size_t, BranchKnown> Decisions;  // over every walk of a branch
  // Per routine (its offset): how it takes data after a call to it.
  std::map<std::size_t, InlineRule> Rules;
  std::unordered_map<std::size_t, AfterCallPlan> Plans;  // per JSR (its offset)
  RamCopies Copies;
  std::set<std::size_t> CopyTried;  // stores whose loop has been run
  std::size_t CopySteps = 0;        // what the copy loops may still run
  std::vector<RamTransfer> WaitingForCopy;
  bool RamPastRom = false;  // RanInRamPastRom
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

namespace {
// The analysis with the banks at Homes, following the board's state; made again once with the
// board unknown where an interrupt handler banks, as the main code's board state is then not
// known at any instruction, and knowing the copied bytes that run in ROM where the walk met
// one after it had walked past it in RAM (each PRG byte runs at one address).
CartridgeAnalysis Analyse(const Cartridge& Image, const PrgLayout& Layout,
                          const AnalysisHints& Hints, const std::vector<CpuAddress>& Homes) {
  Analyser Trusting(Image, Layout, Hints, Homes, true);
  CartridgeAnalysis Result = Trusting.Run();
  const bool Handlers = Trusting.HandlerWroteBoard() || Trusting.HandlerStoredLate();
  if (!Handlers && !Trusting.RanInRamPastRom()) return Result;
  const std::size_t Visits = Result.Visits;
  Analyser Again(Image, Layout, Hints, Homes, !Trusting.HandlerWroteBoard());
  if (Handlers) Again.TakeAsVolatile(Trusting.HandlerStores());
  Again.TakeInRom(Trusting.InRom());
  Result = Again.Run();
  Result.Visits += Visits;
  return Result;
}
}  // namespace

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
  Bare.TableJumps.clear();
  std::vector<CpuAddress> Moved = Layout.Homes;
  for (const VectorHome& Move : Moves) Moved[Move.Bank] = Move.Home;
  const CartridgeAnalysis AtVectors = Analyse(Image, Layout, Bare, Moved);
  const CartridgeAnalysis AsLaid = Analyse(Image, Layout, Bare, Layout.Homes);
  for (const VectorHome& Move : Moves)
    if (CodeIn(AtVectors, Image.Prg, Move.Bank, Layout.BankSize) >
        CodeIn(AsLaid, Image.Prg, Move.Bank, Layout.BankSize))
      Chosen[Move.Bank] = Move.Home;
  return Chosen;
}

// A walk places a bank where the first call into it found it; the sightings count every one.
// A bank seen most in a window other than its home, or than the one the walk placed it in,
// goes there and stays (Settled), so the order the walk meets the calls in does not decide. A
// bank seen most where both put it stays unsettled: calls the state does not tell may still
// place it by the routine rule, as before.
void PlaceBanksInto(const Cartridge& Image, const PrgLayout& Layout, AnalysisHints& Hints) {
  Hints.Homes = PlaceBanks(Image, Layout, Hints);
  Hints.Settled.assign(Layout.BankCount, false);
  const auto Switched = std::count_if(Layout.Windows.begin(), Layout.Windows.end(),
                                      [](const PrgWindow& Each) { return !Each.FixedBank; });
  if (Switched < 2 || Layout.Assumed) return;
  std::vector<std::optional<CpuAddress>> Seen(Layout.BankCount);
  std::vector<CpuAddress> Walked = Hints.Homes;
  if (FindBoard(Layout.Mapper) != nullptr) {
    const CartridgeAnalysis First = Analyse(Image, Layout, Hints, Hints.Homes);
    Seen = First.Sightings.MostSeen(Layout.BankCount);
    Walked = First.Homes;
  }
  const std::vector<std::optional<CpuAddress>> Logged =
      LoggedWindows(Hints.LogWindows, Hints.RanAsCode, Layout.BankSize, Layout.BankCount);
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
    if (Layout.Fixed[Bank] || Hints.Homes[Bank] != Layout.Homes[Bank]) continue;
    const std::optional<CpuAddress> Where = Seen[Bank] ? Seen[Bank] : Logged[Bank];
    if (!Where || (*Where == Hints.Homes[Bank] && *Where == Walked[Bank])) continue;
    const PrgWindow& Window = Layout.WindowAt(*Where);
    if (Window.Base != *Where || Window.FixedBank) continue;
    Hints.Homes[Bank] = *Where;
    Hints.Settled[Bank] = true;
  }
}

const PlacedElsewhere* ElsewhereAt(const CartridgeAnalysis& Analysis, std::size_t From) {
  const auto It = std::lower_bound(
      Analysis.Elsewhere.begin(), Analysis.Elsewhere.end(), From,
      [](const PlacedElsewhere& Each, std::size_t Key) { return Each.From < Key; });
  return It != Analysis.Elsewhere.end() && It->From == From ? &*It : nullptr;
}

CartridgeAnalysis AnalyseCartridge(const Cartridge& Image, const PrgLayout& Layout,
                                   const AnalysisHints& Hints) {
  if (Hints.Homes.size() == Layout.BankCount) return Analyse(Image, Layout, Hints, Hints.Homes);
  AnalysisHints Placed = Hints;
  PlaceBanksInto(Image, Layout, Placed);
  return Analyse(Image, Layout, Placed, Placed.Homes);
}
