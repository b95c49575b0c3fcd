#pragma once
// nesdis-cli --ca65 [--verify]: writes the ca65 source of the listed bank beside the image and
// can rebuild the bank from it with cl65 to show that nothing was lost.

#include <iosfwd>
#include <string>

#include "Commands.h"
#include "RoundTrip.h"

struct ExportOptions {
  bool Verify = false;  // rebuild the bank with cl65 and compare
  bool Quiet = false;
  unsigned TimeLimitSeconds = DefaultCl65Seconds;  // for cl65
};

// Called after a Load of Image that was accepted; reports on Out ("-> game.s", "round trip:
// identical") unless Quiet, and always on Err (file failures, differences, cl65 missing,
// failing or too slow). Returns false on any of those.
bool ExportSource(const Workspace& Work, const std::string& Image, const LoadResult& Result,
                  const ExportOptions& Options, std::ostream& Out, std::ostream& Err);
