#pragma once
// ca65 source for the bank at $C000-$FFFF, built from what a Load found there: instructions
// where the trace found code, and nothing else (no other code is walked); data elsewhere in rows
// of bytes, text and filler, tables of addresses as rows of labels; every operand into the bank
// a label, and the halves of addresses the code builds < and > of one, so that the source can
// be changed and rebuilt. The roles come from LoadRoles.h, the lines from the project's own
// writer (ProjectSource.h). ca65 assembles it back to the bank's 16384 bytes, byte for byte.

#include <cstddef>
#include <string>
#include <vector>

#include "CPU6502.h"

// What the source's header comment names.
struct Ca65SourceTitle {
  std::string ImageName;  // as the user named the image
  std::size_t Bank = 0;   // the PRG bank at $C000
  std::size_t PrgCount = 1;
  unsigned Mapper = 0;     // the header's: its registers are named where the code writes them
  std::string SourceName;  // the source's own file name, for the command that rebuilds it
};

// The command that turns the source back into the bank, word by word as the round trip runs
// it, and as one line for the source's header.
std::vector<std::string> RebuildWords(const std::string& SourceName);
std::string RebuildCommand(const std::string& SourceName);

// The whole source, lines ending in CR LF. Reads Memory and the block table only. With
// Addresses each line's comment begins with its CPU address and bytes ("; $C123: A9 00").
std::string Ca65Source(const TraceState& Cpu, const Ca65SourceTitle& Title, bool Addresses = false);

// Beside the image: its name with the extension replaced by ".s" (".s" appended to a name
// without one, and to a name that already ends in ".s", so that it never names the image).
std::string Ca65SourcePath(const std::string& ImagePath);
