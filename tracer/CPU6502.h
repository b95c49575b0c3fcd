#pragma once
// The 6502 analysis: address space and cursor, block table, operand texts, flag knowledge,
// the instruction decoder and the code-flow tracer.

#include "AddressSpace.h"   // Memory, PC, ReadByte, FetchByte, FetchWord, FetchBranchTarget, HexByte, HexWord
#include "AnalysisState.h"  // CPU6502: the one state object
#include "BlockTable.h"     // CodeBlock, BlockTable, IsBlockStart, IsInsideBlock
#include "Decoder.h"        // DecodeMode, DecodeInstruction
#include "FlagKnowledge.h"  // FlagState, FlagKnowledge, ApplyFlagEffect
#include "Listing.h"        // Listing: the listing pass
#include "OpcodeMap.h"      // OpcodeMap, InstructionLength, WalkRules
#include "Operands.h"       // OperandForm, AppendOperand, AppendGroup1
#include "TextFile.h"       // IoError, TextFileWriter (files/)
#include "Tracer.h"         // TraceCode, TraceReport
