#pragma once
// Finds the code blocks from the NMI, RESET and IRQ vectors. The Load writes them to its block
// file (BlockFileText); the trace itself writes no file.

#include <cstddef>
#include <string>

#include "ReplayThresholds.h"
#include "TraceState.h"

struct TraceReport {
  std::size_t LoopsClosed = 0;  // walks that came back to where they had been and were closed
  bool TableFull = false;       // the block table filled up with addresses still pending
};

// Walks the image in Memory from the vectors and refills the block table, Cpu.Blocks, with the
// blocks in the order they were walked: the trace's result, beside the report returned.
//
// Where things are decided:
//  - what one instruction does to a walk (where a block ends, why a branch is or is not
//    followed, which list a target goes to): StepWalk (WalkStep.h) and WalkRules (OpcodeMap);
//  - how a walk that repeats itself is closed, and how a walk that rejoins an earlier one ends:
//    WalkMemory.h;
//  - how the trace ends: when both pending lists are empty, or when the block table is full
//    (TraceReport::TableFull tells whether addresses were still pending then).
//  - when a replay of earlier walks looks its adds up by target: ReplayThresholds, whose
//    defaults the tool uses (ReplayThresholds.h, used by WalkMemory).
TraceReport TraceCode(TraceState& Cpu);

// The same walk with other replay thresholds, as the tests run it: they change how fast a trace
// is and never what it finds.
TraceReport TraceBlocks(TraceState& Cpu, const ReplayThresholds& Thresholds = {});

// The text of the block table file for the completed blocks: lines "SSSS TTTT" (start,
// exclusive stop) ending in CR LF.
std::string BlockFileText(const BlockTable& Blocks);
