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
    for (const auto& [opcode, entry] : Interpreted) Entries[opcode] = entry;
    for (int opcode = 0; opcode < 256; ++opcode)
      Lengths[static_cast<std::size_t>(opcode)] =
          static_cast<Byte>(InstructionLength(static_cast<Byte>(opcode)));
  }
};
const Tables& OpcodeTables() {
  static const Tables tables;
  return tables;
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
  explicit Tracer(CPU6502& cpu)
      : Cpu(cpu),
        VisitStamp(AddressSpaceSize),
        VisitSeen(AddressSpaceSize),
        AddStamp{std::vector<std::uint32_t>(AddressSpaceSize),
                 std::vector<std::uint32_t>(AddressSpaceSize)} {
    LowMemoryZero = std::all_of(Cpu.Memory.begin(), Cpu.Memory.begin() + BankWindowBase,
                                [](Byte b) { return b == 0; });
  }

  TraceReport Run();

 private:
  bool AddPending(PendingList& list, Address address);
  std::size_t WalkFrom(Address start, const FlagKnowledge& flags);
  Walk WalkPlain(Address start, FlagKnowledge flags);
  bool MarkVisited(Address address, int flagIndex);
  std::optional<Address> EnterZeroRun(Address address, int flagIndex);
  void Note(Walk& walk, Address target, bool toSubroutines);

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

bool Tracer::AddPending(PendingList& list, Address address) {
  if (SubroutineEntries.Contains(address) || list.Contains(address) ||
      Cpu.Blocks.IsInsideBlock(address))
    return false;
  list.Push(address);
  return true;
}

TraceReport Tracer::Run() {
  TraceReport report;
  BlockTable& blocks = Cpu.Blocks;
  blocks.Clear();

  Cpu.PC = 0xFFF9;
  AddPending(SubroutineEntries, Cpu.FetchWord());  // NMI
  --Cpu.PC;
  AddPending(SubroutineEntries, Cpu.FetchWord());  // RESET
  --Cpu.PC;
  Cpu.PC = Cpu.FetchWord();  // IRQ: walked first, without the add rule
  blocks.Begin(Cpu.PC, 0);
  PendingList* takenFrom = nullptr;

  for (;;) {
    const Address start = Cpu.PC;
    const FlagKnowledge flagsBefore = Cpu.Flags;
    const Walk& walk = Walks[WalkFrom(start, flagsBefore)];

    PendingList* lastAcceptedList = nullptr;
    std::size_t acceptedCount = 0;
    Address lastAccepted = 0;
    for (const PendingAdd& add : walk.Adds) {
      PendingList& list = add.ToSubroutines ? SubroutineEntries : BranchTargets;
      if (AddPending(list, add.Target)) {
        ++acceptedCount;
        lastAccepted = add.Target;
        lastAcceptedList = &list;
      }
    }
    Cpu.Flags = walk.EndFlags;
    Cpu.PC = static_cast<Address>(walk.Stop - 1);  // on the block's last byte
    const bool covered = blocks.Close(walk.Stop);
    if (walk.Looped) ++report.LoopsClosed;

    // A block that put back just the address it was taken from, with the flags it began with
    // and no new covered bytes, leaves the trace as it found it: every block from here on is
    // the same one until the table is full.
    if (takenFrom && acceptedCount == 1 && lastAcceptedList == takenFrom && lastAccepted == start &&
        walk.EndFlags == flagsBefore && !covered) {
      const Byte kind = blocks[blocks.BlockCount() - 1].Kind;
      while (!blocks.IsFull()) {
        blocks.Begin(start, kind);
        blocks.Close(walk.Stop);
        if (walk.Looped) ++report.LoopsClosed;
      }
    }

    if (blocks.IsFull()) {
      report.TableFull = !BranchTargets.Empty() || !SubroutineEntries.Empty();
      BranchTargets.Clear();
      SubroutineEntries.Clear();
      break;
    }
    Address next = 0;
    if (BranchTargets.Pop(next)) {
      takenFrom = &BranchTargets;
      blocks.Begin(next, 1);
    } else if (SubroutineEntries.Pop(next)) {
      takenFrom = &SubroutineEntries;
      blocks.Begin(next, 0);
    } else {
      break;
    }
    Cpu.PC = next;
  }
  return report;
}

std::size_t Tracer::WalkFrom(Address start, const FlagKnowledge& flags) {
  const auto key = static_cast<std::uint32_t>(start) * FlagCombinations +
                   static_cast<std::uint32_t>(flags.Index());
  const auto [found, inserted] = WalkIndex.try_emplace(key, Walks.size());
  if (inserted) Walks.push_back(WalkPlain(start, flags));
  return found->second;
}

// Going forward until RTS, RTI, JMP, a branch known to be taken, or a return to an address
// already started in this walk with the same flag knowledge: from there the walk could only
// repeat itself for ever, so it is closed just before that address.
Walk Tracer::WalkPlain(Address start, FlagKnowledge flags) {
  const Tables& tables = OpcodeTables();
  const auto& memory = Cpu.Memory;
  Walk walk;
  ++Serial;
  ZeroRuns.clear();
  Address pc = start;
  for (;;) {
    // Below the bank every byte is a BRK: one byte, no flag effect, nothing to follow.
    if (LowMemoryZero && pc < BankWindowBase) {
      if (const auto repeat = EnterZeroRun(pc, flags.Index())) {
        walk.Stop = *repeat;
        walk.Looped = true;
        break;
      }
      pc = BankWindowBase;
      continue;
    }
    if (MarkVisited(pc, flags.Index())) {
      walk.Stop = pc;
      walk.Looped = true;
      break;
    }
    const Byte opcode = memory[pc];
    const TracerEntry& entry = tables.Entries[opcode];
    if (entry.Kind == Action::Step) {
      flags.ApplyFlagEffect(opcode, memory[static_cast<Address>(pc + 1)]);
      pc = static_cast<Address>(pc + tables.Lengths[opcode]);
      continue;
    }
    if (entry.Kind == Action::Return) {
      walk.Stop = static_cast<Address>(pc + 1);
      break;
    }
    if (entry.Kind == Action::Branch) {
      const auto offset = static_cast<std::int8_t>(memory[static_cast<Address>(pc + 1)]);
      pc = static_cast<Address>(pc + 2);
      Note(walk, static_cast<Address>(pc + offset), false);
      if (flags.*entry.Flag == entry.TakenWhen) {
        walk.Stop = pc;
        break;
      }
      continue;
    }
    const auto target = static_cast<Address>(memory[static_cast<Address>(pc + 1)] |
                                             memory[static_cast<Address>(pc + 2)] << 8);
    pc = static_cast<Address>(pc + 3);
    Note(walk, target, entry.Kind == Action::Call);
    if (entry.Kind == Action::Jump) {
      walk.Stop = pc;
      break;
    }
  }
  walk.EndFlags = flags;
  return walk;
}

bool Tracer::MarkVisited(Address address, int flagIndex) {
  if (VisitStamp[address] != Serial) {
    VisitStamp[address] = Serial;
    VisitSeen[address] = {0, 0};
  }
  std::uint64_t& word = VisitSeen[address][static_cast<std::size_t>(flagIndex >> 6)];
  const std::uint64_t bit = std::uint64_t{1} << (flagIndex & 63);
  const bool seen = (word & bit) != 0;
  word |= bit;
  return seen;
}

// The zero bytes from address up to $BFFF are all passed with the same flags. Returns the
// first of them that this walk already passed with these flags, if any.
std::optional<Address> Tracer::EnterZeroRun(Address address, int flagIndex) {
  std::optional<Address> repeat;
  for (const ZeroRun& run : ZeroRuns) {
    if (run.FlagIndex != flagIndex) continue;
    const Address first = std::max(run.From, address);
    if (!repeat || first < *repeat) repeat = first;
  }
  if (!repeat) ZeroRuns.push_back({address, flagIndex});
  return repeat;
}

void Tracer::Note(Walk& walk, Address target, bool toSubroutines) {
  std::uint32_t& stamp = AddStamp[toSubroutines ? 1 : 0][target];
  if (stamp == Serial) return;
  stamp = Serial;
  walk.Adds.push_back({target, toSubroutines});
}

}  // namespace

std::string BlockFileText(const BlockTable& blocks) {
  std::string text;
  text.reserve(blocks.BlockCount() * 11);
  for (std::size_t i = 0; i < blocks.BlockCount(); ++i)
    text += HexWord(blocks[i].Start) + " " + HexWord(blocks[i].Stop) + "\r\n";
  return text;
}

TraceReport TraceCode(CPU6502& cpu, const std::string& blockFilePath) {
  auto tracer = std::make_unique<Tracer>(cpu);
  const TraceReport report = tracer->Run();
  tracer.reset();
  WriteTextFile(blockFilePath, BlockFileText(cpu.Blocks));
  return report;
}
