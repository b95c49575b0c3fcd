#pragma once
// What the project file's hints (ProjectFile.h) mean for one image: the analysis's hints, the
// names, the tables the source writes as .word rows, and the "; hint: ..." comments that show
// in the source where each took effect.
//
// Where each decision is made (ProjectHints.cpp):
//   - where a bank and address lie in the PRG: PrgOffsetOf (the address within the bank's
//     window, however the bank is placed); a bank past the image, or an address below $8000,
//     is a fault of the file, told at the hint's line and column, and nothing is made;
//   - what a hint that the board or the code contradicts gives (a bank the window cannot hold,
//     code inside an instruction the walk proved, data that code jumps into): it is applied as
//     given, and named in a warning (HintWarnings, after the analysis), never dropped.

#include <cstddef>
#include <string>
#include <vector>

#include "CartridgeAnalysis.h"
#include "CharacterTable.h"
#include "LabelFiles.h"
#include "Pointers.h"
#include "ProjectFile.h"

// A comment line the source writes before the item at a PRG offset.
struct SourceNote {
  std::size_t Offset = 0;
  std::string Text;  // "hint: code starts here"
};

// What the bank writer takes from the hints: the notes, and the text it writes as strings.
struct SourceHints {
  std::vector<SourceNote> Notes;
  HintedRows Rows;  // its Characters set by the caller (the project's table, or ASCII)
};

struct AppliedHints {
  SourceHints Source;
  std::vector<AddressTable> Tables;   // for the source's .word rows, sorted by At
  LabelTable Names;                   // the name hints, as label files give them
  std::vector<std::string> Warnings;  // each "FILE:LINE:COLUMN: ..."
  std::string Error;                  // a hint that means nothing for this image; or empty
};

// Adds what Hints say to Analysis (which may hold a code/data log's already). Path names the
// project file in the messages.
AppliedHints ApplyHints(const ProjectHints& Hints, const Cartridge& Image, const PrgLayout& Layout,
                        const std::string& Path, AnalysisHints& Analysis);

// The warnings of hints the analysis contradicts: code hinted inside an instruction it proved,
// data hinted where its code calls, jumps or branches, a call's bank hinted at a site that holds
// no call or jump into a switched window.
std::vector<std::string> HintWarnings(const ProjectHints& Hints, const PrgLayout& Layout,
                                      const std::vector<std::uint8_t>& Prg,
                                      const CartridgeAnalysis& Analysis, const std::string& Path);

// The finds with the hinted tables that no table found overlaps, their targets and bytes marked
// in the map (MarkPointerTargets).
void AddHintedTables(const std::vector<AddressTable>& Tables, CartridgeAnalysis& Analysis,
                     PointerFinds& Finds);

// The names of the label files, then the hints' (which win at the same address).
LabelTable WithHintedNames(const LabelTable& Names, const LabelTable& Hinted);
