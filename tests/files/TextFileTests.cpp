// The text files' writer and its error codes: a file is replaced whole or not at all, only a
// regular file or a link is ever replaced, and every system error gets a code of its own kind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "GoneProcess.h"
#include "TempFolder.h"
#include "TextFile.h"
#include "UnitSupport.h"

namespace {

namespace Fs = std::filesystem;

std::string ReadAll(const std::string& FilePath) {
  std::ifstream In(FilePath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& FilePath, const std::string& Text) {
  std::ofstream(FilePath, std::ios::binary) << Text;
}

std::set<std::string> Entries(const Fs::path& Folder) {
  std::set<std::string> Names;
  for (const auto& Entry : Fs::directory_iterator(Folder))
    Names.insert(Entry.path().filename().string());
  return Names;
}

mode_t ModeOf(const std::string& FilePath) {
  struct stat Info {};
  EXPECT_EQ(stat(FilePath.c_str(), &Info), 0) << FilePath;
  return Info.st_mode & 07777;
}

// Sets the process's umask for one test.
class Umask {
 public:
  explicit Umask(mode_t Mask) : Old(umask(Mask)) {}
  ~Umask() { umask(Old); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t Old;
};

TEST(IoErrorCodes, TheSystemsErrorsThatTheToolNamesKeepTheirTexts) {
  struct Case {
    int SystemError;
    int Code;
    const char* Text;
  };
  const std::vector<Case> Cases = {
      // clang-format off
      {ENOENT, 2, "File not found"},        {ENOTDIR, 2, "File not found"},
      {ENAMETOOLONG, 3, "Invalid filename"}, {EINVAL, 3, "Invalid filename"},
      {EMFILE, 4, "Too many open files"},   {ENFILE, 4, "Too many open files"},
      {EACCES, 5, "File access denied"},    {EPERM, 5, "File access denied"},
      {EROFS, 5, "File access denied"},     {EISDIR, 5, "File access denied"},
      {ENOSPC, 101, "Disk full"},           {EDQUOT, 101, "Disk full"},
      {EFBIG, 101, "Disk full"},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(IoCodeFromErrno(Each.SystemError), Each.Code) << Each.SystemError;
    EXPECT_EQ(IoErrorText(IoCodeFromErrno(Each.SystemError)), Each.Text) << Each.SystemError;
  }
  EXPECT_EQ(IoErrorText(100), "Read beyond end of file");
  EXPECT_EQ(IoErrorText(106), "Invalid numeric input");
}

// Error numbers equal to a named code (EIO is 5, EINTR 4, ENETUNREACH 101 here) must not
// borrow its text; nor must a failure that came without a number.
TEST(IoErrorCodes, EveryOtherSystemErrorIsAGenericIoErrorThatMeetsNoNamedCode) {
  const std::set<int> NamedCodes = {2, 3, 4, 5, 100, 101, 106};
  for (const int SystemError :
       {0, EIO, EINTR, ESRCH, ENETDOWN, ENETUNREACH, EISCONN, ELOOP, ETXTBSY, EBUSY, ENXIO}) {
    const int Code = IoCodeFromErrno(SystemError);
    EXPECT_EQ(Code, SystemErrorBase + SystemError) << SystemError;
    EXPECT_EQ(NamedCodes.count(Code), 0u) << SystemError;
    EXPECT_EQ(IoErrorText(Code), "I/O error " + std::to_string(SystemErrorBase + SystemError));
  }
}

TEST(IoErrorCodes, TheErrorNamesItsFileAndKeepsTheSystemsNumber) {
  const IoError Error(IoCodeFromErrno(EIO), "out/1.txt", EIO);
  EXPECT_STREQ(Error.what(), "I/O error 1005");
  EXPECT_EQ(Error.Path, "out/1.txt");
  EXPECT_EQ(Error.SystemError, EIO);
}

class TextFileWriting : public testing::Test {
 protected:
  std::string File(const std::string& Name) const { return Dir.File(Name); }

  // The IoError that writing Text to Name raises; its code is 0 when there was none.
  IoError Attempt(const std::string& Name, const std::string& Text = "new\r\n") const {
    try {
      WriteTextFile(File(Name), Text);
    } catch (const IoError& Error) {
      return Error;
    }
    return IoError(0);
  }

  TempFolder Dir{"nesdis-core"};
};

// Whatever stood at the name before, the folder afterwards holds the new file under that
// name, and no temporary file is left anywhere.
TEST_F(TextFileWriting, ReplacesAnyEarlierFileWholeAndLeavesNothingElse) {
  WriteText(File("plain.txt"), std::string(100000, 'x'));
  WriteText(File("target.txt"), "the link's target\r\n");
  Fs::create_symlink("target.txt", File("symlink.txt"));
  Fs::create_symlink("missing/nowhere.txt", File("dangling.txt"));
  Fs::create_symlink("/dev/full", File("device-link.txt"));
  WriteText(File("shared.txt"), "shared by two names\r\n");
  Fs::create_hard_link(File("shared.txt"), File("hardlink.txt"));
  const std::set<std::string> Before = Entries(Dir.Path());

  for (const char* Name :
       {"plain.txt", "symlink.txt", "dangling.txt", "device-link.txt", "hardlink.txt", "new.txt"}) {
    SCOPED_TRACE(Name);
    WriteTextFile(File(Name), "C000:\tRTS\r\n");
    ASSERT_TRUE(Fs::is_regular_file(Fs::symlink_status(File(Name))));
    EXPECT_EQ(ReadAll(File(Name)), "C000:\tRTS\r\n");
  }

  EXPECT_EQ(ReadAll(File("target.txt")), "the link's target\r\n");
  EXPECT_EQ(ReadAll(File("shared.txt")), "shared by two names\r\n");
  std::set<std::string> Expected = Before;
  Expected.insert("new.txt");
  EXPECT_EQ(Entries(Dir.Path()), Expected);
}

// A FIFO would block the writer, a device would be written into: both are refused before
// anything is written, as a folder is. The alarm ends a hang.
TEST_F(TextFileWriting, RefusesANameHeldByAnythingButARegularFileOrALink) {
  ASSERT_EQ(mkfifo(File("fifo.txt").c_str(), 0600), 0);
  Fs::create_directory(File("folder.txt"));
  const std::set<std::string> Before = Entries(Dir.Path());

  for (const char* Name : {"fifo.txt", "folder.txt"}) {
    SCOPED_TRACE(Name);
    alarm(10);
    const IoError Got = Attempt(Name);
    alarm(0);
    EXPECT_EQ(Got.Code, 5);
    EXPECT_STREQ(Got.what(), "File access denied");
    EXPECT_EQ(Got.Path, File(Name));
  }
  EXPECT_TRUE(Fs::is_fifo(File("fifo.txt")));
  EXPECT_TRUE(Fs::is_empty(File("folder.txt")));
  EXPECT_EQ(Entries(Dir.Path()), Before);

  const IoError Device = [] {
    try {
      WriteTextFile("/dev/null", "text");
    } catch (const IoError& Error) {
      return Error;
    }
    return IoError(0);
  }();
  EXPECT_EQ(Device.Code, 5);
}

TEST_F(TextFileWriting, AWriterGivenUpBeforeItsCloseLeavesTheOldFile) {
  WriteText(File("kept.txt"), "old\r\n");
  {
    TextFileWriter Writer(File("kept.txt"));
    Writer.Write("half of a new ");
  }
  EXPECT_EQ(ReadAll(File("kept.txt")), "old\r\n");
  EXPECT_EQ(Entries(Dir.Path()), std::set<std::string>{"kept.txt"});
}

TEST_F(TextFileWriting, FailuresBeforeWritingNameTheFileAndTheirCause) {
  WriteText(File("plain"), "not a folder");
  const IoError ThroughAFile = Attempt("plain/out.txt");
  EXPECT_EQ(ThroughAFile.Code, 2);
  EXPECT_EQ(ThroughAFile.SystemError, ENOTDIR);
  EXPECT_EQ(ThroughAFile.Path, File("plain/out.txt"));

  EXPECT_EQ(Attempt("missing/out.txt").Code, 2);
  EXPECT_EQ(Attempt(std::string(256, 'n')).Code, 3);

  // A name that cannot be resolved for a reason the tool has no text of its own for.
  Fs::create_symlink("loop", File("loop"));
  const IoError Looping = Attempt("loop/out.txt");
  EXPECT_EQ(Looping.Code, SystemErrorBase + ELOOP);
  EXPECT_EQ(Looping.SystemError, ELOOP);
  EXPECT_EQ(Entries(Dir.Path()), (std::set<std::string>{"loop", "plain"}));
}

// The writer works within the folder it opened: a path as long as the system takes is
// written (its temporary's full path would be longer), and a folder renamed while the file
// is written gets the file under its new name.
TEST_F(TextFileWriting, WorksWithinTheFolderItOpenedWhateverItsPathOrNameLaterIs) {
  constexpr std::size_t LongestPath = 4095;  // PATH_MAX less its terminating zero
  Fs::path Deep = Dir.Path();
  while (Deep.string().size() + 1 + 200 + 2 < LongestPath) Deep /= std::string(200, 'd');
  Deep /= std::string(LongestPath - Deep.string().size() - 3, 'e');
  Fs::create_directories(Deep);
  const std::string Longest = (Deep / "g").string();
  ASSERT_EQ(Longest.size(), LongestPath);
  WriteTextFile(Longest, "long\r\n");
  EXPECT_EQ(ReadAll(Longest), "long\r\n");
  EXPECT_EQ(Entries(Deep), std::set<std::string>{"g"});

  Fs::create_directory(File("before"));
  TextFileWriter Writer(File("before/listing.txt"));
  Writer.Write("moved\r\n");
  Fs::rename(File("before"), File("after"));
  Writer.Close();
  EXPECT_EQ(ReadAll(File("after/listing.txt")), "moved\r\n");
  EXPECT_EQ(Entries(File("after")), std::set<std::string>{"listing.txt"});
  EXPECT_FALSE(Fs::exists(File("before")));
}

// Only temporaries in the writer's own shape whose writer is gone, or that are more than a
// day old, are removed; everything else in the folder stays.
TEST_F(TextFileWriting, OnlyStaleTemporariesOfTheWritersOwnShapeAreRemoved) {
  const pid_t Gone = GoneProcessId();
  ASSERT_GT(Gone, 0);
  const std::string Dead = std::to_string(Gone);
  const std::string Alive = std::to_string(getpid());
  const std::vector<std::string> Removed{".nesdis-" + Dead + "-0123abcd.tmp",
                                         ".nesdis-" + Alive + "-00000000.tmp"};  // a day old
  const std::set<std::string> Kept{
      // clang-format off
      ".nesdis-" + Alive + "-0123abcd.tmp", ".nesdis-" + Dead + "-0123ABCD.tmp",
      ".nesdis-" + Dead + "-0123abcd.tmp.keep", ".nesdis-" + Dead + "-0123abc.tmp",
      ".nesdis-" + Dead + "-0123abcde.tmp", "x.nesdis-" + Dead + "-0123abcd.tmp",
      ".nesdis--0123abcd.tmp", ".nesdis-0-0123abcd.tmp", ".nesdis-" + Dead + "x-0123abcd.tmp",
      // clang-format on
      "game.txt"};
  for (const auto& Names : {std::set<std::string>(Removed.begin(), Removed.end()), Kept})
    for (const std::string& Name : Names) WriteText(File(Name), "half");
  Fs::create_directory(File(".nesdis-" + Dead + "-aaaaaaaa.tmp"));  // not a file: kept
  Fs::last_write_time(File(Removed.back()),
                      Fs::file_time_type::clock::now() - std::chrono::hours(25));

  RemoveStaleTemporaries(Dir.Path().string());

  std::set<std::string> Expected = Kept;
  Expected.insert(".nesdis-" + Dead + "-aaaaaaaa.tmp");
  EXPECT_EQ(Entries(Dir.Path()), Expected);
}

// A new file gets what a plain create gives under the umask; a replaced one keeps its own
// permission bits.
TEST_F(TextFileWriting, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
  const Umask Mask(027);
  WriteTextFile(File("new.txt"), "new\r\n");
  EXPECT_EQ(ModeOf(File("new.txt")), 0640u);

  for (const mode_t Mode : {0600u, 0644u, 0664u, 0606u}) {
    SCOPED_TRACE(Mode);
    WriteText(File("kept.txt"), "old\r\n");
    ASSERT_EQ(chmod(File("kept.txt").c_str(), Mode), 0);
    WriteTextFile(File("kept.txt"), "new\r\n");
    EXPECT_EQ(ModeOf(File("kept.txt")), Mode);
    EXPECT_EQ(ReadAll(File("kept.txt")), "new\r\n");
  }
}

}  // namespace
