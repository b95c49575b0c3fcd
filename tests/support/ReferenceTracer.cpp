#include "ReferenceTracer.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// Written out rather than taken from the block table, so a wrong capacity there would show.
constexpr std::size_t TableRecords = 16384;

// A node is allocated when its address is added and freed when it is taken.
struct PendingNode {
  Address Value = 0;
  std::unique_ptr<PendingNode> Next;
};
using PendingList = std::unique_ptr<PendingNode>;  // null when empty; the front is taken first

bool PopPending(PendingList& List, Address& Value) {
  if (!List) return false;
  Value = List->Value;
  List = std::move(List->Next);
  return true;
}

// Node by node, so that a long list is not freed by a deep chain of destructor calls.
void DropAll(PendingList& List) {
  Address Ignored = 0;
  while (PopPending(List, Ignored)) {
  }
}

class PlainTracer {
 public:
  // StartedScratch holds two words for each address, all zero; they are left all zero again.
  PlainTracer(TraceState& State, std::uint64_t* StartedScratch, std::size_t BlockLimit,
              std::size_t WorkLimit)
      : Cpu(State),
        Covered(AddressSpaceSize),
        Started(StartedScratch),
        Limit(BlockLimit),
        WorkLeft(WorkLimit) {}
  ~PlainTracer() {
    DropAll(BranchTargets);
    DropAll(SubroutineEntries);
  }
  PlainTracer(const PlainTracer&) = delete;
  PlainTracer& operator=(const PlainTracer&) = delete;

  ReferenceResult Run();
  bool RanOutOfSteps() const { return GaveUp; }

 private:
  bool ListContains(const PendingList& List, Address Value);
  bool Charge(std::size_t Units);
  bool IsInsideBlock(Address Value) const;
  void AddPending(PendingList& List, Address Value);
  void Branch(FlagState Tested, FlagState TakenWhen);
  bool StartedHereBefore();
  void BeginBlock(Byte Kind);
  void EndBlock();

  TraceState& Cpu;
  PendingList BranchTargets;
  PendingList SubroutineEntries;
  bool Finished = false;
  std::vector<ReferenceBlock> Table;  // the completed blocks, then the one under construction
  std::size_t BlockCount = 0;
  std::vector<bool> Covered;  // the addresses inside the completed blocks
  // For each address, the flag states with which this block began an instruction there (two
  // words, one bit for each of the 81), and the addresses to clear when the block ends.
  std::uint64_t* Started;
  std::vector<Address> StartedAt;
  std::size_t Limit;
  std::size_t WorkLeft;
  bool GaveUp = false;
  std::size_t LoopsClosed = 0;
  bool TableFull = false;
  bool CutShort = false;
};

// Takes Units of work from what is left; once it runs out the trace gives up.
bool PlainTracer::Charge(std::size_t Units) {
  if (Units > WorkLeft) {
    WorkLeft = 0;
    GaveUp = true;
    return false;
  }
  WorkLeft -= Units;
  return true;
}

// One unit of work per node looked at: the lists of a trace with thousands of blocks grow to
// thousands of nodes, and it is these searches, not the instructions, that make such a trace
// slow.
bool PlainTracer::ListContains(const PendingList& List, Address Value) {
  std::size_t Looked = 0;
  bool Found = false;
  for (const PendingNode* Node = List.get(); Node != nullptr && !Found; Node = Node->Next.get()) {
    ++Looked;
    Found = Node->Value == Value;
  }
  Charge(Looked);
  return Found;
}

// Kept address by address rather than by scanning the records, which would make a trace that
// fills the table take minutes.
bool PlainTracer::IsInsideBlock(Address Value) const { return Covered[Value]; }

void PlainTracer::AddPending(PendingList& List, Address Value) {
  if (ListContains(SubroutineEntries, Value) || ListContains(List, Value) || IsInsideBlock(Value))
    return;
  auto Node = std::make_unique<PendingNode>();
  Node->Value = Value;
  Node->Next = std::move(List);
  List = std::move(Node);
}

