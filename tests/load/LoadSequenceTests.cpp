// Loads one after another in the same workspace: the flag knowledge that carries from one to
// the next, and refused images that must leave everything as it was.

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "ExpectedOutputs.h"
#include "LoadSupport.h"

namespace {

class LoadSequence : public FolderTest {
 protected:
  LoadResult Load(const std::string& ImagePath) { return LoadImage(*Work, ImagePath); }
  std::unique_ptr<Workspace> Work = std::make_unique<Workspace>();
};

// The listing pass of FlagCarry in a fresh process visits $01 as a data byte, an ORA opcode,
// and leaves Z unknown; the next trace of it walks on through the LDA. That listing pass
// lists the LDA #$01 as an instruction and leaves Z clear again, so a third Load is like the
// first.
TEST_F(LoadSequence, EachLoadStartsFromTheFlagsThePreviousListingLeft) {
  const std::string Image = CopyFixture("FlagCarry");
  const std::string Listing = InFolder("FlagCarry.txt");

  ASSERT_TRUE(Load(Image).Accepted);
  EXPECT_TRUE(SameText(BlockFile(), FlagCarryBlockFile(true)));
  EXPECT_TRUE(SameText(ReadFileBytes(Listing), FlagCarryListing(true)));
  EXPECT_EQ(Work->Trace.Flags.Z, FlagState::Unknown);

  ASSERT_TRUE(Load(Image).Accepted);
  EXPECT_TRUE(SameText(BlockFile(), FlagCarryBlockFile(false)));
  EXPECT_TRUE(SameText(ReadFileBytes(Listing), FlagCarryListing(false)));
  EXPECT_EQ(Work->Trace.Flags.Z, FlagState::Clear);

  ASSERT_TRUE(Load(Image).Accepted);
  EXPECT_TRUE(SameText(BlockFile(), FlagCarryBlockFile(true)));
  EXPECT_TRUE(SameText(ReadFileBytes(Listing), FlagCarryListing(true)));
}

// The worked example's listing pass ends with Z known set (its last flag effect is LDA #$00),
// so the BNE that a fresh process takes for certain is undecided after it.
TEST_F(LoadSequence, AnotherImageCarriesItsFlagsIntoTheNextTrace) {
  ASSERT_TRUE(Load(CopyFixture("WorkedExample")).Accepted);
  EXPECT_EQ(Work->Trace.Flags.Z, FlagState::Set);

  ASSERT_TRUE(Load(CopyFixture("FlagCarry")).Accepted);

  EXPECT_TRUE(SameText(BlockFile(), FlagCarryBlockFile(false)));
  EXPECT_TRUE(SameText(ReadFileBytes(InFolder("FlagCarry.txt")), FlagCarryListing(false)));
  EXPECT_TRUE(SameText(ReadFileBytes(InFolder("WorkedExample.txt")), WorkedExampleListing()))
      << "an earlier image's listing stays on disk";
}

// A new workspace is the state a program starts with: every byte of memory 0, no blocks, every
// flag Clear (it comes zeroed from the allocation, not from clearing).
TEST_F(LoadSequence, ANewWorkspaceStartsZeroed) {
  const auto Fresh = std::make_unique<Workspace>();
  EXPECT_TRUE(std::all_of(Fresh->Trace.Memory.begin(), Fresh->Trace.Memory.end(),
                          [](Byte Value) { return Value == 0; }));
  EXPECT_EQ(Fresh->Trace.PC, 0);
  EXPECT_EQ(Fresh->Trace.Blocks.BlockCount(), 0u);
  EXPECT_FALSE(Fresh->Trace.Blocks.IsInsideBlock(0) || Fresh->Trace.Blocks.IsBlockStart(0));
  EXPECT_EQ(Fresh->Trace.Flags, FlagKnowledge{});
  for (std::size_t Slot = 0; Slot < BankSlotCount; ++Slot)
    EXPECT_TRUE(!Fresh->Slots.PrgBanks[Slot] && !Fresh->Slots.ChrBanks[Slot]) << Slot;
}

// After Loads of other images (one of them with more banks and more blocks), a fresh start
// lists each image exactly as a new workspace does: both files, byte for byte.
TEST_F(LoadSequence, AFreshStartListsAsANewWorkspaceDoes) {
  const std::string Images[] = {CopyFixture("FlagCarry"), CopyFixture("TwoBanks"),
                                CopyFixture("WorkedExample")};
  for (const std::string& Image : Images) {
    SCOPED_TRACE(Image);
    const auto Alone = std::make_unique<Workspace>();
    ASSERT_TRUE(LoadImage(*Alone, Image).Accepted);
    const std::string AloneListing = ReadFileBytes(BaseName(Image) + "txt");
    const std::string AloneBlocks = BlockFile();

    for (const std::string& Before : Images) ASSERT_TRUE(Load(Before).Accepted);
    StartAfresh(*Work);
    ASSERT_TRUE(Load(Image).Accepted);
    EXPECT_TRUE(SameText(ReadFileBytes(BaseName(Image) + "txt"), AloneListing));
    EXPECT_TRUE(SameText(BlockFile(), AloneBlocks));
  }
}

TEST_F(LoadSequence, ALoadReplacesAnEarlierListingFileWhole) {
  const std::string Image = CopyFixture("WorkedExample");
  WriteFileBytes(InFolder("WorkedExample.txt"), std::string(300000, 'x'));
  WriteFileBytes(InFolder("1.txt"), std::string(300000, 'y'));

  ASSERT_TRUE(Load(Image).Accepted);

  EXPECT_TRUE(SameText(ReadFileBytes(InFolder("WorkedExample.txt")), WorkedExampleListing()));
  EXPECT_TRUE(SameText(BlockFile(), WorkedExampleBlockFile()));
}

// Everything that a Load can change, taken whole so that "nothing changed" can be checked.
struct Snapshot {
  std::string BlockFile;
  std::string Listing;
  std::vector<unsigned char> Memory;
  std::vector<CodeBlock> Blocks;
  FlagKnowledge Flags;
  Address PC = 0;
  std::vector<std::string> FolderEntries;
};

Snapshot Take(const Workspace& Work, const std::filesystem::path& Folder) {
  Snapshot Shot;
  Shot.BlockFile = ReadFileBytes(Folder / "1.txt");
  Shot.Listing = ReadFileBytes(Folder / "WorkedExample.txt");
  Shot.Memory.assign(Work.Trace.Memory.begin(), Work.Trace.Memory.end());
  for (std::size_t I = 0; I < Work.Trace.Blocks.BlockCount(); ++I)
    Shot.Blocks.push_back(Work.Trace.Blocks[I]);
  Shot.Flags = Work.Trace.Flags;
  Shot.PC = Work.Trace.PC;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    Shot.FolderEntries.push_back(Entry.path().filename().string());
  std::sort(Shot.FolderEntries.begin(), Shot.FolderEntries.end());
  return Shot;
}

void ExpectSame(const Snapshot& After, const Snapshot& Before) {
  EXPECT_EQ(After.BlockFile, Before.BlockFile);
  EXPECT_EQ(After.Listing, Before.Listing);
  EXPECT_TRUE(After.Memory == Before.Memory);
  ASSERT_EQ(After.Blocks.size(), Before.Blocks.size());
  for (std::size_t I = 0; I < After.Blocks.size(); ++I) {
    EXPECT_EQ(After.Blocks[I].Start, Before.Blocks[I].Start) << "block " << I;
    EXPECT_EQ(After.Blocks[I].Stop, Before.Blocks[I].Stop) << "block " << I;
  }
  EXPECT_TRUE(After.Flags == Before.Flags);
  EXPECT_EQ(After.PC, Before.PC);
  EXPECT_EQ(After.FolderEntries, Before.FolderEntries);
}

struct RefusedCase {
  const char* Label;
  const char* RomError;
  // Makes the image at Path; a case that leaves Path alone names a missing file.
  void (*Make)(const std::filesystem::path& Path);
};

const RefusedCase RefusedCases[] = {
    {"Missing", "File not found", [](const std::filesystem::path&) {}},
    {"Folder", "File not found",
     [](const std::filesystem::path& Path) { std::filesystem::create_directory(Path); }},
    {"FifteenBytes", "File too short",
     [](const std::filesystem::path& Path) {
       WriteFileBytes(Path, InesImage(1, 1).Text().substr(0, 15));
     }},
    {"LowerCaseMagic", "Format not supported",
     [](const std::filesystem::path& Path) {
       std::string Bytes = InesImage(1, 1).Text();
       Bytes.replace(0, 3, "nes");
       WriteFileBytes(Path, Bytes);
     }},
    {"OneByteTooMany", "File is corrupt",
     [](const std::filesystem::path& Path) {
       WriteFileBytes(Path, InesImage(1, 1).Text() + '\0');
     }},
    {"TooManyBanks", "Too many banks",
     [](const std::filesystem::path& Path) { InesImage(129, 0).WriteTo(Path); }},
    // Accepted by the loader, but with no bank to place at $C000.
    {"NoPrgBank", "No PRG bank",
     [](const std::filesystem::path& Path) { InesImage(0, 1).WriteTo(Path); }},
};

TEST_F(LoadSequence, ARefusedImageAfterAnAcceptedOneChangesNothing) {
  ASSERT_TRUE(Load(CopyFixture("WorkedExample")).Accepted);
  std::filesystem::create_directory(Folder / "refused");
  const Snapshot Before = Take(*Work, Folder);

  for (const RefusedCase& Case : RefusedCases) {
    SCOPED_TRACE(Case.Label);
    const std::filesystem::path Image = Folder / "refused" / (std::string(Case.Label) + ".nes");
    Case.Make(Image);

    const LoadResult Result = Load(Image.string());

    EXPECT_FALSE(Result.Accepted);
    EXPECT_EQ(Result.RomError, Case.RomError);
    Snapshot After = Take(*Work, Folder);
    ExpectSame(After, Before);
    EXPECT_FALSE(std::filesystem::exists(Folder / "refused" / (std::string(Case.Label) + ".txt")));
    std::filesystem::remove_all(Image);
  }
}

TEST_F(LoadSequence, AnImageWithoutPrgBanksIsRefusedInAFreshWorkspace) {
  InesImage(0, 0).WriteTo(Folder / "empty.nes");

  const LoadResult Result = Load(InFolder("empty.nes"));

  EXPECT_FALSE(Result.Accepted);
  EXPECT_EQ(Result.RomError, "No PRG bank");
  EXPECT_EQ(Work->Trace.Blocks.BlockCount(), 0u);
  EXPECT_TRUE(std::all_of(Work->Trace.Memory.begin(), Work->Trace.Memory.end(),
                          [](Byte B) { return B == 0; }));
  EXPECT_FALSE(std::filesystem::exists(Folder / "1.txt"));
  EXPECT_FALSE(std::filesystem::exists(Folder / "empty.txt"));
}

// A refusal in between changes no flag either: the second FlagCarry Load still sees what the
// first one's listing pass left.
TEST_F(LoadSequence, ARefusalBetweenTwoLoadsDoesNotDisturbTheFlagCarry) {
  const std::string Image = CopyFixture("FlagCarry");
  ASSERT_TRUE(Load(Image).Accepted);
  EXPECT_FALSE(Load(InFolder("missing.nes")).Accepted);
  ASSERT_TRUE(Load(Image).Accepted);
  EXPECT_TRUE(SameText(BlockFile(), FlagCarryBlockFile(false)));
}

}  // namespace
