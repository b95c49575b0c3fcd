#pragma once
// Images whose entries are the vectors of switched banks, built here for the analysis and the
// project tests alike: where each bank runs follows from the bank its vectors point into.

#include <cstdint>
#include <string>
#include <vector>

#include "CartridgeBytes.h"

struct EntryImage {
  std::string Name;
  CartridgeBytes Bytes;
  struct Code {
    std::size_t Bank;              // in the layout's banks
    unsigned Home;                 // where the bank must run
    std::vector<unsigned> Starts;  // instructions that must be found there
  };
  std::vector<Code> Expected;
};

// An MMC1 multi-test layout (each bank its own program at $C000 with its own vectors, one of
// them reset through a trampoline it copies to RAM; one bank of a game at $8000 whose vectors
// lead to a reset stub only), 16 KB of AxROM (its one bank mirrored at $C000, where the vectors
// are), and BNROM with four 32 KB banks.
std::vector<EntryImage> EntryImages();
