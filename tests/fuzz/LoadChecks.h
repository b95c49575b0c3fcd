#pragma once
// Properties of what a Load leaves behind, checked from the files it wrote and the analysis
// state, without trusting the code that produced them. Each check aborts on a violation.

#include <string>

#include "CPU6502.h"

// 1.txt: one "SSSS TTTT" line with CR LF per completed block, in table order, nothing else.
void CheckBlockFile(const BlockTable& Blocks, const std::string& Text);

// The listing: one line per item from $C000 until the address reaches $FFFA, each ending in
// CR LF, with a label exactly at block starts and instructions exactly inside blocks. Applies
// each item's flag effect to Flags, as the listing pass does, and returns where the pass ends.
Address CheckListing(const TraceState& Cpu, const std::string& Text, FlagKnowledge& Flags);
