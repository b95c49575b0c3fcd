#pragma once
// The Load's trace of the bank at $C000 in the terms of the cartridge analysis: per byte its
// roles (an instruction where the listing has one, data elsewhere, the vectors) and the
// references of its operands, with the addresses the code builds found as for a project
// (analysis/Pointers.h). The bank's ca65 source is then written and labelled by the project's
// own writer (ProjectSource.h), while its code stays exactly what the Load traced: nothing here
// walks code the trace did not.
//
// Where each decision is made (LoadRoles.cpp): where instructions start (MarkItems: where the
// listing's lines do), which operands are references (NoteOperand: calls, jumps, branches,
// JMP (ind) pointers and reads into the bank, as the cartridge analysis takes them), and where
// the bank runs (BankLayout: at $C000, and at $8000 too where the image has one bank; otherwise
// $8000-$BFFF holds a bank the source does not know).

#include <cstddef>

#include "CPU6502.h"
#include "CartridgeAnalysis.h"
#include "Pointers.h"

struct LoadedBank {
  Cartridge Image;             // the bank alone, as the PRG
  PrgLayout Layout;            // the board's registers, the bank's windows
  CartridgeAnalysis Analysis;  // the trace's roles and references, targets of Finds marked
  PointerFinds Finds;
};

// Reads Memory at $C000-$FFFF and the block table. Mapper and PrgCount are the image's.
LoadedBank LoadedBankOf(const CPU6502& Cpu, unsigned Mapper, std::size_t PrgCount);
