#pragma once
// A console's memory as the CPU sees it, for running test programs: the abstract bus any CPU
// model of the tests reads and writes through, and a board behind it built from the board
// table (nes/Board.h) and an image's PRG. The board is concrete: what the hardware leaves
// undefined at power-on is given one value, as a real console would.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Board.h"
#include "Bus.h"

// 2 KB of RAM mirrored over $0000-$1FFF, 8 KB of cartridge RAM at $6000-$7FFF, the PRG in the
// board's windows at $8000-$FFFF. Other addresses read 0 and take writes only as registers.
class BoardBus : public Bus {
 public:
  // Every slot the board leaves undefined at power-on, and the serial shift, start as PowerOnFill.
  BoardBus(const BoardRow& Row, std::vector<std::uint8_t> Prg, std::uint8_t PowerOnFill = 0);

  std::uint8_t Read(std::uint16_t Address) override;
  void Write(std::uint16_t Address, std::uint8_t Value) override;

  const BoardState& State() const { return Board; }
  // A read reached a window whose bank the model could not tell (then it read $FF).
  bool ReadUnknownBank() const { return UnknownRead; }

 private:
  std::vector<std::uint8_t> Prg;
  BoardState Board;
  std::vector<std::uint8_t> Ram = std::vector<std::uint8_t>(0x800, 0);
  std::vector<std::uint8_t> CartridgeRam = std::vector<std::uint8_t>(0x2000, 0);
  bool UnknownRead = false;
};
