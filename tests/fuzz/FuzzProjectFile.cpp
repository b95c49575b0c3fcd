// A project file of arbitrary bytes: read, it never crashes; a file it accepts, written back
// and read again, gives the same settings and hints; and its hints applied to a small UxROM
// cartridge (four banks) either give a placed fault or hints within the PRG.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Cartridge.h"
#include "ProjectFile.h"
#include "ProjectHints.h"

namespace {
const Cartridge& Uxrom() {
  static const Cartridge Image = [] {
    std::vector<std::uint8_t> File{'N', 'E', 'S', 0x1A, 4, 0, 0x21, 0};
    File.resize(16 + 4 * 0x4000, 0xEA);
    Cartridge Read;
    std::string Error;
    if (!ReadCartridge(File, Read, Error)) std::abort();
    return Read;
  }();
  return Image;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const ProjectFileRead Read = ReadProjectFile(Text, "nesdis.toml");
  if (!Read.Error.empty()) {
    if (Read.Error.rfind("nesdis.toml:", 0) != 0 || !(Read.Settings == ProjectSettings{}))
      std::abort();
    return 0;
  }
  const ProjectFileRead Again = ReadProjectFile(ProjectFileText(Read.Settings), "again.toml");
  if (!Again.Error.empty() || !(Again.Settings == Read.Settings)) std::abort();
  const Cartridge& Image = Uxrom();
  AnalysisHints Hints;
  const AppliedHints Applied =
      ApplyHints(Read.Settings.Hints, Image, LayoutOf(Image.Header), "nesdis.toml", Hints);
  if (!Applied.Error.empty()) {
    if (Applied.Error.rfind("nesdis.toml:", 0) != 0) std::abort();
    return 0;
  }
  for (const std::size_t At : Hints.CodeAt)
    if (At >= Image.Prg.size()) std::abort();
  for (const SourceNote& Note : Applied.Source.Notes)
    if (Note.Offset >= Image.Prg.size()) std::abort();
  for (const auto* Runs : {&Applied.Source.Rows.Text, &Applied.Source.Rows.Words})
    for (const auto& [First, End] : *Runs)
      if (First >= End || End > Image.Prg.size() || First / 0x4000 != (End - 1) / 0x4000)
        std::abort();
  return 0;
}
