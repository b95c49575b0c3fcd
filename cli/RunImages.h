#pragma once
// Loads each image in turn into one workspace, as the window's Load would one after another.

#include <iosfwd>
#include <string>
#include <vector>

struct RunOptions {
  bool Quiet = false;  // errors only: no summaries, no warnings
};

// Writes the listing beside each image and "1.txt" in the current directory; reports on
// Out (summaries) and Err (refusals, file failures, warnings). Returns the exit status:
// 0 when every image was listed, 1 otherwise.
int RunImages(const std::vector<std::string>& Images, const RunOptions& Options,
              std::ostream& Out, std::ostream& Err);
