// The text view's files: reading the listing back, and saving the (edited) text.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "ExpectedOutputs.h"
#include "PipelineSupport.h"

namespace {

class SaveCommand : public FolderTest {
 protected:
  // The FileError text of Action, or "no error".
  template <typename Action>
  static std::string FileErrorOf(Action&& Run) {
    // Only FileError is turned into text; an exception of another type escapes and fails the test.
    try {
      Run();
    } catch (const FileError& Error) {
      return Error.what();
    }
    return "no error";
  }
};

TEST_F(SaveCommand, EndsEveryLineInCrLf) {
  // The pairs fix three rules: LF and CRLF both count as one line end, so CRLF is not doubled; a
  // last line without an end gains one; and blank lines survive, so "a\n\nb\n" keeps its empty
  // middle line but gets no extra one at the end.
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"", ""},  // Save before any Load: the view is empty, so is the file
      {"one line", "one line\r\n"},
      {"C000:\tSEI\n\tCLD", "C000:\tSEI\r\n\tCLD\r\n"},
      {"C000:\tSEI\r\n\tCLD\r\n", "C000:\tSEI\r\n\tCLD\r\n"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"\n", "\r\n"},
  };
  for (const auto& [Text, Saved] : Cases) {
    // Prints the input with its line ends escaped, so a failing case can be told from its
    // neighbours.
    SCOPED_TRACE(::testing::PrintToString(Text));
    SaveText(InFolder("saved.txt"), Text);
    EXPECT_EQ(ReadFileBytes(Folder / "saved.txt"), Saved);
  }
}

TEST_F(SaveCommand, WritesTheEditedListingAndLeavesTheListingFileAlone) {
  auto Work = std::make_unique<Workspace>();
  const LoadResult Result = LoadImage(*Work, CopyFixture("WorkedExample"));
  ASSERT_TRUE(Result.Accepted);
  std::string Text = ReadTextFile(Result.ListingPath);
  ASSERT_TRUE(SameText(Text, WorkedExampleListing())) << "the view shows the file as it is";

  const std::string Edited = "C000:\tSEI\t; reset starts here";
  // Replaces only the first line's characters, up to its CR. The CRLF stays, so the edited text
  // already has the line ends SaveText writes and must come back unchanged.
  Text.replace(0, Text.find('\r'), Edited);
  SaveText(InFolder("edited.txt"), Text);

  EXPECT_TRUE(SameText(ReadFileBytes(Folder / "edited.txt"), Text));
  EXPECT_TRUE(SameText(ReadFileBytes(Result.ListingPath), WorkedExampleListing()));
}

TEST_F(SaveCommand, ReplacesAnExistingFileWithoutAsking) {
  // The old content is far longer than the new, so a save that overwrote without truncating would
  // leave x's after the 7 expected bytes.
  WriteFileBytes(Folder / "saved.txt", std::string(100000, 'x'));

  SaveText(InFolder("saved.txt"), "short");

  EXPECT_EQ(ReadFileBytes(Folder / "saved.txt"), "short\r\n");
}

TEST_F(SaveCommand, AFileThatCannotBeCreatedIsNamedInTheError) {
  // The parent folder does not exist, and saving is expected to fail rather than create it.
  const std::string InMissingFolder = InFolder("missing/saved.txt");
  EXPECT_EQ(FileErrorOf([&] { SaveText(InMissingFolder, "text"); }),
            "Cannot create file " + InMissingFolder);

  // Here the name is already held by a folder, which must give the same message and still be there
  // afterwards.
  std::filesystem::create_directory(Folder / "taken");
  EXPECT_EQ(FileErrorOf([&] { SaveText(InFolder("taken"), "text"); }),
            "Cannot create file " + InFolder("taken"));
  EXPECT_TRUE(std::filesystem::is_directory(Folder / "taken"));
}

TEST_F(SaveCommand, AFailedWriteIsFailedToSaveStream) {
  // /dev/full can be opened but refuses the data with a no-space error, so this reaches the write
  // failure and not the "Cannot create file" one.
  std::filesystem::create_symlink("/dev/full", Folder / "saved.txt");

  EXPECT_EQ(FileErrorOf([&] { SaveText(InFolder("saved.txt"), "a listing\n"); }),
            "Failed to Save Stream");
  EXPECT_TRUE(std::filesystem::is_symlink(Folder / "saved.txt"));
}

TEST_F(SaveCommand, ReadingBackAMissingListingNamesTheFile) {
  EXPECT_EQ(FileErrorOf([&] { ReadTextFile(InFolder("gone.txt")); }),
            "Cannot open file " + InFolder("gone.txt"));
  // A folder exists at this path but has no text to read; it must be reported like a missing file,
  // not returned as an empty listing.
  EXPECT_EQ(FileErrorOf([&] { ReadTextFile(Folder.string()); }),
            "Cannot open file " + Folder.string());
}

}  // namespace
