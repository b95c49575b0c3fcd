// The opener of every input file: what it refuses without reading, and how far it reads.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "HangGuard.h"
#include "InputFile.h"
#include "TempFolder.h"
#include "UnitSupport.h"

namespace {

constexpr std::uintmax_t TwoGigabytes = std::uintmax_t{2} << 30;

struct OpenCase {
  const char* Name;
  std::function<std::string(const TempFolder&)> Make;  // makes the file, returns its path
  std::size_t Limit;
  InputFault Fault;
  std::uintmax_t Size;  // with None or TooLarge
};

std::string Bytes(const TempFolder& Dir, const char* Name, std::size_t Count) {
  const std::string Path = Dir.File(Name);
  WriteBytes(Path, std::vector<Byte>(Count, 0x5A));
  return Path;
}

std::string Fifo(const TempFolder& Dir) {
  const std::string Path = Dir.File("fifo");
  EXPECT_EQ(mkfifo(Path.c_str(), 0600), 0);
  return Path;
}

TEST(InputFile, RefusesWhatIsNoRegularFileOrLargerThanTheReaderTakesWithoutReadingIt) {
  const OpenCase Cases[] = {
      // clang-format off
      {"exactly the limit", [](const TempFolder& Dir) { return Bytes(Dir, "full", 100); }, 100, InputFault::None, 100},
      {"one byte over", [](const TempFolder& Dir) { return Bytes(Dir, "over", 101); }, 100, InputFault::TooLarge, 101},
      {"empty", [](const TempFolder& Dir) { return Bytes(Dir, "empty", 0); }, 100, InputFault::None, 0},
      {"missing", [](const TempFolder& Dir) { return Dir.File("missing"); }, 100, InputFault::CannotOpen, 0},
      {"no name", [](const TempFolder&) { return std::string(); }, 100, InputFault::CannotOpen, 0},
      {"a folder", [](const TempFolder& Dir) { return Dir.Path().string(); }, 100, InputFault::NotAFile, 0},
      {"a FIFO", Fifo, 100, InputFault::NotAFile, 0},
      // clang-format on
      {"a link to a FIFO",
       [](const TempFolder& Dir) {
         std::filesystem::create_symlink(Fifo(Dir), Dir.File("link"));
         return Dir.File("link");
       },
       100, InputFault::NotAFile, 0},
      {"/dev/zero", [](const TempFolder&) { return std::string("/dev/zero"); }, 100,
       InputFault::NotAFile, 0},
      {"2 GB, sparse",
       [](const TempFolder& Dir) {
         const std::string Path = Bytes(Dir, "sparse", 0);
         std::filesystem::resize_file(Path, TwoGigabytes);
         return Path;
       },
       1 << 20, InputFault::TooLarge, TwoGigabytes},
      // /proc's files say they are empty: the limit holds by reading.
      {"longer than it says", [](const TempFolder&) { return std::string("/proc/self/status"); }, 8,
       InputFault::TooLarge, 9},
  };
  for (const OpenCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TempFolder Dir("nesdis-input");
    const std::string Path = Case.Make(Dir);
    InputRead Got;
    {
      HangGuard Guard;
      Got = ReadInputFile(Path, Case.Limit);
    }
    EXPECT_EQ(Got.Fault, Case.Fault);
    if (Case.Fault == InputFault::None || Case.Fault == InputFault::TooLarge) {
      EXPECT_EQ(Got.Size, Case.Size);
    }
    EXPECT_EQ(Got.Bytes.size(), Case.Fault == InputFault::None ? Case.Size : 0);
  }
}

TEST(InputFile, AFileThatSaysItIsEmptyIsReadToItsEnd) {
  const InputRead Got = ReadInputFile("/proc/self/status", 1 << 20);
  ASSERT_EQ(Got.Fault, InputFault::None);
  const std::string Text(Got.Bytes.begin(), Got.Bytes.end());
  EXPECT_TRUE(Text.starts_with("Name:")) << Text;
  EXPECT_EQ(Got.Size, Got.Bytes.size());
}

TEST(InputFile, PartsAreReadOneAfterAnotherAndShortOnlyAtTheEnd) {
  const TempFolder Dir("nesdis-input");
  std::vector<Byte> Content(10000);
  for (std::size_t At = 0; At < Content.size(); ++At) Content[At] = static_cast<Byte>(At * 7);
  WriteBytes(Dir.File("parts"), Content);
  InputFile File(Dir.File("parts"));
  ASSERT_EQ(File.Fault(), InputFault::None);
  EXPECT_EQ(File.Size(), Content.size());
  std::vector<std::uint8_t> First, Second, Third;
  ASSERT_TRUE(File.Read(16, First));
  ASSERT_TRUE(File.Read(6000, Second));
  ASSERT_TRUE(File.Read(1 << 20, Third));  // far more than is left
  std::vector<std::uint8_t> Joined = First;
  Joined.insert(Joined.end(), Second.begin(), Second.end());
  Joined.insert(Joined.end(), Third.begin(), Third.end());
  EXPECT_EQ(First.size(), 16u);
  EXPECT_EQ(Second.size(), 6000u);
  EXPECT_EQ(Joined, Content);
}

}  // namespace
