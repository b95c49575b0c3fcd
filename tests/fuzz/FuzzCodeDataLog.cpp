// A code/data log of arbitrary bytes, for an image whose sizes the first byte chooses from the
// log's own size (so that every layout comes up): it is taken exactly at the sizes FCEUX and
// the Mesens write, its code and data bits are the file's bits 0 and 1, and the log a project
// writes of the same code and data reads back with them. The hints the project's analysis
// takes from it (with the log's own bytes as the PRG) start code only on logged code, at the
// start of every run of it, and keep exactly the bytes logged only as data from the walk; and
// the project of a cartridge holding those bytes, analysed with that log, is made, with no byte
// the log saw only read marked code, in its map or in the log it writes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CodeDataLog.h"
#include "FuzzSupport.h"
#include "Pointers.h"
#include "Project.h"
#include "ProjectInputs.h"

namespace {

struct Sizes {
  std::size_t Prg;
  std::size_t Chr;
};

Sizes SizesFor(std::uint8_t Choice, std::size_t Size) {
  switch (Choice % 4) {
    case 0:
      return {Size, 0};  // PRG alone
    case 1:
      return {Size - Size / 3, Size / 3};  // PRG and CHR
    case 2:
      return {Size >= 9 ? Size - 9 : 0, 0};  // Mesen 2's header before PRG
    default:
      return {Size / 2 + 1, Size / 4 + Choice % 7};  // most often a log of another image
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::vector<std::uint8_t> File(Data + 1, Data + Size);
  const auto [Prg, Chr] = SizesFor(Data[0], File.size());
  const PrgLogRead Read = ReadCodeDataLog(File, Prg, Chr);

  const bool Plain = File.size() == Prg || File.size() == Prg + Chr;
  const bool Mesen2 = (File.size() == 9 + Prg || File.size() == 9 + Prg + Chr) &&
                      File.size() >= 5 && std::memcmp(File.data(), "CDLv2", 5) == 0;
  Require(Read.Error.empty() == (Plain || Mesen2), "a log was taken or refused against its size");
  if (!Read.Error.empty()) {
    Require(Read.Error.find(std::to_string(File.size()) + " bytes") != std::string::npos,
            "the refusal does not say the log's size");
    return 0;
  }
  Require(Read.Log.Prg.size() == Prg, "the log does not have one entry per PRG byte");
  const std::size_t Skip = Plain ? 0 : 9;
  for (std::size_t At = 0; At < Prg; ++At) {
    const std::uint8_t Bits = Read.Log.Prg[At];
    Require((Bits & ~0x0F) == 0, "a bit no LogBit names");
    Require(((Bits & LogBit::Code) != 0) == ((File[Skip + At] & 0x01) != 0),
            "bit 0 is not the code bit");
    Require(((Bits & LogBit::Data) != 0) == ((File[Skip + At] & 0x02) != 0),
            "bit 1 is not the data bit");
  }
  // FCEUX's window bits, for a log without Mesen 2's header only.
  Require(Read.Log.Windows.size() == (Plain ? Prg : 0), "the windows are not one per PRG byte");
  for (std::size_t At = 0; At < Read.Log.Windows.size(); ++At)
    Require(Read.Log.Windows[At] == (File[At] >> 2 & 3), "a window is not bits 2-3");

  // The project's own log of an analysis that found code and data where this log has them.
  CartridgeAnalysis Found;
  Found.Bytes = ByteMap(Prg);
  for (std::size_t At = 0; At < Prg; ++At)
    Found.Bytes.Flags[At] = static_cast<std::uint8_t>(
        ((Read.Log.Prg[At] & LogBit::Code) != 0 ? ByteFlag::Code | ByteFlag::Start : 0) |
        ((Read.Log.Prg[At] & LogBit::Data) != 0 ? ByteFlag::DataRead : 0));
  const std::string Written = CodeDataLog(Found, Chr);
  Require(Written.size() == Prg + Chr, "the written log is not the image's size");
  const PrgLogRead Again =
      ReadCodeDataLog(std::vector<std::uint8_t>(Written.begin(), Written.end()), Prg, Chr);
  Require(Again.Error.empty(), "the written log is refused");
  for (std::size_t At = 0; At < Prg; ++At)
    Require(Again.Log.Prg[At] == (Read.Log.Prg[At] & (LogBit::Code | LogBit::Data)),
            "the written log says other code or data");

  std::vector<std::uint8_t> PrgBytes(File.begin() + static_cast<std::ptrdiff_t>(Skip),
                                     File.begin() + static_cast<std::ptrdiff_t>(Skip + Prg));
  const AnalysisHints Hints = HintsOfLog(Read.Log, PrgBytes);
  Require(Hints.NeverCode.size() == Prg, "the hints do not have one entry per PRG byte");
  for (std::size_t At = 0; At < Prg; ++At) {
    const std::uint8_t Bits = Read.Log.Prg[At];
    Require(Hints.NeverCode[At] == ((Bits & LogBit::Data) != 0 && (Bits & LogBit::Code) == 0),
            "a byte is kept from the walk that was not logged only as data");
  }
  Require(Hints.RanAsCode.size() == Prg, "the hints do not say of every PRG byte whether it ran");
  for (std::size_t At = 0; At < Prg; ++At)
    Require(!Hints.RanAsCode[At] || (Read.Log.Prg[At] & LogBit::Code) != 0,
            "a byte not logged as code ran");
  std::size_t Next = 0;
  for (const std::size_t At : Hints.CodeAt) {
    Require(At < Prg && (Read.Log.Prg[At] & LogBit::Code) != 0,
            "code starts on a byte not logged as code");
    Require(Hints.RanAsCode[At], "a place where code starts is not marked as run");
    Require(At >= Next, "the places where code starts are not in order");
    Next = At + 1;
  }
  for (std::size_t At = 0; At < Prg; ++At)
    if ((Read.Log.Prg[At] & LogBit::Code) != 0 &&
        (At == 0 || (Read.Log.Prg[At - 1] & LogBit::Code) == 0))
      Require(std::find(Hints.CodeAt.begin(), Hints.CodeAt.end(), At) != Hints.CodeAt.end(),
              "a run of logged code is not started");

  // The log's bytes as the first PRG bytes of a 32 KB NROM cartridge whose vectors point at
  // them, the log read over its whole PRG (the rest not logged), through the project.
  constexpr std::size_t NromPrg = 0x8000;
  std::vector<std::uint8_t> Image = {'N', 'E', 'S', 0x1A, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Image.resize(16 + NromPrg, 0xEA);
  std::copy_n(PrgBytes.begin(), std::min(PrgBytes.size(), NromPrg - 6), Image.begin() + 16);
  for (std::size_t At = Image.size() - 6; At < Image.size(); At += 2) {
    Image[At] = 0x00;
    Image[At + 1] = 0x80;
  }
  Cartridge Cart;
  std::string Refused;
  Require(ReadCartridge(Image, Cart, Refused), "the NROM cartridge is refused");
  PrgLog Whole = Read.Log;
  Whole.Prg.resize(NromPrg, 0);
  const AnalysisHints Steered = HintsOfLog(Whole, Cart.Prg);
  const PrgLayout Layout = LayoutOf(Cart.Header);
  PointerAnalysis Analysed = AnalyseWithPointers(Cart, Layout, Steered);
  for (std::size_t At = 0; At < NromPrg; ++At)
    Require(!Steered.NeverCode[At] || !Analysed.Analysis.Bytes.Has(At, ByteFlag::Code),
            "a byte the log saw only read is code in the map");
  const Project Made =
      MakeProject(Cart, Layout, std::move(Analysed.Analysis), "fuzz.nes", Analysed.Finds);
  bool LogWritten = false;
  for (const ProjectFile& Out : Made.Files) {
    if (Out.Name != "fuzz.cdl") continue;
    LogWritten = true;
    Require(Out.Bytes.size() == NromPrg, "the project's log is not the image's size");
    for (std::size_t At = 0; At < NromPrg; ++At)
      Require(!Steered.NeverCode[At] || (Out.Bytes[At] & 0x01) == 0,
              "a byte the log saw only read is code in the project's log");
  }
  Require(LogWritten, "the project has no log");
  return 0;
}
