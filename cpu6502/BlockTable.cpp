/*
 * Records code blocks and keeps two bitmaps of 64 addresses a word: where blocks start and which
 * bytes they cover. Begin fills the next free record, and Close must follow to count it and mark
 * the maps.
 */
#include "BlockTable.h"

#include <cassert>

void BlockTable::Clear() {
  Count = 0;
  StartMap.fill(0);
  CoverMap.fill(0);
}

void BlockTable::Begin(Address start, Byte kind) {
  assert(Count < BlockCapacity);
  Records[Count].Start = start;
  Records[Count].Kind = kind;
}

bool BlockTable::Close(Address stop) {
  assert(Count < BlockCapacity);
  CodeBlock& block = Records[Count++];
  block.Stop = stop;
  Fill(StartMap, block.Start, block.Start);
  // Stop is exclusive, so a block ending at or before its start covers nothing, though its start
  // stays marked.
  if (block.Stop <= block.Start) return false;
  return Fill(CoverMap, block.Start, block.Stop - 1u);
}

// Sets the bits first..last inclusive; true when any of them was clear.
bool BlockTable::Fill(AddressMap& map, std::size_t first, std::size_t last) {
  bool changed = false;
  for (std::size_t word = first >> 6; word <= last >> 6; ++word) {
    const std::size_t low = word == first >> 6 ? first & 63 : 0;
    const std::size_t high = word == last >> 6 ? last & 63 : 63;
    // Shifting by 64 is undefined, hence the case for 63.
    const std::uint64_t bits =
        (high == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (high + 1)) - 1) &
        ~((std::uint64_t{1} << low) - 1);
    changed |= (map[word] & bits) != bits;
    map[word] |= bits;
  }
  return changed;
}
