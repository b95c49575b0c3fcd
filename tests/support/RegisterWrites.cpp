/*
 * Runs the program on a CPU whose bus is a WatchedBus, which notes each write to a console
 * register and passes every access on to the board, so the noting changes nothing the program
 * reads.
 */
#include "RegisterWrites.h"

#include "BoardBus.h"
#include "Nmos6502.h"

namespace {
bool IsConsoleRegister(std::uint16_t At) {
  return (At >= 0x2000 && At <= 0x2007) || (At >= 0x4000 && At <= 0x4017);
}

// The board bus, with every write to the console's registers kept.
class WatchedBus : public Bus {
 public:
  WatchedBus(const BoardRow& Row, const std::vector<std::uint8_t>& Prg) : Board(Row, Prg, 0xFF) {}
  std::uint8_t Read(std::uint16_t At) override { return Board.Read(At); }
  void Write(std::uint16_t At, std::uint8_t Value) override {
    if (IsConsoleRegister(At)) Writes.push_back({At, Value});
    Board.Write(At, Value);
  }
  std::vector<RegisterWrite> Writes;

 private:
  BoardBus Board;
};
}  // namespace

RegisterRun RunRegisterWrites(const BoardRow& Row, const std::vector<std::uint8_t>& Prg,
                              std::size_t Steps, std::size_t NmiEvery) {
  WatchedBus Watched(Row, Prg);
  Nmos6502 Cpu(Watched);
  Cpu.Reset();
  RegisterRun Run;
  for (; Run.Steps < Steps && !Cpu.Halted; ++Run.Steps) {
    // With NmiEvery 3 the interrupt comes before steps 3, 6 and 9, counted from 0; step 0 is left
    // out.
    if (NmiEvery != 0 && Run.Steps != 0 && Run.Steps % NmiEvery == 0) Cpu.Nmi();
    Cpu.Step();
  }
  Run.Halted = Cpu.Halted;
  Run.Writes = std::move(Watched.Writes);
  return Run;
}
