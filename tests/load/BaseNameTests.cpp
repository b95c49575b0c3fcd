// Where the listing goes: the image's name cut after its last ".", then "txt"; when the file's
// own name has no ".", the whole name followed by ".txt", so that it always lands beside the
// image.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "ExpectedOutputs.h"
#include "LoadSupport.h"

namespace {

TEST(BaseName, CutsAfterTheLastDotOfTheFileName) {
  const std::vector<std::pair<std::string, std::string>> Cases = {
      // clang-format off
      {"/roms/game.nes", "/roms/game."},
      {"/roms/game.old.nes", "/roms/game.old."},
      {"game.nes", "game."},
      {"game.", "game."},
      {"/roms/.nes", "/roms/."},
      {"a.b/c.d/game.nes", "a.b/c.d/game."},
      // A dot in a folder's name never counts.
      {"/a.b/game", "/a.b/game."},
      {"roms.v2/game", "roms.v2/game."},
      {"/home/u/.cache/game", "/home/u/.cache/game."},
      {"./game", "./game."},
      {"/roms/game", "/roms/game."},
      {"game", "game."},
      {"", "."},
      // clang-format on
  };
  for (const auto& [Name, Base] : Cases) EXPECT_EQ(BaseName(Name), Base) << Name;
}

TEST(BaseName, ScansNamesOfAnyLength) {
  const std::string Long = "/" + std::string(300, 'd') + "/" + std::string(300, 'f');
  EXPECT_EQ(BaseName(Long + ".nes"), Long + ".");
  EXPECT_EQ(BaseName(Long), Long + ".");
}

class ListingPlace : public FolderTest {
 protected:
  // Loads the worked example from RelativeImage (made inside the folder) and expects its
  // listing at RelativeListing and nowhere else.
  void ExpectListingAt(const std::string& RelativeImage, const std::string& RelativeListing) {
    const std::filesystem::path Image = Folder / RelativeImage;
    std::filesystem::create_directories(Image.parent_path());
    std::filesystem::copy_file(FixtureImage("WorkedExample"), Image);
    auto Work = std::make_unique<Workspace>();

    const LoadResult Result = LoadImage(*Work, Image.string());

    ASSERT_TRUE(Result.Accepted) << Result.RomError;
    const std::filesystem::path Listing = Folder / RelativeListing;
    EXPECT_EQ(std::filesystem::path(Result.ListingPath), Listing);
    EXPECT_TRUE(SameText(ReadFileBytes(Listing), WorkedExampleListing()));
    std::size_t Files = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder))
      Files += Entry.is_regular_file() ? 1u : 0u;
    EXPECT_EQ(Files, 3u) << "only the image, its listing and 1.txt";
  }
};

TEST_F(ListingPlace, BesideTheImage) { ExpectListingAt("roms/game.nes", "roms/game.txt"); }

TEST_F(ListingPlace, LastDotOfTheFileName) {
  ExpectListingAt("roms/game.old.nes", "roms/game.old.txt");
}

TEST_F(ListingPlace, FileNameWithoutADotInAFolderWithOne) {
  ExpectListingAt("a.b/game", "a.b/game.txt");
}

// Named relative to the current directory, as typed in a shell, the listing still lands
// beside the image: never over a file that a folder's name or no name at all points to.
TEST_F(ListingPlace, FileNameWithoutADotNamedFromTheCurrentDirectory) {
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"roms.v2/game", "roms.v2/game.txt"},
      {"roms/game", "roms/game.txt"},
      {"game", "game.txt"},
  };
  WriteFileBytes(Folder / "roms.txt", "someone else's notes\n");
  WriteFileBytes(Folder / "txt", "a file named txt\n");
  for (const auto& [Image, Listing] : Cases) {
    SCOPED_TRACE(Image);
    std::filesystem::create_directories((Folder / Image).parent_path());
    std::filesystem::copy_file(FixtureImage("WorkedExample"), Folder / Image);
    auto Work = std::make_unique<Workspace>();

    const LoadResult Result = LoadImage(*Work, Image);

    ASSERT_TRUE(Result.Accepted) << Result.RomError;
    EXPECT_EQ(Result.ListingPath, Listing);
    EXPECT_TRUE(SameText(ReadFileBytes(Folder / Listing), WorkedExampleListing()));
  }
  EXPECT_EQ(ReadFileBytes(Folder / "roms.txt"), "someone else's notes\n");
  EXPECT_EQ(ReadFileBytes(Folder / "txt"), "a file named txt\n");
}

TEST_F(ListingPlace, ImagePathsOf256To259Characters) {
  for (std::size_t Length = 256; Length <= 259; ++Length) {
    SCOPED_TRACE(Length);
    const std::string Prefix = Folder.string() + "/" + std::to_string(Length) + "/";
    const std::size_t FolderLength = Length - Prefix.size() - std::string("/game.nes").size();
    const std::string Image = Prefix + std::string(FolderLength, 'd') + "/game.nes";
    ASSERT_EQ(Image.size(), Length);
    std::filesystem::create_directories(std::filesystem::path(Image).parent_path());
    std::filesystem::copy_file(FixtureImage("WorkedExample"), Image);
    auto Work = std::make_unique<Workspace>();

    const LoadResult Result = LoadImage(*Work, Image);

    ASSERT_TRUE(Result.Accepted) << Result.RomError;
    const std::string Listing = Image.substr(0, Length - 3) + "txt";
    EXPECT_EQ(Result.ListingPath, Listing);
    EXPECT_TRUE(SameText(ReadFileBytes(Listing), WorkedExampleListing()));
  }
}

}  // namespace
