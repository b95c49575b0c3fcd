#include "Messages.h"

std::string SummaryLine(const std::string& Image, const LoadResult& Result) {
  const char* Unit = Result.BlockCount == 1 ? " block -> " : " blocks -> ";
  return Image + ": " + std::to_string(Result.BlockCount) + Unit + Result.ListingPath;
}

std::string RefusalLine(const std::string& Image, const std::string& RomError) {
  return Image + ": " + RomError;
}

std::string FailureLine(const std::string& Image, const std::string& ErrorText) {
  return Image + ": " + WithFullStop(ErrorText);
}

std::string TableFullWarning(const std::string& Image, std::size_t BlockCount) {
  return Image + ": warning: the block table is full (" + std::to_string(BlockCount) +
         " blocks); the trace stopped with addresses still to walk";
}

std::string LoopsClosedWarning(const std::string& Image, std::size_t LoopsClosed) {
  return Image + ": warning: " + std::to_string(LoopsClosed) +
         (LoopsClosed == 1 ? " walk" : " walks") +
         " came back to where they had been and were closed there";
}

std::string NoteLine(const std::string& Image, const std::string& Note) {
  return Image + ": note: " + Note;
}
