#include "Tracer.h"

#include <cstring>
#include <memory>
#include <optional>

#include "PendingList.h"
#include "WalkMemory.h"
#include "WalkStep.h"

namespace {

class Tracer final : public AddRule {
 public:
  Tracer(TraceState& Analysis, const ReplayThresholds& Thresholds)
      : Cpu(Analysis), Walks(Thresholds) {}

  TraceReport Run();

  void Offer(const PendingAdd& Add) override {
    AddPending(Add.ToSubroutines ? SubroutineEntries : BranchTargets, Add.Target);
  }
  Refusals Refused() const override {
    return {Cpu.Blocks.CoveredAddresses(), SubroutineEntries.Addresses(),
            BranchTargets.Addresses()};
  }

 private:
  void AddPending(PendingList& List, Address At);
  WalkMemory::Outcome Walk(Address Start, FlagKnowledge Flags);
  void Note(const PendingAdd& Add);
  bool LowMemoryZero();

  TraceState& Cpu;
  PendingList BranchTargets;
  PendingList SubroutineEntries;
  WalkMemory Walks;
  // Whether $0000-$BFFF holds only zero bytes, as it always does after a Load; looked at only
  // when a walk first goes there, which most traces never do.
  std::optional<bool> LowMemoryIsZero;
};

bool Tracer::LowMemoryZero() {
  if (!LowMemoryIsZero) {
    bool Zero = true;
    for (std::size_t At = 0; At < BankWindowBase && Zero; At += sizeof(std::uint64_t)) {
      std::uint64_t Word = 0;
      std::memcpy(&Word, &Cpu.Memory[At], sizeof Word);
      Zero = Word == 0;
    }
    LowMemoryIsZero = Zero;
  }
  return *LowMemoryIsZero;
}

// The add rule: an address is taken unless it is a pending subroutine entry, already in the
// list, or inside a completed block.
void Tracer::AddPending(PendingList& List, Address At) {
  if (SubroutineEntries.Contains(At) || List.Contains(At) || Cpu.Blocks.IsInsideBlock(At)) return;
  List.Push(At);
}

TraceReport Tracer::Run() {
  TraceReport Report;
  BlockTable& Blocks = Cpu.Blocks;
  Blocks.Clear();

  AddPending(SubroutineEntries, Cpu.ReadWord(NmiVector));
  AddPending(SubroutineEntries, Cpu.ReadWord(ResetVector));
  Cpu.PC = Cpu.ReadWord(IrqVector);  // walked first, without the add rule
  Blocks.Begin(Cpu.PC);
  PendingList* TakenFrom = nullptr;

  for (;;) {
    const Address Start = Cpu.PC;
    const FlagKnowledge FlagsBefore = Cpu.Flags;
    // The lists only grow while a block is walked, so their sizes tell what its adds took.
    const std::size_t BranchesBefore = BranchTargets.Size();
    const std::size_t SubroutinesBefore = SubroutineEntries.Size();
    const WalkMemory::Outcome Walked = Walk(Start, FlagsBefore);

    Cpu.Flags = Walked.EndFlags;
    Cpu.PC = static_cast<Address>(Walked.Stop - 1);  // on the block's last byte
    const bool Covered = Blocks.Close(Walked.Stop);
    if (Walked.Looped) ++Report.LoopsClosed;

    // A block that put back just the address it was taken from, with the flags it began with
    // and no new covered bytes, leaves the trace as it found it: every block from here on is
    // the same one until the table is full, so they are recorded without walking them.
    const std::size_t Added =
        BranchTargets.Size() + SubroutineEntries.Size() - BranchesBefore - SubroutinesBefore;
    const std::size_t TakenFromBefore =
        TakenFrom == &BranchTargets ? BranchesBefore : SubroutinesBefore;
    const bool PutBackJustItsStart = TakenFrom != nullptr && Added == 1 &&
                                     TakenFrom->Size() > TakenFromBefore &&
                                     TakenFrom->Top() == Start;
    if (PutBackJustItsStart && Walked.EndFlags == FlagsBefore && !Covered) {
      while (!Blocks.IsFull()) {
        Blocks.Begin(Start);
        Blocks.Close(Walked.Stop);
        if (Walked.Looped) ++Report.LoopsClosed;
      }
    }

    if (Blocks.IsFull()) {
      Report.TableFull = !BranchTargets.Empty() || !SubroutineEntries.Empty();
      break;
    }
    Address Next = 0;
    if (BranchTargets.Pop(Next)) {
      TakenFrom = &BranchTargets;
      Blocks.Begin(Next);
    } else if (SubroutineEntries.Pop(Next)) {
      TakenFrom = &SubroutineEntries;
      Blocks.Begin(Next);
    } else {
      break;
    }
    Cpu.PC = Next;
  }
  return Report;
}

// Goes forward from Start, one StepWalk at a time, until an instruction ends the block or the
// walk arrives at a state met before (WalkMemory tells how such a walk ends). Makes the walk's
// adds as it goes.
WalkMemory::Outcome Tracer::Walk(Address Start, FlagKnowledge Flags) {
  Walks.BeginWalk();
  Address At = Start;
  for (;;) {
    if (At < BankWindowBase && LowMemoryZero()) {
      Address RunEnd = 0;
      if (const auto Ended = Walks.ArriveAtZeros(At, Flags, *this, RunEnd)) return *Ended;
      At = RunEnd;
      continue;
    }
    if (const auto Ended = Walks.Arrive(At, Flags, *this)) return *Ended;
    const WalkStep Step = StepWalk(Cpu, At, Flags);
    if (Step.Adds) Note(Step.Add);
    if (Step.EndsBlock) return Walks.Stops(Step.Next, Flags);
    At = Step.Next;
  }
}

// Makes the add at once and keeps it with the state that made it, for replays. A target inside
// a completed block is refused by every later add of this trace (blocks are only ever added),
// so it is not kept at all.
void Tracer::Note(const PendingAdd& Add) {
  if (Cpu.Blocks.IsInsideBlock(Add.Target)) return;
  Offer(Add);
  Walks.Noted(Add);
}

}  // namespace

std::string BlockFileText(const BlockTable& Blocks) {
  constexpr std::string_view HexDigits = "0123456789ABCDEF";
  constexpr std::size_t LineLength = 11;  // "SSSS TTTT" and CR LF
  std::string Text(Blocks.BlockCount() * LineLength, ' ');
  char* Out = Text.data();
  auto PutWord = [&](Address Value) {
    for (int Shift = 12; Shift >= 0; Shift -= 4)
      *Out++ = HexDigits[static_cast<std::size_t>((Value >> Shift) & 0x0F)];
  };
  for (std::size_t I = 0; I < Blocks.BlockCount(); ++I) {
    PutWord(Blocks[I].Start);
    ++Out;  // the blank between the two addresses
    PutWord(Blocks[I].Stop);
    *Out++ = '\r';
    *Out++ = '\n';
  }
  return Text;
}

TraceReport TraceBlocks(TraceState& Cpu, const ReplayThresholds& Thresholds) {
  return std::make_unique<Tracer>(Cpu, Thresholds)->Run();
}

TraceReport TraceCode(TraceState& Cpu) { return TraceBlocks(Cpu); }
