#pragma once
// What the CPU's writes do to a board's PRG windows: the mapper's registers and the banks they
// put at $8000-$FFFF, as data. The table of boards is Boards.cpp, one row per mapper: which
// registers the CPU writes (a kind from the small set below, an address range, the state slot
// it fills), how the slots choose the bank of each window in each of the board's modes, and
// the state the board powers on in. The functions here only read the rows.
//
// A value is known or not. Every window holds a bank of the PRG, RAM, or a bank that cannot be
// told: a write of an unknown value makes what it reaches unknown, never a guess.
//
// This model is separate from the PrgLayout of Mappers.h (the power-on layout the export and
// analysis place banks by today); its tests hold both to agree where the layout says fixed.
// The analysis asks it which banks can sit at the vectors (PrgOffsetsEverAt).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Mappers.h"

using MaybeByte = std::optional<std::uint8_t>;

// How a register takes the CPU's write.
enum class WriteKind : std::uint8_t {
  Latch,               // the value is stored in the slot
  LatchBusConflict,    // the value ANDed with the ROM byte the write lands on
  LatchMaybeConflict,  // boards under this number differ: the value where it equals the AND
  SerialShift,         // MMC1: bit 0 shifted in, the fifth write stores; bit 7 resets
  Select,              // stores the value; the row's select table says which slot Data fills
  Data,                // fills the slot the last Select chose
};

// A register, decoded at any address of First-Last whose bits under Mask equal Match.
struct BoardRegister {
  const char* Name;
  WriteKind Kind;
  CpuAddress First;
  CpuAddress Last;
  CpuAddress Mask;
  CpuAddress Match;
  std::uint8_t Slot;  // the slot written (Data: the slot holding the selection)
};

// Data writes go to Slot when the selection's bits under Mask equal Value.
struct SelectTarget {
  std::uint8_t Mask;
  std::uint8_t Value;
  std::uint8_t Slot;
};

// Part of a bank number: ((slot >> Shift) & Mask) << Left.
struct BankBits {
  std::uint8_t Slot;
  std::uint8_t Shift;
  std::uint8_t Mask;
  std::uint8_t Left;
};

enum class BankFrom : std::uint8_t {
  Slots,    // Bits, ORed with Constant
  FromEnd,  // the Constant-th bank from the end (1: the last)
};

constexpr std::uint8_t NoSlot = 0xFF;

// One window in the modes of Modes (bit n: mode n). Bank numbers count banks of the window's
// size. RomBit: a slot whose bit 7 says ROM (1) or RAM (0) in this window, or NoSlot.
struct WindowRule {
  std::uint16_t Modes;
  CpuAddress Base;
  std::uint8_t SizeKb;
  BankFrom From;
  std::uint8_t Constant;
  std::array<BankBits, 2> Bits;
  std::uint8_t RomBit;
};

// The mode is (slot >> Shift) & Mask; a row with one mode has Slot NoSlot.
struct ModeSelector {
  std::uint8_t Slot;
  std::uint8_t Shift;
  std::uint8_t Mask;
};

constexpr std::size_t SlotCount = 8;
using BoardSlots = std::array<MaybeByte, SlotCount>;

// What a serial register's reset write (bit 7 set) ORs into a slot; Slot NoSlot: none.
struct SerialResetRule {
  std::uint8_t Slot;
  std::uint8_t Bits;
};

struct BoardRow {
  unsigned Number;
  const char* Name;
  std::span<const BoardRegister> Registers;
  std::span<const SelectTarget> Selects;
  ModeSelector Mode;
  std::span<const WindowRule> Windows;
  SerialResetRule SerialReset;
  BoardSlots PowerOn;  // a slot the hardware does not define is unknown
};

std::span<const BoardRow> BoardTable();
const BoardRow* FindBoard(unsigned Mapper);

// The board's state: its slots and, for a serial register, the bits shifted in so far.
struct BoardState {
  const BoardRow* Row = nullptr;
  std::size_t PrgSize = 0;
  BoardSlots Slots{};
  MaybeByte Shift;       // the bits shifted in, low first
  MaybeByte ShiftCount;  // how many (unknown after a write of an unknown value)
};

// The board as it powers on with PrgSize bytes of PRG (a whole number of 8 KB banks).
BoardState PowerOn(const BoardRow& Row, std::size_t PrgSize);

// The register the board decodes at Address, if any.
const BoardRegister* RegisterAt(const BoardRow& Row, CpuAddress Address);

// The CPU writes Value at Address; RomByte is the ROM byte there (for bus conflicts). A
// read-modify-write instruction writes twice on consecutive cycles, first the old value: MMC1
// takes only the first of the two (the `inc $FFFF` reset relies on it), other boards both;
// the caller passes the writes the board takes.
void ApplyWrite(BoardState& State, CpuAddress Address, MaybeByte Value, MaybeByte RomByte);

// What a window of $8000-$FFFF holds.
struct BoardWindow {
  CpuAddress Base;
  std::size_t Size;
  std::optional<std::size_t> Bank;  // in banks of Size; none: cannot be told (or RAM)
  bool Ram = false;                 // the board maps its RAM here
};

// The windows tiling $8000-$FFFF, in address order. Where the mode is not known, the windows
// are 8 KB and each holds the bank every possible mode agrees on.
std::vector<BoardWindow> WindowsOf(const BoardState& State);

// The PRG offset the CPU reads at Address (>= $8000), if known.
std::optional<std::size_t> PrgOffsetAt(const BoardState& State, CpuAddress Address);

// Every PRG offset the board can put at Address (>= $8000) in some mode and some value of its
// registers, in increasing order: what may be there when the CPU reads its vectors, whatever
// the code did before. A window the board may also fill with RAM counts as ROM here.
std::vector<std::size_t> PrgOffsetsEverAt(const BoardRow& Row, std::size_t PrgSize,
                                          CpuAddress Address);
