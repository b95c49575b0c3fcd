#pragma once
// A plain, slow trace written straight from the algorithm's description, against which the
// tracer's fast walk is checked: linked pending lists searched one node at a time, the add rule's
// three clauses, the opcode actions one by one, and every instruction the walk does not
// interpret itself stepped through DecodeInstruction and the cursor. It shares no code with the
// tracer beyond the address space, the decoder and the flag effects.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "CPU6502.h"

struct ReferenceResult {
  std::vector<CodeBlock> Blocks;  // the completed blocks, in the order they were closed
  FlagKnowledge Flags;            // the flag knowledge the trace left
  Address PC = 0;                 // where the trace left the cursor
  std::size_t LoopsClosed = 0;
  bool TableFull = false;
  bool CutShort = false;  // stopped at the block limit: only the blocks are to be compared
};

// Traces a copy of State, so State itself is left as it was. With a BlockLimit below the table's
// capacity the trace stops after that many blocks, for images whose whole trace would take the
// plain walk too long: the blocks so far are the first ones of the whole trace.
ReferenceResult ReferenceTrace(const CPU6502& State, std::size_t BlockLimit = BlockCapacity);

// The first way in which a finished TraceCode (its state Cpu and its Report) differs from the
// reference, in words; empty when they agree on every block, flag and count, or, for a
// reference cut short, on its blocks.
std::string FirstDifference(const ReferenceResult& Expected, const CPU6502& Cpu,
                            const TraceReport& Report);

// One completed block as a test expects it: a table reads as a list of these.
struct BlockRecord {
  Address Start = 0;
  Address Stop = 0;
  int Kind = 0;
  friend bool operator==(const BlockRecord&, const BlockRecord&) = default;
};
void PrintTo(const BlockRecord& Block, std::ostream* Out);

// A test that builds an image in a fresh state of its own and checks each trace of it against
// the reference. The block table file goes to a folder of the test's own.
class TracerComparisonTest : public ::testing::Test {
 protected:
  TracerComparisonTest();
  ~TracerComparisonTest() override;

  void Put(Address Where, std::initializer_list<Byte> Bytes);
  void SetVectors(Address Nmi, Address Reset, Address Irq);

  // Runs the reference on a copy of the state, then TraceCode on the state itself, and expects
  // the two to agree in everything.
  TraceReport TraceChecked();

  std::string BlockFilePath() const { return (Folder / "1.txt").string(); }
  std::string ReadBlockFile() const;
  std::vector<BlockRecord> TracedBlocks() const;

  std::unique_ptr<CPU6502> Cpu = std::make_unique<CPU6502>();
  std::filesystem::path Folder;
};
