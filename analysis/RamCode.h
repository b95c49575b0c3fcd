#pragma once
// Code that runs from RAM: a program copies a routine from ROM into RAM ($0000-$07FF, or PRG
// RAM at $6000-$7FFF) and calls or jumps to it there. The cartridge analysis finds the copies
// as it walks (a store that writes RAM through an index or a zero-page pointer is where one may
// be), and a transfer into a copy's RAM walks the copied PRG bytes at their run address
// (CartridgeAnalysis.cpp: RamTargets). The writer keeps those bytes in their bank, in a segment
// that runs in RAM (export/ProjectSource.cpp).
//
// Where each decision is made (RamCode.cpp):
// - what a copy is (CopiesFrom): the stores of one loop, run on a small 6502 of its own from a
//   straight line of instructions before the store, whose values it knows only from immediates,
//   the zero page those write, and the ROM bytes the copying code's bank holds; each run of
//   bytes read from consecutive ROM and stored to consecutive RAM is a copy. The length is what
//   the loop's bounds make it, as the loop runs: at most CopyBytesMaximum bytes, in at most
//   CopyStepsMaximum instructions, the copy ending where either ends;
// - which copy a transfer into RAM enters (RamCopies::Covering): code inside a copy stays in
//   its copy; from elsewhere the copies covering the address that code in the transfer's own
//   bank made, where there are any (a bank that copies a routine runs its own), else every
//   copy that covers the address, as each is code the program put there;
// - which copied bytes run in RAM (RamCopies::RunsInRom): those before the first byte the walk
//   entered at its ROM address; the rest of the copy runs in ROM, and is free for another copy;
// - which operands of the copy loop name the copy's bounds (RamCopy::Bounds): the immediates
//   and absolute operands that give its source and destination address, and a compare that
//   gives its length.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ByteMap.h"

// PRG RAM ends at $7FFF: an 8 KB copy is the most a board can take.
constexpr std::size_t CopyBytesMaximum = 0x2000;
// Instructions a copy loop runs, about eight per byte copied, whatever its shape.
constexpr std::size_t CopyStepsMaximum = 8 * CopyBytesMaximum;
// A shorter run of bytes is not a routine (a JMP trampoline is three).
constexpr std::size_t CopyMinimum = 3;
// The most copies written as code that runs in RAM: each takes two of the few hundred segments
// ca65 allows a module; the bytes of any later copy stay where their bank runs them.
constexpr std::size_t RunsInRamMaximum = 32;
// Instructions before the store the copy's values may be set in.
constexpr std::size_t CopyLeadMaximum = 24;

// Whether the CPU address is RAM a routine can run from: the console's 2 KB or PRG RAM.
bool RunsInRam(unsigned Address);

// The PRG offset the copying code's bank reads at a ROM address, or none where it is not known.
using RomOffsetAt = std::function<std::optional<std::size_t>(unsigned At)>;

// The copies a loop makes, run from the instruction at Lead (a CPU address in ROM) until the
// loop ends, an instruction whose effect is not known, or a store at Store (the trigger) that
// does not copy ROM to RAM, or StepsLeft (the analysis's share for all its copy loops, taken
// from as they run) runs out.
struct CopySearch {
  bool StoreRan = false;  // the store at Store ran: a later lead knows no more
  std::vector<RamRun> Copies;
};
CopySearch CopiesFrom(std::span<const std::uint8_t> Prg, unsigned Lead, unsigned Store,
                      const RomOffsetAt& Rom, std::size_t& StepsLeft);
// The copy loops' share of an analysis: enough for every byte of the console's RAM and PRG RAM
// copied a few times over, and more for a larger cartridge.
constexpr std::size_t CopyStepsShare(std::size_t PrgSize) {
  return 2 * CopyStepsMaximum + 2 * PrgSize;
}

// Where a copy's values may be set before the store at the PRG offset Store (at the CPU address
// StoreAt): the instructions the walk found (Start) in a straight line before it, in its bank
// from BankStart, farthest first, the store itself last. A call, jump, return or branch ends
// the line, as what comes before it is not known to run first.
std::vector<unsigned> CopyLeads(const ByteMap& Map, std::span<const std::uint8_t> Prg,
                                std::size_t Store, unsigned StoreAt, std::size_t BankStart);

// The copies found so far, and which of them the walk entered. A PRG byte belongs to one copy
// at most: a later copy of bytes an earlier one holds is not taken.
class RamCopies {
 public:
  // False where the copy overlaps one already known; a copy is cut at its bank's end. Store
  // is the PRG offset of the loop's store that made it.
  bool Add(RamRun Copy, std::size_t PrgSize, std::size_t BankSize, std::size_t Store);
  // The copies covering a RAM address, seen from the code at the PRG offset From.
  std::vector<std::size_t> Covering(unsigned At, std::size_t From) const;
  // The copy whose source holds the PRG byte, if any.
  std::optional<std::size_t> Holding(std::size_t Offset) const;
  const RamRun& operator[](std::size_t Index) const { return Found[Index]; }
  void Enter(std::size_t Index) { Entered[Index] = true; }
  bool WasEntered(std::size_t Index) const { return Entered[Index]; }
  // The entered copy whose run in RAM holds Offset, or none.
  std::optional<std::size_t> RunningAt(std::size_t Offset) const;
  std::size_t Size() const { return Found.size(); }

  // A PRG byte the walk entered at its ROM address runs there: each PRG byte has one run
  // address, so the run in RAM of the copy holding it ends before it (its length no longer
  // the copy's). Bytes already marked so cut a copy as it is added. True where the walk had
  // already been in that copy's RAM at or past the byte (WalkedInRam): what it found there is
  // not to be trusted, and the analysis is made again knowing the byte (InRom).
  bool RunsInRom(std::size_t Offset, std::size_t PrgSize);
  // The walk decoded an instruction at the PRG byte as it runs in RAM.
  void WalkedInRam(std::size_t Offset);
  const std::vector<bool>& InRom() const { return Rom; }
  void TakeInRom(const std::vector<bool>& Marks) { Rom = Marks; }

 private:
  void EndRun(std::size_t Index, std::size_t Offset);

  std::vector<RamRun> Found;
  std::vector<std::size_t> MadeIn;  // per copy: the bank of the code that made it
  std::size_t BankBytes = 1;        // the layout's bank size, from Add
  std::vector<bool> Entered;
  std::vector<std::int32_t> Owner;  // per PRG byte: 1 + the copy holding it, or 0; empty at first
  std::vector<bool> Rom;            // per PRG byte: entered at its ROM address; empty at first
  std::vector<bool> InRam;          // per PRG byte: walked in RAM; empty at first
};

// The entered copies as the map's run regions, each widened to whole instructions (an
// instruction the walk found across its ends belongs to it), sorted by offset, the first
// RunsInRamMaximum of them; references into RAM only into those.
void RecordRunRegions(ByteMap& Map, const RamCopies& Copies, std::span<const std::uint8_t> Prg,
                      std::size_t BankSize);
