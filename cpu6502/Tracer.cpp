#include "Tracer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <memory>
#include <new>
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

constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t Open = None - 1;  // the track of the walk under way

struct PendingAdd {
  Address Target;
  bool ToSubroutines;  // JSR targets; branch and jump targets otherwise
};

std::uint32_t NoteKey(const PendingAdd& Note) {
  return static_cast<std::uint32_t>(Note.ToSubroutines) << 16 | Note.Target;
}

// One state of a walk: the instruction at At, or the zero bytes from At up to To - 1, all
// passed with the same flags (below the bank every byte is a BRK: one byte, no flag effect,
// nothing to follow). A walk depends only on its state, so every state is walked once per
// trace: later walks that come to it follow what was found the first time.
struct State {
  Address At = 0;
  std::uint32_t To = 0;  // zero bytes: one past the last; 0 for an instruction
  FlagKnowledge Flags;   // on arrival
};

// Where to look up the notes of a long track by target instead of one by one.
struct TargetSummary {
  std::array<BlockTable::AddressMap, 2> Targets{};  // indexed by ToSubroutines
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> DepthsOf;
};

// A run of states that walks pass in order, and what comes after its last state. A state's
// depth is how many states of the track follow it, so the track can grow at its front.
struct Track {
  enum class Ending : Byte { Stops, Joins, Loops };
  std::vector<State> States;              // by depth: the last state first
  std::vector<PendingAdd> Notes;          // by depth of the state that made them
  std::vector<std::uint32_t> NoteDepths;  // never decreasing
  std::unique_ptr<TargetSummary> Summary;
  Ending End = Ending::Stops;
  // Stops: the walk ends after the last state. Loops: the first state follows the last.
  Address Stop = 0;
  FlagKnowledge EndFlags;
  // Joins: the walk goes on at NextAt, in the state of track Next at depth NextDepth.
  std::uint32_t Next = None;
  std::uint32_t NextDepth = 0;
  Address NextAt = 0;
};

// Where a walk ends when it comes to a state that an earlier walk passed.
struct Outcome {
  Address Stop = 0;
  FlagKnowledge EndFlags;
  bool Looped = false;
};

// A reference to where a state lies: in a closed track by depth, or in the walk under way by
// its position.
struct Place {
  std::uint32_t Track = None;
  std::uint32_t Index = 0;
};

class Tracer {
 public:
  explicit Tracer(CPU6502& Analysis) : Cpu(Analysis) {
    LowMemoryZero = true;
    for (std::size_t At = 0; At < BankWindowBase && LowMemoryZero; At += sizeof(std::uint64_t)) {
      std::uint64_t Word = 0;
      std::memcpy(&Word, &Cpu.Memory[At], sizeof Word);
      LowMemoryZero = Word == 0;
    }
    if (!Heads) throw std::bad_alloc();
  }

  TraceReport Run();

 private:
  bool AddPending(PendingList& List, Address At);
  Outcome Walk(Address Start, FlagKnowledge Flags);
  Place Find(Address At, int FlagIndex) const;
  Place FindZero(Address At, int FlagIndex, Address& Upper) const;
  void Register(Address At, std::uint32_t To, const FlagKnowledge& Flags);
  void Note(Address Target, bool ToSubroutines);
  void SplitOpenZeroRun(std::uint32_t Position, Address At);
  std::uint32_t CloseOpen(std::uint32_t From, std::uint32_t To, Track::Ending End);
  void JoinOpen(Place Joined, Address At);
  Outcome Finish(Place Joined, Address At);
  void Replay(std::uint32_t TrackId, std::uint32_t Depth);
  void ReplayNotes(const Track& Run, std::uint32_t FromDepth, std::uint32_t ToDepth);
  void Summarise(Track& Run, std::size_t FirstNew);

  CPU6502& Cpu;
  PendingList BranchTargets;
  PendingList SubroutineEntries;
  bool LowMemoryZero = false;

  // What the adds of the block being walked took, to see whether it changed anything.
  std::size_t Accepted = 0;
  PendingList* LastAcceptedList = nullptr;
  Address LastAccepted = 0;

