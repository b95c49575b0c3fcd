#pragma once
// What the end-to-end tests share: a private folder that is also the current directory
// (where "1.txt" lands), the assembled test images, and whole files as byte strings. Images
// built in a test come from InesImage.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "InesImage.h"
#include "TempFolder.h"

// Where the build put Name.nes, assembled from tests/fixtures/Name.s.
std::string FixtureImage(const std::string& Name);

// A hand-written expected output from tests/fixtures/expected, byte for byte.
std::string ExpectedFile(const std::string& Name);

// The whole file; a missing file fails the test and gives an empty string.
std::string ReadFileBytes(const std::filesystem::path& Path);
void WriteFileBytes(const std::filesystem::path& Path, const std::string& Bytes);

// Each line followed by CR LF, the last one too.
std::string CrLfLines(const std::vector<std::string>& Lines);

// The listing's data lines, a TAB, ".DB " and two upper-case digits, for the addresses From
// to To (both included) of program bank 0 of the image file's bytes.
std::string DataLines(const std::string& ImageBytes, unsigned From, unsigned To);

// Every test of this kind runs in a fresh folder of its own, made its current directory for
// the test and removed afterwards with everything in it.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  TempFolder Scratch{"nesdis-e2e"};

 protected:
  std::string InFolder(const std::string& Name) const { return (Folder / Name).string(); }
  // Copies the fixture Name.nes into the folder, as AsName when given; returns its path.
  std::string CopyFixture(const std::string& Name, const std::string& AsName = "") const;
  std::string BlockFile() const { return ReadFileBytes(Folder / "1.txt"); }

  const std::filesystem::path Folder = Scratch.Path();

 private:
  std::filesystem::path Previous;
};
