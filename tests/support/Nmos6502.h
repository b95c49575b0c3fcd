#pragma once
// A 6502 for the tests, as the NES's 2A03 runs it: every documented opcode and every
// undocumented one, no decimal mode, written from the NESdev wiki's description of the NMOS
// chip and kept apart from the product's opcode rows so that it can check them. The unstable
// undocumented opcodes (ANE, LXA, SHA, SHX, SHY, TAS) do what the common chips do with the
// magic constant $FF; the analysis takes their results as unknown, so any choice is checked.
// Instruction-level: no cycle counts, no dummy reads.

#include <cstdint>

#include "Bus.h"

struct CpuRegisters {
  std::uint8_t A = 0, X = 0, Y = 0;
  std::uint8_t S = 0xFD;
  std::uint8_t P = 0x24;  // NV-BDIZC; bit 5 reads 1
  std::uint16_t PC = 0;
  friend bool operator==(const CpuRegisters&, const CpuRegisters&) = default;
};

namespace StatusBit {
constexpr std::uint8_t C = 0x01, Z = 0x02, I = 0x04, D = 0x08, B = 0x10, U = 0x20, V = 0x40,
                       N = 0x80;
}

class Nmos6502 {
 public:
  explicit Nmos6502(Bus& Board_) : Board(Board_) {}

  // As the reset sequence leaves it: PC from $FFFC, I set, S three below where it was.
  void Reset();
  // One instruction at PC; false once a halting opcode has stopped the CPU (it stays stopped).
  bool Step();
  // The non-maskable interrupt, taken before the next instruction.
  void Nmi();

  CpuRegisters Registers;
  bool Halted = false;

 private:
  std::uint8_t Read(unsigned At) { return Board.Read(static_cast<std::uint16_t>(At)); }
  void Write(unsigned At, std::uint8_t Value) {
    Board.Write(static_cast<std::uint16_t>(At), Value);
  }
  std::uint16_t ReadWord(unsigned At);
  void Push(std::uint8_t Value);
  std::uint8_t Pull();
  void Interrupt(std::uint16_t Vector, bool Software);

  Bus& Board;
};