  std::vector<Track> Tracks;
  // The walk under way, in walk order.
  std::vector<State> OpenStates;
  std::vector<PendingAdd> OpenNotes;
  std::vector<std::uint32_t> OpenNotePositions;

  // Every state passed, by address and flags: a list per address of instruction states, and
  // a list per flag combination of zero runs.
  struct Node {
    std::uint8_t FlagIndex;
    Place Where;
    std::uint32_t Next;
  };
  // The first node of each address, counted from 1 so that a fresh, all-zero list is empty;
  // the calloc'd pages cost nothing until an address is used.
  struct FreeMemory {
    void operator()(std::uint32_t* Memory) const { std::free(Memory); }
  };
  std::unique_ptr<std::uint32_t[], FreeMemory> Heads{
      static_cast<std::uint32_t*>(std::calloc(AddressSpaceSize, sizeof(std::uint32_t)))};
  std::vector<Node> Nodes;
  struct ZeroPiece {
    Address From;
    std::uint32_t To;
    std::uint8_t FlagIndex;
    Place Where;
  };
  std::vector<ZeroPiece> ZeroPieces;
  std::vector<std::uint32_t> OpenNodes;   // nodes and pieces of the walk under way
  std::vector<std::uint32_t> OpenPieces;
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
    const Outcome Walked = Walk(Start, FlagsBefore);

    Cpu.Flags = Walked.EndFlags;
    Cpu.PC = static_cast<Address>(Walked.Stop - 1);  // on the block's last byte
    const bool Covered = Blocks.Close(Walked.Stop);
    if (Walked.Looped) ++Report.LoopsClosed;