void PlainTracer::Branch(FlagState Tested, FlagState TakenWhen) {
  AddPending(BranchTargets, FetchBranchTarget(Cpu));
  if (Tested == TakenWhen) {
    --Cpu.PC;
    EndBlock();
  }
}

// True when this block already began an instruction at PC with the same four flags; from
// there the walk could only repeat itself.
bool PlainTracer::StartedHereBefore() {
  const auto Flag = [](FlagState State) { return static_cast<std::size_t>(State); };
  const std::size_t Combination =
      Flag(Cpu.Flags.N) + 3 * Flag(Cpu.Flags.Z) + 9 * Flag(Cpu.Flags.C) + 27 * Flag(Cpu.Flags.V);
  std::uint64_t* const Here = &Started[2 * std::size_t{Cpu.PC}];
  const std::uint64_t Bit = std::uint64_t{1} << (Combination % 64);
  if ((Here[Combination / 64] & Bit) != 0) return true;
  if (Here[0] == 0 && Here[1] == 0) StartedAt.push_back(Cpu.PC);
  Here[Combination / 64] |= Bit;
  return false;
}

void PlainTracer::BeginBlock(Byte Kind) { Table.push_back({Cpu.PC, 0, Kind}); }

void PlainTracer::EndBlock() {
  ReferenceBlock& Block = Table[BlockCount];
  Block.Stop = static_cast<Address>(Cpu.PC + 1);
  if (Block.Stop > Block.Start) Charge(Block.Stop - Block.Start);
  for (unsigned At = Block.Start; At < Block.Stop; ++At) Covered[At] = true;  // none if wrapped
  ++BlockCount;
  for (const Address At : StartedAt) {
    Started[2 * std::size_t{At}] = 0;
    Started[2 * std::size_t{At} + 1] = 0;
  }
  StartedAt.clear();
  if (BlockCount == TableRecords) {
    TableFull = BranchTargets != nullptr || SubroutineEntries != nullptr;
    DropAll(BranchTargets);
    DropAll(SubroutineEntries);
    Finished = true;
  } else if (BlockCount == Limit) {
    CutShort = true;
    Finished = true;
  } else if (PopPending(BranchTargets, Cpu.PC)) {
    BeginBlock(1);
  } else if (PopPending(SubroutineEntries, Cpu.PC)) {
    BeginBlock(0);
  } else {
    Finished = true;
  }
}

ReferenceResult PlainTracer::Run() {
  BlockCount = 0;
  Cpu.PC = 0xFFF9;
  AddPending(SubroutineEntries, FetchWord(Cpu));  // NMI
  --Cpu.PC;
  AddPending(SubroutineEntries, FetchWord(Cpu));  // RESET
  --Cpu.PC;
  Cpu.PC = FetchWord(Cpu);  // IRQ, walked first and never checked against the add rule
  BeginBlock(0);

  constexpr FlagState Clear = FlagState::Clear;
  constexpr FlagState Set = FlagState::Set;
  FlagKnowledge& Flags = Cpu.Flags;
  std::string Line;
  while (!Finished) {
    if (GaveUp || !Charge(1)) break;
    if (StartedHereBefore()) {
      ++LoopsClosed;
      --Cpu.PC;
      EndBlock();
      continue;
    }
    switch (Cpu.ReadByte(Cpu.PC)) {
      case 0x10:  // BPL
        Branch(Flags.N, Clear);
        break;
      case 0x30:  // BMI
        Branch(Flags.N, Set);
        break;
      case 0x50:  // BVC
        Branch(Flags.V, Clear);
        break;
      case 0x70:  // BVS
        Branch(Flags.V, Set);
        break;
      case 0x90:  // BCC
        Branch(Flags.C, Clear);
        break;
      case 0xB0:  // BCS
        Branch(Flags.C, Set);
        break;
      case 0xD0:  // BNE
        Branch(Flags.Z, Clear);
        break;
      case 0xF0:  // BEQ
        Branch(Flags.Z, Set);
        break;
      case 0x20:  // JSR
        AddPending(SubroutineEntries, FetchWord(Cpu));
        break;
      case 0x4C:  // JMP absolute
        AddPending(BranchTargets, FetchWord(Cpu));
        --Cpu.PC;
        EndBlock();
        break;
      case 0x40:  // RTI
      case 0x60:  // RTS
        EndBlock();
        break;
      default:
        DecodeInstruction(Cpu, DecodeMode::TraceMode, Line);
        break;
    }
  }

  Table.resize(BlockCount);
  return {std::move(Table), Cpu.Flags, Cpu.PC, LoopsClosed, TableFull, CutShort};
}

