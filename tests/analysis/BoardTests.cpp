// The board model: for each board, writes from its documentation and the banks they leave in
// each 8 KB window, applied to the model directly and run as a program through the board bus
// from an image built here; the rows against the layout table; and the kinds of write on
// their own (bus conflicts, the serial register, writes of unknown values).

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Board.h"
#include "BoardBus.h"
#include "Cartridge.h"
#include "CartridgeBytes.h"
#include "InesImage.h"

namespace {
constexpr std::size_t K = 1024;
constexpr std::size_t Piece = 8 * K;
constexpr int U = -1;  // the model cannot tell

// Each 8 KB piece of the test PRG: its number at $x100, the program at $x800 (the same in every
// piece, so that it runs whatever bank holds it), a table of 0-255 at $1E00 for boards with bus
// conflicts to write over, and the vectors.
constexpr std::size_t MarkAt = 0x0100, ProgramAt = 0x0800, TableAt = 0x1E00;
// The table as the CPU sees it through the last window, at $FE00. Each piece carries it at the
// same offset, so the ROM byte under a store here can be worked out whichever piece is mapped at
// $E000, as long as the model can tell which one that is.
constexpr CpuAddress Table = 0xE000 + TableAt;

using Writes = std::vector<std::pair<CpuAddress, std::uint8_t>>;

// Steps build on each other: the board is not powered on again between them, so a register keeps
// what an earlier step left in it. In the last step of mapper 4 only R7 is written, with 4, and
// the 5 expected at $8000 is R6 from the step before.
struct Step {
  Writes Done;
  // Counted in 8 KB units from the start of the PRG, whatever size the board's own banks have: a
  // 16 KB bank 2 is pieces 4 and 5, a 32 KB bank 2 is pieces 8 to 11.
  std::array<int, 4> Pieces;  // the 8 KB piece at $8000, $A000, $C000, $E000
};

// Both table tests run from this: one applies the writes to the model, the other turns them into a
// program. Some cases start with writes at once, and those do not check the power-on state.
struct Case {
  unsigned Mapper;
  std::size_t PrgKb;
  std::vector<Step> Steps;  // the first without writes: the power-on state
};

// A latch write over the table: the ROM byte under it equals the value.
std::pair<CpuAddress, std::uint8_t> Latch(std::uint8_t Value) {
  // Value 7 goes to $FE07, where the ROM holds 7, and 7 AND 7 is still 7, so the same pair suits
  // boards with and without bus conflicts. To test a conflict, a case writes a different value by
  // hand: 3 at Table + 1 leaves 1.
  return {static_cast<CpuAddress>(Table + Value), Value};
}

// MMC1: five writes of the value's bits, low first.
Writes Serial(CpuAddress At, std::uint8_t Value) {
  // The value 3 becomes the writes 1, 1, 0, 0, 0. Only the low five bits are sent, and bit 7 is
  // clear in each write, so none of them acts as a reset.
  Writes Bits;
  for (int Bit = 0; Bit < 5; ++Bit)
    Bits.emplace_back(At, static_cast<std::uint8_t>((Value >> Bit) & 1));
  return Bits;
}
// Keeps the order of the parts, which matters for MMC1: a reset between two parts throws away the
// bits gathered so far. After 1, 1, 0 and a reset, the next write counts as the first of five
// again.
Writes Join(std::initializer_list<Writes> Parts) {
  Writes All;
  for (const Writes& Part : Parts) All.insert(All.end(), Part.begin(), Part.end());
  return All;
}
// Bit 7 set clears the shift register and selects the mode with the last bank fixed at $C000. The
// PRG register survives it: 5 written before the reset still gives pieces 10 and 11 at $8000
// afterwards.
const std::pair<CpuAddress, std::uint8_t> Mmc1Reset{0x8000, 0x80};

// Values larger than the PRG are meant to wrap: 9 on a 128 KB mapper 2 board, which has eight 16
// KB banks, selects bank 1, pieces 2 and 3. Writing 5 over the table's 3 there gives U, because
// the AND would change the value.
const std::vector<Case>& Cases() {
  // Where the piece at $E000 is unknown at power-on, the first table write has to be Latch(0). The
  // model has no ROM byte for that store, and only zero stays the same whatever it is ANDed with.
  // Once the bank is known, later values can be anything the table holds.
  static const std::vector<Case> All = {
      // clang-format off
      {0, 32, {{{}, {0, 1, 2, 3}}}},
      {0, 16, {{{}, {0, 1, 0, 1}}}},
      {3, 32, {{{}, {0, 1, 2, 3}}, {{Latch(3)}, {0, 1, 2, 3}}}},
      {2, 128, {{{}, {U, U, 14, 15}}, {{Latch(2)}, {4, 5, 14, 15}}, {{Latch(7)}, {14, 15, 14, 15}},
                {{Latch(9)}, {2, 3, 14, 15}}, {{{Table + 3, 5}}, {U, U, 14, 15}}}},
      {1, 256, {{{}, {U, U, U, U}},
                {{Mmc1Reset}, {U, U, 30, 31}},
                {Serial(0xE000, 3), {6, 7, 30, 31}},
                {Serial(0x8000, 0x08), {0, 1, 6, 7}},
                {Serial(0x8000, 0x00), {4, 5, 6, 7}},
                {Join({Serial(0xE000, 5), {Mmc1Reset}}), {10, 11, 30, 31}},
                {Join({{{0xFFFF, 1}, {0xFFFF, 1}, {0xFFFF, 0}}, {Mmc1Reset}, Serial(0xE000, 0)}), {0, 1, 30, 31}}}},
      {1, 512, {{{Mmc1Reset}, {U, U, U, U}},
                {Join({Serial(0xA000, 0x10), Serial(0xE000, 2)}), {36, 37, 62, 63}},
                {Serial(0xA000, 0x00), {4, 5, 30, 31}}}},
      {4, 64, {{{}, {U, U, U, 7}},
               {{{0x8000, 6}, {0x8001, 2}}, {2, U, 6, 7}},
               {{{0x8000, 7}, {0x8001, 3}}, {2, 3, 6, 7}},
               {{{0x8000, 0x46}}, {6, 3, 2, 7}},
               {{{0x8001, 5}}, {6, 3, 5, 7}},
               {{{0x9FFE, 0x07}, {0x9FFF, 4}}, {5, 4, 6, 7}}}},
      {5, 128, {{{}, {U, U, U, 15}},
                {{{0x5100, 3}, {0x5114, 0x82}, {0x5115, 0x83}, {0x5116, 0x04}}, {2, 3, U, 15}},
                {{{0x5100, 0}}, {12, 13, 14, 15}},
                {{{0x5100, 1}, {0x5115, 0x84}}, {4, 5, 14, 15}},
                {{{0x5100, 2}, {0x5116, 0x89}}, {4, 5, 9, 15}}}},
      {7, 128, {{{}, {U, U, U, U}}, {{Latch(0)}, {0, 1, 2, 3}}, {{Latch(2)}, {8, 9, 10, 11}}, {{Latch(0x11)}, {4, 5, 6, 7}}}},
      {7, 16, {{{}, {0, 1, 0, 1}}}},  // one bank: known whatever the latch holds
      {9, 128, {{{}, {U, 13, 14, 15}}, {{{0xA000, 5}}, {5, 13, 14, 15}}}},
      {10, 128, {{{}, {U, U, 14, 15}}, {{{0xA000, 5}}, {10, 11, 14, 15}}}},
      {11, 128, {{{}, {U, U, U, U}}, {{Latch(0)}, {0, 1, 2, 3}}, {{Latch(1)}, {4, 5, 6, 7}}}},
      {16, 128, {{{}, {U, U, 14, 15}}, {{{0x8008, 3}}, {6, 7, 14, 15}}, {{{0x6008, 1}, {0x8009, 5}}, {2, 3, 14, 15}}}},
      {18, 256, {{{}, {U, U, U, 31}},
                 {{{0x8000, 0x05}, {0x8001, 0x01}, {0x8002, 2}, {0x8003, 0}, {0x9000, 3}, {0x9001, 0}}, {21, 2, 3, 31}}}},
      {19, 128, {{{}, {U, U, U, 15}}, {{{0xE000, 1}, {0xE800, 2}, {0xF000, 3}}, {1, 2, 3, 15}}}},
      {21, 128, {{{}, {U, U, U, 15}},
                 {{{0x8000, 3}, {0xA000, 4}}, {U, 4, U, 15}},
                 {{{0x9004, 0}}, {3, 4, 14, 15}},
                 {{{0x9080, 2}}, {14, 4, 3, 15}}}},
      {22, 128, {{{}, {U, U, 14, 15}}, {{{0x8000, 1}, {0xA000, 2}}, {1, 2, 14, 15}}}},
      {23, 128, {{{{0x8000, 3}, {0xA000, 4}, {0x9008, 2}}, {14, 4, 3, 15}}, {{{0x9002, 0}}, {3, 4, 14, 15}}}},
      {25, 128, {{{{0x8000, 3}, {0xA000, 4}, {0x9001, 2}}, {14, 4, 3, 15}}, {{{0x9004, 0}}, {3, 4, 14, 15}}}},
      {24, 256, {{{}, {U, U, U, 31}}, {{{0x8000, 2}, {0xC000, 9}}, {4, 5, 9, 31}}}},
      {26, 256, {{{{0x8003, 2}, {0xC002, 9}}, {4, 5, 9, 31}}}},
      {28, 256, {{{}, {U, U, U, U}},
                 {{{0x5000, 0x80}, {0x8000, 0x3C}, {0x5000, 0x81}, {0x8000, 0x07}}, {U, U, 30, 31}},
                 {{{0x5000, 0x01}, {0x8000, 0x02}}, {4, 5, 30, 31}},
                 {{{0x5000, 0x80}, {0x8000, 0x00}}, {28, 29, 30, 31}},
                 {{{0x8000, 0x18}, {0x5000, 0x01}, {0xC000, 0x01}}, {28, 29, 26, 27}},
                 {{{0x5000, 0x80}, {0x8000, 0x34}}, {4, 5, 6, 7}}}},
      {30, 256, {{{}, {U, U, 30, 31}}, {{Latch(12)}, {24, 25, 30, 31}}}},
      {32, 128, {{{{0x8000, 1}, {0xA000, 2}}, {U, 2, U, 15}},
                 {{{0x9000, 0}}, {1, 2, 14, 15}},
                 {{{0x9000, 2}}, {14, 2, 1, 15}}}},
      {33, 128, {{{}, {U, U, 14, 15}}, {{{0x8000, 0x41}, {0x8001, 2}}, {1, 2, 14, 15}}}},
      {34, 128, {{{}, {U, U, U, U}},
                 {{Latch(0)}, {0, 1, 2, 3}},
                 {{Latch(3)}, {12, 13, 14, 15}},
                 {{{Table + 1, 3}}, {4, 5, 6, 7}},
                 {{{0x7FFD, 2}}, {8, 9, 10, 11}}}},
      {48, 128, {{{{0x8000, 1}, {0x8001, 2}}, {1, 2, 14, 15}}}},
      {64, 128, {{{}, {U, U, U, 15}},
                 {{{0x8000, 6}, {0x8001, 1}, {0x8000, 7}, {0x8001, 2}, {0x8000, 0x0F}, {0x8001, 3}}, {1, 2, 3, 15}},
                 {{{0x8000, 0x46}}, {3, 1, 2, 15}}}},
      {65, 128, {{{}, {U, 1, U, 15}},
                 {{{0x9000, 0x00}}, {0, 1, 14, 15}},
                 {{{0x8000, 3}, {0x9000, 0x80}}, {14, 1, 3, 15}}}},
      {66, 128, {{{}, {U, U, U, U}}, {{Latch(0)}, {0, 1, 2, 3}}, {{Latch(0x20)}, {8, 9, 10, 11}}, {{Latch(0x03)}, {0, 1, 2, 3}}}},
      {67, 128, {{{{0xF800, 2}}, {4, 5, 14, 15}}}},
      {68, 128, {{{{0xF000, 3}}, {6, 7, 14, 15}}}},
      {69, 256, {{{}, {U, U, U, 31}},
                 {{{0x8000, 9}, {0xA000, 4}, {0x8000, 0x0A}, {0xA000, 5}, {0x8000, 0x0B}, {0xA000, 6}}, {4, 5, 6, 31}},
                 {{{0x8000, 8}, {0xA000, 0x40}}, {4, 5, 6, 31}}}},
      {70, 128, {{{{Latch(0x30)}}, {6, 7, 14, 15}}}},
      {71, 64, {{{}, {U, U, 6, 7}}, {{{0xC000, 2}}, {4, 5, 6, 7}}, {{{0x9000, 0x10}}, {4, 5, 6, 7}}}},
      {73, 128, {{{{0xF000, 5}}, {10, 11, 14, 15}}}},
      {75, 128, {{{{0x8000, 1}, {0xA000, 2}, {0xC000, 3}}, {1, 2, 3, 15}}}},
      {76, 128, {{{{0x8000, 6}, {0x8001, 3}, {0x8000, 0x47}, {0x8001, 4}}, {3, 4, 14, 15}}}},
      {78, 128, {{{{Latch(5)}}, {10, 11, 14, 15}}}},
      {79, 64, {{{}, {U, U, U, U}}, {{{0x4100, 0x08}}, {4, 5, 6, 7}}, {{{0x5FFF, 0x00}}, {0, 1, 2, 3}}}},
      {85, 128, {{{{0x8000, 1}, {0x8010, 2}, {0x9000, 3}}, {1, 2, 3, 15}}, {{{0x8008, 4}}, {1, 4, 3, 15}}}},
      {87, 32, {{{}, {0, 1, 2, 3}}}},
      {88, 128, {{{{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 4}}, {3, 4, 14, 15}}}},
      {89, 128, {{{{Latch(0x30)}}, {6, 7, 14, 15}}}},
      {93, 128, {{{{Latch(0x50)}}, {10, 11, 14, 15}}}},
      {94, 128, {{{{Latch(0x0C)}}, {6, 7, 14, 15}}}},
      {111, 128, {{{{0x5000, 2}}, {8, 9, 10, 11}}, {{{0x7000, 1}}, {4, 5, 6, 7}}}},
      {118, 64, {{{{0x8000, 6}, {0x8001, 2}, {0x8000, 7}, {0x8001, 3}}, {2, 3, 6, 7}}}},
      {119, 64, {{{{0x8000, 0x46}, {0x8001, 2}, {0x8000, 0x47}, {0x8001, 3}}, {6, 3, 2, 7}}}},
      {140, 128, {{{{0x6000, 0x20}}, {8, 9, 10, 11}}}},
      {152, 128, {{{{Latch(0x40)}}, {8, 9, 14, 15}}}},
      {180, 64, {{{}, {0, 1, U, U}}, {{Latch(0)}, {0, 1, 0, 1}}, {{Latch(2)}, {0, 1, 4, 5}}}},
      {184, 32, {{{}, {0, 1, 2, 3}}}},
      {185, 32, {{{}, {0, 1, 2, 3}}}},
      {206, 128, {{{}, {U, U, 14, 15}},
                  {{{0x8000, 6}, {0x8001, 3}, {0x8000, 7}, {0x8001, 4}}, {3, 4, 14, 15}},
                  {{{0x8000, 0x46}, {0x8001, 5}}, {5, 4, 14, 15}}}},
      {210, 128, {{{{0xE000, 1}, {0xE800, 2}, {0xF000, 3}}, {1, 2, 3, 15}}}},
      {232, 256, {{{}, {U, U, U, U}}, {{{0x8000, 0x08}, {0xC000, 0x02}}, {12, 13, 14, 15}}}},
      // clang-format on
  };
  return All;
}

// Size must be a multiple of 8 KB, since each pass fills a whole piece. The program has the 5632
// bytes from $x800 up to the table; the table is written afterwards and would overwrite the end of
// a longer one.
std::vector<std::uint8_t> TestPrg(std::size_t Size, const std::vector<std::uint8_t>& Program) {
  std::vector<std::uint8_t> Prg(Size, 0xEA);
  for (std::size_t Start = 0; Start < Size; Start += Piece) {
    // One byte is enough for the number: the largest PRG in the cases, 512 KB, has 64 pieces.
    Prg[Start + MarkAt] = static_cast<std::uint8_t>(Start / Piece);
    std::copy(Program.begin(), Program.end(),
              Prg.begin() + static_cast<std::ptrdiff_t>(Start + ProgramAt));
    for (std::size_t Value = 0; Value < 256; ++Value)
      Prg[Start + TableAt + Value] = static_cast<std::uint8_t>(Value);
    // The last six bytes of a piece are the NMI, reset and IRQ vectors when it is mapped at $E000.
    // All three are set to $E800, low byte first, so reset finds the program whichever piece is
    // there.
    const std::size_t Vectors = Start + Piece - 6;
    for (std::size_t Vector = 0; Vector < 6; Vector += 2) {
      Prg[Vectors + Vector] = static_cast<std::uint8_t>(ProgramAt & 0xFF);
      Prg[Vectors + Vector + 1] = static_cast<std::uint8_t>(0xE0 | (ProgramAt >> 8));
    }
  }
  return Prg;
}

// The byte a store would collide with, or nothing where the model cannot name one: below $8000,
// where some boards have registers but no PRG ROM is mapped, or in a window whose bank is unknown.
std::optional<std::uint8_t> RomByteAt(const BoardState& State, const std::vector<std::uint8_t>& Prg,
                                      CpuAddress At) {
  if (At < RomStart) return std::nullopt;
  const std::optional<std::size_t> Offset = PrgOffsetAt(State, At);
  return Offset ? std::optional<std::uint8_t>(Prg[*Offset]) : std::nullopt;
}

// Asks for the first address of each 8 KB window only. With 16 KB bank 2 at $8000, address $A000
// is PRG offset $A000, and dividing by $2000 gives piece 5.
std::array<int, 4> PiecesOf(const BoardState& State) {
  std::array<int, 4> Pieces{};
  for (std::size_t Window = 0; Window < 4; ++Window) {
    const std::optional<std::size_t> Offset =
        PrgOffsetAt(State, static_cast<CpuAddress>(RomStart + Window * Piece));
    Pieces[Window] = Offset ? static_cast<int>(*Offset / Piece) : U;
  }
  return Pieces;
}

std::string Described(const Case& Each) {
  return "mapper " + std::to_string(Each.Mapper) + ", " + std::to_string(Each.PrgKb) + " KB";
}

TEST(Board, EachBoardsWritesLeaveTheDocumentedBanks) {
  for (const Case& Each : Cases()) {
    SCOPED_TRACE(Described(Each));
    const BoardRow* Row = FindBoard(Each.Mapper);
    ASSERT_NE(Row, nullptr);
    // No program is needed, as nothing is executed here; the table is what matters, because the
    // ROM byte under each store is looked up in it.
    const std::vector<std::uint8_t> Prg = TestPrg(Each.PrgKb * K, {});
    BoardState State = PowerOn(*Row, Prg.size());
    for (std::size_t Index = 0; Index < Each.Steps.size(); ++Index) {
      SCOPED_TRACE("step " + std::to_string(Index));
      // The ROM byte is looked up before the write is applied, so it comes from the bank that was
      // mapped when the store happened, not from the one the store switches in.
      for (const auto& [At, Value] : Each.Steps[Index].Done)
        ApplyWrite(State, At, Value, RomByteAt(State, Prg, At));
      EXPECT_EQ(PiecesOf(State), Each.Steps[Index].Pieces);
    }
  }
}

// A program of LDA #value / STA address per write, then LDA $x100 / STA $0300 + 4 * step +
// window for each window, ending on a KIL; run by a loop that knows only those opcodes, as a
// console would, over the board bus.
std::vector<std::uint8_t> ProgramOf(const Case& Each) {
  // The reads of a step come after all its writes and go to RAM addresses of their own, so a
  // single run records the windows after every step. Step 2, window 1 ends up at $0309.
  std::vector<std::uint8_t> Code;
  const auto Absolute = [&](std::uint8_t Opcode, unsigned At) {
    Code.insert(Code.end(),
                {Opcode, static_cast<std::uint8_t>(At & 0xFF), static_cast<std::uint8_t>(At >> 8)});
  };
  for (std::size_t Index = 0; Index < Each.Steps.size(); ++Index) {
    for (const auto& [At, Value] : Each.Steps[Index].Done) {
      Code.insert(Code.end(), {0xA9, Value});
      Absolute(0x8D, At);
    }
    for (unsigned Window = 0; Window < 4; ++Window) {
      Absolute(0xAD, static_cast<unsigned>(RomStart + Window * Piece + MarkAt));
      Absolute(0x8D, 0x0300 + 4 * static_cast<unsigned>(Index) + Window);
    }
  }
  // A KIL stops the 6502 for good, and it is the only opcode at which RunStores ends without a
  // failure.
  Code.push_back(0x02);
  return Code;
}

// Returns nothing because ASSERT_EQ can only be used in a void function. A failed assertion leaves
// this function only; the caller goes on to compare whatever is in RAM.
void RunStores(Bus& Console) {
  // Reads the low byte first. The cast of each address makes the second read wrap from $FFFF to
  // $0000.
  const auto Word = [&](unsigned At) {
    return static_cast<std::uint16_t>(Console.Read(static_cast<std::uint16_t>(At)) |
                                      Console.Read(static_cast<std::uint16_t>(At + 1)) << 8);
  };
  std::uint16_t Pc = Word(0xFFFC);
  std::uint8_t A = 0;
  for (;;) {
    const std::uint8_t Opcode = Console.Read(Pc);
    if (Opcode == 0xA9) {
      A = Console.Read(static_cast<std::uint16_t>(Pc + 1));
      Pc = static_cast<std::uint16_t>(Pc + 2);
    } else if (Opcode == 0xAD || Opcode == 0x8D) {
      // The operand is fetched before the store, which may switch the bank the program runs in.
      // The next opcode then comes from the new bank, at the same offset in the same program.
      const std::uint16_t At = Word(Pc + 1u);
      if (Opcode == 0xAD)
        A = Console.Read(At);
      else
        Console.Write(At, A);
      Pc = static_cast<std::uint16_t>(Pc + 3);
    } else {
      // The 0xEA that fills the rest of the PRG is not an opcode this loop knows, so running off
      // the program fails here and does not go on through the filler.
      ASSERT_EQ(Opcode, 0x02) << "at " << Pc;
      return;
    }
  }
}

ImageData ImageOf(const Case& Each) {
  const std::vector<std::uint8_t> Prg = TestPrg(Each.PrgKb * K, ProgramOf(Each));
  InesImage Image(Prg.size() / InesPrgBankBytes, 0);
  // The iNES header splits the mapper number: its low four bits are the high half of byte 6, its
  // high four bits the high half of byte 7. Mapper 206 ($CE) gives $E0 and $C0. Larger numbers
  // than 255 would not fit.
  Image.SetByte(6, static_cast<std::uint8_t>((Each.Mapper & 0x0F) << 4));
  Image.SetByte(7, static_cast<std::uint8_t>(Each.Mapper & 0xF0));
  for (std::size_t Offset = 0; Offset < Prg.size(); ++Offset)
    Image.SetByte(InesHeaderBytes + Offset, Prg[Offset]);
  return Image.Bytes();
}

TEST(Board, ProgramsWritingTheRegistersReadTheExpectedBanksThroughTheBus) {
  for (const Case& Each : Cases()) {
    // The header counts PRG in 16 KB units, so a smaller PRG could not be described by the image.
    if (Each.PrgKb < 16) continue;
    SCOPED_TRACE(Described(Each));
    Cartridge Image;
    std::string Error;
    ASSERT_TRUE(ReadCartridge(ImageOf(Each), Image, Error)) << Error;
    // The row is found by the number read back from the image, so a mistake in the header bytes
    // would show up here as the wrong board or none.
    const BoardRow* Row = FindBoard(Image.Header.Mapper);
    ASSERT_NE(Row, nullptr);
    // Two consoles, undefined registers all clear on one and all set on the other.
    for (const std::uint8_t Fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
      BoardBus Console(*Row, Image.Prg, Fill);
      RunStores(Console);
      // RAM still holds the marks of every step after the run, so each one is checked against its
      // own expected pieces. The mark is the piece number itself and needs no conversion.
      for (std::size_t Index = 0; Index < Each.Steps.size(); ++Index)
        for (std::size_t Window = 0; Window < 4; ++Window) {
          const int Expected = Each.Steps[Index].Pieces[Window];
          if (Expected == U) continue;  // the console holds some bank; the model cannot say which
          EXPECT_EQ(Console.Read(static_cast<std::uint16_t>(0x0300 + 4 * Index + Window)), Expected)
              << "fill " << int{Fill} << ", step " << Index << ", window " << Window;
        }
    }
  }
}
}  // namespace

