/*
 * Follows code from the three vectors and records one block per walk. Run starts at the IRQ
 * target, then takes waiting branch targets before waiting subroutines until both stacks are empty
 * or the block table is full. Walk queues the targets it meets and finds where the block stops;
 * Close then marks the block's bytes so that later targets inside it are not queued. Flag
 * knowledge is carried from one walk into the next, so the order of the walks affects the result.
 * Walk and Close draw on one work budget, and running out abandons the trace.
 */
#include "ReferenceTracer.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "OpcodeMap.h"

namespace {

// Flags.Index() must stay below this, as each address has this many slots in the mark table.
constexpr std::size_t FlagStates = 81;

// A last-in, first-out stack with a flag per address, so membership is known without a search. An
// address may be on it only once, which Add sees to; otherwise Pop would clear the flag while a
// second copy still waits.
struct Pending {
  std::vector<Address> Stack;
  std::vector<std::uint8_t> Holds = std::vector<std::uint8_t>(AddressSpaceSize);

  void Push(Address At) {
    Stack.push_back(At);
    Holds[At] = 1;
  }
  bool Pop(Address& At) {
    if (Stack.empty()) return false;
    At = Stack.back();
    Stack.pop_back();
    Holds[At] = 0;
    return true;
  }
};

// The top two bits of a branch opcode pick its flag: $B0 (BCS) shifted right by 6 is 2, the carry.
FlagState FlagOf(const FlagKnowledge& Flags, Byte Branch) {
  switch (Branch >> 6) {
    case 0:
      return Flags.N;
    case 1:
      return Flags.V;
    case 2:
      return Flags.C;
    default:
      return Flags.Z;
  }
}

class HandTracer {
 public:
  HandTracer(const std::array<Byte, AddressSpaceSize>& Bytes, FlagKnowledge Start,
             std::size_t Limit)
      : Memory(Bytes), Flags(Start), WorkLeft(Limit) {
    LowMemoryZero = std::all_of(Memory.begin(), Memory.begin() + BankWindowBase,
                                [](Byte Value) { return Value == 0; });
  }

  std::optional<ReferenceTrace> Run();
  void Finish() { Started().Clear(); }

 private:
  Byte At(Address Where) const { return Memory[Where]; }
  Address WordAt(Address Where) const {
    return static_cast<Address>(At(Where) | At(static_cast<Address>(Where + 1)) << 8);
  }
  bool Spend(std::size_t Units) {
    if (Units > WorkLeft) return false;
    WorkLeft -= Units;
    return true;
  }
  void Add(Pending& List, Address Target) {
    // The rule is lopsided: a target waiting as a subroutine is not queued as a branch, but one
    // waiting as a branch can still be queued as a subroutine. Covered holds closed blocks only,
    // so a branch back into the walk in progress is queued.
    if (Subroutines.Holds[Target] || List.Holds[Target] || Covered[Target]) return;
    List.Push(Target);
  }
  bool Walk(Address Start, Address& Stop, bool& Looped);
  bool Close(Address Start, Address Stop);

  const std::array<Byte, AddressSpaceSize>& Memory;
  FlagKnowledge Flags;
  std::size_t WorkLeft;
  bool LowMemoryZero = false;
  Pending Branches;
  Pending Subroutines;
  std::vector<std::uint8_t> Covered = std::vector<std::uint8_t>(AddressSpaceSize);
  ReferenceTrace Result;

