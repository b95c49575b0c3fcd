#pragma once
// Which of the user's names name something the cartridge has. A label file may name any
// address (one written for another game, a bank file of a bank this image lacks): a name
// outside the image would have no byte to stand on in the sources and would be written back as
// a bank file of its own, so the project ignores it and says so in a note.
//
// Where each decision is made: how far each space reaches, the table of spaces in
// LabelPlaces.cpp (PRG: the image's PRG ROM; RAM: its 2 KB; registers: the CPU's 64 KB; the
// cartridge's save and work RAM: as far as the file says, since iNES does not give their size);
// the note's wording: IgnoredNamesNote.

#include <cstddef>
#include <string>
#include <vector>

#include "LabelFiles.h"

struct PlacedLabels {
  LabelTable Kept;  // the entries inside the image, a range cut where its space ends
  LabelTable Ignored;
};
PlacedLabels PlaceLabels(const LabelTable& Table, std::size_t PrgBytes);

// "2 names lie outside the image and are ignored: P:FFFFFFFF far_away, R:0800 Over": the first
// few, by their place as Mesen writes it, and how many in all; empty when none is ignored.
std::string IgnoredNamesNote(const LabelTable& Ignored);
