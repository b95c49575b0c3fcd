// File failures of a Load, of reading the listing back and of Save, each made so that it also
// fails for root: a folder where a file should go, a link to the full device, a current
// directory that no longer exists. Each must raise its own error, keep the files written
// before it, and leave the workspace ready for the next Load.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AdversarialSupport.h"

namespace {

namespace Fs = std::filesystem;

// The first image returns at once; the second runs one NOP first.
BankBytes FirstBank() { return VectorBank(0xC000, 0xC000, 0xC000); }
BankBytes SecondBank() {
  BankBytes Bank = VectorBank(0xC000, 0xC000, 0xC000);
  Put(Bank, 0xC000, {0xEA, 0x60});
  return Bank;
}
const std::string FirstBlocks = "C000 C001\r\nC000 C001\r\n";
const std::string SecondBlocks = "C000 C002\r\nC000 C002\r\n";
std::string FirstListing() { return "C000:\tRTS\r\n" + DataLines(FirstBank(), 0xC001); }
std::string SecondListing() { return "C000:\tNOP\r\n\tRTS\r\n" + DataLines(SecondBank(), 0xC002); }

template <typename Error>
void ExpectFailure(const std::function<void()>& Action, const std::string& Text) {
  try {
    Action();
    ADD_FAILURE() << "no error; expected \"" << Text << "\"";
  } catch (const Error& Failure) {
    EXPECT_EQ(std::string(Failure.what()), Text);
  }
}

void ExpectIoError(const std::function<void()>& Action, int Code, const std::string& Text) {
  try {
    Action();
    ADD_FAILURE() << "no error; expected code " << Code;
  } catch (const IoError& Failure) {
    EXPECT_EQ(Failure.Code, Code);
    EXPECT_EQ(std::string(Failure.what()), Text);
  }
}

bool IsEmptyFolder(const std::string& FolderPath) {
  return Fs::is_directory(FolderPath) && Fs::is_empty(FolderPath);
}

bool IsLinkToFullDevice(const std::string& LinkPath) {
  return Fs::is_symlink(LinkPath) && Fs::read_symlink(LinkPath) == "/dev/full";
}

// The current directory is the test's own folder, where "1.txt" and the listings land. The
// first image has been loaded there before each fault.
class LoadFault : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes("first.nes", ImageFile(1, 0, {FirstBank()}));
    WriteBytes("second.nes", ImageFile(1, 0, {SecondBank()}));
    ASSERT_TRUE(LoadImage(*Work, "first.nes").Accepted);
    ASSERT_EQ(ReadText("1.txt"), FirstBlocks);
    ASSERT_EQ(ReadText("first.txt"), FirstListing());
  }

  void LoadSecond() { LoadImage(*Work, "second.nes"); }

  void ExpectEarlierListingKept() { EXPECT_TRUE(SameText(ReadText("first.txt"), FirstListing())); }

  // The trace ran before the listing failed: the blocks and 1.txt are the second image's.
  void ExpectSecondTraced() {
    EXPECT_EQ(Work->Cpu.Blocks.BlockCount(), 2u);
    EXPECT_TRUE(SameText(ReadText("1.txt"), SecondBlocks));
  }

  void ExpectNextLoadWorks() {
    const LoadResult Result = LoadImage(*Work, "second.nes");
    ASSERT_TRUE(Result.Accepted);
    EXPECT_TRUE(SameText(ReadText("1.txt"), SecondBlocks));
    EXPECT_TRUE(SameText(ReadTextFile("second.txt"), SecondListing()));
    ExpectEarlierListingKept();
  }

  TempFolder Folder;
  WorkingDirectory InFolder{Folder.Root};
  std::unique_ptr<Workspace> Work = MakeWorkspace();
};

TEST_F(LoadFault, ListingInAFolderThatIsGone) {
  // A name without "." puts the listing in the current directory as "txt"; with that
  // directory removed, it has nowhere to go.
  const std::string Image = Folder.File("second");
  if (Image.find('.') != std::string::npos) GTEST_SKIP() << "the temporary folder's name has a dot";
  WriteBytes(Image, ImageFile(1, 0, {SecondBank()}));
  Fs::create_directory("gone");
  {
    WorkingDirectory InGone(Folder.Root / "gone");
    Fs::remove(Folder.Root / "gone");
    ExpectIoError([&] { LoadImage(*Work, Image, Folder.File("1.txt")); }, 2, "File not found");
  }
  ExpectSecondTraced();
  ExpectEarlierListingKept();
  EXPECT_FALSE(Fs::exists("txt"));
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, ListingNameHeldByAFolder) {
  Fs::create_directory("second.txt");
  ExpectIoError([&] { LoadSecond(); }, 5, "File access denied");
  EXPECT_TRUE(IsEmptyFolder("second.txt"));
  ExpectSecondTraced();
  ExpectEarlierListingKept();
  Fs::remove("second.txt");
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, ListingOnAFullDevice) {
  Fs::create_symlink("/dev/full", "second.txt");
  ExpectIoError([&] { LoadSecond(); }, 101, "Disk full");
  EXPECT_TRUE(IsLinkToFullDevice("second.txt"));
  ExpectSecondTraced();
  ExpectEarlierListingKept();
  Fs::remove("second.txt");
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, BlockFileNameHeldByAFolder) {
  Fs::remove("1.txt");
  Fs::create_directory("1.txt");
  ExpectIoError([&] { LoadSecond(); }, 5, "File access denied");
  EXPECT_TRUE(IsEmptyFolder("1.txt"));
  EXPECT_EQ(Work->Cpu.Blocks.BlockCount(), 2u);
  EXPECT_EQ(Work->Cpu.Blocks[0].Stop, 0xC002);
  EXPECT_FALSE(Fs::exists("second.txt"));
  ExpectEarlierListingKept();
  Fs::remove("1.txt");
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, ListingRemovedBeforeItIsReadBack) {
  ASSERT_TRUE(LoadImage(*Work, "second.nes").Accepted);
  Fs::remove("second.txt");
  ExpectFailure<FileError>([] { ReadTextFile("second.txt"); }, "Cannot open file second.txt");
  ExpectEarlierListingKept();
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, SaveToAFolder) {
  Fs::create_directory("saved.txt");
  ExpectFailure<FileError>([] { SaveText("saved.txt", "edited\n"); },
                           "Cannot create file saved.txt");
  EXPECT_TRUE(IsEmptyFolder("saved.txt"));
  SaveText("other.txt", "edited\nlisting");
  EXPECT_TRUE(SameText(ReadText("other.txt"), "edited\r\nlisting\r\n"));
  ExpectEarlierListingKept();
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, SaveToAFullDevice) {
  Fs::create_symlink("/dev/full", "saved.txt");
  // A short text fails only when it is flushed at the close, a long one while it is written.
  for (const std::string& Text : {std::string("edited\n"), FirstListing()}) {
    SCOPED_TRACE(Text.size());
    ExpectFailure<FileError>([&] { SaveText("saved.txt", Text); }, "Failed to Save Stream");
    EXPECT_TRUE(IsLinkToFullDevice("saved.txt"));
  }
  ExpectEarlierListingKept();
  ExpectNextLoadWorks();
}

}  // namespace
