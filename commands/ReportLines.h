#pragma once
// The lines told about an image, by nesdis-cli and by the commands both front ends run (the
// project export's report, which the window shows as it would be printed). Control characters
// in a name (a newline, an escape, a C1 control) are shown escaped, "\n", "\x1B" or "\u009B",
// and so are the bidirectional overrides ("\u202E"), so that no name can fake a line of its own
// or read as another in the terminal. The command line's own lines (a Load's summary, the
// count of a run) are in cli/Messages.h.

#include <exception>
#include <iosfwd>
#include <string>
#include <vector>

#include "RoundTrip.h"

// "game.nes: File too short" for a refused image.
std::string RefusalLine(const std::string& Image, const std::string& RomError);

// "game.nes: 1.txt: File access denied." for a failed file: the image, the file that failed and
// the error's text with its full stop. An error that the tool has no text of its own for also
// gets the system's: "game.nes: game.txt: I/O error 1005 (Input/output error)."
std::string FailureLine(const std::string& Image, const std::exception& Error);
// "game.nes: <text>." for a failure told in words of its own.
std::string FailureLine(const std::string& Image, const std::string& ErrorText);

// A name as the lines above show it, control characters escaped.
std::string ShownName(const std::string& Name);

// "game.nes: warning: <text>", for what may make the listing wrong (a trace cut short).
std::string WarningLine(const std::string& Image, const std::string& Warning);

// "game.nes: note: <text>", for what the user may want to know about a listing.
std::string NoteLine(const std::string& Image, const std::string& Note);

// "game.nes: round trip: identical", or what differs, or what kept the check from being made:
// the one line (with the program's messages after it) that tells a RoundTrip, of a bank or of
// a project.
std::string RoundTripLine(const std::string& Image, const RoundTrip& Trip);

// What a command has to tell, in order: each line for the standard output (what was done) or
// the standard error (failures, differences, warnings, notes). nesdis-cli prints them; the
// window shows them as they would be printed.
struct ToldLine {
  bool Error = false;  // for the standard error
  std::string Text;
};
struct CommandReport {
  bool Done = false;  // all that was asked was done
  std::vector<ToldLine> Lines;
  void Tell(std::string Text) { Lines.push_back({false, std::move(Text)}); }
  void Warn(std::string Text) { Lines.push_back({true, std::move(Text)}); }
};

// Each line of Report, ended and flushed, to Out or Err.
void PrintReport(const CommandReport& Report, std::ostream& Out, std::ostream& Err);
