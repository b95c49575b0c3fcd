/*
 * Words the summary of one Load and the totals of a run, choosing singular or plural by the count;
 * the image total is the sum of the three outcomes, not a separate counter.
 */
#include "Messages.h"

#include "ReportLines.h"

std::string SummaryLine(const std::string& Image, const LoadResult& Result) {
  const char* Unit = Result.BlockCount == 1 ? " block -> " : " blocks -> ";
  return ShownName(Image + ": " + std::to_string(Result.BlockCount) + Unit + Result.ListingPath);
}

std::string CountLine(const RunCount& Count) {
  const std::size_t Images = Count.Listed + Count.Refused + Count.Failed;
  return std::to_string(Images) + (Images == 1 ? " image: " : " images: ") +
         std::to_string(Count.Listed) + " listed, " + std::to_string(Count.Refused) + " refused, " +
         std::to_string(Count.Failed) + " failed";
}
