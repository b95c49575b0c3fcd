#pragma once
// The listing pass: one line for every item from $C000 up to $FFFA, each ended by CR LF, built
// in one buffer from the line shapes (LineShapes.h).

#include <string>

#include "TraceState.h"

// The vectors follow; they are listed only as operand bytes of an instruction at $FFF8-$FFF9.
constexpr Address ListingEnd = VectorsAddress;

// Runs the pass over Cpu and returns the listing. An item is the instruction at an address
// inside a completed block, or else the data byte there; a line is "C000:" at a block start,
// then a TAB, then the item. The flag effect of every visited byte is applied, data bytes and
// the byte after them as their operand included, and PC is left between $FFFA and $FFFC.
std::string ListingPass(TraceState& Cpu);
