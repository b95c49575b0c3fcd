// The whole Load on one or two 16 KB banks made from the input: the first 16384 bytes (padded
// with zeros) are PRG bank 0 of a first image, and any further bytes (padded or cut likewise)
// that of a second image loaded into the same workspace, so that what one Load leaves behind
// (the flag knowledge above all) meets the next.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "FuzzSupport.h"
#include "InesImage.h"
#include "LoadChecks.h"
#include "ReferenceTracer.h"

namespace {

// The plain walk's work for one image: enough for every image whose walks stay short (one pass
// over the zero bytes below the bank takes 49152 steps, a block over the whole bank covers 16384
// bytes), and small enough that one input stays far below the fuzzer's time limit of 10 seconds
// on a loaded machine, even instrumented. A trace past it is not compared block by block.
constexpr std::size_t HandTraceLimit = 1'000'000;

std::vector<std::uint8_t> ImageWithBank(const std::uint8_t* Bank, std::size_t Size) {
  ImageData Prg(Bank, Bank + std::min(Size, PrgBankSize));
  Prg.resize(PrgBankSize, 0);
  return InesImage::WithParts(1, 0, {Prg}).Bytes();
}

void CheckMemory(const TraceState& Cpu, const std::vector<std::uint8_t>& Image) {
  Require(std::all_of(Cpu.Memory.begin(), Cpu.Memory.begin() + BankWindowBase,
                      [](Byte Value) { return Value == 0; }),
          "memory below $C000 is no longer zero");
  Require(std::equal(Image.begin() + 16, Image.end(), Cpu.Memory.begin() + BankWindowBase),
          "$C000-$FFFF does not hold PRG bank 0");
}

void CheckAgainstHandTrace(const TraceState& Cpu, const LoadResult& Result,
                           const ReferenceResult& Expected) {
  const BlockTable& Blocks = Cpu.Blocks;
  Require(Blocks.BlockCount() == Expected.Blocks.size(),
          "the tracer found a different number of blocks than a plain walk");
  for (std::size_t I = 0; I < Blocks.BlockCount(); ++I)
    Require(
        Blocks[I].Start == Expected.Blocks[I].Start && Blocks[I].Stop == Expected.Blocks[I].Stop,
        "a block differs from the one a plain walk finds");
  Require(Result.Trace.LoopsClosed == Expected.LoopsClosed,
          "the tracer closed a different number of looping walks than a plain walk");
  Require(Result.Trace.TableFull == Expected.TableFull,
          "the tracer and a plain walk disagree on whether the table filled up");
}

void LoadAndCheck(Workspace& Work, const std::uint8_t* Bank, std::size_t Size) {
  const std::filesystem::path ImagePath = ScratchDir() / "image.nes";
  const std::filesystem::path BlockPath = ScratchDir() / "1.txt";
  const std::filesystem::path ListingPath = ScratchDir() / "image.txt";
  const std::vector<std::uint8_t> Image = ImageWithBank(Bank, Size);
  WriteWholeFile(ImagePath, Image.data(), Image.size());

  // What the trace must find, walked by hand from the same memory and flag knowledge.
  TraceState& Cpu = Work.Trace;
  auto Expected = std::make_unique<TraceState>(Cpu);
  std::copy(Image.begin() + 16, Image.end(), Expected->Memory.begin() + BankWindowBase);
  const std::optional<ReferenceResult> HandTrace = ReferenceTraceWithin(*Expected, HandTraceLimit);

  const LoadResult Result = LoadImage(Work, ImagePath.string(), BlockPath.string());
  Require(Result.Accepted && Result.RomError.empty(), "a valid one-bank image was refused");
  Require(Result.ListingPath == ListingPath.string(), "the listing is not beside the image");
  CheckMemory(Cpu, Image);

  const BlockTable& Blocks = Cpu.Blocks;
  Require(Blocks.BlockCount() >= 1 && Blocks.BlockCount() <= BlockCapacity,
          "BlockCount is outside 1 to 16384");
  Require(Result.BlockCount == Blocks.BlockCount(), "the result tells another BlockCount");
  Require(Blocks[0].Start == (Cpu.ReadByte(0xFFFE) | Cpu.ReadByte(0xFFFF) << 8),
          "the first block does not start at the IRQ vector");
  Require(!Result.Trace.TableFull || Blocks.IsFull(), "TableFull without a full table");
  CheckBlockFile(Blocks, ReadWholeFile(BlockPath));

  FlagKnowledge Flags;
  if (HandTrace) {
    CheckAgainstHandTrace(Cpu, Result, *HandTrace);
    Flags = HandTrace->Flags;
  }
  const Address PassEnd = CheckListing(Cpu, ReadWholeFile(ListingPath), Flags);
  Require(Cpu.PC == PassEnd && Cpu.PC >= 0xFFFA && Cpu.PC <= 0xFFFC,
          "PC after the listing pass is not where the last item ends, $FFFA to $FFFC");
  Require(!HandTrace || Cpu.Flags == Flags,
          "the flag knowledge after the Load is not what the trace and the listing leave");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  auto Work = std::make_unique<Workspace>();
  LoadAndCheck(*Work, Data, Size);
  if (Size > PrgBankSize) LoadAndCheck(*Work, Data + PrgBankSize, Size - PrgBankSize);
  return 0;
}
