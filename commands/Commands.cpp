/*
 * Carries one Load from image file to listing: LoadImage reads the cartridge, places the chosen
 * PRG bank, traces it, writes the block file and then the listing. It works on a Workspace whose
 * flag knowledge outlives the Load, so the next trace starts from it unless StartAfresh clears it
 * first. Refusals come back as text in the result, while file failures are thrown. The other
 * functions parse a bank choice, shape names and messages, and read or save whole text files.
 */
#include "Commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "ImageGuard.h"
#include "LoadFiles.h"

namespace {
std::string NoSuchBankText(std::size_t Bank, std::size_t PrgCount) {
  return "No PRG bank " + std::to_string(Bank) + " (the image has " + std::to_string(PrgCount) +
         (PrgCount == 1 ? ", bank 0)" : ", banks 0-" + std::to_string(PrgCount - 1) + ")");
}

static_assert(std::is_aggregate_v<TraceState> && std::is_trivially_destructible_v<TraceState>,
              "calloc makes the analysis state only as long as it is an implicit-lifetime type");

// No constructor runs here: the state starts as zero bytes. The storage must go back through free,
// as FreeAnalysis does, not through delete.
TraceState* ZeroedAnalysis() {
  void* Storage = std::calloc(1, sizeof(TraceState));
  if (Storage == nullptr) throw std::bad_alloc();
  return static_cast<TraceState*>(Storage);
}

// Closes the descriptor on every way out of ReadTextFile, throws included. A copy would close the
// same number twice, so copying is deleted.
class DescriptorCloser {
 public:
  explicit DescriptorCloser(int Descriptor) : Held(Descriptor) {}
  ~DescriptorCloser() { close(Held); }
  DescriptorCloser(const DescriptorCloser&) = delete;
  DescriptorCloser& operator=(const DescriptorCloser&) = delete;

 private:
  int Held;
};
}  // namespace

Workspace::Workspace() : Analysis(ZeroedAnalysis()) {}

void Workspace::FreeAnalysis::operator()(TraceState* Held) const { std::free(Held); }

// Compares character codes: letters and digits sort above '.', so they get a full stop; a closing
// ")" or "." sorts no higher and stays as it is.
std::string WithFullStop(const std::string& Text) {
  if (!Text.empty() && static_cast<unsigned char>(Text.back()) > '.') return Text + ".";
  return Text;
}

// Keeps the dot, so the caller appends a bare extension: "game.nes" gives "game.". A dot in a
// folder's name does not count: "a.b/game" gives "a.b/game.".
std::string BaseName(const std::string& Name) {
  const std::size_t Dot = Name.rfind('.');
  const std::size_t Slash = Name.rfind('/');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return Name + ".";
  return Name.substr(0, Dot + 1);
}

void WriteBlockFile(const std::string& Path, const BlockTable& Blocks) {
  WriteTextFile(Path, BlockFileText(Blocks));
}

void StartAfresh(Workspace& Work) { Work.Trace.Flags = FlagKnowledge{}; }

bool ParseBankChoice(std::string_view Text, BankChoice& Choice) {
  const bool Last =
      Text.size() == 4 && std::equal(Text.begin(), Text.end(), "last", [](char Got, char Want) {
        return std::tolower(static_cast<unsigned char>(Got)) == Want;
      });
  if (Last) {
    Choice = BankChoice{true, 0};
    return true;
  }
  // The number must fill the whole text: "3x" and "-1" are refused, and Choice is then left
  // untouched.
  std::size_t Number = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Number);
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size()) return false;
  Choice = BankChoice{false, Number};
  return true;
}

