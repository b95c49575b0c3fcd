// The text view's files: reading the listing back, and saving the (edited) text.

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "ExpectedOutputs.h"
#include "LoadSupport.h"

namespace {

class SaveCommand : public FolderTest {
 protected:
  // The FileError text of Action, or "no error".
  template <typename Action>
  static std::string FileErrorOf(Action&& Run) {
    try {
      Run();
    } catch (const FileError& Error) {
      return Error.what();
    }
    return "no error";
  }
};

TEST_F(SaveCommand, EndsEveryLineInCrLf) {
  const std::vector<std::pair<std::string, std::string>> Cases = {
      // clang-format off
      {"", ""},  // Save before any Load: the view is empty, so is the file
      {"one line", "one line\r\n"},
      {"C000:\tSEI\n\tCLD", "C000:\tSEI\r\n\tCLD\r\n"},
      {"C000:\tSEI\r\n\tCLD\r\n", "C000:\tSEI\r\n\tCLD\r\n"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"\n", "\r\n"},
      // clang-format on
  };
  for (const auto& [Text, Saved] : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Text));
    SaveText(InFolder("saved.txt"), Text);
    EXPECT_EQ(ReadFileBytes(Folder / "saved.txt"), Saved);
  }
}

TEST_F(SaveCommand, WritesTheEditedListingAndLeavesTheListingFileAlone) {
  auto Work = std::make_unique<Workspace>();
  const LoadResult Result = LoadImage(*Work, CopyFixture("WorkedExample"));
  ASSERT_TRUE(Result.Accepted);
  std::string Text = Result.Listing;
  ASSERT_TRUE(SameText(Text, WorkedExampleListing())) << "the view shows the listing as written";
  ASSERT_TRUE(SameText(ReadFileBytes(Result.ListingPath), Text));

  const std::string Edited = "C000:\tSEI\t; reset starts here";
  Text.replace(0, Text.find('\r'), Edited);
  SaveText(InFolder("edited.txt"), Text);

  EXPECT_TRUE(SameText(ReadFileBytes(Folder / "edited.txt"), Text));
  EXPECT_TRUE(SameText(ReadFileBytes(Result.ListingPath), WorkedExampleListing()));
}

TEST_F(SaveCommand, ReplacesAnExistingFileWithoutAsking) {
  WriteFileBytes(Folder / "saved.txt", std::string(100000, 'x'));

  SaveText(InFolder("saved.txt"), "short");

  EXPECT_EQ(ReadFileBytes(Folder / "saved.txt"), "short\r\n");
}

TEST_F(SaveCommand, AFileThatCannotBeCreatedIsNamedInTheError) {
  const std::string InMissingFolder = InFolder("missing/saved.txt");
  EXPECT_EQ(FileErrorOf([&] { SaveText(InMissingFolder, "text"); }),
            "Cannot create file " + InMissingFolder);

  std::filesystem::create_directory(Folder / "taken");
  EXPECT_EQ(FileErrorOf([&] { SaveText(InFolder("taken"), "text"); }),
            "Cannot create file " + InFolder("taken"));
  EXPECT_TRUE(std::filesystem::is_directory(Folder / "taken"));

  // A FIFO would hold the Save until something read it.
  ASSERT_EQ(mkfifo(InFolder("fifo.txt").c_str(), 0600), 0);
  alarm(10);
  EXPECT_EQ(FileErrorOf([&] { SaveText(InFolder("fifo.txt"), "text"); }),
            "Cannot create file " + InFolder("fifo.txt"));
  alarm(0);
  EXPECT_TRUE(std::filesystem::is_fifo(Folder / "fifo.txt"));
}

// The name is replaced, not the file that a link at it leads to.
TEST_F(SaveCommand, ALinkAtTheChosenNameIsReplacedAsAName) {
  WriteFileBytes(Folder / "notes.txt", "someone's notes\r\n");
  for (const char* Target : {"notes.txt", "/dev/full"}) {
    SCOPED_TRACE(Target);
    std::filesystem::remove(Folder / "saved.txt");
    std::filesystem::create_symlink(Target, Folder / "saved.txt");

    SaveText(InFolder("saved.txt"), "a listing\n");

    ASSERT_FALSE(std::filesystem::is_symlink(Folder / "saved.txt"));
    EXPECT_EQ(ReadFileBytes(Folder / "saved.txt"), "a listing\r\n");
  }
  EXPECT_EQ(ReadFileBytes(Folder / "notes.txt"), "someone's notes\r\n");
}

TEST_F(SaveCommand, ReadingBackAMissingListingNamesTheFile) {
  EXPECT_EQ(FileErrorOf([&] { ReadTextFile(InFolder("gone.txt"), 100); }),
            "Cannot open file " + InFolder("gone.txt"));
  EXPECT_EQ(FileErrorOf([&] { ReadTextFile(Folder.string(), 100); }),
            "Cannot open file " + Folder.string());
}

// Only a regular file is read back, and no more of it than the Load wrote: a FIFO or a device
// in the listing's place can neither hold the window nor fill it.
TEST_F(SaveCommand, ReadingBackTakesOnlyWhatWasWrittenToARegularFile) {
  ASSERT_EQ(mkfifo(InFolder("fifo.txt").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", Folder / "zero.txt");
  for (const char* Name : {"fifo.txt", "zero.txt"}) {
    SCOPED_TRACE(Name);
    alarm(10);
    EXPECT_EQ(FileErrorOf([&] { ReadTextFile(InFolder(Name), 1000); }),
              "Cannot open file " + InFolder(Name));
    alarm(0);
  }

  WriteFileBytes(Folder / "grown.txt", "C000:\tRTS\r\nand whatever was added since");
  EXPECT_EQ(ReadTextFile(InFolder("grown.txt"), 11), "C000:\tRTS\r\n");
  EXPECT_EQ(ReadTextFile(InFolder("grown.txt"), 1000).size(), 39u);
}

}  // namespace
