#pragma once
// The whole state of the Load's trace of one bank (the CPU6502 module's state: not a model of
// the CPU, whose registers and flags the cartridge analysis models in analysis/CpuState.h): the
// address space with its cursor, the block table and the flag knowledge. The program creates
// one, each test its own.

#include "AddressSpace.h"
#include "BlockTable.h"
#include "FlagKnowledge.h"

// Starts zeroed: Memory all 0, PC 0, no blocks, every flag Clear. Nothing resets it;
// each Load places a new bank and each trace refills the block table.
struct TraceState : AddressSpace {
  BlockTable Blocks;
  FlagKnowledge Flags;
};
