// One Load of each test image in a fresh workspace: the listing beside the image and
// "1.txt" in the current directory, compared whole with what the images must give.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Commands.h"
#include "ExpectedOutputs.h"
#include "LoadSupport.h"

namespace {

struct FixtureCase {
  std::string Name;
  std::function<std::string()> Listing;
  std::function<std::string()> BlockFile;
  std::size_t BlockCount;
  unsigned EndPC;  // where the listing pass leaves PC: $FFFA unless the last item runs past
  bool LoopsClosed;
  bool TableFull;
};

void PrintTo(const FixtureCase& Case, std::ostream* Out) { *Out << Case.Name; }

class FixtureLoad : public FolderTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(FixtureLoad, WritesTheExpectedListingAndBlockFile) {
  const FixtureCase& Case = GetParam();
  const std::string ImagePath = CopyFixture(Case.Name);
  auto Work = std::make_unique<Workspace>();

  const LoadResult Result = LoadImage(*Work, ImagePath);

  ASSERT_TRUE(Result.Accepted) << Result.RomError;
  EXPECT_EQ(Result.ListingPath, InFolder(Case.Name + ".txt"));
  EXPECT_TRUE(SameText(ReadFileBytes(Result.ListingPath), Case.Listing()));
  EXPECT_TRUE(SameText(BlockFile(), Case.BlockFile()));
  EXPECT_EQ(Result.BlockCount, Case.BlockCount);
  EXPECT_EQ(Result.Trace.LoopsClosed > 0, Case.LoopsClosed);
  EXPECT_EQ(Result.Trace.TableFull, Case.TableFull);
  EXPECT_EQ(Work->Trace.PC, Case.EndPC);

  // Bank 0 fills $C000-$FFFF; nothing else of the image reaches the address space.
  const std::string Image = ReadFileBytes(ImagePath);
  const auto& Memory = Work->Trace.Memory;
  EXPECT_TRUE(std::equal(Memory.begin() + 0xC000, Memory.end(),
                         reinterpret_cast<const unsigned char*>(Image.data()) + 16));
  EXPECT_TRUE(std::all_of(Memory.begin(), Memory.begin() + 0xC000, [](auto B) { return B == 0; }));

  // Only the image, its listing and "1.txt" are in the folder.
  const auto Entries = std::distance(std::filesystem::directory_iterator(Folder),
                                     std::filesystem::directory_iterator());
  EXPECT_EQ(Entries, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Images, FixtureLoad,
    ::testing::Values(
        FixtureCase{"WorkedExample", WorkedExampleListing, WorkedExampleBlockFile, 7, 0xFFFA, false,
                    false},
        FixtureCase{"Program", ProgramListing, ProgramBlockFile, 17, 0xFFFA, false, false},
        // The JMP at $FFF9 is listed whole, its operand being the NMI vector.
        FixtureCase{"EndOfBank", EndOfBankListing, EndOfBankBlockFile, 4, 0xFFFC, false, false},
        // Bank 1 has code and vectors of its own; only bank 0 counts.
        FixtureCase{"TwoBanks", TwoBanksListing, TwoBanksBlockFile, 5, 0xFFFA, false, false},
        FixtureCase{"FlagCarry", [] { return FlagCarryListing(true); },
                    [] { return FlagCarryBlockFile(true); }, 3, 0xFFFA, false, false},
        // No block covers a listed address: 16378 data lines, $C000 to $FFF9.
        FixtureCase{"Blank", BlankListing, BlankBlockFile, 2, 0xFFFA, true, false},
        // Walks that cover nothing fill the block table; the label shows at $EAEA.
        FixtureCase{"Endless", EndlessListing, EndlessBlockFile, 16384, 0xFFFA, true, true}),
    [](const ::testing::TestParamInfo<FixtureCase>& Info) { return Info.param.Name; });

// The counts that the whole-file comparisons imply, checked on their own so that a wrong
// expectation cannot hide them.
TEST(ExpectedOutputShape, BlankListingHasOneDataLinePerListedAddress) {
  const std::string Listing = BlankListing();
  EXPECT_EQ(std::count(Listing.begin(), Listing.end(), '\n'), 16378);
  EXPECT_EQ(Listing.size(), 16378u * std::string("\t.DB 00\r\n").size());
}

TEST(ExpectedOutputShape, EveryExpectedLineEndsInCrLf) {
  for (const std::string& Text :
       {WorkedExampleListing(), ProgramListing(), EndOfBankListing(), TwoBanksListing(),
        WorkedExampleBlockFile(), ProgramBlockFile()}) {
    ASSERT_FALSE(Text.empty());
    EXPECT_EQ(Text.substr(Text.size() - 2), "\r\n");
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'),
              std::count(Text.begin(), Text.end(), '\r'));
    for (std::size_t At = Text.find('\n'); At != std::string::npos; At = Text.find('\n', At + 1))
      ASSERT_EQ(Text[At - 1], '\r') << "bare LF at byte " << At;
  }
}

}  // namespace
