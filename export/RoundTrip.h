#pragma once
// Assembles a ca65 source with cl65, as its header tells the user to, and compares the result
// with the bank it was made from.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "CPU6502.h"

struct RoundTrip {
  enum class Outcome { Identical, Differs, NoCl65, Cl65Failed, TimedOut } Result =
      Outcome::Cl65Failed;
  Address FirstDifference = 0;   // when it Differs within the bank's length
  std::uintmax_t BuiltSize = 0;  // bytes cl65 wrote
  std::string Cl65Output;        // the first lines cl65 printed, or why it could not start
};

// How long cl65 may take, by default, before it is stopped with all it started: a round trip
// takes well under a second; this leaves room for a machine under load.
constexpr unsigned DefaultCl65Seconds = 120;

// The first lines of what cl65 printed that a failure passes on; a note tells how much more
// there was.
constexpr std::size_t Cl65LinesShown = 20;
constexpr std::size_t Cl65BytesShown = 4096;

// Runs RebuildWords (Ca65Source.h) for a copy of SourcePath in a folder of its own under
// $TMPDIR (/tmp when it is unset or empty), without a shell, and compares bank.bin with Bank
// ($C000-$FFFF). At most the bank's size is read from bank.bin, however much cl65 wrote.
// cl65 runs in a process group of its own, which is killed when it takes longer than
// TimeLimitSeconds. The folder is removed afterwards, also when SIGINT, SIGTERM or SIGHUP
// arrives meanwhile: such a signal is held until then and delivered as it would have been.
// Throws std::filesystem::filesystem_error when the folder or the copy cannot be made.
RoundTrip AssembleAndCompare(const std::string& SourcePath,
                             std::span<const Byte, BankWindowSize> Bank,
                             unsigned TimeLimitSeconds = DefaultCl65Seconds);
