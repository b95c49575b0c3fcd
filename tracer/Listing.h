#pragma once
// The listing pass: one line for every item from $C000 up to $FFFA, each ended by CR LF, built
// in one buffer from line shapes prepared once per opcode.

#include <string>

#include "AnalysisState.h"

// The vectors follow; they are listed only as operand bytes of an instruction at $FFF8-$FFF9.
constexpr Address ListingEnd = VectorsAddress;

// Runs the pass over Cpu and returns the listing: lines as DecodeInstruction builds them in list
// mode, the flag effect of every visited byte applied, PC left between $FFFA and $FFFC.
std::string ListingPass(CPU6502& Cpu);
