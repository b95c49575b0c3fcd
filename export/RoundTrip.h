#pragma once
// Assembles a ca65 source with cl65, as its header tells the user to, and compares the result
// with the bank it was made from.

#include <cstddef>
#include <span>
#include <string>

#include "CPU6502.h"

struct RoundTrip {
  enum class Outcome { Identical, Differs, NoCl65, Cl65Failed } Result = Outcome::Cl65Failed;
  Address FirstDifference = 0;  // when it Differs within the bank's length
  std::size_t BuiltSize = 0;    // bytes cl65 wrote
  std::string Cl65Output;       // what cl65 printed, or why it could not start, when it failed
};

// Runs "cl65 -t none --start-addr 0xC000 -o bank.bin NAME.s" in a temporary folder that holds
// a copy of SourcePath, without a shell, and compares bank.bin with Bank ($C000-$FFFF).
// The folder is removed afterwards. Throws std::filesystem::filesystem_error when the folder
// or the copy cannot be made.
RoundTrip AssembleAndCompare(const std::string& SourcePath,
                             std::span<const Byte, BankWindowSize> Bank);
