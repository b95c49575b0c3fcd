/*
 * Holds the tracer to the reference from one starting state. Put and SetVectors fill the memory in
 * Cpu. TraceChecked then traces it in place, and the Traced methods read the blocks that leaves.
 */
#include "TracerComparison.h"

#include <ostream>
#include <stdexcept>

void PrintTo(const BlockRecord& Block, std::ostream* Out) {
  *Out << HexWord(Block.Start) << "-" << HexWord(Block.Stop) << " kind " << Block.Kind;
}

void TracerComparisonTest::Put(Address Where, std::initializer_list<Byte> Bytes) {
  for (const Byte Value : Bytes) Cpu->Memory[Where++] = Value;
}

void TracerComparisonTest::SetVectors(Address Nmi, Address Reset, Address Irq) {
  const auto Low = [](Address Value) { return static_cast<Byte>(Value & 0xFF); };
  const auto High = [](Address Value) { return static_cast<Byte>(Value >> 8); };
  // Low byte first, from $FFFA up: a Reset of $C010 puts $10 at $FFFC and $C0 at $FFFD.
  Put(0xFFFA, {Low(Nmi), High(Nmi), Low(Reset), High(Reset), Low(Irq), High(Irq)});
}

std::string SummarisedDifference(const ReferenceResult& Expected, const TraceState& State) {
  const auto Copy = std::make_unique<TraceState>(State);
  const TraceReport Report = TraceBlocks(*Copy, EveryReplaySummarised);
  return FirstDifference(Expected, *Copy, Report);
}

TraceReport TracerComparisonTest::TraceChecked() {
  const ReferenceResult Expected = ReferenceTrace(*Cpu);
  ReferenceBlocks = Expected.Blocks;
  EXPECT_EQ(SummarisedDifference(Expected, *Cpu), "") << "with every replay summarised";
  // Runs last because it changes Cpu: both earlier runs need the flags and blocks as they stood
  // before.
  const TraceReport Report = TraceCode(*Cpu);
  EXPECT_EQ(FirstDifference(Expected, *Cpu, Report), "");
  return Report;
}

std::string TracerComparisonTest::TracedBlockFile() const { return BlockFileText(Cpu->Blocks); }

std::vector<BlockRecord> TracerComparisonTest::TracedBlocks() const {
  std::vector<BlockRecord> Records;
  for (std::size_t Index = 0; Index < Cpu->Blocks.BlockCount(); ++Index) {
    const CodeBlock& Block = Cpu->Blocks[Index];
    // The two lists are paired by index, and -1 marks a block past the end of the reference's.
    const int Kind = Index < ReferenceBlocks.size() ? ReferenceBlocks[Index].Kind : -1;
    Records.push_back({Block.Start, Block.Stop, Kind});
  }
  return Records;
}
