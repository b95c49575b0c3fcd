// File failures of a Load, of reading the listing back and of Save, each made so that it also
// fails for root: a folder or a FIFO where a file should go, a current directory that no
// longer exists. Each must raise its own error, keep the files written before it, and leave
// the workspace ready for the next Load. A link at a file's name is replaced, never followed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AdversarialSupport.h"
#include "HangGuard.h"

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

// The current directory is the test's own folder, where "1.txt" and the listings land. The
// first image has been loaded there before each fault.
class LoadFault : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes("first.nes", InesImage::WithParts(1, 0, {FirstBank()}).Bytes());
    WriteBytes("second.nes", InesImage::WithParts(1, 0, {SecondBank()}).Bytes());
    ASSERT_TRUE(LoadImage(*Work, "first.nes").Accepted);
    ASSERT_EQ(ReadText("1.txt"), FirstBlocks);
    ASSERT_EQ(ReadText("first.txt"), FirstListing());
  }

  void LoadSecond() { LoadImage(*Work, "second.nes"); }

  void ExpectEarlierListingKept() { EXPECT_TRUE(SameText(ReadText("first.txt"), FirstListing())); }

  // The trace ran before the listing failed: the blocks and 1.txt are the second image's.
  void ExpectSecondTraced() {
    EXPECT_EQ(Work->Trace.Blocks.BlockCount(), 2u);
    EXPECT_TRUE(SameText(ReadText("1.txt"), SecondBlocks));
  }

  void ExpectNextLoadWorks() {
    const LoadResult Result = LoadImage(*Work, "second.nes");
    ASSERT_TRUE(Result.Accepted);
    EXPECT_TRUE(SameText(ReadText("1.txt"), SecondBlocks));
    EXPECT_TRUE(SameText(ReadTextFile("second.txt", Result.Listing.size()), SecondListing()));
    EXPECT_TRUE(SameText(Result.Listing, SecondListing()));
    ExpectEarlierListingKept();
  }

  TempFolder Folder{"nesdis-adversarial"};
  WorkingDirectory InFolder{Folder.Path()};
  std::unique_ptr<Workspace> Work = MakeWorkspace();
};

TEST_F(LoadFault, BlockFileInAFolderThatIsGone) {
  // With the current directory removed, 1.txt has nowhere to go, and the Load stops there.
  Fs::create_directory("gone");
  {
    WorkingDirectory InGone(Folder.Path() / "gone");
    Fs::remove(Folder.Path() / "gone");
    ExpectIoError([&] { LoadImage(*Work, Folder.File("second.nes")); }, 2, "File not found");
  }
  EXPECT_EQ(Work->Trace.Blocks.BlockCount(), 2u);
  EXPECT_TRUE(SameText(ReadText("1.txt"), FirstBlocks));
  EXPECT_FALSE(Fs::exists("second.txt"));
  ExpectEarlierListingKept();
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, ListingOfANameWithoutADotIgnoresAGoneCurrentDirectory) {
  // The listing of an image without "." in its file name goes beside it as well.
  const std::string Image = Folder.File("second");
  WriteBytes(Image, InesImage::WithParts(1, 0, {SecondBank()}).Bytes());
  Fs::create_directory("gone");
  {
    WorkingDirectory InGone(Folder.Path() / "gone");
    Fs::remove(Folder.Path() / "gone");
    const LoadResult Result = LoadImage(*Work, Image, Folder.File("1.txt"));
    EXPECT_TRUE(Result.Accepted);
    EXPECT_EQ(Result.ListingPath, Image + ".txt");
  }
  ExpectSecondTraced();
  EXPECT_TRUE(SameText(ReadText(Image + ".txt"), SecondListing()));
  ExpectEarlierListingKept();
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

TEST_F(LoadFault, ListingNameHeldByAFifo) {
  ASSERT_EQ(mkfifo("second.txt", 0600), 0);
  {
    HangGuard Guard;
    ExpectIoError([&] { LoadSecond(); }, 5, "File access denied");
  }
  EXPECT_TRUE(Fs::is_fifo("second.txt"));
  ExpectSecondTraced();
  ExpectEarlierListingKept();
  Fs::remove("second.txt");
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, ListingNameHeldByALinkToADevice) {
  Fs::create_symlink("/dev/full", "second.txt");
  LoadSecond();
  ASSERT_FALSE(Fs::is_symlink("second.txt"));
  ExpectSecondTraced();
  EXPECT_TRUE(SameText(ReadText("second.txt"), SecondListing()));
  ExpectEarlierListingKept();
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, BlockFileNameHeldByAFolder) {
  Fs::remove("1.txt");
  Fs::create_directory("1.txt");
  ExpectIoError([&] { LoadSecond(); }, 5, "File access denied");
  EXPECT_TRUE(IsEmptyFolder("1.txt"));
  EXPECT_EQ(Work->Trace.Blocks.BlockCount(), 2u);
  EXPECT_EQ(Work->Trace.Blocks[0].Stop, 0xC002);
  EXPECT_FALSE(Fs::exists("second.txt"));
  ExpectEarlierListingKept();
  Fs::remove("1.txt");
  ExpectNextLoadWorks();
}

TEST_F(LoadFault, ListingRemovedBeforeItIsReadBack) {
  ASSERT_TRUE(LoadImage(*Work, "second.nes").Accepted);
  Fs::remove("second.txt");
  ExpectFailure<FileError>([] { ReadTextFile("second.txt", 100000); },
                           "Cannot open file second.txt");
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

TEST_F(LoadFault, SaveOverALinkToADevice) {
  Fs::create_symlink("/dev/full", "saved.txt");
  SaveText("saved.txt", "edited\n");
  ASSERT_FALSE(Fs::is_symlink("saved.txt"));
  EXPECT_EQ(ReadText("saved.txt"), "edited\r\n");
  ExpectEarlierListingKept();
  ExpectNextLoadWorks();
}

}  // namespace
