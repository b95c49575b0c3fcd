#pragma once
// The Load and Save commands without their dialogs: what the window and the command line run
// once the user has named a file.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "CPU6502.h"
#include "NES.h"

// Everything a Load needs that lives from one command to the next. The constructor is written
// out so that make_unique<Workspace>() leaves zeroing to the members' own initialisers instead of
// clearing the whole workspace first and then again member by member.
struct Workspace {
  Workspace() {}  // NOLINT(modernize-use-equals-default): "= default" would zero twice
  NES Cartridge;
  CPU6502 Cpu;
};

// A file failure that is not an IoError: "Cannot open file ...", "Cannot create file ...".
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LoadResult {
  bool Accepted = false;
  std::string RomError;     // why the image was refused, when it was
  std::string ListingPath;  // where the listing went, when it was accepted
  std::size_t ListingSize = 0;  // how many bytes the listing file was given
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

// An error's text as it is reported to the user: a full stop is added when the last character
// sorts after "." ("File access denied" gets one, "... file a.txt" too).
std::string WithFullStop(const std::string& Text);

// The name up to and including its last ".". When the file's own name (after the last "/") has
// no ".", the whole name and a "." instead, so that the listing always lands beside the image.
std::string BaseName(const std::string& Name);

// Loads the image, places the chosen PRG bank at $C000, traces it (writing BlockFilePath) and
// writes the listing beside it. A refused image, or one without the chosen bank, writes nothing
// and is told in the result; so is an image that the listing or the block file would replace
// (the same file, or a link to it). File failures throw IoError.
LoadResult LoadImage(Workspace& Work, const std::string& ImagePath,
                     const std::string& BlockFilePath = "1.txt", BankChoice Choice = {});

// The listing file as read back for the text view, at most MaxSize bytes of it (what was
// written). Throws FileError when it cannot be opened or is not a regular file.
std::string ReadTextFile(const std::string& Path, std::size_t MaxSize);

// Writes text (lines separated by LF or CR LF) with every line ended by CR LF, replacing the
// file without asking. Throws FileError.
void SaveText(const std::string& Path, const std::string& Text);