std::string FlagText(const FlagKnowledge& Flags) {
  const auto One = [](FlagState State) {
    return State == FlagState::Clear ? "Clear" : State == FlagState::Set ? "Set" : "Unknown";
  };
  return std::string("N=") + One(Flags.N) + " Z=" + One(Flags.Z) + " C=" + One(Flags.C) +
         " V=" + One(Flags.V);
}

std::string BlockText(const ReferenceBlock& Block) {
  return HexWord(Block.Start) + "-" + HexWord(Block.Stop) + " kind " + std::to_string(Block.Kind);
}

}  // namespace

namespace {

std::optional<ReferenceResult> TraceCopy(const TraceState& State, std::size_t BlockLimit,
                                         std::size_t WorkLimit) {
  // Reused from call to call: under the address sanitizer, fresh memory for each of a test's
  // many traces costs more than the traces themselves.
  static const auto Copy = std::make_unique<TraceState>();
  static const auto Started = std::make_unique<std::uint64_t[]>(2 * AddressSpaceSize);
  *Copy = State;
  PlainTracer Tracer(*Copy, Started.get(), BlockLimit, WorkLimit);
  ReferenceResult Result = Tracer.Run();
  if (Tracer.RanOutOfSteps()) {
    // The scratch marks of the walk that was cut off must be all zero for the next trace.
    std::fill_n(Started.get(), 2 * AddressSpaceSize, std::uint64_t{0});
    return std::nullopt;
  }
  return Result;
}

}  // namespace

ReferenceResult ReferenceTrace(const TraceState& State, std::size_t BlockLimit) {
  return *TraceCopy(State, BlockLimit, SIZE_MAX);
}

std::optional<ReferenceResult> ReferenceTraceWithin(const TraceState& State,
                                                    std::size_t WorkLimit) {
  return TraceCopy(State, BlockCapacity, WorkLimit);
}

std::string FirstDifference(const ReferenceResult& Expected, const TraceState& Cpu,
                            const TraceReport& Report) {
  const BlockTable& Blocks = Cpu.Blocks;
  const std::size_t Common = std::min(Expected.Blocks.size(), Blocks.BlockCount());
  for (std::size_t Index = 0; Index < Common; ++Index) {
    const ReferenceBlock& Want = Expected.Blocks[Index];
    const CodeBlock& Got = Blocks[Index];
    if (Want.Start != Got.Start || Want.Stop != Got.Stop)
      return "block " + std::to_string(Index) + ": expected " + BlockText(Want) + ", got " +
             HexWord(Got.Start) + "-" + HexWord(Got.Stop);
  }
  if (Expected.CutShort && Expected.Blocks.size() <= Blocks.BlockCount()) return "";
  if (Expected.Blocks.size() != Blocks.BlockCount())
    return "expected " + std::to_string(Expected.Blocks.size()) + " blocks, got " +
           std::to_string(Blocks.BlockCount());
  if (Expected.Flags != Cpu.Flags)
    return "flags: expected " + FlagText(Expected.Flags) + ", got " + FlagText(Cpu.Flags);
  if (Expected.LoopsClosed != Report.LoopsClosed)
    return "loops closed: expected " + std::to_string(Expected.LoopsClosed) + ", got " +
           std::to_string(Report.LoopsClosed);
  if (Expected.TableFull != Report.TableFull)
    return std::string("table full: expected ") + (Expected.TableFull ? "yes" : "no") + ", got " +
           (Report.TableFull ? "yes" : "no");
  if (Expected.PC != Cpu.PC)
    return "PC: expected " + HexWord(Expected.PC) + ", got " + HexWord(Cpu.PC);
  return "";
}
