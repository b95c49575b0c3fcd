#include "Board.h"

#include <algorithm>
#include <bit>

namespace {
constexpr std::size_t K = 1024;
constexpr std::size_t Piece = 8 * K;  // the finest window any board switches
constexpr std::size_t SerialBits = 5;

void Store(BoardState& State, std::uint8_t Slot, MaybeByte Value) {
  if (Slot < SlotCount) State.Slots[Slot] = Value;
}

// The value a bus conflict leaves: known where both are, or where either is known zero.
MaybeByte Anded(MaybeByte Value, MaybeByte RomByte) {
  if (Value && RomByte) return static_cast<std::uint8_t>(*Value & *RomByte);
  if ((Value && *Value == 0) || (RomByte && *RomByte == 0)) return std::uint8_t{0};
  return std::nullopt;
}

// With or without a conflict the board stores the same value only where the AND changes nothing.
MaybeByte EitherWay(MaybeByte Value, MaybeByte RomByte) {
  const MaybeByte Conflicted = Anded(Value, RomByte);
  return Value && Conflicted && *Value == *Conflicted ? Value : std::nullopt;
}

// Five writes of bit 0, low bit first, fill the register decoded at the fifth write's address.
// A write with bit 7 set empties the shift register and ORs the row's reset bits into its slot.
void SerialWrite(BoardState& State, const BoardRegister& Register, MaybeByte Value) {
  const BoardRow& Row = *State.Row;
  // An unknown register takes the reset bits alone: its other bits (MMC1's mirroring and CHR
  // mode) reach no PRG window, and the mode the reset sets is what the analysis needs.
  const auto Reset = [&] {
    if (Row.SerialReset.Slot >= SlotCount) return;
    MaybeByte& Slot = State.Slots[Row.SerialReset.Slot];
    Slot = static_cast<std::uint8_t>(Slot.value_or(0) | Row.SerialReset.Bits);
  };
  if (!Value) {
    // Perhaps a reset, perhaps the fifth bit: what either would reach is no longer known.
    const bool MaybeFifth = !State.ShiftCount || *State.ShiftCount + 1u >= SerialBits;
    State.Shift = State.ShiftCount = std::nullopt;
    if (MaybeFifth) Store(State, Register.Slot, std::nullopt);
    const MaybeByte Before =
        Row.SerialReset.Slot < SlotCount ? State.Slots[Row.SerialReset.Slot] : std::nullopt;
    if (Before && (*Before & Row.SerialReset.Bits) != Row.SerialReset.Bits)
      Store(State, Row.SerialReset.Slot, std::nullopt);
    return;
  }
  if (*Value & 0x80) {
    State.Shift = State.ShiftCount = std::uint8_t{0};
    Reset();
    return;
  }
  if (!State.Shift || !State.ShiftCount) {
    Store(State, Register.Slot, std::nullopt);  // this may be the fifth write
    return;
  }
  State.Shift = static_cast<std::uint8_t>(*State.Shift | ((*Value & 1) << *State.ShiftCount));
  State.ShiftCount = static_cast<std::uint8_t>(*State.ShiftCount + 1);
  if (*State.ShiftCount < SerialBits) return;
  Store(State, Register.Slot, State.Shift);
  State.Shift = State.ShiftCount = std::uint8_t{0};
}

void DataWrite(BoardState& State, const BoardRegister& Register, MaybeByte Value) {
  const bool Chosen = Register.Slot < SlotCount && State.Slots[Register.Slot].has_value();
  if (!Chosen) {
    for (const SelectTarget& Target : State.Row->Selects)
      Store(State, Target.Slot, std::nullopt);  // any of them
    return;
  }
  const std::uint8_t Selection = State.Slots[Register.Slot].value_or(0);
  for (const SelectTarget& Target : State.Row->Selects)
    if ((Selection & Target.Mask) == Target.Value) {
      Store(State, Target.Slot, Value);
      return;
    }
}

std::size_t BanksOf(const BoardState& State, std::size_t Size) {
  return std::max<std::size_t>(1, State.PrgSize / Size);
}

// The bank a rule puts in its window, in banks of the window's size; bits of a slot above the
// PRG's size do not matter, so they may be unknown.
BoardWindow Resolve(const BoardState& State, const WindowRule& Rule) {
  const std::size_t Size = Rule.SizeKb * K;
  const std::size_t Count = BanksOf(State, Size);
  BoardWindow Window{Rule.Base, Size, std::nullopt, false};
  if (Rule.RomBit != NoSlot) {
    const MaybeByte Chooser = State.Slots[Rule.RomBit];
    if (!Chooser) return Window;
    if (!(*Chooser & 0x80)) {
      Window.Ram = true;
      return Window;
    }
  }
  if (Rule.From == BankFrom::FromEnd) {
    Window.Bank = (Count - Rule.Constant % Count) % Count;
    return Window;
  }
  const std::size_t Relevant = std::has_single_bit(Count) ? Count - 1 : ~std::size_t{0};
  std::size_t Bank = Rule.Constant;
  for (const BankBits& Part : Rule.Bits) {
    if (Part.Mask == 0 || ((std::size_t{Part.Mask} << Part.Left) & Relevant) == 0) continue;
    const MaybeByte Slot = State.Slots[Part.Slot];
    if (!Slot) return Window;
    Bank |= std::size_t{static_cast<std::uint8_t>((*Slot >> Part.Shift) & Part.Mask)} << Part.Left;
  }
  // A bank number past the end wraps by the address lines the PRG has; where its size is not a
  // power of two, how the board wires the rest cannot be told.
  if (!std::has_single_bit(Count) && Bank >= Count) return Window;
  Window.Bank = Bank % Count;
  return Window;
}

std::vector<BoardWindow> WindowsInMode(const BoardState& State, unsigned Mode) {
  std::vector<BoardWindow> Windows;
  for (const WindowRule& Rule : State.Row->Windows)
    if (Rule.Modes & (1u << Mode)) Windows.push_back(Resolve(State, Rule));
  return Windows;
}

// The 8 KB pieces of a mode's windows: the PRG offset of each, or none.
struct PieceHolds {
  std::optional<std::size_t> Offset;
  bool Ram = false;
  bool operator==(const PieceHolds&) const = default;
};

std::array<PieceHolds, 4> PiecesOf(const BoardState& State,
                                   const std::vector<BoardWindow>& Windows) {
  std::array<PieceHolds, 4> Pieces{};
  for (const BoardWindow& Window : Windows)
    for (std::size_t Inside = 0; Inside < Window.Size; Inside += Piece) {
      PieceHolds& Holds = Pieces[(Window.Base - RomStart + Inside) / Piece];
      Holds.Ram = Window.Ram;
      if (Window.Bank)
        Holds.Offset =
            (*Window.Bank * Window.Size + Inside) % std::max<std::size_t>(1, State.PrgSize);
    }
  return Pieces;
}
}  // namespace

