#pragma once
// One listing line for the item at PC: an instruction, or a data byte outside the blocks.

#include <string>
#include <string_view>

#include "AnalysisState.h"

enum class DecodeMode : Byte { TraceMode = 0, ListMode = 1 };

// The line is a prefix ("C000:" and TAB at a block start, else a TAB) and either the
// instruction text or ".DB " and the byte. Applies the opcode's flag effect in both modes,
// data bytes included, and leaves PC on the first byte after the item.
void DecodeInstruction(CPU6502& Cpu, DecodeMode Mode, std::string& Line);

// The same line and then LineEnd appended to Out, for the listing pass that gathers all
// lines in one text.
void AppendInstruction(CPU6502& Cpu, DecodeMode Mode, std::string& Out,
                       std::string_view LineEnd = {});
