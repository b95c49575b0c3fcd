#pragma once
// The one reference trace of the tests: a plain, slow trace written straight from the
// algorithm's description, against which the tracer's fast walk is checked: linked pending lists
// searched one node at a time, the add rule's three clauses, the opcode actions one by one, and
// every instruction the walk does not interpret itself stepped through DecodeInstruction and the
// cursor (ReferenceDecoder.h). It shares no code with the tracer beyond the address space and
// the flag effects. Besides the walk as described it keeps the tool's two closing rules: a walk
// that comes back to where it began an instruction with the same flag knowledge is closed
// there, and a full block table ends the trace.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ReferenceDecoder.h"

// A completed block as the trace records it. Kind is 1 for a block begun at a branch target,
// 0 for one begun at a subroutine entry or the IRQ vector; nothing reads it, so the tool's own
// block table keeps no such field and only the reference tells it.
struct ReferenceBlock {
  Address Start = 0;
  Address Stop = 0;
  Byte Kind = 0;
};

struct ReferenceResult {
  std::vector<ReferenceBlock> Blocks;  // the completed blocks, in the order they were closed
  FlagKnowledge Flags;                 // the flag knowledge the trace left
  Address PC = 0;                      // where the trace left the cursor
  std::size_t LoopsClosed = 0;
  bool TableFull = false;
  bool CutShort = false;  // stopped at the block limit: only the blocks are to be compared
};

// Traces a copy of State, so State itself is left as it was. With a BlockLimit below the table's
// capacity the trace stops after that many blocks, for images whose whole trace would take the
// plain walk too long: the blocks so far are the first ones of the whole trace.
ReferenceResult ReferenceTrace(const TraceState& State, std::size_t BlockLimit = BlockCapacity);

// The same, with nothing when the whole trace would take more than WorkLimit units of work: one
// for each instruction stepped, each pending-list node looked at and each byte a block covers.
// A plain walk of some images (thousands of blocks that each run through most of the bank, with
// lists thousands of nodes long) is too slow to wait for; the units bound its time whatever
// makes it slow.
std::optional<ReferenceResult> ReferenceTraceWithin(const TraceState& State, std::size_t WorkLimit);

// The first way in which a finished TraceCode (its state Cpu and its Report) differs from the
// reference, in words; empty when they agree on every block, flag and count, or, for a
// reference cut short, on its blocks.
std::string FirstDifference(const ReferenceResult& Expected, const TraceState& Cpu,
                            const TraceReport& Report);
