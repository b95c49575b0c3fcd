#pragma once
// One listing line for the item at PC: an instruction, or a data byte outside the blocks. This is
// the line in its plain, reference form, one call per item through the cursor; the listing pass
// (Listing.h) builds the same lines from shapes prepared once, and the tests hold the two to
// each other. The tracer steps instructions with StepWalk (WalkStep.h), not through here.

#include <string>

#include "AnalysisState.h"

enum class DecodeMode : Byte { TraceMode = 0, ListMode = 1 };

// The line is a prefix ("C000:" and TAB at a block start, else a TAB) and either the
// instruction text or ".DB " and the byte. Applies the opcode's flag effect in both modes,
// data bytes included, and leaves PC on the first byte after the item.
void DecodeInstruction(CPU6502& Cpu, DecodeMode Mode, std::string& Line);
