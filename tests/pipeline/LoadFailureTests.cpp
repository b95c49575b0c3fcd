// Loads whose files fail: the error's code and text, what was done before the failure, and
// what must be left as it was.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Commands.h"
#include "ExpectedOutputs.h"
#include "PipelineSupport.h"

namespace {

struct Failure {
  bool Thrown = false;
  int Code = 0;
  std::string Text;
};

class LoadFailure : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    Image = CopyFixture("WorkedExample", "game.nes");
    Listing = InFolder("game.txt");
  }

  Failure LoadCatching() {
    try {
      LoadImage(*Work, Image);
    } catch (const IoError& Error) {
      return {true, Error.Code, Error.what()};
    }
    return {};
  }

  // The failure came after the trace: the bank is in place, the blocks are found and
  // "1.txt" is written.
  void ExpectTraced() {
    EXPECT_EQ(Work->Cpu.Memory[0xC000], 0x78);
    EXPECT_EQ(Work->Cpu.Blocks.BlockCount(), 7u);
    EXPECT_TRUE(SameText(BlockFile(), WorkedExampleBlockFile()));
  }

  std::unique_ptr<Workspace> Work = std::make_unique<Workspace>();
  std::string Image;
  std::string Listing;
};

TEST_F(LoadFailure, AFolderInTheListingsPlaceIsAccessDenied) {
  std::filesystem::create_directory(Listing);
  WriteFileBytes(Folder / "game.txt" / "inside", "kept");

  const Failure Got = LoadCatching();

  ASSERT_TRUE(Got.Thrown);
  EXPECT_EQ(Got.Code, 5);
  EXPECT_EQ(Got.Text, "File access denied");
  ExpectTraced();
  EXPECT_TRUE(std::filesystem::is_directory(Listing));
  EXPECT_EQ(ReadFileBytes(Folder / "game.txt" / "inside"), "kept");
}

// Permission bits do not stop root, so when the tests run as root the Load runs in a child
// process that has given up root for the "nobody" user. Returns the child's answer, or
// nothing when the switch is impossible.
std::optional<std::string> RunWithoutRoot(const std::function<std::string()>& Body) {
  if (geteuid() != 0) return Body();
  int Pipe[2];
  if (pipe(Pipe) != 0) return std::nullopt;
  const pid_t Child = fork();
  if (Child < 0) return std::nullopt;
  if (Child == 0) {
    close(Pipe[0]);
    std::string Answer = "\x01";
    const uid_t Nobody = 65534;
    if (setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0) {
      try {
        Answer = Body();
      } catch (const std::exception& Error) {
        Answer = std::string("unexpected exception: ") + Error.what();
      }
    }
    const ssize_t Ignored = write(Pipe[1], Answer.data(), Answer.size());
    (void)Ignored;
    _exit(0);
  }
  close(Pipe[1]);
  std::string Answer;
  char Buffer[256];
  ssize_t Got = 0;
  while ((Got = read(Pipe[0], Buffer, sizeof Buffer)) > 0)
    Answer.append(Buffer, static_cast<std::size_t>(Got));
  close(Pipe[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  if (Answer == "\x01") return std::nullopt;
  return Answer;
}

TEST_F(LoadFailure, AReadOnlyListingFileIsAccessDeniedAndKept) {
  WriteFileBytes(Listing, "an earlier listing\r\n");
  std::filesystem::permissions(Listing, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
  std::filesystem::permissions(Folder, std::filesystem::perms::all);

  const auto Answer = RunWithoutRoot([this] {
    const Failure Got = LoadCatching();
    return Got.Thrown ? std::to_string(Got.Code) + " " + Got.Text : std::string("no error");
  });

  if (!Answer) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(*Answer, "5 File access denied");
  EXPECT_EQ(ReadFileBytes(Listing), "an earlier listing\r\n");
  EXPECT_TRUE(SameText(BlockFile(), WorkedExampleBlockFile())) << "1.txt comes first";
}

TEST_F(LoadFailure, AListingOnAFullDiskIsDiskFull) {
  std::filesystem::create_symlink("/dev/full", Listing);

  const Failure Got = LoadCatching();

  ASSERT_TRUE(Got.Thrown);
  EXPECT_EQ(Got.Code, 101);
  EXPECT_EQ(Got.Text, "Disk full");
  ExpectTraced();
  EXPECT_TRUE(std::filesystem::is_symlink(Listing)) << "only a plain file is removed";
  EXPECT_EQ(std::filesystem::read_symlink(Listing), "/dev/full");
}

TEST_F(LoadFailure, AListingPathThroughAPlainFileIsFileNotFound) {
  WriteFileBytes(Folder / "plain", "not a folder");
  std::filesystem::create_symlink("plain/game.txt", Listing);

  const Failure Got = LoadCatching();

  ASSERT_TRUE(Got.Thrown);
  EXPECT_EQ(Got.Code, 2);
  EXPECT_EQ(Got.Text, "File not found");
  ExpectTraced();
  EXPECT_EQ(ReadFileBytes(Folder / "plain"), "not a folder");
}

// An image name of 255 characters ending in "." is valid; its listing name is 258 long.
TEST_F(LoadFailure, AListingNameTooLongIsInvalidFilename) {
  Image = CopyFixture("WorkedExample", std::string(254, 'n') + ".");

  const Failure Got = LoadCatching();

  ASSERT_TRUE(Got.Thrown);
  EXPECT_EQ(Got.Code, 3);
  EXPECT_EQ(Got.Text, "Invalid filename");
  ExpectTraced();
}

TEST_F(LoadFailure, ABlockFileThatCannotBeWrittenStopsTheLoadBeforeTheListing) {
  std::filesystem::create_directory(Folder / "1.txt");

  const Failure Got = LoadCatching();

  ASSERT_TRUE(Got.Thrown);
  EXPECT_EQ(Got.Code, 5);
  EXPECT_EQ(Got.Text, "File access denied");
  EXPECT_EQ(Work->Cpu.Memory[0xC000], 0x78);
  EXPECT_EQ(Work->Cpu.Blocks.BlockCount(), 7u) << "the block table stays as traced";
  EXPECT_FALSE(std::filesystem::exists(Listing));
  EXPECT_TRUE(std::filesystem::is_directory(Folder / "1.txt"));

  // Nothing is left in a bad state: once the way is clear the same workspace loads again.
  std::filesystem::remove(Folder / "1.txt");
  EXPECT_FALSE(LoadCatching().Thrown);
  EXPECT_TRUE(SameText(BlockFile(), WorkedExampleBlockFile()));
}

// Holds the process's file size limit at Bytes (writes past it fail with EFBIG instead of
// killing the process) until it goes out of scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t Bytes) {
    OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &OldLimit);
    rlimit Limit = OldLimit;
    Limit.rlim_cur = Bytes;
    Applied = setrlimit(RLIMIT_FSIZE, &Limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &OldLimit);
    std::signal(SIGXFSZ, OldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Applied = false;

 private:
  rlimit OldLimit{};
  void (*OldHandler)(int) = nullptr;
};

TEST_F(LoadFailure, AListingThatCannotBeFinishedIsRemoved) {
  Failure Got;
  {
    // 1.txt fits; the listing, about 100 KB, does not.
    FileSizeLimit Limit(8192);
    ASSERT_TRUE(Limit.Applied);
    Got = LoadCatching();
  }

  ASSERT_TRUE(Got.Thrown);
  EXPECT_EQ(Got.Code, 101);
  EXPECT_EQ(Got.Text, "Disk full");
  ExpectTraced();
  EXPECT_FALSE(std::filesystem::exists(Listing));
}

}  // namespace
