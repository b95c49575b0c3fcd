#pragma once
// The table of traced code blocks, kept in the order the blocks were completed.

#include <array>
#include <cstddef>
#include <cstdint>

#include "AddressSpace.h"

// Whether a block was begun at a branch target or at a subroutine entry is read by nothing (not
// the queries, the listing or the block file), so a record keeps no kind; the reference trace
// of the tests still tells it.
struct CodeBlock {
  Address Start = 0;
  Address Stop = 0;  // exclusive; a Stop at or below Start covers nothing
};

constexpr std::size_t BlockCapacity = 16384;

// The queries answer for completed blocks only: the block under construction is invisible
// until it is closed. Two bitmaps kept in step with the completed records answer them in
// constant time with exactly the answers a scan of the records would give.
class BlockTable {
 public:
  void Clear();               // a new trace: no completed blocks
  void Begin(Address Start);  // the record at BlockCount() is under construction
  bool Close(Address Stop);   // completes it; true when it added covered addresses

  bool IsBlockStart(Address At) const { return Test(StartMap, At); }
  bool IsInsideBlock(Address At) const { return Test(CoverMap, At); }

  std::size_t BlockCount() const { return Count; }

  // One bit per address, set where a completed block covers it: 64 addresses a word.
  using AddressMap = std::array<std::uint64_t, AddressSpaceSize / 64>;
  const AddressMap& CoveredAddresses() const { return CoverMap; }
  const AddressMap& StartAddresses() const { return StartMap; }
  bool IsFull() const { return Count == BlockCapacity; }
  const CodeBlock& operator[](std::size_t index) const { return Records[index]; }

 private:
  static bool Test(const AddressMap& Map, Address At) { return (Map[At >> 6] >> (At & 63)) & 1; }
  static bool Fill(AddressMap& Map, std::size_t First, std::size_t Last);

  std::array<CodeBlock, BlockCapacity> Records{};
  std::size_t Count = 0;
  AddressMap StartMap{};
  AddressMap CoverMap{};
};