  // Instruction starts of the walk in progress, by address and flag knowledge: 5 MB, made once
  // and cleared entry by entry, since clearing it whole for every walk would cost more than
  // most walks.
  struct StartMarks {
    std::vector<std::uint8_t> Marks = std::vector<std::uint8_t>(AddressSpaceSize * FlagStates);
    std::vector<std::size_t> Keys;
    void Clear() {
      for (const std::size_t Key : Keys) Marks[Key] = 0;
      Keys.clear();
    }
  };
  static StartMarks& Started() {
    // One set of marks serves every tracer, so two traces must not run at the same time.
    static StartMarks Shared;
    return Shared;
  }
  // Below the bank every byte is a BRK, which changes nothing: a walk that enters there with
  // some flag knowledge starts an instruction at every address up to $BFFF with it. Only the
  // lowest entry point for each knowledge needs keeping.
  std::array<std::optional<Address>, FlagStates> LowestZeroEntry{};
};

bool HandTracer::Walk(Address Start, Address& Stop, bool& Looped) {
  StartMarks& Marks = Started();
  Marks.Clear();
  LowestZeroEntry.fill(std::nullopt);
  Looped = false;

  Address Here = Start;
  for (;;) {
    if (!Spend(1)) return false;
    const auto State = static_cast<std::size_t>(Flags.Index());
    if (LowMemoryZero && Here < BankWindowBase) {
      std::optional<Address>& Lowest = LowestZeroEntry[State];
      if (Lowest) {
        // Suppose the first entry was at $2000. Coming back at $1000, the walk would run up to
        // $2000 before repeating a start, so it stops there; coming back at $3000, it repeats one
        // at once and stops at $3000.
        Stop = std::max(*Lowest, Here);
        Looped = true;
        return true;
      }
      Lowest = Here;
      Here = BankWindowBase;
      continue;
    }
    // Gives each pair of address and knowledge its own slot: $C000 with state 5 is 49152 * 81 + 5
    // = 3981317.
    const std::size_t Key = Here * FlagStates + State;
    if (Marks.Marks[Key]) {
      Stop = Here;
      Looped = true;
      return true;
    }
    Marks.Marks[Key] = 1;
    Marks.Keys.push_back(Key);

    const Byte Opcode = At(Here);
    const Address Next = static_cast<Address>(Here + 1);
    if ((Opcode & 0x1F) == 0x10) {  // the eight conditional branches
      const auto Offset = static_cast<std::int8_t>(At(Next));
      Here = static_cast<Address>(Here + 2);
      // Queued before the flag is tested, so the target is kept even when the branch is known not
      // to be taken.
      Add(Branches, static_cast<Address>(Here + Offset));
      const bool TakenWhenSet = (Opcode & 0x20) != 0;
      const FlagState Tested = FlagOf(Flags, Opcode);
      // Bit $20 gives the flag value that takes the branch: $F0 (BEQ) has it and needs Z set, $D0
      // (BNE) lacks it and needs Z clear. A branch known to be taken ends the block; with an
      // unknown flag the walk goes on behind it.
      if (Tested == (TakenWhenSet ? FlagState::Set : FlagState::Clear)) {
        Stop = Here;
        return true;
      }
    } else if (Opcode == 0x20) {  // JSR
      Add(Subroutines, WordAt(Next));
      Here = static_cast<Address>(Here + 3);
    } else if (Opcode == 0x4C) {  // JMP absolute
      Add(Branches, WordAt(Next));
      Stop = static_cast<Address>(Here + 3);
      return true;
    } else if (Opcode == 0x40 || Opcode == 0x60) {  // RTI, RTS
      Stop = Next;
      return true;
    } else {
      Flags.ApplyFlagEffect(Opcode, At(Next));
      Here = static_cast<Address>(Here + InstructionLength(Opcode));
    }
  }
}

bool HandTracer::Close(Address Start, Address Stop) {
  // A loop can close at or below its own start; such a block is recorded but covers nothing and
  // costs nothing.
  if (Start < Stop) {
    // Marking is charged by the 64 bytes: a block of 256 bytes costs 256 / 64 + 1 = 5 units.
    if (!Spend((Stop - Start) / 64u + 1)) return false;
    for (std::size_t Inside = Start; Inside < Stop; ++Inside) Covered[Inside] = 1;
  }
  return true;
}

std::optional<ReferenceTrace> HandTracer::Run() {
  // With all three vectors at $C000, NMI queues it, RESET is refused as a duplicate and IRQ is
  // walked directly. The queued copy is then walked as well, since Pop does not look at Covered,
  // so the same block appears twice.
  Add(Subroutines, WordAt(0xFFFA));  // NMI
  Add(Subroutines, WordAt(0xFFFC));  // RESET
  Address Start = WordAt(0xFFFE);    // IRQ, taken without the add rule
  Byte Kind = 0;
  for (;;) {
    Address Stop = 0;
    bool Looped = false;
    if (!Walk(Start, Stop, Looped) || !Close(Start, Stop)) return std::nullopt;
    Result.Blocks.push_back({Start, Stop, Kind});
    if (Looped) ++Result.LoopsClosed;
    if (Result.Blocks.size() == BlockCapacity) {
      // A table filled exactly by the last target does not count as full; something must still be
      // waiting.
      Result.TableFull = !Branches.Stack.empty() || !Subroutines.Stack.empty();
      break;
    }
    if (Branches.Pop(Start)) {
      Kind = 1;
    } else if (Subroutines.Pop(Start)) {
      Kind = 0;
    } else {
      break;
    }
  }
  Result.FlagsAfter = Flags;
  // Result is a member, so without the move the return would copy it.
  return std::move(Result);
}

}  // namespace

std::optional<ReferenceTrace> TraceByHand(const std::array<Byte, AddressSpaceSize>& Memory,
                                          FlagKnowledge Flags, std::size_t WorkLimit) {
  auto Tracer = std::make_unique<HandTracer>(Memory, Flags, WorkLimit);
  std::optional<ReferenceTrace> Result = Tracer->Run();
  // Runs after an abandoned trace too, so no marks are left behind in the shared table.
  Tracer->Finish();
  return Result;
}