namespace {
CartridgeHeader HeaderOf(unsigned Mapper, std::size_t PrgKb) {
  CartridgeHeader Header;
  Header.Mapper = Mapper;
  Header.PrgSize = PrgKb * K;
  return Header;
}

// Where today's layout fixes a bank, the board powers on with that bank there; it may not know
// only where its power-on mode is undefined (MMC1, MMC3: the mode moves the fixed bank).
TEST(Board, PowerOnAgreesWithTheLayoutTableWhereItFixesABank) {
  for (const MapperRow* Each : MapperRows()) {
    const MapperRow& Mapper = *Each;
    const BoardRow* Row = FindBoard(Mapper.Number);
    ASSERT_NE(Row, nullptr) << "mapper " << Mapper.Number << " has no board row";
    // True only for a board that has a mode register and whose power-on table gives no value for
    // it.
    const bool ModeUndefined = Row->Mode.Slot != NoSlot && !Row->PowerOn[Row->Mode.Slot];
    for (const std::size_t PrgKb : {16u, 32u, 64u, 128u, 512u}) {
      const PrgLayout Layout = LayoutOf(HeaderOf(Mapper.Number, PrgKb));
      if (Layout.Assumed) continue;
      SCOPED_TRACE(LayoutDescription(Layout));
      const BoardState State = PowerOn(*Row, PrgKb * K);
      for (const PrgWindow& Window : Layout.Windows) {
        if (!Window.FixedBank) continue;
        // A fixed window can span several pieces, and each is checked. For 16 KB bank 7 at $C000
        // the offsets must be $1C000 and, 8 KB further in, $1E000.
        for (std::size_t Inside = 0; Inside < Window.Size; Inside += Piece) {
          const auto At = static_cast<CpuAddress>(Window.Base + Inside);
          const std::optional<std::size_t> Offset = PrgOffsetAt(State, At);
          // Only an unknown bank is excused by an undefined mode. If the model does name a bank it
          // must still match the layout, and an unknown bank on any other board fails the
          // comparison below.
          if (!Offset && ModeUndefined) continue;
          EXPECT_EQ(Offset, *Window.FixedBank * Layout.BankSize + Inside) << "at " << At;
        }
      }
    }
  }
}

// Writes whose value or ROM byte is unknown, one sequence per rule.
TEST(Board, UnknownValuesMakeUnknownOnlyWhatTheyCanReach) {
  // An empty MaybeByte, written {} or Unknown in the sequences, is a byte that cannot be told. The
  // ROM byte is given by hand here, so a sequence can make it unknown even where the bank is
  // known.
  struct Write {
    CpuAddress At;
    MaybeByte Value;
    MaybeByte RomByte;
  };
  // Pieces are checked after the last write only. In the first mapper 4 sequence the unknown
  // selection hides which register gets the 5 and also the mode bit, so $C000 is lost as well. In
  // the second, selecting 7 makes the mode known again: R7 is 2 and $C000 holds piece 30, while R6
  // stays unknown.
  struct Sequence {
    const char* What;
    unsigned Mapper;
    std::vector<Write> Writes;
    std::array<int, 4> Pieces;
  };
  const MaybeByte Unknown;
  // For MMC1 an unknown value may be a data bit or a reset, so afterwards the position in the five
  // writes is unknown too. As the first of five it can load nothing, and the PRG register keeps
  // its 1, pieces 2 and 3. As the fifth write to the control register it either loads a new mode
  // or resets to the fixed-last one, so no window can be told.
  const Sequence Sequences[] = {
      // clang-format off
      {"a bus conflict with an unknown ROM byte keeps the value's zero bits", 34, {{0x8000, 0, Unknown}}, {0, 1, 2, 3}},
      {"a bus conflict ANDs the value with the ROM byte", 34, {{0x8000, 3, 2}}, {8, 9, 10, 11}},
      {"without knowing the ROM byte, a conflicting board's bank is unknown", 34, {{0x8000, 3, Unknown}}, {U, U, U, U}},
      {"a board that may conflict keeps a value the ROM byte agrees with", 2, {{0x8000, 3, 7}}, {6, 7, 30, 31}},
      {"and loses one it does not", 2, {{0x8000, 3, 1}}, {U, U, 30, 31}},
      // clang-format on
      {"an unknown bank selection makes both PRG registers unknown",
       4,
       {{0x8000, 6, {}},
        {0x8001, 1, {}},
        {0x8000, 7, {}},
        {0x8001, 2, {}},
        {0x8000, Unknown, {}},
        {0x8001, 5, {}}},
       {U, U, U, 31}},
      {"a known selection after it makes its register known again",
       4,
       {{0x8000, Unknown, {}}, {0x8001, 5, {}}, {0x8000, 7, {}}, {0x8001, 2, {}}},
       {U, 2, 30, 31}},
      {"an unknown value into MMC1's shift register leaves it unknown until a reset",
       1,
       {{0x8000, 0x80, {}},
        {0xE000, Unknown, {}},
        {0xE000, 1, {}},
        {0xE000, 0, {}},
        {0xE000, 0, {}},
        {0xE000, 0, {}},
        {0xE000, 0, {}}},
       {U, U, 30, 31}},
      {"an unknown value early in the five cannot be the fifth write",
       1,
       {{0x8000, 0x80, {}},
        {0xE000, 1, {}},
        {0xE000, 0, {}},
        {0xE000, 0, {}},
        {0xE000, 0, {}},
        {0xE000, 0, {}},
        {0x8000, 0x80, {}},
        {0xE000, Unknown, {}}},
       {2, 3, 30, 31}},
      {"an unknown fifth write to the control register loses its mode",
       1,
       {{0x8000, 0x80, {}},
        {0x8000, 0, {}},
        {0x8000, 0, {}},
        {0x8000, 0, {}},
        {0x8000, 1, {}},
        {0x8000, 0, {}},
        {0x8000, 0, {}},
        {0x8000, 0, {}},
        {0x8000, 0, {}},
        {0x8000, 0, {}},
        {0x8000, Unknown, {}}},
       {U, U, U, U}},
      {"while a reset keeps the mode it sets",
       1,
       {{0x8000, 0x80, {}}, {0x8000, 0, {}}, {0x8000, 0, {}}, {0xE000, Unknown, {}}},
       {U, U, 30, 31}},
  };
  for (const Sequence& Each : Sequences) {
    SCOPED_TRACE(Each.What);
    // Each sequence starts from a fresh power-on with 256 KB, so a fixed last 16 KB bank shows as
    // pieces 30 and 31.
    BoardState State = PowerOn(*FindBoard(Each.Mapper), 256 * K);
    for (const Write& One : Each.Writes) ApplyWrite(State, One.At, One.Value, One.RomByte);
    EXPECT_EQ(PiecesOf(State), Each.Pieces);
  }
}

// PiecesOf would give U both for RAM and for an unknown bank; WindowsOf tells them apart. With
// mode 3 there are four 8 KB windows, and bit 7 of a bank register chooses ROM: $82 is ROM bank 2,
// while $03 maps RAM. The register for $E000 is not written, so the last bank, 15, stays there
// from power-on.
TEST(Board, Mmc5SaysWhereItMapsItsRam) {
  BoardState State = PowerOn(*FindBoard(5), 128 * K);
  for (const auto& [At, Value] :
       Writes{{0x5100, 3}, {0x5114, 0x82}, {0x5115, 0x03}, {0x5116, 0x84}})
    ApplyWrite(State, At, Value, std::nullopt);
  const std::vector<BoardWindow> Windows = WindowsOf(State);
  // Has to be an ASSERT, since the lines below index the four windows.
  ASSERT_EQ(Windows.size(), 4u);
  EXPECT_EQ(Windows[0].Bank, 2u);
  EXPECT_TRUE(Windows[1].Ram);
  EXPECT_FALSE(Windows[1].Bank);
  EXPECT_EQ(Windows[2].Bank, 4u);
  EXPECT_EQ(Windows[3].Bank, 15u);
}
}  // namespace

namespace {
// Past the end of a PRG of three banks the board's wiring decides, which the image cannot say.
TEST(Board, ABankPastTheEndOfAnOddSizedPrgIsNotTold) {
  BoardState State = PowerOn(*FindBoard(2), 48 * K);
  // The ROM byte passed equals the value, here and in the next write, so no bus conflict can make
  // the latch unknown. Bank 2 is the last of the three and appears in both halves.
  ApplyWrite(State, 0x8000, 2, 2);
  EXPECT_EQ(PiecesOf(State), (std::array<int, 4>{4, 5, 4, 5}));
  // The latch is known to hold 3, but there is no bank 3. The model does not wrap it, as it does 9
  // on a 128 KB board; only the switched window becomes unknown, and the fixed one keeps pieces 4
  // and 5.
  ApplyWrite(State, 0x8000, 3, 3);
  EXPECT_EQ(PiecesOf(State), (std::array<int, 4>{U, U, 4, 5}));
}
}  // namespace
