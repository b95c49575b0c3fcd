#pragma once
// The command line's own lines: a Load's summary and how a run of several images went. Names
// in them are shown as every line about an image shows them (ReportLines.h).

#include <cstddef>
#include <string>

#include "Commands.h"

// "game.nes: 7 blocks -> game.txt"
std::string SummaryLine(const std::string& Image, const LoadResult& Result);

// How a run of several images went, each image counted once: listed (with all that was
// asked for it), refused (not an image the Load takes, or one it would write over) or failed
// (a file could not be written, or the round trip did not come back whole).
struct RunCount {
  std::size_t Listed = 0;
  std::size_t Refused = 0;
  std::size_t Failed = 0;
};
// "3 images: 2 listed, 1 refused, 0 failed"
std::string CountLine(const RunCount& Count);
