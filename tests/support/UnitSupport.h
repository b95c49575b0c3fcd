#pragma once
// Small helpers shared by the unit tests of the rooms: a fresh analysis state, completed blocks,
// readable flag states.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CPU6502.h"
#include "ReferenceDecoder.h"

// The state is about 200 KB, too much for the stack of a test body.
inline std::unique_ptr<TraceState> MakeCpu() { return std::make_unique<TraceState>(); }

// Records a completed block the way the tracer does: begin it, then close it.
inline void AddBlock(BlockTable& Blocks, Address Start, Address Stop) {
  Blocks.Begin(Start);
  Blocks.Close(Stop);
}

inline FlagKnowledge MakeFlags(FlagState N, FlagState Z, FlagState C, FlagState V) {
  FlagKnowledge Flags;
  Flags.N = N;
  Flags.Z = Z;
  Flags.C = C;
  Flags.V = V;
  return Flags;
}

// "N=Set Z=Clear C=Unknown V=Clear", so that a failure shows all four flags by name.
std::string FlagText(const FlagKnowledge& Flags);

// The starting states of the flag tests: uniform ones and mixed ones, so that "no change",
// "becomes Clear", "becomes Set" and "becomes Unknown" always differ for some flag.
const std::vector<FlagKnowledge>& StartingFlagStates();

std::string Hex2(int Value);

void WriteBytes(const std::string& FilePath, const std::vector<Byte>& Bytes);
