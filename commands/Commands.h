#pragma once
// The Load and Save commands without their dialogs: what the window and the command line run
// once the user has named a file.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CPU6502.h"
#include "NES.h"

// Everything a Load needs that lives from one command to the next. The analysis state starts
// zeroed, as a fresh start needs it: it is taken from calloc, which hands out fresh pages from
// the system as they come (zero) instead of clearing 180 KB by hand, as value-initialising it
// would. TraceState is an aggregate (an implicit-lifetime type) whose all-zero bytes are its
// initial state, so the allocation itself makes it.
class Workspace {
  struct FreeAnalysis {
    void operator()(TraceState* Held) const;
  };
  std::unique_ptr<TraceState, FreeAnalysis> Analysis;

 public:
  Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  NES Slots;
  TraceState& Trace = *Analysis;  // the Load's trace of the bank at $C000
};

// A start as if the program had just started: no flag knowledge carried over from the Loads
// before. Nothing else of the workspace outlives a Load (each places its bank over $C000-$FFFF,
// below it stays zero, each trace refills the block table, and a Load reads only banks the
// image itself filled), so the flags are all there is to clear.
void StartAfresh(Workspace& Work);

// The block table file of every Load, in the current directory.
inline constexpr const char* BlockFileName = "1.txt";

// Writes the traced table as the Load does, replacing the file whole (TextFile.h). Throws IoError.
void WriteBlockFile(const std::string& Path, const BlockTable& Blocks);

// A file failure that is not an IoError: "Cannot open file ...", "Cannot create file ...".
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LoadResult {
  bool Accepted = false;
  std::string RomError;     // why the image was refused, when it was
  std::string ListingPath;  // where the listing went, when it was accepted
  std::string Listing;      // the listing file's bytes, as written
  std::size_t BlockCount = 0;
  TraceReport Trace;
  std::size_t Bank = 0;      // the PRG bank placed at $C000
  std::size_t PrgCount = 0;  // the image's PRG banks
  unsigned Mapper = 0;       // the header's mapper number
};

// The PRG bank a Load places at $C000. The default, bank 0, is the window's Load.
struct BankChoice {
  bool Last = false;       // the image's last bank, whatever its number
  std::size_t Number = 0;  // otherwise this one, counted from 0
};

// A bank as both front ends' --bank take it: "last" in any case, or a number of decimal digits
// alone (no sign, no blank). False, Choice untouched, for anything else.
bool ParseBankChoice(std::string_view Text, BankChoice& Choice);

// An error's text as it is reported to the user: a full stop is added when the last character
// sorts after "." ("File access denied" gets one, "... file a.txt" too).
std::string WithFullStop(const std::string& Text);

// The name up to and including its last ".". When the file's own name (after the last "/") has
// no ".", the whole name and a "." instead, so that the listing always lands beside the image.
std::string BaseName(const std::string& Name);

// The Load: first removes the temporaries that killed runs left in the folders it writes to
// (RemoveStaleTemporaries), then loads the image, places the chosen PRG bank at $C000, traces
// it, writes the block table to BlockFilePath and then the listing beside the image, and keeps
// the listing in the result for the window's view. A refused image, or one without the chosen
// bank, writes nothing and is told in the result; so is an image that the listing or the block
// file would replace (the same file, or a link to it). File failures throw IoError: a failed
// block file leaves the table as traced and writes no listing.
LoadResult LoadImage(Workspace& Work, const std::string& ImagePath,
                     const std::string& BlockFilePath = BlockFileName, BankChoice Choice = {});

// A text file read back, at most MaxSize bytes of it. Throws FileError when it cannot be opened
// or is not a regular file. (The window shows the Load's listing from memory, not through this.)
std::string ReadTextFile(const std::string& Path, std::size_t MaxSize);

// Writes text (lines separated by LF or CR LF) with every line ended by CR LF, replacing the
// file without asking. Throws FileError.
void SaveText(const std::string& Path, const std::string& Text);
