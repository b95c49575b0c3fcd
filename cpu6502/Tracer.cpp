#include "Tracer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "OpcodeMap.h"
#include "PendingList.h"
#include "TextFile.h"

namespace {

enum class Action : Byte { Step, Branch, Call, Jump, Return };

struct TracerEntry {
  Action Kind = Action::Step;
  FlagState FlagKnowledge::*Flag = nullptr;  // the flag a branch tests
  FlagState TakenWhen = FlagState::Unknown;  // the value for which it is always taken
};

struct InterpretedOpcode {
  Byte Opcode;
  TracerEntry Entry;
};

// The opcodes the walk interprets itself; every other one is stepped over by its length.
// The $80 "BRA" is not among them: it is passed over like any two-byte instruction.
constexpr InterpretedOpcode Interpreted[] = {
    {0x10, {Action::Branch, &FlagKnowledge::N, FlagState::Clear}},  // BPL
    {0x30, {Action::Branch, &FlagKnowledge::N, FlagState::Set}},    // BMI
    {0x50, {Action::Branch, &FlagKnowledge::V, FlagState::Clear}},  // BVC
    {0x70, {Action::Branch, &FlagKnowledge::V, FlagState::Set}},    // BVS
    {0x90, {Action::Branch, &FlagKnowledge::C, FlagState::Clear}},  // BCC
    {0xB0, {Action::Branch, &FlagKnowledge::C, FlagState::Set}},    // BCS
    {0xD0, {Action::Branch, &FlagKnowledge::Z, FlagState::Clear}},  // BNE
    {0xF0, {Action::Branch, &FlagKnowledge::Z, FlagState::Set}},    // BEQ
    {0x20, {Action::Call}},                                         // JSR
    {0x4C, {Action::Jump}},                                         // JMP absolute
    {0x40, {Action::Return}},                                       // RTI
    {0x60, {Action::Return}},                                       // RTS
};

struct Tables {
  std::array<TracerEntry, 256> Entries{};
  std::array<Byte, 256> Lengths{};
  Tables() {
    for (const auto& [Opcode, Entry] : Interpreted) Entries[Opcode] = Entry;
    for (int Opcode = 0; Opcode < 256; ++Opcode)
      Lengths[static_cast<std::size_t>(Opcode)] =
          static_cast<Byte>(InstructionLength(static_cast<Byte>(Opcode)));
  }
};
const Tables& OpcodeTables() {
  static const Tables Lookup;
  return Lookup;
}

constexpr int FlagCombinations = 81;

std::uint32_t StateKey(Address At, int FlagIndex) {
  return static_cast<std::uint32_t>(At) * FlagCombinations + static_cast<std::uint32_t>(FlagIndex);
}

struct PendingAdd {
  Address Target;
  bool ToSubroutines;  // JSR targets; branch and jump targets otherwise
};

// The states a walk goes round for ever once it gets there, from the state where the walk
// that found them first came back. A later walk that reaches any of them (the walk only
// moves forward, so it stays on them) ends where it reached them, having made every note
// of the cycle once, in order from there.
struct Cycle {
  std::uint32_t Length = 0;  // states once round
  std::vector<PendingAdd> Notes;
  std::vector<std::uint32_t> NotePositions;
  std::array<BlockTable::AddressMap, 2> Targets{};  // indexed by ToSubroutines
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> PositionsOf;  // of a note
  bool HasZeroRun = false;
  Address ZeroFrom = 0;  // the cycle passes the zero bytes from here up to $BFFF
  int ZeroFlagIndex = 0;
  std::uint32_t ZeroPosition = 0;
};

std::uint32_t NoteKey(const PendingAdd& Note) {
  return static_cast<std::uint32_t>(Note.ToSubroutines) << 16 | Note.Target;
}

// One walk from a start address with given flag knowledge. A walk depends on nothing else
// (Memory does not change during a trace), so walks are remembered and replayed.
struct Walk {
  Address Stop = 0;
  FlagKnowledge EndFlags;
  bool Looped = false;
  std::vector<PendingAdd> Adds;  // in walk order, up to where the walk joined a cycle
  int CycleId = -1;              // the cycle it joined, if any, and where
  std::uint32_t CycleEntry = 0;
  bool FoundCycle = false;       // the walk itself went round the cycle, making its adds
};

// A state passed by a walk that remembers where it has been.
struct Step {
  Address At;
  int FlagIndex;
  bool ZeroRun;             // the zero bytes from At up to $BFFF
  std::size_t FirstNote;    // index in the walk's notes of this step's note, if it makes one
};

class Tracer {
 public:
  explicit Tracer(CPU6502& State) : Cpu(State) {
    LowMemoryZero = true;
    for (std::size_t At = 0; At < BankWindowBase && LowMemoryZero; At += sizeof(std::uint64_t)) {
      std::uint64_t Word = 0;
      std::memcpy(&Word, &Cpu.Memory[At], sizeof Word);
      LowMemoryZero = Word == 0;
    }
  }

