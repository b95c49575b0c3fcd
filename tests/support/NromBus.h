#pragma once
// The NES with an NROM board: 2 KB of RAM mirrored to $1FFF, 8 KB of work RAM at $6000 (as
// emulators give it), PRG at $8000 (16 KB mirrored at $C000). The PPU and APU registers read 0
// and keep nothing, except that $2002 reads with its vertical-blank bit set, so that a wait
// for the frame ends; writes to ROM do nothing.

#include <array>
#include <vector>

#include "Bus.h"

class NromBus : public Bus {
 public:
  explicit NromBus(std::vector<std::uint8_t> Prg);  // 16 KB or 32 KB
  std::uint8_t Read(std::uint16_t At) override;
  void Write(std::uint16_t At, std::uint8_t Value) override;

  std::array<std::uint8_t, 0x800> Ram{};
  std::array<std::uint8_t, 0x2000> WorkRam{};

 private:
  std::vector<std::uint8_t> Prg;
};
