// The time of one whole Load (read the image, trace, write 1.txt and the listing), and of the
// trace, the listing pass and the bank's ca65 source alone, for a plausible program and for the
// tracer's hardest images; the project of a large cartridge, and the writing of a small one.
// Every iteration starts from flag knowledge all Clear, as the first Load after start-up does:
// the hard images are built for that start.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchImages.h"
#include "Ca65Source.h"
#include "CartridgeAnalysis.h"
#include "CartridgeImage.h"
#include "Commands.h"
#include "CraftedImages.h"
#include "Project.h"
#include "TextFile.h"

namespace {

// Holds the image files, the listings and 1.txt; removed when the run ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "nesdis-bench-XXXXXX").string();
    if (!mkdtemp(Pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    Path = Pattern;
  }
  ~ScratchFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Path, Ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string File(const std::string& Name) const { return (Path / Name).string(); }

 private:
  std::filesystem::path Path;
};

ScratchFolder& Scratch() {
  static ScratchFolder Folder;
  return Folder;
}

void ReportTrace(benchmark::State& State, const TraceState& Cpu, const TraceReport& Report) {
  State.counters["Blocks"] = static_cast<double>(Cpu.Blocks.BlockCount());
  State.counters["LoopsClosed"] = static_cast<double>(Report.LoopsClosed);
  State.counters["TableFull"] = Report.TableFull ? 1 : 0;
}

void WholeLoad(benchmark::State& State, const BenchImage& Image) {
  const std::string ImagePath = Scratch().File(Image.Name + ".nes");
  const std::string BlockFile = Scratch().File("1.txt");
  WriteInesFile(ImagePath, Image.Bank);
  auto Work = std::make_unique<Workspace>();
  LoadResult Result;
  for (auto _ : State) {
    Work->Trace.Flags = FlagKnowledge{};
    Result = LoadImage(*Work, ImagePath, BlockFile);
    benchmark::DoNotOptimize(Result);
  }
  if (!Result.Accepted) State.SkipWithError(("image refused: " + Result.RomError).c_str());
  ReportTrace(State, Work->Trace, Result.Trace);
}

void TraceAlone(benchmark::State& State, const BenchImage& Image) {
  const std::string BlockFile = Scratch().File("1.txt");
  auto Cpu = std::make_unique<TraceState>();
  Cpu->PlaceBank(Image.Bank);
  TraceReport Report;
  for (auto _ : State) {
    Cpu->Flags = FlagKnowledge{};
    Report = TraceCode(*Cpu);
    WriteBlockFile(BlockFile, Cpu->Blocks);
    benchmark::DoNotOptimize(Report);
  }
  ReportTrace(State, *Cpu, Report);
}

void ListingAlone(benchmark::State& State, const BenchImage& Image) {
  auto Cpu = std::make_unique<TraceState>();
  Cpu->PlaceBank(Image.Bank);
  TraceCode(*Cpu);
  const FlagKnowledge AfterTrace = Cpu->Flags;
  std::size_t Bytes = 0;
  for (auto _ : State) {
    Cpu->Flags = AfterTrace;
    const std::string Text = ListingPass(*Cpu);
    Bytes = Text.size();
    benchmark::DoNotOptimize(Text.data());
  }
  State.counters["ListingBytes"] = static_cast<double>(Bytes);
}

// The bank's ca65 source (nesdis-cli --ca65) after a trace: the Load's trace in the analysis's
// terms, the addresses the code builds, the labels and the lines.
void BankSource(benchmark::State& State, const BenchImage& Image) {
  auto Cpu = std::make_unique<TraceState>();
  Cpu->PlaceBank(Image.Bank);
  TraceCode(*Cpu);
  std::size_t Bytes = 0;
  for (auto _ : State) {
    const std::string Text = Ca65Source(*Cpu, {Image.Name + ".nes", 0, 1, 0, Image.Name + ".s"});
    Bytes = Text.size();
    benchmark::DoNotOptimize(Text.data());
  }
  State.counters["SourceBytes"] = static_cast<double>(Bytes);
}

// The cartridge analysis of the 512 KB MMC3-like image (with the rounds that feed jump tables'
// targets back), and the project's files made from it in memory (no disk).
void CartridgeProject(benchmark::State& State) {
  const std::vector<std::uint8_t> File = Mmc3LikeCartridge();
  Cartridge Image;
  std::string Error;
  if (!ReadCartridge(File, Image, Error)) State.SkipWithError(Error.c_str());
  const PrgLayout Layout = LayoutOf(Image.Header);
  std::size_t Code = 0;
  std::size_t Bytes = 0;
  for (auto _ : State) {
    PointerAnalysis Analysed = AnalyseWithPointers(Image, Layout);
    const Project Made =
        MakeProject(Image, Layout, std::move(Analysed.Analysis), "cartridge.nes", Analysed.Finds);
    Code = Made.CodeBytes;
    Bytes = 0;
    for (const ProjectFile& Each : Made.Files) Bytes += Each.Bytes.size();
    benchmark::DoNotOptimize(Bytes);
  }
  State.counters["CodeBytes"] = static_cast<double>(Code);
  State.counters["ProjectBytes"] = static_cast<double>(Bytes);
}

// The cartridge analysis of 32 KB of NROM that is nearly all messages after calls: a print
// routine that takes a zero-terminated message after its JSR, called some 160 times with a
// message of 200 letters each, the code going on after every one.
std::vector<std::uint8_t> InlineCallsCartridge() {
  constexpr std::size_t PrgSize = 0x8000;
  constexpr std::size_t MessageLength = 200;
  // clang-format off
  const std::uint8_t PrintString[] = {
      0x68, 0x85, 0x10, 0x68, 0x85, 0x11,  // pla / sta ptr / pla / sta ptr+1
      0xA0, 0x01,                          // ldy #1
      0xB1, 0x10, 0xF0, 0x06,              // Next: lda (ptr),y / beq End
      0x8D, 0x07, 0x20, 0xC8, 0xD0, 0xF6,  // sta PPUDATA / iny / bne Next
      0x98, 0x18, 0x65, 0x10, 0x85, 0x10,  // End: tya / clc / adc ptr / sta ptr
      0xA5, 0x11, 0x69, 0x00, 0x48,        // lda ptr+1 / adc #0 / pha
      0xA5, 0x10, 0x48, 0x60};             // lda ptr / pha / rts
  // clang-format on
  std::vector<std::uint8_t> File{'N', 'E', 'S', 0x1A, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> Prg(PrgSize, 0xFF);
  std::copy(std::begin(PrintString), std::end(PrintString), Prg.begin());
  std::size_t At = 0x40;
  while (At + 3 + MessageLength + 1 + 3 + 6 <= PrgSize) {
    Prg[At++] = 0x20;  // jsr PrintString
    Prg[At++] = 0x00;
    Prg[At++] = 0x80;
    for (std::size_t Each = 0; Each < MessageLength; ++Each)
      Prg[At++] = static_cast<std::uint8_t>('A' + Each % 26);
    Prg[At++] = 0x00;
  }
  const auto Idle = static_cast<unsigned>(0x8000 + At);
  for (const unsigned Byte : {0x4Cu, Idle & 0xFF, Idle >> 8})
    Prg[At++] = static_cast<std::uint8_t>(Byte);
  const unsigned Vectors[] = {Idle, 0x8040u, Idle};  // NMI, RESET, IRQ
  for (std::size_t Each = 0; Each < 3; ++Each) {
    Prg[PrgSize - 6 + 2 * Each] = static_cast<std::uint8_t>(Vectors[Each] & 0xFF);
    Prg[PrgSize - 5 + 2 * Each] = static_cast<std::uint8_t>(Vectors[Each] >> 8);
  }
  File.insert(File.end(), Prg.begin(), Prg.end());
  File.resize(File.size() + 0x2000, 0);
  return File;
}

void InlineCallsAnalysis(benchmark::State& State) {
  const std::vector<std::uint8_t> File = InlineCallsCartridge();
  Cartridge Image;
  std::string Error;
  if (!ReadCartridge(File, Image, Error)) State.SkipWithError(Error.c_str());
  const PrgLayout Layout = LayoutOf(Image.Header);
  std::size_t Visits = 0;
  std::size_t Calls = 0;
  for (auto _ : State) {
    const CartridgeAnalysis Analysis = AnalyseCartridge(Image, Layout);
    Visits = Analysis.Visits;
    Calls = Analysis.Bytes.AfterCalls.size();
    benchmark::DoNotOptimize(Visits);
  }
  State.counters["Visits"] = static_cast<double>(Visits);
  State.counters["CallsWithData"] = static_cast<double>(Calls);
}

// The cartridge analysis alone (with the table finder's rounds) of a crafted cartridge: the
// counters say how much work it did per PRG byte, so that growth with the size shows.
void CraftedAnalysis(benchmark::State& State, CraftedKind Kind, std::size_t PrgBytes) {
  Cartridge Image;
  std::string Error;
  if (!ReadCartridge(CraftedCartridge(Kind, PrgBytes), Image, Error))
    State.SkipWithError(Error.c_str());
  const PrgLayout Layout = LayoutOf(Image.Header);
  std::size_t Visits = 0, References = 0;
  int Rounds = 0;
  for (auto _ : State) {
    const PointerAnalysis Analysed = AnalyseWithPointers(Image, Layout);
    Visits = Analysed.Analysis.Visits;
    References = Analysed.Analysis.Bytes.References.size();
    Rounds = Analysed.Finds.Rounds;
    benchmark::DoNotOptimize(Visits);
  }
  const double Bytes = static_cast<double>(PrgBytes);
  State.counters["VisitsPerByte"] = static_cast<double>(Visits) / Bytes;
  State.counters["ReferencesPerByte"] = static_cast<double>(References) / Bytes;
  State.counters["Rounds"] = Rounds;
}

// The small project of the realistic program (NROM, 16 KB): its files made once, then written
// into a folder of their own. New: into a new folder each time; Again: over the project
// already there, as a rerun does (each file is read and found as written, so none is written
// again); FileByFile: the same files each written and flushed alone
// (manifest first and last), as the project was written before the batch.
enum class ProjectWrite { New, Again, FileByFile };

void SmallProjectWriting(benchmark::State& State, ProjectWrite How) {
  const std::string ImagePath = Scratch().File("project-image.nes");
  WriteInesFile(ImagePath, RealisticBank());
  Cartridge Image;
  std::string Error;
  if (!LoadCartridge(ImagePath, Image, Error)) State.SkipWithError(Error.c_str());
  const PrgLayout Layout = LayoutOf(Image.Header);
  const PointerAnalysis Analysed = AnalyseWithPointers(Image, Layout);
  const Project Made = MakeProject(Image, Layout, Analysed.Analysis, ImagePath, Analysed.Finds);
  const std::string Folder = Scratch().File("project");
  std::size_t Round = 0;
  for (auto _ : State) {
    State.PauseTiming();
    if (How != ProjectWrite::Again || Round == 0) std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    State.ResumeTiming();
    if (How == ProjectWrite::FileByFile) {
      WriteTextFile(Folder + "/" + ManifestName, "#\n");
      for (const ProjectFile& Each : Made.Files)
        WriteTextFile(Folder + "/" + Each.Name, Each.Bytes);
      WriteTextFile(Folder + "/" + ManifestName, "#\n");
    } else {
      WriteProject(Made, Folder, ImagePath);
    }
    ++Round;
  }
  State.counters["Files"] = static_cast<double>(Made.Files.size() + 1);
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  for (const BenchImage& Image : BenchImages()) {
    benchmark::RegisterBenchmark(("Load/" + Image.Name).c_str(), WholeLoad, Image)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Trace/" + Image.Name).c_str(), TraceAlone, Image)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Listing/" + Image.Name).c_str(), ListingAlone, Image)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Ca65Source/" + Image.Name).c_str(), BankSource, Image)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("Project/Mmc3Like512K", CartridgeProject)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Analysis/InlineCalls32K", InlineCallsAnalysis)
      ->Unit(benchmark::kMicrosecond);
  for (const CraftedKind Kind : {CraftedKind::TableHeavy, CraftedKind::CallHeavy,
                                 CraftedKind::CopyHeavy, CraftedKind::StoreHeavy})
    for (const std::size_t Size : CraftedSizes)
      benchmark::RegisterBenchmark(("Crafted/" + CraftedName(Kind, Size)).c_str(), CraftedAnalysis,
                                   Kind, Size)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
  benchmark::RegisterBenchmark("ProjectWrite/New", SmallProjectWriting, ProjectWrite::New)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ProjectWrite/Again", SmallProjectWriting, ProjectWrite::Again)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ProjectWrite/FileByFile", SmallProjectWriting,
                               ProjectWrite::FileByFile)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&ArgumentCount, Arguments);
  if (benchmark::ReportUnrecognizedArguments(ArgumentCount, Arguments)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