  TraceReport Run();

 private:
  bool AddPending(PendingList& List, Address At);
  void ReplayCycle(const Cycle& Joined, std::uint32_t Entry);
  const Walk& WalkFrom(Address Start, const FlagKnowledge& Flags);
  Walk WalkPlain(Address Start, FlagKnowledge Flags);
  void StartRemembering();
  bool JoinCycle(Walk& ThisWalk, Address At, const FlagKnowledge& Flags, bool InZeroRun);
  void RecordCycle(Walk& ThisWalk, std::size_t FirstStep, bool BackInZeroRun);
  bool MarkVisited(Address At, int FlagIndex);
  std::optional<Address> EnterZeroRun(Address At, int FlagIndex);
  void Note(Walk& ThisWalk, Address Target, bool ToSubroutines);

  CPU6502& Cpu;
  PendingList BranchTargets;
  PendingList SubroutineEntries;
  bool LowMemoryZero = false;

  // What the adds of the block being walked took, to see whether it changed anything.
  std::size_t Accepted = 0;
  PendingList* LastAcceptedList = nullptr;
  Address LastAccepted = 0;

  // Walks by start and flags; a walk with a very long list of notes is not kept.
  static constexpr std::size_t KeptNotesLimit = 4096;
  std::deque<Walk> Walks;
  std::unordered_map<std::uint32_t, std::size_t> WalkIndex;
  Walk Unkept;

  std::vector<Cycle> Cycles;
  // Where the cycles pass, by address: most addresses have at most one cycle state, kept here;
  // the rest are looked up by state.
  struct CyclePlace {
    std::uint8_t FlagIndexAfterOne = 0;  // 0: none; MoreThanOne: look in CycleStates
    int Id = 0;
    std::uint32_t Position = 0;
  };
  static constexpr std::uint8_t MoreThanOne = 0xFF;
  std::vector<CyclePlace> CyclePlaces;
  std::unordered_map<std::uint32_t, std::pair<int, std::uint32_t>> CycleStates;

