#pragma once
// What the tests of editable project sources share: a cartridge taken through the analysis
// and the project writer in memory, a scan of a bank's source for operands that are numbers in
// ROM, the edit a person would make (padding before a bank's first code, as much filler taken
// from its end), and the build of a project's files with ca65 and ld65.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Pointers.h"
#include "Project.h"
#include "ProjectSource.h"

struct MadeProject {
  Cartridge Image;
  PrgLayout Layout;
  PointerAnalysis Analysed;
  Project Files;
  std::string& Source(const std::string& Name);  // the file of that name
};

// The cartridge of an image file, analysed and made into a project; nullopt if it is refused.
std::optional<MadeProject> ProjectOf(const std::filesystem::path& Image);

// Instruction operands of a source that are numbers of $8000-$FFFF (the base of the operand,
// not a label's distance), with or without a comment on their line.
struct RomNumbers {
  std::size_t Explained = 0;
  std::size_t Bare = 0;
  std::vector<std::string> BareLines;
};
RomNumbers ScanRomNumbers(const std::string& Source);

// The edit: Padding bytes of $EA inserted before the line of the bank's first instruction,
// and as many bytes taken from the last run of one repeated byte among the data rows after
// its last instruction (no label inside the run). Offsets are from the bank's start; Fits is
// false where no such run is left, and the source is then unchanged. A project's bank whose
// trailing filler ld65 writes (Ending) takes the padding from that filler: only the insertion.
constexpr std::size_t Padding = 16;
struct BankEdit {
  bool Fits = false;
  std::size_t InsertAt = 0;  // the bytes from here ...
  std::size_t RemoveAt = 0;  // ... to here move Padding bytes on; the Padding bytes here go
  std::string Source;
  // Where the byte at Offset (from the bank's start) is after the edit.
  std::size_t Moved(std::size_t Offset) const {
    return Fits && Offset >= InsertAt && Offset < RemoveAt ? Offset + Padding : Offset;
  }
};
BankEdit EditBank(const std::string& Source, std::size_t BankSize, const BankEnding& Ending = {});

// Builds the project's files in Folder with ca65 and ld65 as its Makefile does; the image's
// bytes, or an empty string with the tools' words in Output.
std::string BuildFiles(const Project& Files, const std::filesystem::path& Folder,
                       std::string& Output);

// Assembles a single bank's source in Folder as its header says (cl65 at $C000); the bank's
// bytes, or an empty string with cl65's words in Output.
std::string BuildBank(const std::string& Source, const std::filesystem::path& Folder,
                      std::string& Output);
