#pragma once
// The arrays of console RAM the code shows, so that the project's RAM names (RamNames.h) give an
// array one name and its later bytes an offset from it (OamBuffer+1, ZP_40+3) rather than a name
// of their own each.
//
// Where each decision is made (RamArrays.cpp):
//   - what makes an array: an instruction that indexes an address (lda $0300,x, sta $40,y) makes
//     that address an array's first byte (IndexedBase);
//   - how far an array reaches: to the next first byte, at most the region's ArrayMost bytes and
//     never past its region (the table of regions); an index that tsx put in X along a
//     straight line reads the stack (tsx / lda $0103,x), not an array;
//   - the sprite buffer: the page an OAM DMA copies (lda #$02 / sta OAMDMA: the store's register
//     loaded with the page just before it) is one array of 256 bytes named OamBuffer, whatever
//     indexes inside it (sta $0201,x is OamBuffer+1,x). Where the code copies more than one
//     page, the first in the PRG is the buffer.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ByteMap.h"

struct RamArray {
  std::uint32_t Base = 0;      // its first byte
  std::uint32_t Length = 1;    // bytes
  const char* Name = nullptr;  // the name its use gives it (the sprite buffer), or none
  // The same bytes and the same name (by its characters).
  bool operator==(const RamArray& Other) const {
    const auto Text = [](const char* Given) { return std::string_view(Given ? Given : ""); };
    return Base == Other.Base && Length == Other.Length && Text(Name) == Text(Other.Name);
  }
};

// The sprite buffer's name.
inline constexpr const char* OamBufferName = "OamBuffer";

// The arrays the instructions of the map show, by Base, none overlapping. Prg holds the bytes
// the map is of.
std::vector<RamArray> FindRamArrays(std::span<const std::uint8_t> Prg, const ByteMap& Map);
