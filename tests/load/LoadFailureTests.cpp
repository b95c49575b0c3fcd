// Loads whose files fail: the error's code and text, what was done before the failure, and
// what must be left as it was.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Commands.h"
#include "ExpectedOutputs.h"
#include "HangGuard.h"
#include "LoadSupport.h"

namespace {

struct Failure {
  bool Thrown = false;
  int Code = 0;
  std::string Text;
  std::string Path;
};

// The names in a folder, with "@" after those that are symbolic links.
std::set<std::string> Entries(const std::filesystem::path& Folder) {
  std::set<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    Names.insert(Entry.path().filename().string() + (Entry.is_symlink() ? "@" : ""));
  return Names;
}

class LoadFailure : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    Image = CopyFixture("WorkedExample", "game.nes");
    Listing = InFolder("game.txt");
  }

  Failure LoadCatching(const std::string& BlockFilePath = "1.txt") {
    try {
      LoadImage(*Work, Image, BlockFilePath);
    } catch (const IoError& Error) {
      return {true, Error.Code, Error.what(), Error.Path};
    }
    return {};
  }

  // The failure came after the trace: the bank is in place, the blocks are found and
  // "1.txt" is written.
  void ExpectTraced() {
    EXPECT_EQ(Work->Trace.Memory[0xC000], 0x78);
    EXPECT_EQ(Work->Trace.Blocks.BlockCount(), 7u);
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

// A link at the listing's name is replaced as a name: the file it leads to keeps its bytes,
// whether it is another name of the same file or a link to it, even to a device.
TEST_F(LoadFailure, LinksAtTheListingsNameAreReplacedAsNames) {
  struct Case {
    const char* Name;
    std::function<void()> MakeLink;
  };
  WriteFileBytes(Folder / "notes.txt", "someone's notes\r\n");
  const std::vector<Case> Cases = {
      {"SymbolicLink", [&] { std::filesystem::create_symlink("notes.txt", Listing); }},
      {"HardLink", [&] { std::filesystem::create_hard_link(Folder / "notes.txt", Listing); }},
      {"LinkToADevice", [&] { std::filesystem::create_symlink("/dev/full", Listing); }},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    std::filesystem::remove(Listing);
    Each.MakeLink();

    const Failure Got = LoadCatching();

    EXPECT_FALSE(Got.Thrown) << Got.Text;
    // Read only once it is no link: the device behind one would never end.
    ASSERT_FALSE(std::filesystem::is_symlink(Listing));
    EXPECT_TRUE(SameText(ReadFileBytes(Listing), WorkedExampleListing()));
    EXPECT_EQ(ReadFileBytes(Folder / "notes.txt"), "someone's notes\r\n");
  }
  EXPECT_EQ(Entries(Folder), (std::set<std::string>{"1.txt", "game.nes", "game.txt", "notes.txt"}));
}

TEST_F(LoadFailure, ABlockFilePathThroughAPlainFileIsFileNotFound) {
  WriteFileBytes(Folder / "plain", "not a folder");

  const Failure Got = LoadCatching("plain/1.txt");

  ASSERT_TRUE(Got.Thrown);
  EXPECT_EQ(Got.Code, 2);
  EXPECT_EQ(Got.Text, "File not found");
  EXPECT_EQ(Got.Path, "plain/1.txt");
  EXPECT_EQ(ReadFileBytes(Folder / "plain"), "not a folder");
  EXPECT_FALSE(std::filesystem::exists(Listing));
}

// A failure that the tool has no text of its own for is a generic I/O error, not one of the
// named ones that its system number happens to equal.
TEST_F(LoadFailure, AnUnnamedSystemErrorIsAGenericIoError) {
  std::filesystem::create_symlink("loop", Folder / "loop");

  const Failure Got = LoadCatching("loop/1.txt");

  ASSERT_TRUE(Got.Thrown);
  EXPECT_EQ(Got.Code, SystemErrorBase + ELOOP);
  EXPECT_EQ(Got.Text, "I/O error " + std::to_string(SystemErrorBase + ELOOP));
  EXPECT_EQ(Got.Path, "loop/1.txt");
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
  EXPECT_EQ(Got.Path, "1.txt");
  EXPECT_EQ(Work->Trace.Memory[0xC000], 0x78);
  EXPECT_EQ(Work->Trace.Blocks.BlockCount(), 7u) << "the block table stays as traced";
  EXPECT_TRUE(SameText(BlockFileText(Work->Trace.Blocks), WorkedExampleBlockFile()));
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

// The earlier listing stays whole, byte for byte: no new head over an old tail, no gap.
TEST_F(LoadFailure, AListingThatCannotBeFinishedLeavesTheEarlierOne) {
  const std::string Earlier = ProgramListing();
  WriteFileBytes(Listing, Earlier);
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
  EXPECT_EQ(Got.Path, Listing);
  ExpectTraced();
  EXPECT_EQ(ReadFileBytes(Listing), Earlier);
  EXPECT_EQ(Entries(Folder), (std::set<std::string>{"1.txt", "game.nes", "game.txt"}));
}

TEST_F(LoadFailure, ASaveThatCannotBeFinishedLeavesTheEarlierFile) {
  const std::string Earlier = WorkedExampleListing();
  WriteFileBytes(Folder / "saved.txt", Earlier);
  std::string Message;
  {
    FileSizeLimit Limit(8192);
    ASSERT_TRUE(Limit.Applied);
    try {
      SaveText(InFolder("saved.txt"), ProgramListing());
    } catch (const FileError& Error) {
      Message = Error.what();
    }
  }

  EXPECT_EQ(Message, "Failed to Save Stream");
  EXPECT_EQ(ReadFileBytes(Folder / "saved.txt"), Earlier);
  EXPECT_EQ(Entries(Folder), (std::set<std::string>{"game.nes", "saved.txt"}));
}

// An image that a Load would write over is refused before anything is read or written: its
// own name is the listing's (game.txt, or 1.txt in the current directory), or the listing's or
// the block file's name is a link to it.
TEST_F(LoadFailure, TheImageIsNeverWrittenOver) {
  const std::string ImageBytes = ReadFileBytes(Image);
  const std::string ListingClash =
      "The listing file game.txt is the image itself; writing it would destroy the image";
  const std::string BlockFileClash =
      "The block file 1.txt is the image itself; writing it would destroy the image";
  struct Case {
    const char* Name;
    std::string ImageName;
    std::function<void()> Prepare;
    std::string Message;
  };
  const std::vector<Case> Cases = {
      {"ImageNamedLikeItsListing", "game.txt",
       [] { std::filesystem::rename("game.nes", "game.txt"); }, ListingClash},
      {"ImageNamedLikeTheBlockFile", "1.txt", [] { std::filesystem::rename("game.nes", "1.txt"); },
       "The listing file 1.txt is the image itself; writing it would destroy the image"},
      {"SymbolicLinkAsListing", "game.nes",
       [] { std::filesystem::create_symlink("game.nes", "game.txt"); }, ListingClash},
      {"HardLinkAsListing", "game.nes",
       [] { std::filesystem::create_hard_link("game.nes", "game.txt"); }, ListingClash},
      {"SymbolicLinkAsBlockFile", "game.nes",
       [] { std::filesystem::create_symlink("game.nes", "1.txt"); }, BlockFileClash},
      {"HardLinkAsBlockFile", "game.nes",
       [] { std::filesystem::create_hard_link("game.nes", "1.txt"); }, BlockFileClash},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
      std::filesystem::remove(Entry.path());
    WriteFileBytes(Folder / "game.nes", ImageBytes);
    Each.Prepare();
    const std::set<std::string> Before = Entries(Folder);
    auto Fresh = std::make_unique<Workspace>();

    const LoadResult Result = LoadImage(*Fresh, Each.ImageName);

    EXPECT_FALSE(Result.Accepted);
    EXPECT_EQ(Result.RomError, Each.Message);
    EXPECT_EQ(ReadFileBytes(Folder / Each.ImageName), ImageBytes);
    EXPECT_EQ(Entries(Folder), Before);
    EXPECT_EQ(Fresh->Slots.PrgBanks[0], nullptr) << "no bank was taken";
    EXPECT_EQ(Fresh->Trace.Blocks.BlockCount(), 0u);
  }
}

// A FIFO would block the Load until something read from it; it is refused before anything
// is written to it. The guard ends the test if it hangs.
TEST_F(LoadFailure, AFifoInAFilesPlaceIsRefusedAtOnce) {
  struct Case {
    const char* Name;
    bool BlockFileWritten;
  };
  for (const Case& Each : {Case{"1.txt", false}, Case{"game.txt", true}}) {
    SCOPED_TRACE(Each.Name);
    std::filesystem::remove(Folder / "1.txt");
    std::filesystem::remove(Folder / "game.txt");
    ASSERT_EQ(mkfifo(Each.Name, 0600), 0);

    Failure Got;
    {
      HangGuard Guard;
      Got = LoadCatching();
    }

    ASSERT_TRUE(Got.Thrown);
    EXPECT_EQ(Got.Code, 5);
    EXPECT_EQ(Got.Text, "File access denied");
    EXPECT_EQ(Got.Path, Each.Name == std::string("1.txt") ? "1.txt" : Listing);
    EXPECT_TRUE(std::filesystem::is_fifo(Folder / Each.Name));
    EXPECT_EQ(std::filesystem::is_regular_file(Folder / "1.txt"), Each.BlockFileWritten);
  }
}

// Two Loads that share the current directory each replace 1.txt whole: whichever comes last,
// the file is one of the two tables, never a mixture or one padded out to the other's length.
// Two worker processes run the trace of the Load and the writing of 1.txt together in each
// round, each when the parent gives it the word; a few traces a round make them overlap more.
TEST_F(LoadFailure, TwoProcessesTracingIntoOneFolderLeaveOneWholeBlockFile) {
  constexpr int TracesPerRound = 5;
  std::unique_ptr<Workspace> Loaded[] = {std::make_unique<Workspace>(),
                                         std::make_unique<Workspace>()};
  RomHeader Header;
  ASSERT_TRUE(Loaded[0]->Slots.LoadRom(Image, Header));
  ASSERT_TRUE(Loaded[1]->Slots.LoadRom(FixtureImage("Program"), Header));
  for (auto& Each : Loaded) Each->Trace.PlaceBank(*Each->Slots.PrgBanks[0]);
  const std::string Tables[] = {WorkedExampleBlockFile(), ProgramBlockFile()};
  ASSERT_NE(Tables[0].size(), Tables[1].size());

  int Done[2];
  ASSERT_EQ(pipe(Done), 0);
  int Go[2][2];
  pid_t Workers[2];
  for (int Which = 0; Which < 2; ++Which) {
    ASSERT_EQ(pipe(Go[Which]), 0);
    Workers[Which] = fork();
    ASSERT_GE(Workers[Which], 0);
    if (Workers[Which] == 0) {
      // Only the parent may hold a worker's word pipe open, or the worker would never stop.
      for (int Other = 0; Other <= Which; ++Other) close(Go[Other][1]);
      char Word = 0;
      while (read(Go[Which][0], &Word, 1) == 1) {
        char Answer = '+';
        try {
          for (int Repeat = 0; Repeat < TracesPerRound; ++Repeat) {
            TraceCode(Loaded[Which]->Trace);
            WriteBlockFile(BlockFileName, Loaded[Which]->Trace.Blocks);
          }
        } catch (...) {
          Answer = '-';
        }
        if (write(Done[1], &Answer, 1) != 1) _exit(1);
      }
      _exit(0);
    }
    close(Go[Which][0]);
  }

  for (int Round = 0; Round < 200; ++Round) {
    for (const auto& Pipe : Go) ASSERT_EQ(write(Pipe[1], "!", 1), 1);
    char Answers[2] = {0, 0};
    for (char& Answer : Answers) ASSERT_EQ(read(Done[0], &Answer, 1), 1);
    ASSERT_TRUE(Answers[0] == '+' && Answers[1] == '+') << "round " << Round;
    const std::string Got = BlockFile();
    ASSERT_TRUE(Got == Tables[0] || Got == Tables[1])
        << "round " << Round << ": 1.txt holds " << Got.size() << " bytes";
  }
  for (int Which = 0; Which < 2; ++Which) {
    close(Go[Which][1]);
    int Status = -1;
    EXPECT_EQ(waitpid(Workers[Which], &Status, 0), Workers[Which]);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  }
  EXPECT_EQ(Entries(Folder), (std::set<std::string>{"1.txt", "game.nes"}));
}

}  // namespace