    // A block that put back just the address it was taken from, with the flags it began with
    // and no new covered bytes, leaves the trace as it found it: every block from here on is
    // the same one until the table is full.
    if (TakenFrom && Accepted == 1 && LastAcceptedList == TakenFrom && LastAccepted == Start &&
        Walked.EndFlags == FlagsBefore && !Covered) {
      const Byte BlockKind = Blocks[Blocks.BlockCount() - 1].Kind;
      while (!Blocks.IsFull()) {
        Blocks.Begin(Start, BlockKind);
        Blocks.Close(Walked.Stop);
        if (Walked.Looped) ++Report.LoopsClosed;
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

// Goes forward from Start until RTS, RTI, JMP or a branch known to be taken ends the walk, or
// until it comes to a state (address and flag knowledge) it passed before: from there it could
// only repeat itself for ever, so it is closed just before that address. A state that an
// earlier walk passed leads where it led then, with the same adds, so the walk follows the
// earlier one's track from there instead of walking it again. Makes the walk's adds.
Outcome Tracer::Walk(Address Start, FlagKnowledge Flags) {
  const Tables& Lookup = OpcodeTables();
  const auto& Bytes = Cpu.Memory;
  OpenStates.clear();
  OpenNotes.clear();
  OpenNotePositions.clear();
  OpenNodes.clear();
  OpenPieces.clear();
  Address At = Start;
  for (;;) {
    Place Seen;
    if (LowMemoryZero && At < BankWindowBase) {
      Address Upper = 0;
      Seen = FindZero(At, Flags.Index(), Upper);
      if (Seen.Track == None) {
        Register(At, Upper, Flags);
        At = Upper;
        continue;
      }
      if (Seen.Track == Open && OpenStates[Seen.Index].At < At) {
        SplitOpenZeroRun(Seen.Index, At);
        ++Seen.Index;
      }
    } else {
      Seen = Find(At, Flags.Index());
    }
    if (Seen.Track == Open) {
      // Back where this walk has been: the states from there on go round for ever.
      const auto Length = static_cast<std::uint32_t>(OpenStates.size());
      const std::uint32_t LoopId = CloseOpen(Seen.Index, Length, Track::Ending::Loops);
      if (Seen.Index > 0) {
        Track& Lead = Tracks[CloseOpen(0, Seen.Index, Track::Ending::Joins)];
        Lead.Next = LoopId;
        Lead.NextDepth = Length - 1 - Seen.Index;
        Lead.NextAt = At;
      }
      return {At, Flags, true};
    }
    if (Seen.Track != None) {
      JoinOpen(Seen, At);
      Replay(Seen.Track, Seen.Index);
      return Finish(Seen, At);
    }

    Register(At, 0, Flags);
    const Byte Opcode = Bytes[At];
    const TracerEntry& Entry = Lookup.Entries[Opcode];
    const auto Next = static_cast<Address>(At + Lookup.Lengths[Opcode]);
    std::optional<Address> Stop;
    if (Entry.Kind == Action::Step) {
      Flags.ApplyFlagEffect(Opcode, Bytes[static_cast<Address>(At + 1)]);
    } else if (Entry.Kind == Action::Return) {
      Stop = Next;
    } else if (Entry.Kind == Action::Branch) {
      const auto Offset = static_cast<std::int8_t>(Bytes[static_cast<Address>(At + 1)]);
      Note(static_cast<Address>(Next + Offset), false);
      if (Flags.*Entry.Flag == Entry.TakenWhen) Stop = Next;
    } else {
      Note(static_cast<Address>(Bytes[static_cast<Address>(At + 1)] |
                                Bytes[static_cast<Address>(At + 2)] << 8),
           Entry.Kind == Action::Call);
      if (Entry.Kind == Action::Jump) Stop = Next;
    }
    if (Stop) {
      Track& Ended = Tracks[CloseOpen(0, static_cast<std::uint32_t>(OpenStates.size()),
                                      Track::Ending::Stops)];
      Ended.Stop = *Stop;
      Ended.EndFlags = Flags;
      return {*Stop, Flags, false};
    }
    At = Next;
  }
}

Place Tracer::Find(Address At, int FlagIndex) const {
  for (std::uint32_t Index = Heads[At]; Index != 0; Index = Nodes[Index - 1].Next)
    if (Nodes[Index - 1].FlagIndex == FlagIndex) return Nodes[Index - 1].Where;
  return {};
}

// The zero run that holds At with these flags; when there is none, Upper is where the zero
// bytes from At run into one (or $C000).
Place Tracer::FindZero(Address At, int FlagIndex, Address& Upper) const {
  std::uint32_t Bound = BankWindowBase;
  for (const ZeroPiece& Piece : ZeroPieces) {
    if (Piece.FlagIndex != FlagIndex) continue;
    if (Piece.From <= At && At < Piece.To) return Piece.Where;
    if (Piece.From > At) Bound = std::min<std::uint32_t>(Bound, Piece.From);
  }
  Upper = static_cast<Address>(Bound);
  return {};
}

void Tracer::Register(Address At, std::uint32_t To, const FlagKnowledge& Flags) {
  const Place Where{Open, static_cast<std::uint32_t>(OpenStates.size())};
  const auto FlagIndex = static_cast<std::uint8_t>(Flags.Index());
  OpenStates.push_back({At, To, Flags});
  if (To != 0) {
    OpenPieces.push_back(static_cast<std::uint32_t>(ZeroPieces.size()));
    ZeroPieces.push_back({At, To, FlagIndex, Where});
    return;
  }
  OpenNodes.push_back(static_cast<std::uint32_t>(Nodes.size()));
  Nodes.push_back({FlagIndex, Where, Heads[At]});
  Heads[At] = static_cast<std::uint32_t>(Nodes.size());
}

// Makes the add at once and keeps it with the state that made it. A target inside a completed
// block is refused by every later add of this trace (blocks are only ever added), so it is
// not kept at all.
void Tracer::Note(Address Target, bool ToSubroutines) {
  if (Cpu.Blocks.IsInsideBlock(Target)) return;
  AddPending(ToSubroutines ? SubroutineEntries : BranchTargets, Target);
  OpenNotes.push_back({Target, ToSubroutines});
  OpenNotePositions.push_back(static_cast<std::uint32_t>(OpenStates.size() - 1));
}

// The walk came back into its own zero run above where that run began: the bytes below At
// were only the way in, and the round begins at At.
void Tracer::SplitOpenZeroRun(std::uint32_t Position, Address At) {
  State Upper = OpenStates[Position];
  const std::uint32_t End = Upper.To;
  OpenStates[Position].To = At;
  Upper.At = At;
  Upper.To = End;
  OpenStates.insert(OpenStates.begin() + Position + 1, Upper);
  for (const std::uint32_t Index : OpenNodes)
    if (Nodes[Index].Where.Index > Position) ++Nodes[Index].Where.Index;
  for (const std::uint32_t Index : OpenPieces) {
    ZeroPiece& Piece = ZeroPieces[Index];
    if (Piece.Where.Index > Position) ++Piece.Where.Index;
    else if (Piece.Where.Index == Position) Piece.To = At;
  }
  for (std::uint32_t& NotePosition : OpenNotePositions)
    if (NotePosition > Position) ++NotePosition;
  OpenPieces.push_back(static_cast<std::uint32_t>(ZeroPieces.size()));
  ZeroPieces.push_back({At, End, static_cast<std::uint8_t>(Upper.Flags.Index()),
                        {Open, Position + 1}});
}

// Makes the walk's states From..To-1 a closed track and points their index entries at it.
std::uint32_t Tracer::CloseOpen(std::uint32_t From, std::uint32_t To, Track::Ending End) {
  const auto Id = static_cast<std::uint32_t>(Tracks.size());
  Track& Closed = Tracks.emplace_back();
  Closed.End = End;
  Closed.States.reserve(To - From);
  for (std::uint32_t Position = To; Position-- > From;) Closed.States.push_back(OpenStates[Position]);
  Closed.Notes.reserve(OpenNotes.size());
  Closed.NoteDepths.reserve(OpenNotes.size());
  for (std::size_t Index = OpenNotes.size(); Index-- > 0;) {
    const std::uint32_t Position = OpenNotePositions[Index];
    if (Position < From || Position >= To) continue;
    Closed.Notes.push_back(OpenNotes[Index]);
    Closed.NoteDepths.push_back(To - 1 - Position);
  }
  auto Repoint = [&](Place& Where) {
    if (Where.Track != Open || Where.Index < From || Where.Index >= To) return;
    Where = {Id, To - 1 - Where.Index};
  };
  for (const std::uint32_t Index : OpenNodes) Repoint(Nodes[Index].Where);
  for (const std::uint32_t Index : OpenPieces) Repoint(ZeroPieces[Index].Where);
  Summarise(Closed, 0);
  return Id;
}

// The walk under way runs into an earlier track: its own states lead there. When they lead to
// that track's first state they are put in front of it, so that tracks do not chain up.
void Tracer::JoinOpen(Place Joined, Address At) {
  if (OpenStates.empty()) return;
  Track& Target = Tracks[Joined.Track];
  const auto Length = static_cast<std::uint32_t>(OpenStates.size());
  const bool AtFront = Target.End != Track::Ending::Loops &&
                       Joined.Index + 1 == Target.States.size() &&
                       Target.States.back().At == At;
  if (!AtFront) {
    Track& Lead = Tracks[CloseOpen(0, Length, Track::Ending::Joins)];
    Lead.Next = Joined.Track;
    Lead.NextDepth = Joined.Index;
    Lead.NextAt = At;
    return;
  }
  const auto Base = static_cast<std::uint32_t>(Target.States.size());
  const std::size_t OldNotes = Target.Notes.size();
  for (std::uint32_t Position = Length; Position-- > 0;) Target.States.push_back(OpenStates[Position]);
  for (std::size_t Index = OpenNotes.size(); Index-- > 0;) {
    Target.Notes.push_back(OpenNotes[Index]);
    Target.NoteDepths.push_back(Base + Length - 1 - OpenNotePositions[Index]);
  }
  auto Repoint = [&](Place& Where) {
    if (Where.Track == Open) Where = {Joined.Track, Base + Length - 1 - Where.Index};
  };
  for (const std::uint32_t Index : OpenNodes) Repoint(Nodes[Index].Where);
  for (const std::uint32_t Index : OpenPieces) Repoint(ZeroPieces[Index].Where);
  Summarise(Target, OldNotes);
}

// Where a walk that came to the state at Joined ends.
Outcome Tracer::Finish(Place Joined, Address At) {
  for (;;) {
    const Track& Run = Tracks[Joined.Track];
    if (Run.End == Track::Ending::Loops) return {At, Run.States[Joined.Index].Flags, true};
    if (Run.End == Track::Ending::Stops) return {Run.Stop, Run.EndFlags, false};
    At = Run.NextAt;
    Joined = {Run.Next, Run.NextDepth};
  }
}

// Makes the adds of a walk that comes to the state at Depth of the track, and goes on from
// there as earlier walks did.
void Tracer::Replay(std::uint32_t TrackId, std::uint32_t Depth) {
  for (;;) {
    const Track& Run = Tracks[TrackId];
    ReplayNotes(Run, Depth, 0);
    if (Run.End == Track::Ending::Loops) {
      if (Depth + 1 < Run.States.size())
        ReplayNotes(Run, static_cast<std::uint32_t>(Run.States.size() - 1), Depth + 1);
      return;
    }
    if (Run.End == Track::Ending::Stops) return;
    TrackId = Run.Next;
    Depth = Run.NextDepth;
  }
}

// The adds of the notes made from depth FromDepth down to ToDepth, in walk order. On a long
// track only notes whose target the add rule would take now can change anything (nothing but
// these adds happens meanwhile, and they only make the lists longer), so those are found a
// word of addresses at a time.
void Tracer::ReplayNotes(const Track& Run, std::uint32_t FromDepth, std::uint32_t ToDepth) {
  const auto Begin = static_cast<std::size_t>(
      std::lower_bound(Run.NoteDepths.begin(), Run.NoteDepths.end(), ToDepth) -
      Run.NoteDepths.begin());
  const auto End = static_cast<std::size_t>(
      std::upper_bound(Run.NoteDepths.begin(), Run.NoteDepths.end(), FromDepth) -
      Run.NoteDepths.begin());
  if (!Run.Summary || End - Begin < 512) {
    for (std::size_t Index = End; Index-- > Begin;) {
      const PendingAdd& Add = Run.Notes[Index];
      AddPending(Add.ToSubroutines ? SubroutineEntries : BranchTargets, Add.Target);
    }
    return;
  }
  const auto& Covered = Cpu.Blocks.CoveredAddresses();
  const auto& Subroutines = SubroutineEntries.Addresses();
  const auto& Branches = BranchTargets.Addresses();
  std::vector<std::pair<std::uint32_t, PendingAdd>> Candidates;
  for (const bool ToSubroutines : {false, true}) {
    const auto& Targets = Run.Summary->Targets[ToSubroutines ? 1 : 0];
    for (std::size_t Word = 0; Word < Targets.size(); ++Word) {
      std::uint64_t Free = Targets[Word] & ~Covered[Word] & ~Subroutines[Word];
      if (!ToSubroutines) Free &= ~Branches[Word];
      while (Free != 0) {
        const auto Target =
            static_cast<Address>(Word * 64 + static_cast<std::size_t>(std::countr_zero(Free)));
        Free &= Free - 1;
        const PendingAdd Add{Target, ToSubroutines};
        std::uint32_t Deepest = 0;
        bool Inside = false;
        for (const std::uint32_t Depth : Run.Summary->DepthsOf.at(NoteKey(Add))) {
          if (Depth < ToDepth || Depth > FromDepth) continue;
          Deepest = Inside ? std::max(Deepest, Depth) : Depth;
          Inside = true;
        }
        if (Inside) Candidates.emplace_back(Deepest, Add);
      }
    }
  }
  std::sort(Candidates.begin(), Candidates.end(),
            [](const auto& Left, const auto& Right) { return Left.first > Right.first; });
  for (const auto& [Depth, Add] : Candidates)
    AddPending(Add.ToSubroutines ? SubroutineEntries : BranchTargets, Add.Target);
}

// Keeps the summary of a long track up to date with its notes from FirstNew on.
void Tracer::Summarise(Track& Run, std::size_t FirstNew) {
  if (Run.Notes.size() < 1024) return;
  if (!Run.Summary) {
    Run.Summary = std::make_unique<TargetSummary>();
    FirstNew = 0;
  }
  TargetSummary& Summary = *Run.Summary;
  for (std::size_t Index = FirstNew; Index < Run.Notes.size(); ++Index) {
    const PendingAdd& Made = Run.Notes[Index];
    Summary.Targets[Made.ToSubroutines ? 1 : 0][Made.Target >> 6] |= std::uint64_t{1}
                                                                      << (Made.Target & 63);
    Summary.DepthsOf[NoteKey(Made)].push_back(Run.NoteDepths[Index]);
  }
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
