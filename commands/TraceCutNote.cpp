#include "TraceCutNote.h"

#include <vector>

namespace {
std::string Counted(std::size_t Count, const char* One, const char* Many) {
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}
}  // namespace

// A closed walk is a path through the code that came back to where it had been in the same
// state, so following it further would only repeat it; whatever it would have reached next is
// not traced from there.
std::string TraceCutNote(const TraceReport& Trace, std::size_t BlockCount) {
  std::vector<std::string> Reasons;
  if (Trace.TableFull)
    Reasons.push_back("the table of code blocks filled up (" +
                      Counted(BlockCount, "block", "blocks") + ") with code still to be followed");
  if (Trace.LoopsClosed > 0)
    Reasons.push_back(Counted(Trace.LoopsClosed, "path", "paths") +
                      " through the code kept coming back to the same place and " +
                      (Trace.LoopsClosed == 1 ? "was" : "were") + " stopped there");
  if (Reasons.empty()) return {};
  std::string Note = "the trace was cut short: " + Reasons.front();
  if (Reasons.size() > 1) Note += ", and " + Reasons.back();
  return Note + "; some code may be listed as data";
}
