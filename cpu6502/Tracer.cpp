#include "Tracer.h"

#include <algorithm>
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

struct PendingAdd {
  Address Target;
  bool ToSubroutines;  // JSR targets; branch and jump targets otherwise
};

// One walk from a start address with given flag knowledge. A walk depends on nothing else
// (Memory does not change during a trace), so walks are remembered and replayed.
struct Walk {
  Address Stop = 0;
  FlagKnowledge EndFlags;
  bool Looped = false;
  std::vector<PendingAdd> Adds;  // first occurrences, in walk order: a repeat is always refused
};

class Tracer {
 public:
  explicit Tracer(CPU6502& State)
      : Cpu(State),
        VisitStamp(AddressSpaceSize),
        VisitSeen(AddressSpaceSize),
        AddStamp{std::vector<std::uint32_t>(AddressSpaceSize),
                 std::vector<std::uint32_t>(AddressSpaceSize)} {
    LowMemoryZero = std::all_of(Cpu.Memory.begin(), Cpu.Memory.begin() + BankWindowBase,
                                [](Byte Value) { return Value == 0; });
  }

  TraceReport Run();

 private:
  bool AddPending(PendingList& List, Address At);
  std::size_t WalkFrom(Address Start, const FlagKnowledge& Flags);
  Walk WalkPlain(Address Start, FlagKnowledge Flags);
  bool MarkVisited(Address At, int FlagIndex);
  std::optional<Address> EnterZeroRun(Address At, int FlagIndex);
  void Note(Walk& ThisWalk, Address Target, bool ToSubroutines);

  CPU6502& Cpu;
  PendingList BranchTargets;
  PendingList SubroutineEntries;
  bool LowMemoryZero = false;

  std::vector<Walk> Walks;
  std::unordered_map<std::uint32_t, std::size_t> WalkIndex;

  // Per-walk scratch, told apart by the walk's serial number instead of being cleared.
  std::uint32_t Serial = 0;
  std::vector<std::uint32_t> VisitStamp;
  std::vector<std::array<std::uint64_t, 2>> VisitSeen;  // one bit per flag combination
  struct ZeroRun {
    Address From;
    int FlagIndex;
  };
  std::vector<ZeroRun> ZeroRuns;
  std::array<std::vector<std::uint32_t>, 2> AddStamp;
};

bool Tracer::AddPending(PendingList& List, Address At) {
  if (SubroutineEntries.Contains(At) || List.Contains(At) ||
      Cpu.Blocks.IsInsideBlock(At))
    return false;
  List.Push(At);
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
    const Walk& ThisWalk = Walks[WalkFrom(Start, FlagsBefore)];

    PendingList* LastAcceptedList = nullptr;
    std::size_t AcceptedCount = 0;
    Address LastAccepted = 0;
    for (const PendingAdd& Add : ThisWalk.Adds) {
      PendingList& List = Add.ToSubroutines ? SubroutineEntries : BranchTargets;
      if (AddPending(List, Add.Target)) {
        ++AcceptedCount;
        LastAccepted = Add.Target;
        LastAcceptedList = &List;
      }
    }
    Cpu.Flags = ThisWalk.EndFlags;
    Cpu.PC = static_cast<Address>(ThisWalk.Stop - 1);  // on the block's last byte
    const bool Covered = Blocks.Close(ThisWalk.Stop);
    if (ThisWalk.Looped) ++Report.LoopsClosed;

    // A block that put back just the address it was taken from, with the flags it began with
    // and no new covered bytes, leaves the trace as it found it: every block from here on is
    // the same one until the table is full.
    if (TakenFrom && AcceptedCount == 1 && LastAcceptedList == TakenFrom && LastAccepted == Start &&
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

std::size_t Tracer::WalkFrom(Address Start, const FlagKnowledge& Flags) {
  const auto Key = static_cast<std::uint32_t>(Start) * FlagCombinations +
                   static_cast<std::uint32_t>(Flags.Index());
  const auto [Found, Inserted] = WalkIndex.try_emplace(Key, Walks.size());
  if (Inserted) Walks.push_back(WalkPlain(Start, Flags));
  return Found->second;
}

// Going forward until RTS, RTI, JMP, a branch known to be taken, or a return to an address
// already started in this walk with the same flag knowledge: from there the walk could only
// repeat itself for ever, so it is closed just before that address.
Walk Tracer::WalkPlain(Address Start, FlagKnowledge Flags) {
  const Tables& Lookup = OpcodeTables();
  const auto& Bytes = Cpu.Memory;
  Walk ThisWalk;
  ++Serial;
  ZeroRuns.clear();
  Address At = Start;
  for (;;) {
    // Below the bank every byte is a BRK: one byte, no flag effect, nothing to follow.
    if (LowMemoryZero && At < BankWindowBase) {
      if (const auto Repeat = EnterZeroRun(At, Flags.Index())) {
        ThisWalk.Stop = *Repeat;
        ThisWalk.Looped = true;
        break;
      }
      At = BankWindowBase;
      continue;
    }
    if (MarkVisited(At, Flags.Index())) {
      ThisWalk.Stop = At;
      ThisWalk.Looped = true;
      break;
    }
    const Byte Opcode = Bytes[At];
    const TracerEntry& Entry = Lookup.Entries[Opcode];
    if (Entry.Kind == Action::Step) {
      Flags.ApplyFlagEffect(Opcode, Bytes[static_cast<Address>(At + 1)]);
      At = static_cast<Address>(At + Lookup.Lengths[Opcode]);
      continue;
    }
    if (Entry.Kind == Action::Return) {
      ThisWalk.Stop = static_cast<Address>(At + 1);
      break;
    }
    if (Entry.Kind == Action::Branch) {
      const auto Offset = static_cast<std::int8_t>(Bytes[static_cast<Address>(At + 1)]);
      At = static_cast<Address>(At + 2);
      Note(ThisWalk, static_cast<Address>(At + Offset), false);
      if (Flags.*Entry.Flag == Entry.TakenWhen) {
        ThisWalk.Stop = At;
        break;
      }
      continue;
    }
    const auto Target = static_cast<Address>(Bytes[static_cast<Address>(At + 1)] |
                                             Bytes[static_cast<Address>(At + 2)] << 8);
    At = static_cast<Address>(At + 3);
    Note(ThisWalk, Target, Entry.Kind == Action::Call);
    if (Entry.Kind == Action::Jump) {
      ThisWalk.Stop = At;
      break;
    }
  }
  ThisWalk.EndFlags = Flags;
  return ThisWalk;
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

// The zero bytes from address up to $BFFF are all passed with the same flags. Returns the
// first of them that this walk already passed with these flags, if any.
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

void Tracer::Note(Walk& ThisWalk, Address Target, bool ToSubroutines) {
  std::uint32_t& Stamp = AddStamp[ToSubroutines ? 1 : 0][Target];
  if (Stamp == Serial) return;
  Stamp = Serial;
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
