// Traces one image once and tells what the trace did: a driver small enough for callgrind.
// Usage: NesdisTraceOnce IMAGE-FILE-OR-NAME [BLOCK-FILE]
// A name of a built-in benchmark image (NesdisImages lists them) stands for that image.
// Without BLOCK-FILE the block file goes to a temporary folder that is removed afterwards:
// the file writer replaces regular files only, so /dev/null is no place for it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchImages.h"
#include "Commands.h"

namespace {

// A folder of its own under the temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* Named = std::getenv("TMPDIR");
    std::string Template = std::string(Named != nullptr && *Named != '\0' ? Named : "/tmp") +
                           "/nesdis-trace-once-XXXXXX";
    if (mkdtemp(Template.data()) == nullptr)
      throw std::runtime_error("cannot create a temporary folder in " + Template);
    Path = Template;
  }
  ~ScratchFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Path, Ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path Path;
};

PrgBank ImageBank(const std::string& Argument) {
  if (!std::filesystem::exists(Argument)) return FindBenchImage(Argument).Bank;
  NES Slots;
  RomHeader Header;
  if (!Slots.LoadRom(Argument, Header)) throw std::runtime_error(Slots.RomError);
  if (Header.PrgCount == 0) throw std::runtime_error("No PRG bank");
  return *Slots.PrgBanks[0];
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount < 2 || ArgumentCount > 3) {
    std::fprintf(stderr, "usage: %s IMAGE-FILE-OR-NAME [BLOCK-FILE]\n", Arguments[0]);
    return 2;
  }
  try {
    const PrgBank Bank = ImageBank(Arguments[1]);
    const ScratchFolder Scratch;
    const std::string BlockFile =
        ArgumentCount == 3 ? Arguments[2] : (Scratch.Path / "1.txt").string();
    auto Cpu = std::make_unique<TraceState>();
    Cpu->PlaceBank(Bank);
    const auto Began = std::chrono::steady_clock::now();
    const TraceReport Report = TraceCode(*Cpu);
    WriteBlockFile(BlockFile, Cpu->Blocks);
    const std::chrono::duration<double, std::milli> Took = std::chrono::steady_clock::now() - Began;
    std::printf("blocks %zu, loops closed %zu, table full %s, %.3f ms\n", Cpu->Blocks.BlockCount(),
                Report.LoopsClosed, Report.TableFull ? "yes" : "no", Took.count());
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
    return 1;
  }
  return 0;
}
