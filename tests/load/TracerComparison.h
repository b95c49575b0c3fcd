#pragma once
// Tests that trace an image of their own and hold TraceCode to the reference trace.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceTracer.h"
#include "TempFolder.h"

// Thresholds so low that every replay of a note goes by the summary of its track's targets,
// which the tool's own thresholds keep for long replays on long tracks: each comparison runs the
// tracer with these too, so that small images take that path under the reference.
inline constexpr ReplayThresholds EveryReplaySummarised{1, 1};

// TraceBlocks with EveryReplaySummarised on a copy of State, against the reference Expected for
// State: the first difference in words, or empty.
std::string SummarisedDifference(const ReferenceResult& Expected, const TraceState& State);

// One completed block as a test expects it: a table reads as a list of these.
struct BlockRecord {
  Address Start = 0;
  Address Stop = 0;
  int Kind = 0;
  friend bool operator==(const BlockRecord&, const BlockRecord&) = default;
};
void PrintTo(const BlockRecord& Block, std::ostream* Out);

// A test that builds an image in a fresh state of its own and checks each trace of it against
// the reference. Its folder is the current one while the test runs where a test needs one.
class TracerComparisonTest : public ::testing::Test {
 protected:
  void Put(Address Where, std::initializer_list<Byte> Bytes);
  void SetVectors(Address Nmi, Address Reset, Address Irq);

  // Runs the reference on a copy of the state, then TraceCode on the state itself (and, on a
  // copy, with every replay summarised), and expects them to agree in everything.
  TraceReport TraceChecked();

  // The block table file's text for the traced table, as the Load writes it.
  std::string TracedBlockFile() const;
  // The blocks TraceCode recorded, each with the Kind the reference of the last TraceChecked
  // gave it (the tracer keeps no kind; the comparison has already held their addresses to the
  // reference's), so that the tests state the kinds of their traces as well.
  std::vector<BlockRecord> TracedBlocks() const;

  std::unique_ptr<TraceState> Cpu = std::make_unique<TraceState>();
  TempFolder Folder{"nesdis-tracer"};
  std::vector<ReferenceBlock> ReferenceBlocks;  // of the last TraceChecked
};
