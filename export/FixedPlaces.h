#pragma once
// Code a program needs at one address in every bank that has it: a reset stub at $BFF0 that
// each bank carries for whichever bank the board maps at power-on, a bank-switch routine that
// must sit where the code calls it whatever bank is switched in. It is found as the same bytes
// at the same place in two or more banks where one copy is code the analysis entered there
// (called, jumped to, or a vector's target), and each copy is then written in a segment of its
// own, placed at that address (ProjectSource.h), so that editing the code before it cannot
// move it.
//
// Where each decision is made (FixedPlaces.cpp): how long a run of equal bytes must be
// (FixedPlaceMinimum), and which copies can stand in a segment of their own (none inside an
// instruction or a table that begins before it, none in code that runs in RAM), which are
// left to an earlier segment that already holds them (DropPinsInsideRuns), and how many ca65
// takes (SegmentsMaximum).

#include <cstddef>
#include <vector>

#include "CartridgeAnalysis.h"
#include "Pointers.h"

// A shorter run is too common to be one routine copied on purpose.
constexpr std::size_t FixedPlaceMinimum = 8;
// ca65 takes a few hundred segments in a module, its own six among them: the places are kept
// within what the banks (their own segments and their vectors') and the code that runs in RAM
// leave, those at the lowest offsets first.
constexpr std::size_t SegmentsMaximum = 240;
constexpr std::size_t ProjectSegmentsBesidePlaces = 2;  // per bank

// Per bank, the offsets in the bank (sorted) where a segment of fixed code begins.
std::vector<std::vector<std::size_t>> FixedPlaces(const Cartridge& Image, const PrgLayout& Layout,
                                                  const CartridgeAnalysis& Analysis,
                                                  const PointerFinds& Finds);
