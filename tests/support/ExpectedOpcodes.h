#pragma once
// What each opcode must print when it stands at $C000 followed by the bytes 34 12, and how
// many bytes it takes.

#include <array>

struct ExpectedInstruction {
  const char* Text;
  int Length;
};

// The listing's own words for every opcode value, undocumented ones included.
extern const std::array<ExpectedInstruction, 256> ExpectedAtC000;
