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
  std::vector<PendingAdd> Adds;  // in walk order
};

class Tracer {
 public:
  explicit Tracer(CPU6502& State)
      : Cpu(State) {
    LowMemoryZero = std::all_of(Cpu.Memory.begin(), Cpu.Memory.begin() + BankWindowBase,
                                [](Byte Value) { return Value == 0; });
  }

  TraceReport Run();

 private:
  bool AddPending(PendingList& List, Address At);
  std::size_t WalkFrom(Address Start, const FlagKnowledge& Flags);
  Walk WalkPlain(Address Start, const FlagKnowledge& Flags);
  std::optional<Walk> WalkOnce(Address Start, FlagKnowledge Flags, bool Remember);
  bool MarkVisited(Address At, int FlagIndex);
  std::optional<Address> EnterZeroRun(Address At, int FlagIndex);

  CPU6502& Cpu;
  PendingList BranchTargets;
  PendingList SubroutineEntries;
  bool LowMemoryZero = false;

  std::vector<Walk> Walks;
  std::unordered_map<std::uint32_t, std::size_t> WalkIndex;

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

// A walk can come back to an address only after going once round the whole address space
// (it only moves forward), so the addresses it passes are remembered only by a second,
// identical walk, made when the first one gets that far.
Walk Tracer::WalkPlain(Address Start, const FlagKnowledge& Flags) {
  if (auto Short = WalkOnce(Start, Flags, false)) return std::move(*Short);
  return std::move(*WalkOnce(Start, Flags, true));
}

// Going forward until RTS, RTI, JMP, a branch known to be taken, or a return to an address
// already started in this walk with the same flag knowledge: from there the walk could only
// repeat itself for ever, so it is closed just before that address. Without Remember, gives
// up as soon as the walk has gone round the address space.
std::optional<Walk> Tracer::WalkOnce(Address Start, FlagKnowledge Flags, bool Remember) {
  const Tables& Lookup = OpcodeTables();
  const auto& Bytes = Cpu.Memory;
  Walk ThisWalk;
  if (Remember) {
    if (VisitStamp.empty()) {
      VisitStamp.resize(AddressSpaceSize);
      VisitSeen.resize(AddressSpaceSize);
    }
    ++Serial;
    ZeroRuns.clear();
  }
  std::size_t Travelled = 0;
  Address At = Start;
  for (;;) {
    if (!Remember && Travelled >= AddressSpaceSize) return std::nullopt;
    // Below the bank every byte is a BRK: one byte, no flag effect, nothing to follow.
    if (LowMemoryZero && At < BankWindowBase) {
      if (Remember) {
        if (const auto Repeat = EnterZeroRun(At, Flags.Index())) {
          ThisWalk.Stop = *Repeat;
          ThisWalk.Looped = true;
          break;
        }
      }
      Travelled += BankWindowBase - At;
      At = BankWindowBase;
      continue;
    }
    if (Remember && MarkVisited(At, Flags.Index())) {
      ThisWalk.Stop = At;
      ThisWalk.Looped = true;
      break;
    }
    const Byte Opcode = Bytes[At];
    const TracerEntry& Entry = Lookup.Entries[Opcode];
    const Byte Length = Lookup.Lengths[Opcode];
    Travelled += Length;
    if (Entry.Kind == Action::Step) {
      Flags.ApplyFlagEffect(Opcode, Bytes[static_cast<Address>(At + 1)]);
      At = static_cast<Address>(At + Length);
      continue;
    }
    if (Entry.Kind == Action::Return) {
      ThisWalk.Stop = static_cast<Address>(At + 1);
      break;
    }
    if (Entry.Kind == Action::Branch) {
      const auto Offset = static_cast<std::int8_t>(Bytes[static_cast<Address>(At + 1)]);
      At = static_cast<Address>(At + 2);
      ThisWalk.Adds.push_back({static_cast<Address>(At + Offset), false});
      if (Flags.*Entry.Flag == Entry.TakenWhen) {
        ThisWalk.Stop = At;
        break;
      }
      continue;
    }
    const auto Target = static_cast<Address>(Bytes[static_cast<Address>(At + 1)] |
                                             Bytes[static_cast<Address>(At + 2)] << 8);
    At = static_cast<Address>(At + 3);
    ThisWalk.Adds.push_back({Target, Entry.Kind == Action::Call});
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
