// What the analysis knows of RAM and the stack against the 6502 of the test support: for every
// opcode that goes on to the next instruction, from concrete states of which the abstract one
// knows some registers, flags, RAM bytes and pushed values, whatever it knows after the
// instruction is what the CPU left: its registers, every RAM byte it claims, every value on the
// top of the stack. Then the rules a walk rests on, one table, and the join's bound.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "Bus.h"
#include "CpuRows.h"
#include "Nmos6502.h"
#include "OpcodeMap.h"
#include "RamState.h"

namespace {
// 2 KB of RAM mirrored to $1FFF, as the console wires it; flat memory above.
class MirroredBus : public Bus {
 public:
  std::uint8_t Read(std::uint16_t At) override { return At < 0x2000 ? Ram[At % 0x800] : High[At]; }
  void Write(std::uint16_t At, std::uint8_t Value) override {
    (At < 0x2000 ? Ram[At % 0x800] : High[At]) = Value;
  }
  std::array<std::uint8_t, 0x800> Ram{};
  std::array<std::uint8_t, 0x10000> High{};
};

FlagState FlagIn(std::uint8_t P, std::uint8_t Bit) { return KnownAs((P & Bit) != 0); }

std::string Wrong(const CpuState& Cpu, const RamState& Ram, const CpuRegisters& R,
                  MirroredBus& Board) {
  std::string Found;
  const auto Register = [&](const char* Name, const KnownByte& Known, std::uint8_t Value) {
    if (Known.Known && Known.Value != Value) Found += std::string(Name) + " ";
  };
  const auto FlagCheck = [&](const char* Name, FlagState Known, std::uint8_t Bit) {
    if (Known != FlagState::Unknown && Known != FlagIn(R.P, Bit)) Found += std::string(Name) + " ";
  };
  Register("A", Cpu.A, R.A);
  Register("X", Cpu.X, R.X);
  Register("Y", Cpu.Y, R.Y);
  FlagCheck("N", Cpu.N, StatusBit::N);
  FlagCheck("Z", Cpu.Z, StatusBit::Z);
  FlagCheck("C", Cpu.C, StatusBit::C);
  FlagCheck("V", Cpu.V, StatusBit::V);
  for (std::uint8_t Each = 0; Each < Ram.Count; ++Each)
    if (Board.Ram[Ram.Bytes[Each].Address] != Ram.Bytes[Each].Value)
      Found += "RAM $" + std::to_string(Ram.Bytes[Each].Address) + " ";
  for (std::size_t Depth = 0; Depth < Ram.Depth; ++Depth) {
    const KnownByte Top = Pushed(Ram, Depth);
    if (Top.Known && Top.Value != Board.Ram[0x100 + ((R.S + 1 + Depth) & 0xFF)])
      Found += "stack " + std::to_string(Depth) + " ";
  }
  return Found;
}

TEST(RamState, EveryOpcodeKeepsWhatTheCpuStores) {
  std::mt19937 Random(2027);
  const auto Pick = [&](std::initializer_list<unsigned> Choices) {
    const auto Index = static_cast<std::size_t>(Random() % (Choices.size() + 1));
    return Index < Choices.size() ? *(Choices.begin() + Index)
                                  : static_cast<unsigned>(Random() % 256);
  };
  // The RAM bytes the abstract state may know: the operands below point at them.
  constexpr std::array<unsigned, 12> Pool{0x00,  0x01,  0x10,  0x11,  0x12,  0xFF,
                                          0x300, 0x310, 0x311, 0x3FF, 0x400, 0x7FF};
  constexpr std::uint16_t At = 0x8000;
  for (unsigned Opcode = 0; Opcode < 256; ++Opcode) {
    if (CpuRows[Opcode].Goes != Flow::Continue) continue;  // the walk's own: calls, returns...
    for (int Trial = 0; Trial < 500; ++Trial) {
      MirroredBus Board;
      for (std::uint8_t& Each : Board.Ram) Each = static_cast<std::uint8_t>(Pick({0, 0x10, 0xFF}));
      Board.High[At] = static_cast<std::uint8_t>(Opcode);
      Board.High[At + 1] = static_cast<std::uint8_t>(Pick({0x00, 0x10, 0x11, 0xFF}));
      Board.High[At + 2] = static_cast<std::uint8_t>(Pick({0x00, 0x01, 0x03, 0x08, 0x0B, 0x20}));
      Nmos6502 Cpu(Board);
      Cpu.Registers = {static_cast<std::uint8_t>(Pick({0x00, 0x80, 0xFF})),
                       static_cast<std::uint8_t>(Pick({0x00, 0x01, 0x10})),
                       static_cast<std::uint8_t>(Pick({0x00, 0x01, 0x10})),
                       static_cast<std::uint8_t>(Pick({0x00, 0x02, 0xFF})),
                       static_cast<std::uint8_t>(Random()),
                       At};
      const auto Forget = static_cast<unsigned>(Random());
      CpuState Known;
      const auto Seen = [&](std::uint8_t Value, unsigned Bit) {
        return KnownByte{!(Forget >> Bit & 1), Forget >> Bit & 1 ? Byte{0} : Value};
      };
      const auto FlagSeen = [&](std::uint8_t Status, unsigned Bit) {
        return Forget >> Bit & 1 ? FlagState::Unknown : FlagIn(Cpu.Registers.P, Status);
      };
      Known.A = Seen(Cpu.Registers.A, 0);
      Known.X = Seen(Cpu.Registers.X, 1);
      Known.Y = Seen(Cpu.Registers.Y, 2);
      Known.N = FlagSeen(StatusBit::N, 3);
      Known.Z = FlagSeen(StatusBit::Z, 4);
      Known.C = FlagSeen(StatusBit::C, 5);
      Known.V = FlagSeen(StatusBit::V, 6);
      RamState Ram;
      for (const unsigned Address : Pool)
        if (Random() % 2) WriteRam(Ram, Address, {true, Board.Ram[Address]});
      const std::size_t Depth = Random() % (StackKept + 1);
      for (std::size_t Each = Depth; Each-- > 0;) {  // the deepest first
        const std::uint8_t Value = Board.Ram[0x100 + ((Cpu.Registers.S + 1 + Each) & 0xFF)];
        Push(Ram, Random() % 4 ? KnownByte{true, Value} : KnownByte{});
      }
      ASSERT_EQ(Wrong(Known, Ram, Cpu.Registers, Board), "") << "the set-up";
      const CpuRegisters Was = Cpu.Registers;
      const unsigned Operand =
          InstructionLengths[Opcode] == 3
              ? static_cast<unsigned>(Board.High[At + 1] | Board.High[At + 2] << 8)
              : Board.High[At + 1];
      Execute(Known, Ram, static_cast<Byte>(Opcode), Operand);
      Cpu.Step();
      ASSERT_EQ(Wrong(Known, Ram, Cpu.Registers, Board), "")
          << "opcode $" << std::hex << Opcode << " operand $" << Operand << " A=" << +Was.A
          << " X=" << +Was.X << " Y=" << +Was.Y << " S=" << +Was.S << " forgetting " << Forget;
    }
  }
}

constexpr KnownByte Any{};
constexpr KnownByte Is(Byte Value) { return {true, Value}; }

RamState Holding(std::initializer_list<RamByte> Bytes, std::initializer_list<KnownByte> Stack) {
  RamState Made;
  for (const RamByte& Each : Bytes) WriteRam(Made, Each.Address, Is(Each.Value));
  for (const KnownByte& Each : Stack) Push(Made, Each);
  return Made;
}

// What the walk's precision and soundness rest on, one instruction each.
TEST(RamState, WhatAStoreKeepsAndForgets) {
  CpuState X10;
  X10.X = Is(0x10);
  CpuState A5;
  A5.A = Is(0x05);
  const struct {
    const char* What;
    Byte Opcode;
    unsigned Operand;
    CpuState Cpu;
    RamState Before, After;
  } Cases[] = {
      {"STA zp of a known A", 0x85, 0x10, A5, {}, Holding({{0x10, 5}}, {})},
      {"STA of an unknown A forgets the byte", 0x85, 0x10, {}, Holding({{0x10, 5}}, {}), {}},
      {"a mirror is the same byte", 0x8D, 0x1810, A5, {}, Holding({{0x10, 5}}, {})},
      {"STA abs,X with X unknown forgets its 256 bytes, no others",
       0x9D,
       0x0300,
       {},
       Holding({{0x2FF, 1}, {0x300, 2}, {0x3FF, 3}, {0x400, 4}}, {}),
       Holding({{0x2FF, 1}, {0x400, 4}}, {})},
      {"STA zp,X with X unknown forgets page zero",
       0x95,
       0x10,
       {},
       Holding({{0x00, 1}, {0xFF, 2}, {0x200, 3}}, {}),
       Holding({{0x200, 3}}, {})},
      {"STA abs,X with X known hits one byte", 0x9D, 0x0300, X10,
       Holding({{0x300, 1}, {0x310, 2}}, {}), Holding({{0x300, 1}}, {})},
      {"STA (zp),Y through an unknown pointer forgets all of RAM and the pushes",
       0x91,
       0x20,
       {},
       Holding({{0x10, 1}, {0x700, 2}}, {Is(7)}),
       Holding({}, {Any})},
      {"a store into the stack page forgets the pushes, not RAM", 0x8D, 0x01F0, A5,
       Holding({{0x10, 1}}, {Is(7), Is(8)}), Holding({{0x10, 1}}, {Any, Any})},
      {"PRG RAM and the registers are not RAM", 0x8D, 0x6000, A5, {}, {}},
      {"INC of a known byte knows the new one",
       0xE6,
       0x10,
       {},
       Holding({{0x10, 0xFF}}, {}),
       Holding({{0x10, 0x00}}, {})},
      {"PHA pushes A", 0x48, 0, A5, Holding({}, {Is(1)}), Holding({}, {Is(1), Is(5)})},
      {"past the kept pushes the deepest goes", 0x48, 0, A5,
       Holding({}, {Is(1), Is(2), Is(3), Is(4)}), Holding({}, {Is(2), Is(3), Is(4), Is(5)})},
      {"PLA pulls the top", 0x68, 0, {}, Holding({}, {Is(1), Is(2)}), Holding({}, {Is(1)})},
      {"TXS: nothing is known of the top", 0x9A, 0, {}, Holding({}, {Is(1)}), {}},
  };
  for (const auto& Case : Cases) {
    CpuState Cpu = Case.Cpu;
    RamState Ram = Case.Before;
    Execute(Cpu, Ram, Case.Opcode, Case.Operand);
    Ram.FromRam = 0;  // the registers' marks: ALoadGivesTheRegisterButNoFlag
    EXPECT_EQ(Ram, Case.After) << Case.What;
  }
  // Only as many bytes as are kept: the oldest store goes first.
  RamState Full;
  for (unsigned Each = 0; Each <= RamBytesKept; ++Each) WriteRam(Full, 0x10 + Each, Is(1));
  EXPECT_FALSE(ReadRam(Full, 0x10).Known);
  EXPECT_TRUE(ReadRam(Full, 0x10 + RamBytesKept).Known);
}

// A value from RAM or the stack, and what is computed from it, is known but sets no flag; an
// immediate sets them again.
TEST(RamState, ALoadGivesTheRegisterButNoFlag) {
  CpuState Cpu;
  RamState Ram = Holding({{0x10, 0x00}}, {Is(0x80)});
  const struct {
    Byte Opcode;
    unsigned Operand;
    KnownByte A, X;
    FlagState Z;
  } Steps[] = {
      {0xA5, 0x10, Is(0x00), Any, FlagState::Unknown},       // lda $10
      {0xC9, 0x00, Is(0x00), Any, FlagState::Unknown},       // cmp #0
      {0xAA, 0, Is(0x00), Is(0x00), FlagState::Unknown},     // tax
      {0xE8, 0, Is(0x00), Is(0x01), FlagState::Unknown},     // inx
      {0xA9, 0x00, Is(0x00), Is(0x01), FlagState::Set},      // lda #0
      {0xE0, 0x01, Is(0x00), Is(0x01), FlagState::Unknown},  // cpx #1: X is still from RAM
      {0xA2, 0x01, Is(0x00), Is(0x01), FlagState::Clear},    // ldx #1
      {0x68, 0, Is(0x80), Is(0x01), FlagState::Unknown},     // pla: pulled, no flag either
  };
  for (const auto& Each : Steps) {
    Execute(Cpu, Ram, Each.Opcode, Each.Operand);
    EXPECT_EQ(Cpu.A, Each.A) << "opcode $" << std::hex << +Each.Opcode;
    EXPECT_EQ(Cpu.X, Each.X) << "opcode $" << std::hex << +Each.Opcode;
    EXPECT_EQ(Cpu.Z, Each.Z) << "opcode $" << std::hex << +Each.Opcode;
  }
}

// The join keeps what both ways in agree on: bytes in any order of their stores, the common top
// of the stack. A chain of joins changes the state at most RamChanges times.
TEST(RamState, JoinKeepsTheAgreedAndIsBounded) {
  const RamState One = Holding({{0x10, 1}, {0x11, 2}, {0x12, 3}}, {Is(4), Is(5), Is(6)});
  const RamState Other = Holding({{0x12, 3}, {0x11, 9}, {0x10, 1}}, {Is(5), Is(7)});
  const RamState Both = Join(One, Other);
  EXPECT_EQ(Both.Count, 2);
  EXPECT_EQ(ReadRam(Both, 0x10), Is(1));
  EXPECT_EQ(ReadRam(Both, 0x12), Is(3));
  EXPECT_FALSE(ReadRam(Both, 0x11).Known);
  EXPECT_EQ(Both.Depth, 2);
  EXPECT_EQ(Pushed(Both, 1), Is(5));
  EXPECT_FALSE(Pushed(Both, 0).Known);
  EXPECT_EQ(Join(One, One), One);

  std::mt19937 Random(5);
  const auto AnyState = [&] {
    RamState Made;
    for (unsigned Each = 0; Each < RamBytesKept; ++Each)
      if (Random() % 4)
        WriteRam(Made, static_cast<unsigned>(0x10 + Random() % 12),
                 Is(static_cast<Byte>(Random() % 2)));
    const std::size_t Depth = Random() % (StackKept + 1);
    for (std::size_t Each = 0; Each < Depth; ++Each)
      Push(Made, Random() % 3 ? Is(static_cast<Byte>(Random() % 2)) : Any);
    return Made;
  };
  for (int Chain = 0; Chain < 2000; ++Chain) {
    RamState Joined = AnyState();
    std::size_t Changes = 0;
    for (int Step = 0; Step < 40; ++Step) {
      const RamState Next = Join(Joined, AnyState());
      if (!(Next == Joined)) ++Changes;
      Joined = Next;
    }
    ASSERT_LE(Changes, RamChanges);
  }
}
}  // namespace