LoadResult LoadImage(Workspace& Work, const std::string& ImagePath,
                     const std::string& BlockFilePath, BankChoice Choice) {
  LoadResult Result;
  NES& Slots = Work.Slots;
  TraceState& Cpu = Work.Trace;
  const std::string ListingPath = BaseName(ImagePath) + "txt";
  const std::vector<OutputFile> Outputs = LoadOutputs(ImagePath, BlockFilePath);
  SweepFolders(Outputs);

  const std::string Clash = RunImageFiles({ImagePath}).Clash(ImagePath, Outputs);
  if (!Clash.empty()) {
    Slots.RomError = Result.RomError = Clash;
    return Result;
  }

  RomHeader Header;
  CartridgeHeader Decoded;
  if (!Slots.LoadRom(ImagePath, Header, Decoded)) {
    Result.RomError = Slots.RomError;
    return Result;
  }
  // An image without program banks would leave slot 0 empty or holding an earlier image.
  if (Header.PrgCount == 0) {
    Slots.RomError = Result.RomError = "No PRG bank";
    return Result;
  }
  Result.PrgCount = Header.PrgCount;
  Result.Mapper = Decoded.Mapper;
  // The subtraction cannot wrap, since a count of 0 was refused above. With 8 banks, last gives 7,
  // and a Number of 8 is refused below.
  Result.Bank = Choice.Last ? Result.PrgCount - 1 : Choice.Number;
  if (Result.Bank >= Result.PrgCount) {
    Slots.RomError = Result.RomError = NoSuchBankText(Result.Bank, Result.PrgCount);
    return Result;
  }
  Result.Accepted = true;

  Cpu.PlaceBank(*Slots.PrgBanks[Result.Bank]);
  Result.Trace = TraceCode(Cpu);
  Result.BlockCount = Cpu.Blocks.BlockCount();
  WriteBlockFile(BlockFilePath, Cpu.Blocks);

  // The listing's name is checked before its pass runs: a refused name leaves the flag
  // knowledge as the trace left it.
  Result.ListingPath = ListingPath;
  // A name that cannot be opened throws here, when the block file has already been written.
  TextFileWriter ListingFile(Result.ListingPath);
  Result.Listing = ListingPass(Cpu);
  ListingFile.Write(Result.Listing);
  ListingFile.Close();
  return Result;
}

// Opened without waiting, so that a FIFO in the listing's place cannot hold the window.
std::string ReadTextFile(const std::string& Path, std::size_t MaxSize) {
  const int Descriptor = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Descriptor < 0) throw FileError("Cannot open file " + Path);
  const DescriptorCloser Closer(Descriptor);
  struct stat Info {};
  if (fstat(Descriptor, &Info) != 0 || !S_ISREG(Info.st_mode))
    throw FileError("Cannot open file " + Path);

  // The size is fixed once: text beyond MaxSize is cut without an error, and a file that shrinks
  // meanwhile ends the loop early at a read of 0.
  std::string Text(std::min(MaxSize, static_cast<std::size_t>(Info.st_size)), '\0');
  std::size_t Got = 0;
  while (Got < Text.size()) {
    const ssize_t Read = read(Descriptor, Text.data() + Got, Text.size() - Got);
    if (Read < 0 && errno == EINTR) continue;
    if (Read < 0) {
      // Saved first, because building the exception's arguments may change errno.
      const int Error = errno;
      throw IoError(IoCodeFromErrno(Error), Path, Error);
    }
    if (Read == 0) break;
    Got += static_cast<std::size_t>(Read);
  }
  Text.resize(Got);
  return Text;
}

// Ends every line with CR LF, whether it came with LF, CR LF or, as the last one, nothing: "a\nb"
// becomes "a\r\nb\r\n". Empty text stays empty.
void SaveText(const std::string& Path, const std::string& Text) {
  std::string Content;
  Content.reserve(Text.size() + Text.size() / 8);
  std::size_t LineStart = 0;
  while (LineStart < Text.size()) {
    std::size_t LineEnd = Text.find('\n', LineStart);
    if (LineEnd == std::string::npos) LineEnd = Text.size();
    std::size_t ContentEnd = LineEnd;
    if (ContentEnd > LineStart && Text[ContentEnd - 1] == '\r') --ContentEnd;
    Content.append(Text, LineStart, ContentEnd - LineStart);
    Content += "\r\n";
    LineStart = LineEnd + 1;
  }

  // Held by pointer so that opening and writing can fail with different messages while the writer
  // lives across both try blocks.
  std::unique_ptr<TextFileWriter> Writer;
  try {
    Writer = std::make_unique<TextFileWriter>(Path);
  } catch (const IoError&) {
    throw FileError("Cannot create file " + Path);
  }
  try {
    Writer->Write(Content);
    Writer->Close();
  } catch (const IoError&) {
    throw FileError("Failed to Save Stream");
  }
}
