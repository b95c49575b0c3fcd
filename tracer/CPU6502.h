#pragma once
// CPU6502, the module of the Load's analysis of one bank: address space and cursor, block
// table, operand texts, flag knowledge, the listing lines and the code-flow tracer. Its state is
// one TraceState.

#include "AddressSpace.h"   // Memory, PC, ReadByte, ReadWord, HexByte, HexWord
#include "BlockTable.h"     // CodeBlock, BlockTable, IsBlockStart, IsInsideBlock
#include "FlagKnowledge.h"  // FlagState, FlagKnowledge, ApplyFlagEffect
#include "LineShapes.h"     // LineShape, InstructionShapes, DataShape: each item's line
#include "Listing.h"        // ListingPass: the listing
#include "OpcodeMap.h"      // InstructionLength, WalkRules
#include "Operands.h"       // OperandForm, OperandDecorations
#include "TextFile.h"       // IoError, TextFileWriter (files/)
#include "TraceState.h"     // TraceState: the one state object
#include "Tracer.h"         // TraceCode, TraceReport