const BoardRegister* RegisterAt(const BoardRow& Row, CpuAddress Address) {
  for (const BoardRegister& Register : Row.Registers)
    if (Address >= Register.First && Address <= Register.Last &&
        (Address & Register.Mask) == Register.Match)
      return &Register;
  return nullptr;
}

BoardState PowerOn(const BoardRow& Row, std::size_t PrgSize) {
  BoardState State;
  State.Row = &Row;
  State.PrgSize = PrgSize;
  State.Slots = Row.PowerOn;
  return State;
}

void ApplyWrite(BoardState& State, CpuAddress Address, MaybeByte Value, MaybeByte RomByte) {
  const BoardRegister* Register = RegisterAt(*State.Row, Address);
  if (!Register) return;
  switch (Register->Kind) {
    case WriteKind::Latch:
    case WriteKind::Select:
      Store(State, Register->Slot, Value);
      break;
    case WriteKind::LatchBusConflict:
      Store(State, Register->Slot, Anded(Value, RomByte));
      break;
    case WriteKind::LatchMaybeConflict:
      Store(State, Register->Slot, EitherWay(Value, RomByte));
      break;
    case WriteKind::SerialShift:
      SerialWrite(State, *Register, Value);
      break;
    case WriteKind::Data:
      DataWrite(State, *Register, Value);
      break;
  }
}

