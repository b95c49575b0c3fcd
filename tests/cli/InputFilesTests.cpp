// Every input file of a run (the image, for the Load and for the project; the code/data log; a
// label file) is opened the one way: a folder, a FIFO or a device is refused at once with a
// message naming it, and a file larger than its format allows is refused by its size, unread.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "InesImage.h"
#include "LoadSupport.h"
#include "ProgramRun.h"

namespace {
namespace fs = std::filesystem;

constexpr std::uintmax_t TwoGigabytes = std::uintmax_t{2} << 30;

// What stands at the input's name.
enum class Input { Folder, Fifo, DevZero, Sparse, SparseAfterHeader };

class InputFiles : public FolderTest {
 protected:
  void Make(const std::string& Name, Input Kind) {
    const fs::path Path = Folder / Name;
    switch (Kind) {
      case Input::Folder:
        fs::create_directory(Path);
        break;
      case Input::Fifo:
        ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0);
        break;
      case Input::DevZero:
        fs::create_symlink("/dev/zero", Path);
        break;
      case Input::Sparse:
      case Input::SparseAfterHeader:
        WriteFileBytes(Path, Kind == Input::Sparse ? "" : InesImage(1, 1).Text().substr(0, 16));
        fs::resize_file(Path, TwoGigabytes);
        break;
    }
  }
};

TEST_F(InputFiles, EachKindOfInputRefusesWhatIsNoFileOrTooLargeAtOnce) {
  WriteFileBytes(Folder / "game.nes", InesImage(1, 1).Vectors(0xC000, 0xC000, 0xC000).Text());
  const std::string NotAFile = "is not a regular file.\n";
  struct Case {
    std::vector<std::string> Arguments;  // before the image
    const char* Name;                    // the input made, and the image when no other is given
    Input Kind;
    std::string Err;
  };
  const std::vector<Case> Cases = {
      // clang-format off
      {{}, "folder.nes", Input::Folder, "folder.nes: File not found\n"},
      {{}, "fifo.nes", Input::Fifo, "fifo.nes: File not found\n"},
      {{}, "zero.nes", Input::DevZero, "zero.nes: File not found\n"},
      {{}, "zeros.nes", Input::Sparse, "zeros.nes: Format not supported\n"},
      {{}, "long.nes", Input::SparseAfterHeader, "long.nes: File is corrupt: 2147459056 bytes after the last CHR bank\n"},
      {{"--project", "p"}, "folder.nes", Input::Folder, "folder.nes: File not found\n"},
      {{"--project", "p"}, "fifo.nes", Input::Fifo, "fifo.nes: File not found\n"},
      {{"--project", "p"}, "zero.nes", Input::DevZero, "zero.nes: File not found\n"},
      {{"--project", "p"}, "zeros.nes", Input::Sparse, "zeros.nes: Format not supported\n"},
      {{"--project", "p"}, "long.nes", Input::SparseAfterHeader,
       "long.nes: File is corrupt: the header asks for 24592 bytes (16 KB PRG, 8 KB CHR), the file has "
       // clang-format on
       "2147483648, more than 1 MB after its last bank\n"},
      // clang-format off
      {{"--project", "p", "--cdl"}, "folder.cdl", Input::Folder, "game.nes: folder.cdl: the code/data log " + NotAFile},
      {{"--project", "p", "--cdl"}, "fifo.cdl", Input::Fifo, "game.nes: fifo.cdl: the code/data log " + NotAFile},
      {{"--project", "p", "--cdl"}, "zero.cdl", Input::DevZero, "game.nes: zero.cdl: the code/data log " + NotAFile},
      {{"--project", "p", "--cdl"}, "big.cdl", Input::Sparse,
       "game.nes: big.cdl: the code/data log has 2147483648 bytes, not one for this image: FCEUX and Mesen "
       // clang-format on
       "write 16384 or 24576 bytes for its 16384 bytes of PRG and 8192 of CHR, Mesen 2 16393 or "
       "24585.\n"},
      // clang-format off
      {{"--project", "p", "--labels"}, "folder.mlb", Input::Folder, "game.nes: folder.mlb: the label file " + NotAFile},
      {{"--project", "p", "--labels"}, "fifo.mlb", Input::Fifo, "game.nes: fifo.mlb: the label file " + NotAFile},
      {{"--project", "p", "--labels"}, "zero.mlb", Input::DevZero, "game.nes: zero.mlb: the label file " + NotAFile},
      {{"--project", "p", "--labels"}, "big.mlb", Input::Sparse,
       // clang-format on
       "game.nes: big.mlb: the label file has 2147483648 bytes, more than a label file may have "
       "(64 MiB)\n"},
  };
  for (const Case& Each : Cases) {
    std::vector<std::string> Arguments = Each.Arguments;
    const bool IsImage = Arguments.empty() || Arguments.back() == "p";
    Arguments.push_back(Each.Name);
    if (!IsImage) Arguments.push_back("game.nes");
    SCOPED_TRACE(::testing::PrintToString(Arguments));
    Make(Each.Name, Each.Kind);
    const ProgramRun Got = RunCli(Arguments, Folder, {{}, 20});
    EXPECT_EQ(Got.Status, 1);
    EXPECT_EQ(Got.Err, Each.Err);
    EXPECT_LT(Got.PeakMemoryKb, 256 * 1024) << "the file was read whole";
    for (const char* Written :
         {"p", "1.txt", "folder.txt", "fifo.txt", "zero.txt", "zeros.txt", "long.txt"})
      EXPECT_FALSE(fs::exists(Folder / Written)) << Written;
    fs::remove_all(Folder / Each.Name);
  }
}

}  // namespace
