#pragma once
// Loads each image in turn into one workspace, as the window's Load would one after another
// (or each into a fresh one).

#include <iosfwd>
#include <string>
#include <vector>

#include "Commands.h"
#include "RoundTrip.h"

struct RunOptions {
  bool Quiet = false;   // errors only: no summaries, no warnings
  BankChoice Bank;      // the PRG bank placed at $C000
  bool Fresh = false;   // each image in a workspace of its own, as if the program had just started
  bool Ca65 = false;    // also write ca65 source of the listed bank beside each image
  bool Verify = false;  // and rebuild the bank (or the project's image) and compare
  unsigned VerifySeconds = DefaultCl65Seconds;  // how long cl65 may take
  std::string Project;      // when set: write a ca65 project of the whole cartridge here instead
  std::string CodeDataLog;  // with Project: an emulator's code/data log
  std::vector<std::string> Labels;  // with Project: the user's label files
  bool Addresses = false;           // with Project or Ca65: each source line's address and bytes
  bool Report = false;              // with Project: write what the analysis left unresolved
};

// Writes the listing beside each image and "1.txt" in the current directory; reports on
// Out (summaries, and for more than one image a count of how they went) and Err (refusals,
// file failures, warnings). Before the first write, every file the run will write is checked
// against every image of the run (ImageGuard.h); an image that one of its files would replace
// is refused. Each Load removes the temporaries that killed runs left where it writes.
// Returns the exit status: 0 when every image was listed and everything printed was written,
// 1 otherwise.
int RunImages(const std::vector<std::string>& Images, const RunOptions& Options, std::ostream& Out,
              std::ostream& Err);

// Flushes both streams; false, with a line on Err, when what was printed could not be written:
// "> /dev/full" must not pass for success.
bool OutputWritten(std::ostream& Out, std::ostream& Err);
