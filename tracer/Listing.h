#pragma once
// The listing pass: one line for every item from $C000 up to $FFFA, each ended by CR LF, built
// in one buffer from line shapes prepared once per opcode.

#include <cstddef>
#include <memory>
#include <string_view>

#include "AnalysisState.h"

// The vectors follow; they are listed only as operand bytes of an instruction at $FFF8-$FFF9.
constexpr Address ListingEnd = 0xFFFA;

// Runs the pass over Cpu: lines as DecodeInstruction builds them in list mode, the flag effect of
// every visited byte applied, PC left between $FFFA and $FFFC.
class Listing {
 public:
  explicit Listing(CPU6502& Cpu);
  std::string_view Text() const { return {Buffer.get(), Size}; }

 private:
  std::unique_ptr<char[]> Buffer;
  std::size_t Size = 0;
};
