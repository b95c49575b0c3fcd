// The board model under random writes, for every board of the table. Input: a byte choosing
// the row, a byte choosing the PRG size (16 KB to 1 MB), then writes of five bytes each: the
// address (low, high), the value, the ROM byte under it, and flags (bit 0: the value is
// unknown, bit 1: the ROM byte is). After every write: the windows tile $8000-$FFFF and each
// holds a bank of the PRG, RAM, or an unknown bank, never one out of range; a state whose every
// part is known stays known under a write whose value is known (and so do its windows, where
// the PRG's size is a power of two); and the power-on state holds
// the bank the layout table fixes wherever it knows the window.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Board.h"
#include "FuzzSupport.h"

namespace {
constexpr std::size_t RecordSize = 5;

void CheckWindows(const BoardState& State) {
  unsigned Next = RomStart;
  for (const BoardWindow& Window : WindowsOf(State)) {
    Require(Window.Base == Next && Window.Size >= 0x2000 && Window.Size % 0x2000 == 0,
            "the windows do not tile the ROM");
    Require(!Window.Bank || *Window.Bank < std::max<std::size_t>(1, State.PrgSize / Window.Size),
            "a bank out of range");
    Require(!(Window.Ram && Window.Bank), "a RAM window with a ROM bank");
    Next += static_cast<unsigned>(Window.Size);
  }
  Require(Next == 0x10000, "the windows do not reach $FFFF");
}

// Every slot the row reads, the selection included, is known, and so is a serial register's
// shift: then every window is known.
bool WhollyKnown(const BoardState& State) {
  const BoardRow& Row = *State.Row;
  const auto Known = [&](std::uint8_t Slot) {
    return Slot >= SlotCount || State.Slots[Slot].has_value();
  };
  bool Serial = false;
  for (const BoardRegister& Register : Row.Registers) {
    Serial = Serial || Register.Kind == WriteKind::SerialShift;
    if (Register.Kind == WriteKind::Data && !Known(Register.Slot)) return false;
  }
  if (Serial && (!State.Shift || !State.ShiftCount)) return false;
  if (Row.Mode.Slot != NoSlot && !Known(Row.Mode.Slot)) return false;
  for (const WindowRule& Rule : Row.Windows) {
    if (Rule.RomBit != NoSlot && !Known(Rule.RomBit)) return false;
    for (const BankBits& Part : Rule.Bits)
      if (Part.Mask != 0 && !Known(Part.Slot)) return false;
  }
  return true;
}

bool EveryWindowKnown(const BoardState& State) {
  for (const BoardWindow& Window : WindowsOf(State))
    if (!Window.Bank && !Window.Ram) return false;
  return true;
}

void CheckPowerOnAgainstLayout(const BoardState& State) {
  CartridgeHeader Header;
  Header.Mapper = State.Row->Number;
  Header.PrgSize = State.PrgSize;
  const PrgLayout Layout = LayoutOf(Header);
  if (Layout.Assumed) return;
  for (const PrgWindow& Window : Layout.Windows) {
    if (!Window.FixedBank) continue;
    for (std::size_t Inside = 0; Inside < Window.Size; Inside += 0x2000) {
      const std::optional<std::size_t> Offset =
          PrgOffsetAt(State, static_cast<CpuAddress>(Window.Base + Inside));
      Require(!Offset || *Offset == *Window.FixedBank * Layout.BankSize + Inside,
              "the power-on state holds another bank than the layout fixes");
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const std::span<const BoardRow> Table = BoardTable();
  const BoardRow& Row = Table[Data[0] % Table.size()];
  const std::size_t PrgSize = (std::size_t{Data[1]} % 64 + 1) * 0x4000;
  BoardState State = PowerOn(Row, PrgSize);
  CheckWindows(State);
  CheckPowerOnAgainstLayout(State);
  for (std::size_t At = 2; At + RecordSize <= Size; At += RecordSize) {
    const auto Address = static_cast<CpuAddress>(Data[At] | Data[At + 1] << 8);
    const std::uint8_t Flags = Data[At + 4];
    const MaybeByte Value = Flags & 1 ? MaybeByte{} : MaybeByte{Data[At + 2]};
    const MaybeByte RomByte = Flags & 2 ? MaybeByte{} : MaybeByte{Data[At + 3]};
    const bool KnownBefore = WhollyKnown(State);
    const BoardRegister* Register = RegisterAt(Row, Address);
    ApplyWrite(State, Address, Value, RomByte);
    CheckWindows(State);
    for (const BoardWindow& Window : WindowsOf(State))
      for (const CpuAddress Probe :
           {Window.Base, static_cast<CpuAddress>(Window.Base + Window.Size - 1)}) {
        const std::optional<std::size_t> Offset = PrgOffsetAt(State, Probe);
        Require(!Offset || *Offset < PrgSize, "a read outside the PRG");
      }
    // A conflict needs the ROM byte; a board that may or may not conflict keeps only a value the
    // ROM byte does not change.
    const bool Conflict = Register && (Register->Kind == WriteKind::LatchBusConflict ||
                                       Register->Kind == WriteKind::LatchMaybeConflict);
    const bool Agrees =
        !Conflict ||
        (RomByte && Value &&
         (Register->Kind == WriteKind::LatchBusConflict || (*Value & *RomByte) == *Value));
    if (KnownBefore && Value && Agrees) {
      Require(WhollyKnown(State), "a known write made the state unknown");
      // On a PRG whose size is not a power of two a bank number past its end is not told.
      Require(!std::has_single_bit(PrgSize) || EveryWindowKnown(State),
              "a known state has a window it cannot tell");
    }
  }
  return 0;
}
