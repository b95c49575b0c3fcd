#pragma once
// The Load's trace of the bank at $C000 as the map of its bytes (ByteMap.h), so that the bank's
// ca65 source is written and labelled by the project's own writer (ProjectSource.h) while its
// code stays exactly what the Load traced: nothing here walks code the trace did not. The Load's
// own record, the block table (and 1.txt), is only read.
//
// Where each decision is made (LoadRoles.cpp): what the trace says of each byte (MapOfLoad:
// an instruction where a listing line has one, an entry at every block start, the vector words
// the code leaves whole), which operands are references (OperandReference: calls, jumps,
// branches, JMP (ind) pointers and reads into the bank, as the cartridge analysis takes them),
// and where the bank runs (BankLayout: at $C000, and at $8000 too where the image has one bank;
// otherwise $8000-$BFFF holds a bank the source does not know).

#include <cstddef>

#include "CPU6502.h"
#include "CartridgeAnalysis.h"
#include "Pointers.h"

struct LoadedBank {
  Cartridge Image;             // the bank alone, as the PRG
  PrgLayout Layout;            // the board's registers, the bank's windows
  CartridgeAnalysis Analysis;  // the trace's map of the bytes, targets of Finds marked
  PointerFinds Finds;
};

// The map of the bank at $C000 from Memory and the block table, the bank running as Layout
// places it.
ByteMap MapOfLoad(const TraceState& Cpu, const PrgLayout& Layout);

// Reads Memory at $C000-$FFFF and the block table. Mapper and PrgCount are the image's.
LoadedBank LoadedBankOf(const TraceState& Cpu, unsigned Mapper, std::size_t PrgCount);
