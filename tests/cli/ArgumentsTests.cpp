// The command line read two ways: the plain reader, which takes the common command without
// setting up the full parser, must read exactly what the full parser reads, and leave to it
// every command line it does not take whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arguments.h"

namespace {

// argv as main() gets it, the program's name first.
class Argv {
 public:
  explicit Argv(std::vector<std::string> Words) : Held(std::move(Words)) {
    Held.insert(Held.begin(), "nesdis-cli");
    for (std::string& Word : Held) Pointers.push_back(Word.data());
    Pointers.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(Held.size()); }
  char** Values() { return Pointers.data(); }

 private:
  std::vector<std::string> Held;
  std::vector<char*> Pointers;
};

void ExpectSameRead(const CommandLine& Got, const CommandLine& Wanted) {
  EXPECT_EQ(Got.Images, Wanted.Images);
  EXPECT_EQ(Got.Status, Wanted.Status);
  const RunOptions& A = Got.Options;
  const RunOptions& B = Wanted.Options;
  EXPECT_EQ(A.Quiet, B.Quiet);
  EXPECT_EQ(A.Fresh, B.Fresh);
  EXPECT_EQ(A.Ca65, B.Ca65);
  EXPECT_EQ(A.Verify, B.Verify);
  EXPECT_EQ(A.Bank.Last, B.Bank.Last);
  EXPECT_EQ(A.Bank.Number, B.Bank.Number);
  EXPECT_EQ(A.VerifySeconds, B.VerifySeconds);
  EXPECT_EQ(A.Project, B.Project);
  EXPECT_EQ(A.CodeDataLog, B.CodeDataLog);
  EXPECT_EQ(A.Labels, B.Labels);
  EXPECT_EQ(A.Addresses, B.Addresses);
}

TEST(Arguments, ThePlainReaderReadsWhatTheFullParserReads) {
  const std::vector<std::vector<std::string>> Cases{
      // clang-format off
      {"game.nes"},
      {"--quiet", "game.nes"},
      {"game.nes", "-q"},
      {"a.nes", "--fresh", "b.nes", "--ca65", "--verify", "c"},
      {"--verify", "game.nes"},
      {"name with spaces.nes", "tab\there", "x=y.nes", "\xC3\xBC.nes", "a-b", "+1", "/roms/game"},
      // clang-format on
  };
  for (const auto& Words : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Words));
    Argv Plain(Words);
    CommandLine Read;
    ASSERT_TRUE(ReadPlainCommandLine(Plain.Count(), Plain.Values(), Read));
    Argv Full(Words);
    ExpectSameRead(Read, ReadFullCommandLine(Full.Count(), Full.Values()));
  }
}

// Left whole to the full parser: other options and values, a flag twice (under one name or
// two), the end of options, an empty argument, a name that may be the full parser's list of
// names ("[a.nes,b.nes]" is two images to it) and a command line without an image.
TEST(Arguments, ThePlainReaderLeavesEveryOtherCommandLineAlone) {
  const std::vector<std::vector<std::string>> Cases{
      // clang-format off
      {"--bank", "1", "game.nes"}, {"--bank=last", "game.nes"}, {"-q", "-q", "game.nes"},
      {"-q", "--quiet", "game.nes"}, {"--", "game.nes"}, {"-", "game.nes"}, {"", "game.nes"},
      {"--quiet"}, {}, {"--help"}, {"--Quiet", "game.nes"}, {"-qq", "game.nes"},
      {"--project", "out", "game.nes"}, {"--quiet=1", "game.nes"},
      {"[a.nes,b.nes]"}, {"[st-]", "game.nes"}, {"game.nes", "[x"},  // the full parser's lists
      // clang-format on
  };
  for (const auto& Words : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Words));
    Argv Plain(Words);
    CommandLine Read;
    Read.Images = {"kept"};
    EXPECT_FALSE(ReadPlainCommandLine(Plain.Count(), Plain.Values(), Read));
    EXPECT_EQ(Read.Images, std::vector<std::string>{"kept"}) << "nothing is read of it";
  }
}

}  // namespace
