/*
 * Models the console's memory for the test CPU, with the cartridge's banks behind it. Read and
 * Write share one BoardState: Read looks a ROM address up through it, and Write hands each write
 * to ApplyWrite, so the banks seen by the next read follow from the writes before it.
 */
#include "BoardBus.h"

#include <utility>

// Prg is declared before Board and so is filled first; the size must come from Prg, since Prg_ has
// been moved from by then.
BoardBus::BoardBus(const BoardRow& Row, std::vector<std::uint8_t> Prg_, std::uint8_t PowerOnFill)
    : Prg(std::move(Prg_)), Board(PowerOn(Row, Prg.size())) {
  // Only empty slots are filled; a bank that PowerOn did set is kept.
  for (MaybeByte& Slot : Board.Slots)
    if (!Slot) Slot = PowerOnFill;
  Board.Shift = Board.ShiftCount = std::uint8_t{0};
}

std::uint8_t BoardBus::Read(std::uint16_t Address) {
  if (Address < 0x2000) return Ram[Address & 0x7FF];
  if (Address >= 0x6000 && Address < 0x8000) return CartridgeRam[Address - 0x6000];
  if (Address < 0x8000) return 0;
  if (const std::optional<std::size_t> Offset = PrgOffsetAt(Board, Address)) return Prg[*Offset];
  UnknownRead = true;
  return 0xFF;
}

void BoardBus::Write(std::uint16_t Address, std::uint8_t Value) {
  if (Address < 0x2000) Ram[Address & 0x7FF] = Value;
  if (Address >= 0x6000 && Address < 0x8000) CartridgeRam[Address - 0x6000] = Value;
  // RomByte is what the ROM holds at the address under the banks in force before this write, so it
  // is looked up before ApplyWrite gets the board. It stays empty below $8000 and where the bank
  // is not known.
  MaybeByte RomByte;
  if (Address >= 0x8000)
    if (const std::optional<std::size_t> Offset = PrgOffsetAt(Board, Address))
      RomByte = Prg[*Offset];
  ApplyWrite(Board, Address, Value, RomByte);
}
