/*
 * Records traced blocks and marks their start and covered addresses in two bitmaps as each is
 * closed.
 */
#include "BlockTable.h"

#include <cassert>

void BlockTable::Clear() {
  Count = 0;
  StartMap.fill(0);
  CoverMap.fill(0);
}

void BlockTable::Begin(Address Start) {
  assert(Count < BlockCapacity);
  Records[Count].Start = Start;
}

bool BlockTable::Close(Address Stop) {
  assert(Count < BlockCapacity);
  CodeBlock& Block = Records[Count++];
  Block.Stop = Stop;
  Fill(StartMap, Block.Start, Block.Start);
  // An empty or backward block keeps its start mark but covers nothing.
  if (Block.Stop <= Block.Start) return false;
  return Fill(CoverMap, Block.Start, Block.Stop - 1u);
}

// Sets the bits first..last inclusive; true when any of them was clear.
bool BlockTable::Fill(AddressMap& Map, std::size_t First, std::size_t Last) {
  bool Changed = false;
  for (std::size_t Word = First >> 6; Word <= Last >> 6; ++Word) {
    const std::size_t Low = Word == First >> 6 ? First & 63 : 0;
    const std::size_t High = Word == Last >> 6 ? Last & 63 : 63;
    // For bits 3..5, 63 & ~7 leaves 56. High 63 is handled apart because shifting a 64-bit value
    // by 64 is undefined.
    const std::uint64_t Bits =
        (High == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (High + 1)) - 1) &
        ~((std::uint64_t{1} << Low) - 1);
    Changed |= (Map[Word] & Bits) != Bits;
    Map[Word] |= Bits;
  }
  return Changed;
}
