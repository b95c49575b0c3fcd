#pragma once
// Programs that copy a routine from ROM to RAM and call it there, built here for the analysis
// and the project tests alike. Each is 32 KB of NROM: the copy loop at $C000 (the reset), then
// a call of the routine at its RAM address and a jump to itself; the routine's bytes at $D000,
// a routine in ROM it calls at $D100, an RTI at $D200 for the NMI.
//
// The routine, as it runs at R: five times a write to PPUCTRL and a call of the ROM routine
// (which writes PPUSCROLL), a branch back inside the copy, a jump inside it over six bytes of
// data ($FF), and a return.

#include <cstdint>
#include <string>
#include <vector>

#include "CartridgeBytes.h"

struct RamCodeImage {
  std::string Name;
  CartridgeBytes Bytes;
  unsigned RunAt = 0;      // where the routine runs
  std::size_t Copied = 0;  // bytes the loop copies from $D000
  bool Entered = true;     // the program calls the routine in RAM
};

constexpr unsigned RamCodeSource = 0xD000;  // the routine's bytes in ROM
constexpr std::size_t RamRoutineLength = 0x17;
constexpr std::size_t RamRoutineData = 0x10;  // the six bytes of data inside it, from here

// The routine's bytes for running at R.
std::vector<std::uint8_t> RamRoutine(unsigned R);

// The program with Copy (the loop, at $C000) copying the routine for RunAt; Enter false leaves
// out the call, so that nothing runs the copy.
RamCodeImage RamCodeProgram(const std::string& Name, const std::vector<std::uint8_t>& Copy,
                            unsigned RunAt, std::size_t Copied, bool Enter = true);

// One of each shape of copy loop: an index up to a compare with the length, an index down to
// zero, a zero-page pointer a page at a time into PRG RAM, two pairs of loads and stores a pass;
// then a copy never entered, and a loop that stores what is not ROM; last, pointers and a
// length counted up to zero in two bytes.
std::vector<RamCodeImage> RamCodeImages();

// A loop at $C000 copies 256 bytes from $D000 to $0600 and jumps there; only the first part
// runs in RAM: a call of a print routine in ROM ($E000) with a string after the JSR, then a
// jump through the ROM pointer at $FFF0 to $D010, inside the copied bytes, which runs in ROM
// (another call with a string, then a loop on itself).
constexpr unsigned RomRoutineRunAt = 0x0600;
constexpr unsigned RomRoutineInCopyAt = 0xD010;
RamCodeImage RomRoutineInCopy();
