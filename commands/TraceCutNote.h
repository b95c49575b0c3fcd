#pragma once
// Tells that a Load's trace was cut short and what that means for its listing. The window shows
// it as a warning, the command line prints it after "game.nes: warning: ".

#include <cstddef>
#include <string>

#include "Tracer.h"

// Empty when the trace ran to its end. Otherwise one sentence without its capital or full stop:
// "the trace was cut short: ...; some code may be listed as data". BlockCount is the table's
// count when it filled up.
std::string TraceCutNote(const TraceReport& Trace, std::size_t BlockCount);
