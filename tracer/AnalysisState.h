#pragma once
// The whole state of the 6502 analysis: the program creates one, each test its own.

#include "AddressSpace.h"
#include "BlockTable.h"
#include "FlagKnowledge.h"

// Starts zeroed: Memory all 0, PC 0, no blocks, every flag Clear. Nothing resets it;
// each Load places a new bank and each trace refills the block table.
struct CPU6502 : AddressSpace {
  BlockTable Blocks;
  FlagKnowledge Flags;
};
