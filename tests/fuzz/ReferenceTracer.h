#pragma once
// A second, deliberately plain tracer: it walks every instruction one by one, exactly as the
// walk is described (only the run of BRKs below $C000 is passed in one step), with the
// project's two closing rules: a walk that comes back to where it started an instruction with
// the same flag knowledge is closed there, and a full block table ends the trace. It shares
// nothing with the real tracer but the opcode lengths and flag effects, and the fuzz target
// compares the real tracer's blocks with its blocks.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "CPU6502.h"

struct ReferenceTrace {
  std::vector<CodeBlock> Blocks;
  std::size_t LoopsClosed = 0;
  bool TableFull = false;
  FlagKnowledge FlagsAfter;
};

// Nothing when the walk would take more than WorkLimit steps: a plain walk of some images
// (thousands of blocks that each run through most of the bank) is too slow to wait for.
std::optional<ReferenceTrace> TraceByHand(const std::array<Byte, AddressSpaceSize>& Memory,
                                          FlagKnowledge Flags, std::size_t WorkLimit);