  // What a remembering walk has passed, told apart by the walk's serial number instead of
  // being cleared; allocated only when a walk first goes round the whole address space.
  std::uint32_t Serial = 0;
  std::vector<std::uint32_t> VisitStamp;
  std::vector<std::array<std::uint64_t, 2>> VisitSeen;  // one bit per flag combination
  struct ZeroRun {
    Address From;
    int FlagIndex;
  };
  std::vector<ZeroRun> ZeroRuns;
  std::vector<Step> Steps;
};

bool Tracer::AddPending(PendingList& List, Address At) {
  if (SubroutineEntries.Contains(At) || List.Contains(At) || Cpu.Blocks.IsInsideBlock(At))
    return false;
  List.Push(At);
  ++Accepted;
  LastAcceptedList = &List;
  LastAccepted = At;
  return true;
}

TraceReport Tracer::Run() {
  TraceReport Report;
  BlockTable& Blocks = Cpu.Blocks;
  Blocks.Clear();

  Cpu.PC = 0xFFF9;
  AddPending(SubroutineEntries, Cpu.FetchWord());  // NMI
  --Cpu.PC;
  AddPending(SubroutineEntries, Cpu.FetchWord());  // RESET
  --Cpu.PC;
  Cpu.PC = Cpu.FetchWord();  // IRQ: walked first, without the add rule
  Blocks.Begin(Cpu.PC, 0);
  PendingList* TakenFrom = nullptr;

  for (;;) {
    const Address Start = Cpu.PC;
    const FlagKnowledge FlagsBefore = Cpu.Flags;
    Accepted = 0;
    LastAcceptedList = nullptr;
    const Walk& ThisWalk = WalkFrom(Start, FlagsBefore);
    Cpu.Flags = ThisWalk.EndFlags;
    Cpu.PC = static_cast<Address>(ThisWalk.Stop - 1);  // on the block's last byte
    const bool Covered = Blocks.Close(ThisWalk.Stop);
    if (ThisWalk.Looped) ++Report.LoopsClosed;

    // A block that put back just the address it was taken from, with the flags it began with
    // and no new covered bytes, leaves the trace as it found it: every block from here on is
    // the same one until the table is full.
    if (TakenFrom && Accepted == 1 && LastAcceptedList == TakenFrom && LastAccepted == Start &&
        ThisWalk.EndFlags == FlagsBefore && !Covered) {
      const Byte BlockKind = Blocks[Blocks.BlockCount() - 1].Kind;
      while (!Blocks.IsFull()) {
        Blocks.Begin(Start, BlockKind);
        Blocks.Close(ThisWalk.Stop);
        if (ThisWalk.Looped) ++Report.LoopsClosed;
      }
    }

    if (Blocks.IsFull()) {
      Report.TableFull = !BranchTargets.Empty() || !SubroutineEntries.Empty();
      BranchTargets.Clear();
      SubroutineEntries.Clear();
      break;
    }
    Address Next = 0;
    if (BranchTargets.Pop(Next)) {
      TakenFrom = &BranchTargets;
      Blocks.Begin(Next, 1);
    } else if (SubroutineEntries.Pop(Next)) {
      TakenFrom = &SubroutineEntries;
      Blocks.Begin(Next, 0);
    } else {
      break;
    }
    Cpu.PC = Next;
  }
  return Report;
}

// Adds the cycle's notes once round from Entry, as a walk that goes round it would. Only
// notes whose target the add rule would take now can change anything (nothing but these adds
// happens meanwhile, and they only make the lists longer), so those are found a word of
// addresses at a time and then added in walk order.
void Tracer::ReplayCycle(const Cycle& Joined, std::uint32_t Entry) {
  const auto& Covered = Cpu.Blocks.CoveredAddresses();
  const auto& Subroutines = SubroutineEntries.Addresses();
  const auto& Branches = BranchTargets.Addresses();
  std::vector<std::pair<std::uint32_t, PendingAdd>> Candidates;
  for (const bool ToSubroutines : {false, true}) {
    const auto& Targets = Joined.Targets[ToSubroutines ? 1 : 0];
    for (std::size_t Word = 0; Word < Targets.size(); ++Word) {
      std::uint64_t Free = Targets[Word] & ~Covered[Word] & ~Subroutines[Word];
      if (!ToSubroutines) Free &= ~Branches[Word];
      while (Free != 0) {
        const auto Target =
            static_cast<Address>(Word * 64 + static_cast<std::size_t>(std::countr_zero(Free)));
        Free &= Free - 1;
        const PendingAdd Add{Target, ToSubroutines};
        std::uint32_t First = Joined.Length;
        for (const std::uint32_t Position : Joined.PositionsOf.at(NoteKey(Add)))
          First = std::min(First, (Position + Joined.Length - Entry) % Joined.Length);
        Candidates.emplace_back(First, Add);
      }
    }
  }
  std::sort(Candidates.begin(), Candidates.end(),
            [](const auto& Left, const auto& Right) { return Left.first < Right.first; });
  for (const auto& [Order, Add] : Candidates)
    AddPending(Add.ToSubroutines ? SubroutineEntries : BranchTargets, Add.Target);
}

// Walks from Start, making the walk's adds as it goes, or replays the adds of the same walk
// made before.
const Walk& Tracer::WalkFrom(Address Start, const FlagKnowledge& Flags) {
  const std::uint32_t Key = StateKey(Start, Flags.Index());
  if (const auto Found = WalkIndex.find(Key); Found != WalkIndex.end()) {
    const Walk& Known = Walks[Found->second];
    for (const PendingAdd& Add : Known.Adds)
      AddPending(Add.ToSubroutines ? SubroutineEntries : BranchTargets, Add.Target);
    if (Known.CycleId >= 0)
      ReplayCycle(Cycles[static_cast<std::size_t>(Known.CycleId)], Known.CycleEntry);
    return Known;
  }
  Walk New = WalkPlain(Start, Flags);
  if (New.CycleId >= 0 && !New.FoundCycle)
    ReplayCycle(Cycles[static_cast<std::size_t>(New.CycleId)], New.CycleEntry);
  if (New.Adds.size() > KeptNotesLimit) {
    Unkept = std::move(New);
    return Unkept;
  }
  WalkIndex.emplace(Key, Walks.size());
  Walks.push_back(std::move(New));
  return Walks.back();
}

// Going forward until RTS, RTI, JMP, a branch known to be taken, or a return to a state
// (address and flag knowledge) already passed in this walk: from there the walk could only
// repeat itself for ever, so it is closed just before that address. The walk only moves
// forward, so it can come back only after going once round the whole address space: only
// from then on are the states it passes checked.
Walk Tracer::WalkPlain(Address Start, FlagKnowledge Flags) {
  const Tables& Lookup = OpcodeTables();
  const auto& Bytes = Cpu.Memory;
  Walk ThisWalk;
  Steps.clear();
  bool Remember = false;
  std::size_t Travelled = 0;
  Address At = Start;
  for (;;) {
    // Below the bank every byte is a BRK: one byte, no flag effect, nothing to follow.
    const bool InZeroRun = LowMemoryZero && At < BankWindowBase;
    // A return inside the zero bytes lies as far on as the run reaches.
    const std::size_t Reach = InZeroRun ? Travelled + (BankWindowBase - At) : Travelled;
    if (!Remember && Reach >= AddressSpaceSize) {
      StartRemembering();
      Remember = true;
    }
    if (InZeroRun) {
      if (JoinCycle(ThisWalk, At, Flags, true)) break;
      if (Remember) {
        if (const auto Repeat = EnterZeroRun(At, Flags.Index())) {
          ThisWalk.Stop = *Repeat;
          ThisWalk.Looped = true;
          for (std::size_t Index = Steps.size(); Index-- > 0;) {
            if (Steps[Index].ZeroRun && Steps[Index].FlagIndex == Flags.Index()) {
              Steps.push_back({At, Flags.Index(), true, ThisWalk.Adds.size()});
              RecordCycle(ThisWalk, Index, true);
              break;
            }
          }
          break;
        }
      }
      Steps.push_back({At, Flags.Index(), true, ThisWalk.Adds.size()});
      Travelled += BankWindowBase - At;
      At = BankWindowBase;
      continue;
    }
    if (JoinCycle(ThisWalk, At, Flags, false)) break;
    if (Remember && MarkVisited(At, Flags.Index())) {
      ThisWalk.Stop = At;
      ThisWalk.Looped = true;
      for (std::size_t Index = Steps.size(); Index-- > 0;) {
        if (!Steps[Index].ZeroRun && Steps[Index].At == At &&
            Steps[Index].FlagIndex == Flags.Index()) {
          RecordCycle(ThisWalk, Index, false);
          break;
        }
      }
      break;
    }
    Steps.push_back({At, Flags.Index(), false, ThisWalk.Adds.size()});
    const Byte Opcode = Bytes[At];
    const TracerEntry& Entry = Lookup.Entries[Opcode];
    const auto Next = static_cast<Address>(At + Lookup.Lengths[Opcode]);
    Travelled += Lookup.Lengths[Opcode];
    if (Entry.Kind == Action::Step) {
      Flags.ApplyFlagEffect(Opcode, Bytes[static_cast<Address>(At + 1)]);
      At = Next;
      continue;
    }
    if (Entry.Kind == Action::Return) {
      ThisWalk.Stop = Next;
      break;
    }
    if (Entry.Kind == Action::Branch) {
      const auto Offset = static_cast<std::int8_t>(Bytes[static_cast<Address>(At + 1)]);
      Note(ThisWalk, static_cast<Address>(Next + Offset), false);
      At = Next;
      if (Flags.*Entry.Flag == Entry.TakenWhen) {
        ThisWalk.Stop = At;
        break;
      }
      continue;
    }
    const auto Target = static_cast<Address>(Bytes[static_cast<Address>(At + 1)] |
                                             Bytes[static_cast<Address>(At + 2)] << 8);
    Note(ThisWalk, Target, Entry.Kind == Action::Call);
    At = Next;
    if (Entry.Kind == Action::Jump) {
      ThisWalk.Stop = At;
      break;
    }
  }
  ThisWalk.EndFlags = Flags;
  return ThisWalk;
}

// Marks the states the walk has passed so far, which it may now come back to.
void Tracer::StartRemembering() {
  if (VisitStamp.empty()) {
    VisitStamp.resize(AddressSpaceSize);
    VisitSeen.resize(AddressSpaceSize);
  }
  ++Serial;
  ZeroRuns.clear();
  for (const Step& Passed : Steps) {
    if (Passed.ZeroRun)
      ZeroRuns.push_back({Passed.At, Passed.FlagIndex});
    else
      MarkVisited(Passed.At, Passed.FlagIndex);
  }
}

// Ends the walk if the state at At lies on a known cycle: it is where the walk would first
// come back to.
bool Tracer::JoinCycle(Walk& ThisWalk, Address At, const FlagKnowledge& Flags, bool InZeroRun) {
  if (Cycles.empty()) return false;
  const int FlagIndex = Flags.Index();
  if (InZeroRun) {
    for (std::size_t Id = 0; Id < Cycles.size(); ++Id) {
      const Cycle& Candidate = Cycles[Id];
      if (!Candidate.HasZeroRun || Candidate.ZeroFlagIndex != FlagIndex) continue;
      ThisWalk.Stop = std::max(At, Candidate.ZeroFrom);
      ThisWalk.CycleId = static_cast<int>(Id);
      ThisWalk.CycleEntry = Candidate.ZeroPosition;
      ThisWalk.Looped = true;
      return true;
    }
    return false;
  }
  const CyclePlace& Place = CyclePlaces[At];
  if (Place.FlagIndexAfterOne == 0) return false;
  if (Place.FlagIndexAfterOne == MoreThanOne) {
    const auto Found = CycleStates.find(StateKey(At, FlagIndex));
    if (Found == CycleStates.end()) return false;
    ThisWalk.CycleId = Found->second.first;
    ThisWalk.CycleEntry = Found->second.second;
  } else {
    if (Place.FlagIndexAfterOne != FlagIndex + 1) return false;
    ThisWalk.CycleId = Place.Id;
    ThisWalk.CycleEntry = Place.Position;
  }
  ThisWalk.Stop = At;
  ThisWalk.Looped = true;
  return true;
}

// The steps from FirstStep on are a cycle: keep it for later walks, and move their notes
// from the walk's own list to the cycle. When the walk came back in the zero bytes, its last
// step is that arrival: the cycle passes the zero bytes from there on, whether the arrival
// was above the first pass there (the bytes below it were only the way in) or below it (the
// bytes between are passed on every round).
void Tracer::RecordCycle(Walk& ThisWalk, std::size_t FirstStep, bool BackInZeroRun) {
  if (CyclePlaces.empty()) CyclePlaces.resize(AddressSpaceSize);
  const auto Id = static_cast<int>(Cycles.size());
  Cycle& New = Cycles.emplace_back();
  const std::size_t FirstNote = Steps[FirstStep].FirstNote;
  const std::size_t EndStep = BackInZeroRun ? Steps.size() - 1 : Steps.size();
  New.Length = static_cast<std::uint32_t>(EndStep - FirstStep);
  for (std::size_t Index = FirstStep; Index < EndStep; ++Index) {
    const Step& Passed = Steps[Index];
    const auto Position = static_cast<std::uint32_t>(Index - FirstStep);
    if (Passed.ZeroRun) {
      New.HasZeroRun = true;
      New.ZeroFrom = Passed.At;
      New.ZeroFlagIndex = Passed.FlagIndex;
      New.ZeroPosition = Position;
    } else {
      CyclePlace& Place = CyclePlaces[Passed.At];
      CycleStates.emplace(StateKey(Passed.At, Passed.FlagIndex), std::make_pair(Id, Position));
      if (Place.FlagIndexAfterOne == 0)
        Place = {static_cast<std::uint8_t>(Passed.FlagIndex + 1), Id, Position};
      else
        Place.FlagIndexAfterOne = MoreThanOne;
    }
    const std::size_t NoteEnd =
        Index + 1 < Steps.size() ? Steps[Index + 1].FirstNote : ThisWalk.Adds.size();
    for (std::size_t NoteIndex = Passed.FirstNote; NoteIndex < NoteEnd; ++NoteIndex) {
      const PendingAdd& Made = ThisWalk.Adds[NoteIndex];
      New.Notes.push_back(Made);
      New.NotePositions.push_back(Position);
      New.Targets[Made.ToSubroutines ? 1 : 0][Made.Target >> 6] |= std::uint64_t{1}
                                                                    << (Made.Target & 63);
      New.PositionsOf[NoteKey(Made)].push_back(Position);
    }
  }
  if (BackInZeroRun) New.ZeroFrom = Steps.back().At;
  ThisWalk.Adds.resize(FirstNote);
  ThisWalk.CycleId = Id;
  ThisWalk.CycleEntry = 0;
  ThisWalk.FoundCycle = true;
}

bool Tracer::MarkVisited(Address At, int FlagIndex) {
  if (VisitStamp[At] != Serial) {
    VisitStamp[At] = Serial;
    VisitSeen[At] = {0, 0};
  }
  std::uint64_t& Word = VisitSeen[At][static_cast<std::size_t>(FlagIndex >> 6)];
  const std::uint64_t Bit = std::uint64_t{1} << (FlagIndex & 63);
  const bool Seen = (Word & Bit) != 0;
  Word |= Bit;
  return Seen;
}

// The zero bytes from At up to $BFFF are all passed with the same flags. Returns the first of
// them that this walk already passed with these flags, if any.
std::optional<Address> Tracer::EnterZeroRun(Address At, int FlagIndex) {
  std::optional<Address> Repeat;
  for (const ZeroRun& Earlier : ZeroRuns) {
    if (Earlier.FlagIndex != FlagIndex) continue;
    const Address First = std::max(Earlier.From, At);
    if (!Repeat || First < *Repeat) Repeat = First;
  }
  if (!Repeat) ZeroRuns.push_back({At, FlagIndex});
  return Repeat;
}

// Makes the add at once, and notes it for a replay of the same walk. A target inside a
// completed block is refused by every later add of this trace (blocks are only ever added),
// so it is not noted at all.
void Tracer::Note(Walk& ThisWalk, Address Target, bool ToSubroutines) {
  if (Cpu.Blocks.IsInsideBlock(Target)) return;
  AddPending(ToSubroutines ? SubroutineEntries : BranchTargets, Target);
  ThisWalk.Adds.push_back({Target, ToSubroutines});
}

}  // namespace

std::string BlockFileText(const BlockTable& Blocks) {
  std::string Text;
  Text.reserve(Blocks.BlockCount() * 11);
  for (std::size_t I = 0; I < Blocks.BlockCount(); ++I)
    Text += HexWord(Blocks[I].Start) + " " + HexWord(Blocks[I].Stop) + "\r\n";
  return Text;
}

TraceReport TraceCode(CPU6502& Cpu, const std::string& BlockFilePath) {
  auto Walker = std::make_unique<Tracer>(Cpu);
  const TraceReport Report = Walker->Run();
  Walker.reset();
  WriteTextFile(BlockFilePath, BlockFileText(Cpu.Blocks));
  return Report;
}
