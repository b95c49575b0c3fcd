#pragma once
// What a program does to the console, as far as a test can see it: the writes it makes to the
// PPU's registers ($2000-$2007) and the APU's and I/O registers ($4000-$4017), in order, run
// from reset on the test 6502 over a board from the board table. Two builds of one program
// (as it was, and edited and rebuilt) run the same when these are the same.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Board.h"

struct RegisterWrite {
  std::uint16_t At = 0;
  std::uint8_t Value = 0;
  friend bool operator==(const RegisterWrite&, const RegisterWrite&) = default;
};

struct RegisterRun {
  std::vector<RegisterWrite> Writes;
  std::size_t Steps = 0;  // instructions run
  bool Halted = false;    // a halting opcode stopped the CPU
};

// Runs Steps instructions of Prg on Row's board from reset, with an NMI before every
// NmiEvery-th instruction (none for 0), as frames would come. The board's slots the hardware
// leaves undefined start as $FF: MMC1's control then fixes the last bank at $C000, as the
// boards do that such programs are written for.
RegisterRun RunRegisterWrites(const BoardRow& Row, const std::vector<std::uint8_t>& Prg,
                              std::size_t Steps, std::size_t NmiEvery);