std::vector<BoardWindow> WindowsOf(const BoardState& State) {
  const ModeSelector& Selector = State.Row->Mode;
  if (Selector.Slot == NoSlot) return WindowsInMode(State, 0);
  if (const MaybeByte Chooser = State.Slots[Selector.Slot])
    return WindowsInMode(State,
                         static_cast<unsigned>((*Chooser >> Selector.Shift) & Selector.Mask));
  // Every mode the slot could choose: a piece is known where they all agree.
  std::array<PieceHolds, 4> Agreed = PiecesOf(State, WindowsInMode(State, 0));
  for (unsigned Mode = 1; Mode <= Selector.Mask; ++Mode) {
    const std::array<PieceHolds, 4> Pieces = PiecesOf(State, WindowsInMode(State, Mode));
    for (std::size_t Index = 0; Index < Pieces.size(); ++Index)
      if (!(Pieces[Index] == Agreed[Index])) Agreed[Index] = {};
  }
  std::vector<BoardWindow> Windows;
  for (std::size_t Index = 0; Index < Agreed.size(); ++Index) {
    BoardWindow Window{static_cast<CpuAddress>(RomStart + Index * Piece), Piece, std::nullopt,
                       Agreed[Index].Ram};
    if (Agreed[Index].Offset) Window.Bank = *Agreed[Index].Offset / Piece;
    Windows.push_back(Window);
  }
  return Windows;
}

std::optional<std::size_t> PrgOffsetAt(const BoardState& State, CpuAddress Address) {
  for (const BoardWindow& Window : WindowsOf(State))
    if (Address >= Window.Base && static_cast<std::size_t>(Address - Window.Base) < Window.Size) {
      if (!Window.Bank) return std::nullopt;
      return (*Window.Bank * Window.Size + (Address - Window.Base)) %
             std::max<std::size_t>(1, State.PrgSize);
    }
  return std::nullopt;
}

std::vector<std::size_t> PrgOffsetsEverAt(const BoardRow& Row, std::size_t PrgSize,
                                          CpuAddress Address) {
  std::vector<std::size_t> Offsets;
  if (PrgSize == 0) return Offsets;
  const BoardState State = PowerOn(Row, PrgSize);
  for (const WindowRule& Rule : Row.Windows) {
    const std::size_t Size = Rule.SizeKb * K;
    if (Address < Rule.Base || static_cast<std::size_t>(Address - Rule.Base) >= Size) continue;
    const std::size_t Count = BanksOf(State, Size);
    const std::size_t Into = Address - Rule.Base;
    if (Rule.From == BankFrom::FromEnd) {
      Offsets.push_back(((Count - Rule.Constant % Count) % Count * Size + Into) % PrgSize);
      continue;
    }
    // The slots may hold any value, so a bank is possible where it agrees with the constant on
    // every bit no slot reaches (bits above the PRG's address lines wrap away).
    std::size_t Reached = 0;
    for (const BankBits& Part : Rule.Bits) Reached |= std::size_t{Part.Mask} << Part.Left;
    const std::size_t Lines = std::has_single_bit(Count) ? Count - 1 : ~std::size_t{0};
    for (std::size_t Bank = 0; Bank < Count; ++Bank)
      if (((Bank ^ Rule.Constant) & ~Reached & Lines) == 0)
        Offsets.push_back((Bank * Size + Into) % PrgSize);
  }
  std::sort(Offsets.begin(), Offsets.end());
  Offsets.erase(std::unique(Offsets.begin(), Offsets.end()), Offsets.end());
  return Offsets;
}

const BoardRow* FindBoard(unsigned Mapper) {
  for (const BoardRow& Row : BoardTable())
    if (Row.Number == Mapper) return &Row;
  return nullptr;
}
