#pragma once
// The export of the listed bank's ca65 source (nesdis-cli --ca65 [--verify]): written beside the
// image, and with Verify rebuilt with cl65 to show that nothing was lost.

#include <string>

#include "Commands.h"
#include "ReportLines.h"
#include "RoundTrip.h"

struct ExportOptions {
  bool Verify = false;  // rebuild the bank with cl65 and compare
  bool Quiet = false;
  unsigned TimeLimitSeconds = DefaultCl65Seconds;  // for cl65
  bool Addresses = false;  // each line's CPU address and bytes in its comment
};

// Called after a Load of Image that was accepted, with the workspace as that Load left it; the
// source goes to Ca65SourcePath (Ca65Source.h), and is refused when that file is the image under
// another name (ImageGuard.h). Tells "-> game.s" and "round trip: identical" unless Quiet, and
// always a refusal, a file failure, a difference, or cl65 missing, failing or too slow; Done is
// false on any of those.
CommandReport ExportSource(const Workspace& Work, const std::string& Image,
                           const LoadResult& Result, const ExportOptions& Options);
