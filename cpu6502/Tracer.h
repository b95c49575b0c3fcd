#pragma once
// Finds the code blocks from the NMI, RESET and IRQ vectors and writes the block table file.

#include <cstddef>
#include <string>

#include "AnalysisState.h"

struct TraceReport {
  std::size_t LoopsClosed = 0;  // walks that came back to where they had been and were closed
  bool TableFull = false;       // the block table filled up with addresses still pending
};

// Walks the image in Memory, refills the block table, then writes it to blockFilePath as lines
// "SSSS TTTT" (start, exclusive stop) ending in CR LF. Throws IoError when the file fails;
// the block table stays as traced.
TraceReport TraceCode(CPU6502& Cpu, const std::string& BlockFilePath = "1.txt");

// The text of the block table file for the completed blocks.
std::string BlockFileText(const BlockTable& Blocks);
