// The documented example program: its block table, the text of its block table file, and that
// the trace itself writes no file.

#include <fstream>
#include <iterator>
#include <string>

#include "TracerComparison.h"

namespace {

// Makes a folder the current one for as long as it lives.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& Folder) { std::filesystem::current_path(Folder); }
  ~InFolder() { std::filesystem::current_path(Before); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  const std::filesystem::path Before = std::filesystem::current_path();
};

class TracerWorkedExampleTest : public TracerComparisonTest {
 protected:
  TracerWorkedExampleTest() {
    SetVectors(0xC020, 0xC000, 0xC030);
    Put(0xC000, {0x78,                // SEI
                 0xA2, 0xFF,          // LDX #$FF
                 0x9A,                // TXS
                 0x20, 0x10, 0xC0,    // JSR $C010
                 0xCA,                // DEX
                 0xD0, 0xFD,          // BNE $C007
                 0x4C, 0x0A, 0xC0});  // JMP $C00A
    Put(0xC010, {0xA9, 0x00,          // LDA #$00
                 0xF0, 0x02,          // BEQ $C016
                 0xEA, 0xEA,          // reached by no walk
                 0x60});              // RTS
    Put(0xC020, {0x40});              // RTI
    Put(0xC030, {0x40});              // RTI
  }

  static constexpr const char* ExpectedFile =
      "C030 C031\r\nC000 C00D\r\nC00A C00D\r\nC007 C00D\r\nC010 C014\r\nC016 C017\r\n"
      "C020 C021\r\n";
};

TEST_F(TracerWorkedExampleTest, FindsTheSevenBlocksInWalkOrder) {
  const TraceReport Report = TraceChecked();

  const std::vector<BlockRecord> Expected = {
      {0xC030, 0xC031, 0}, {0xC000, 0xC00D, 0}, {0xC00A, 0xC00D, 1}, {0xC007, 0xC00D, 1},
      {0xC010, 0xC014, 0}, {0xC016, 0xC017, 1}, {0xC020, 0xC021, 0}};
  EXPECT_EQ(TracedBlocks(), Expected);
  EXPECT_EQ(Cpu->Flags,
            (FlagKnowledge{FlagState::Clear, FlagState::Set, FlagState::Clear, FlagState::Clear}));
  EXPECT_EQ(Report.LoopsClosed, 0u);
  EXPECT_FALSE(Report.TableFull);
  EXPECT_EQ(TracedBlockFile(), ExpectedFile);
}

// The trace finds the blocks and writes nothing: 1.txt is the Load's to write, from the table
// the trace leaves (LoadFailure.ABlockFileThatCannotBeWrittenStopsTheLoadBeforeTheListing holds
// the Load to a table left as traced when 1.txt fails).
TEST_F(TracerWorkedExampleTest, WritesNoFileOfItsOwn) {
  { std::ofstream(Folder.File("1.txt"), std::ios::binary) << std::string(500, 'x'); }
  const ReferenceResult Expected = ReferenceTrace(*Cpu);
  TraceReport Report;
  {
    const InFolder Here(Folder.Path());
    Report = TraceCode(*Cpu);
  }

  EXPECT_EQ(FirstDifference(Expected, *Cpu, Report), "");
  EXPECT_EQ(TracedBlockFile(), ExpectedFile);
  std::ifstream Kept(Folder.File("1.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Kept), std::istreambuf_iterator<char>()),
            std::string(500, 'x'));
}

}  // namespace
