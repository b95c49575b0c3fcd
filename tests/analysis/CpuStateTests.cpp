// The analysis's CPU state against the 6502 of the test support: for every opcode, from many
// concrete states (random ones and the edge values), whatever the abstract transfer says it
// knows after the instruction is what the CPU computed, on both edges of every branch. Then the
// cases the analysis's precision rests on, one table, and the join's bound.

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "CpuRows.h"
#include "CpuState.h"
#include "Nmos6502.h"
#include "OpcodeRows.h"

namespace {
class FlatBus : public Bus {
 public:
  std::uint8_t Read(std::uint16_t At) override { return Memory[At]; }
  void Write(std::uint16_t At, std::uint8_t Value) override { Memory[At] = Value; }
  std::array<std::uint8_t, 65536> Memory{};
};

constexpr std::array<std::uint8_t, 8> EdgeValues{0x00, 0x01, 0x40, 0x7F, 0x80, 0x81, 0xFE, 0xFF};

FlagState FlagIn(std::uint8_t P, std::uint8_t Bit) { return KnownAs((P & Bit) != 0); }

// The concrete registers seen with some of their values forgotten (Forget's bits: A X Y N Z C V).
CpuState Abstract(const CpuRegisters& R, unsigned Forget) {
  const auto Register = [&](std::uint8_t Value, unsigned Bit) {
    return KnownByte{!(Forget >> Bit & 1), Forget >> Bit & 1 ? Byte{0} : Value};
  };
  const auto FlagSeen = [&](std::uint8_t Status, unsigned Bit) {
    return Forget >> Bit & 1 ? FlagState::Unknown : FlagIn(R.P, Status);
  };
  return {FlagSeen(StatusBit::N, 3), FlagSeen(StatusBit::Z, 4), FlagSeen(StatusBit::C, 5),
          FlagSeen(StatusBit::V, 6), Register(R.A, 0),          Register(R.X, 1),
          Register(R.Y, 2)};
}

// Empty when State holds the concrete registers; else what it gets wrong.
std::string Disagreement(const CpuState& State, const CpuRegisters& R) {
  std::string Wrong;
  const auto Register = [&](const char* Name, const KnownByte& Known, std::uint8_t Value) {
    if (Known.Known && Known.Value != Value) Wrong += std::string(Name) + " ";
  };
  const auto FlagCheck = [&](const char* Name, FlagState Known, std::uint8_t Bit) {
    if (Known != FlagState::Unknown && Known != FlagIn(R.P, Bit)) Wrong += std::string(Name) + " ";
  };
  Register("A", State.A, R.A);
  Register("X", State.X, R.X);
  Register("Y", State.Y, R.Y);
  FlagCheck("N", State.N, StatusBit::N);
  FlagCheck("Z", State.Z, StatusBit::Z);
  FlagCheck("C", State.C, StatusBit::C);
  FlagCheck("V", State.V, StatusBit::V);
  return Wrong;
}

TEST(CpuState, EveryOpcodeHoldsWhatTheCpuComputes) {
  std::mt19937 Random(22);
  const auto AnyByte = [&] {
    const unsigned Pick = Random() % 16;  // half edge values, half anything
    return Pick < 8 ? EdgeValues[Pick] : static_cast<std::uint8_t>(Random());
  };
  constexpr std::uint16_t At = 0x0400;
  FlatBus Board;  // random bytes wherever an operand may point; the instructions write some
  for (std::uint8_t& Each : Board.Memory) Each = static_cast<std::uint8_t>(Random());
  for (unsigned Opcode = 0; Opcode < 256; ++Opcode) {
    for (int Trial = 0; Trial < 3000; ++Trial) {
      Board.Memory[At] = static_cast<std::uint8_t>(Opcode);
      Board.Memory[At + 1] = AnyByte();
      Board.Memory[At + 2] = AnyByte();
      // A branch by 0 lands where it falls through; the edges are told apart by PC.
      if (CpuRows[Opcode].Goes == Flow::Branch && Board.Memory[At + 1] == 0)
        Board.Memory[At + 1] = 1;
      Nmos6502 Cpu(Board);
      Cpu.Registers = {AnyByte(), AnyByte(), AnyByte(), AnyByte(), AnyByte(), At};
      const unsigned Operand = Board.Memory[At + 1] | static_cast<unsigned>(Board.Memory[At + 2])
                                                          << 8;
      const unsigned Forget = Random() % 128;
      const CpuState Before = Abstract(Cpu.Registers, Forget);
      const CpuState After = Transfer(Before, static_cast<Byte>(Opcode), Operand);
      const CpuRegisters Was = Cpu.Registers;
      Cpu.Step();
      const CpuRow& Row = CpuRows[Opcode];
      std::string Wrong = Disagreement(After, Cpu.Registers);
      if (Row.Goes == Flow::Branch) {
        const bool Taken = Cpu.Registers.PC != At + 2;
        const BranchKnown Known = Decide(Before, Row.Test);
        if ((Known == BranchKnown::Always && !Taken) || (Known == BranchKnown::Never && Taken))
          Wrong += "decided ";
        Wrong += Disagreement(OnEdge(After, Row.Test, Taken), Cpu.Registers);
      }
      ASSERT_EQ(Wrong, "") << "opcode $" << std::hex << Opcode << " with A=" << +Was.A
                           << " X=" << +Was.X << " Y=" << +Was.Y << " P=" << +Was.P << " operand "
                           << Operand << " forgetting " << Forget;
    }
  }
}

// What the analysis's precision rests on; "?" unknown, "-" not checked.
struct Case {
  const char* What;
  Byte Opcode;
  unsigned Operand;
  CpuState Before;
  CpuState After;
};

constexpr FlagState U = FlagState::Unknown, S = FlagState::Set, Cl = FlagState::Clear;
constexpr KnownByte Any{}, Is00{true, 0x00}, Is55{true, 0x55}, Is80{true, 0x80}, IsFF{true, 0xFF};
constexpr KnownByte Is(Byte Value) { return {true, Value}; }

const Case Cases[] = {
    // clang-format off
    {"LDA # knows A, N, Z", 0xA9, 0x80, {}, {S, Cl, U, U, Is80, Any, Any}},
    {"AND # with A known computes A", 0x29, 0xAA, {U, U, U, U, Is55, Any, Any}, {Cl, S, U, U, Is00, Any, Any}},
    {"AND #0 with A unknown: A is 0", 0x29, 0x00, {}, {Cl, S, U, U, Is00, Any, Any}},
    {"AND # without bit 7, A unknown: N clear", 0x29, 0x7F, {}, {Cl, U, U, U, Any, Any, Any}},
    {"AND #$80, A unknown: nothing known", 0x29, 0x80, {}, {U, U, U, U, Any, Any, Any}},
    {"ORA # with bit 7, A unknown: N set, Z clear", 0x09, 0x80, {}, {S, Cl, U, U, Any, Any, Any}},
    {"EOR # with A unknown: nothing known", 0x49, 0xFF, {}, {}},
    {"TAX copies A and its flags", 0xAA, 0, {U, U, S, S, Is00, Any, Any}, {Cl, S, S, S, Is00, Is00, Any}},
    {"TAX of an unknown A loses X", 0xAA, 0, {S, Cl, U, U, Any, Is55, Any}, {U, U, U, U, Any, Any, Any}},
    {"TYA", 0x98, 0, {U, U, U, U, Any, Any, IsFF}, {S, Cl, U, U, IsFF, Any, IsFF}},
    {"TSX: S is not tracked", 0xBA, 0, {S, S, S, S, Is00, Is00, Is00}, {U, U, S, S, Is00, Any, Is00}},
    {"TXS changes no flag", 0x9A, 0, {S, S, S, S, Is00, Is00, Is00}, {S, S, S, S, Is00, Is00, Is00}},
    {"PLP: every flag pulled", 0x28, 0, {S, S, S, S, Is00, Is00, Is00}, {U, U, U, U, Is00, Is00, Is00}},
    {"RTI: every flag pulled", 0x40, 0, {S, S, S, S, Is00, Is00, Is00}, {U, U, U, U, Is00, Is00, Is00}},
    {"PLA: A unknown", 0x68, 0, {Cl, Cl, S, S, Is55, Any, Any}, {U, U, S, S, Any, Any, Any}},
    {"LAX zero page: A, X unknown", 0xA7, 0x10, {Cl, Cl, S, S, Is55, Is55, Any}, {U, U, S, S, Any, Any, Any}},
    {"LXA #: unstable, unknown", 0xAB, 0x00, {Cl, Cl, S, S, Is55, Is55, Any}, {U, U, S, S, Any, Any, Any}},
    {"ANE #: unstable, unknown", 0x8B, 0x00, {Cl, Cl, S, S, Is55, Is55, Any}, {U, U, S, S, Any, Is55, Any}},
    {"LSR A, A unknown: N clear", 0x4A, 0, {S, S, S, S, Any, Any, Any}, {Cl, U, U, S, Any, Any, Any}},
    {"ASL A of $80: 0, carry", 0x0A, 0, {U, U, U, U, Is80, Any, Any}, {Cl, S, S, U, Is00, Any, Any}},
    {"ROR A brings the carry into bit 7", 0x6A, 0, {U, U, S, U, Any, Any, Any}, {S, Cl, U, U, Any, Any, Any}},
    {"CMP #0 sets C", 0xC9, 0x00, {}, {U, U, S, U, Any, Any, Any}},
    {"CPX # with X known", 0xE0, 0x10, {U, U, U, U, Any, Is(0x10), Any}, {Cl, S, S, U, Any, Is(0x10), Any}},
    {"ADC # exact when A and C known", 0x69, 0x01, {U, U, Cl, U, Is(0x7F), Any, Any}, {S, Cl, Cl, S, Is80, Any, Any}},
    {"ADC # without C: unknown", 0x69, 0x01, {U, U, U, U, Is(0x7F), Any, Any}, {}},
    {"SBC #$EB the same as $E9", 0xEB, 0x01, {U, U, S, U, Is00, Any, Any}, {S, Cl, Cl, Cl, IsFF, Any, Any}},
    {"INX wraps", 0xE8, 0, {}, {}},
    {"DEY to 0", 0x88, 0, {U, U, U, U, Any, Any, Is(0x01)}, {Cl, S, U, U, Any, Any, Is00}},
    {"BIT: N, V from memory, Z from A & M", 0x24, 0x10, {S, S, S, S, Is00, Any, Any}, {U, S, S, U, Is00, Any, Any}},
    {"ANC # copies N into C", 0x0B, 0x80, {U, U, U, U, IsFF, Any, Any}, {S, Cl, S, U, Is80, Any, Any}},
    {"AXS #", 0xCB, 0x01, {U, U, U, U, IsFF, Is(0x0F), Any}, {Cl, Cl, S, U, IsFF, Is(0x0E), Any}},
    {"CLC, SEC, CLV", 0x18, 0, {S, S, S, S, Any, Any, Any}, {S, S, Cl, S, Any, Any, Any}},
    {"STA changes nothing", 0x8D, 0x2000, {S, S, S, S, Is55, Is55, Is55}, {S, S, S, S, Is55, Is55, Is55}},
    // clang-format on
};

std::string Text(const CpuState& State) {
  const auto F = [](FlagState Flag) {
    return Flag == FlagState::Unknown ? "?" : Flag == FlagState::Set ? "1" : "0";
  };
  const auto R = [](const KnownByte& Byte) {
    return Byte.Known ? std::to_string(Byte.Value) : std::string("?");
  };
  return std::string("N") + F(State.N) + " Z" + F(State.Z) + " C" + F(State.C) + " V" + F(State.V) +
         " A" + R(State.A) + " X" + R(State.X) + " Y" + R(State.Y);
}

TEST(CpuState, TransferTable) {
  for (const Case& Each : Cases)
    EXPECT_EQ(Text(Transfer(Each.Before, Each.Opcode, Each.Operand)), Text(Each.After))
        << Each.What;
}

TEST(CpuState, BranchEdgesLearnTheTestedFlag) {
  // bne L: taken means Z clear, falling through Z set; so a beq right after is always taken there.
  const BranchTest Bne = CpuRows[0xD0].Test, Beq = CpuRows[0xF0].Test;
  EXPECT_EQ(OnEdge(NothingKnown, Bne, false).Z, FlagState::Set);
  EXPECT_EQ(OnEdge(NothingKnown, Bne, true).Z, FlagState::Clear);
  EXPECT_EQ(Decide(OnEdge(NothingKnown, Bne, false), Beq), BranchKnown::Always);
  EXPECT_EQ(Decide(OnEdge(NothingKnown, Bne, false), Bne), BranchKnown::Never);
  EXPECT_EQ(Decide(NothingKnown, Bne), BranchKnown::Either);
  // The nestest case: lda #$55 / and #$AA / bne is never taken.
  const CpuState AfterAnd = Transfer(Transfer(NothingKnown, 0xA9, 0x55), 0x29, 0xAA);
  EXPECT_EQ(Decide(AfterAnd, Bne), BranchKnown::Never);
}

int KnownCount(const CpuState& State) {
  int Count = 0;
  for (const FlagState Each : {State.N, State.Z, State.C, State.V})
    Count += Each != FlagState::Unknown;
  for (const KnownByte& Each : {State.A, State.X, State.Y}) Count += Each.Known;
  return Count;
}

// The bound the analysis states: joining only loses knowledge, and a join that changes a state
// loses at least one of its StateChanges known things.
TEST(CpuState, JoinOnlyLosesKnowledge) {
  std::mt19937 Random(7);
  const auto AnyState = [&] {
    const auto Flag = [&] { return static_cast<FlagState>(Random() % 3); };
    const auto Reg = [&] {
      return Random() % 2 ? KnownByte{true, static_cast<Byte>(Random() % 3)} : KnownByte{};
    };
    return CpuState{Flag(), Flag(), Flag(), Flag(), Reg(), Reg(), Reg()};
  };
  for (int Trial = 0; Trial < 10000; ++Trial) {
    const CpuState One = AnyState(), Other = AnyState();
    const CpuState Joined = Join(One, Other);
    EXPECT_EQ(Joined, Join(Other, One));
    EXPECT_EQ(Join(Joined, One), Joined);
    EXPECT_LE(KnownCount(One), StateChanges);
    if (!(Joined == One)) {
      EXPECT_LT(KnownCount(Joined), KnownCount(One));
    }
  }
}
}  // namespace

namespace {
// The CPU rows beside the opcode rows: the four kinds of walk the Load knows are the CPU's own
// (a branch testing the same flag the same way), and an indexed operand reads its index.
TEST(CpuRows, AgreeWithTheOpcodeRows) {
  for (unsigned Opcode = 0; Opcode < 256; ++Opcode) {
    const CpuRow& Cpu = CpuRows[Opcode];
    const OpcodeRow& Row = OpcodeRows[Opcode];
    const WalkAction Walk = Row.Walk.Action;
    EXPECT_EQ(Walk == WalkAction::Branch, Cpu.Goes == Flow::Branch) << std::hex << Opcode;
    EXPECT_EQ(Walk == WalkAction::Call, Cpu.Goes == Flow::Call) << std::hex << Opcode;
    EXPECT_EQ(Walk == WalkAction::Jump, Cpu.Goes == Flow::Jump) << std::hex << Opcode;
    EXPECT_EQ(Walk == WalkAction::Return,
              Cpu.Goes == Flow::Return || Cpu.Goes == Flow::ReturnFromInterrupt)
        << std::hex << Opcode;
    if (Cpu.Goes == Flow::Branch) {
      CpuState Known;
      FlagOf(Known, Cpu.Test.Tested) = FlagState::Set;
      FlagKnowledge Load{FlagState::Unknown, FlagState::Unknown, FlagState::Unknown,
                         FlagState::Unknown};
      Load.*Row.Walk.Tested = FlagState::Set;
      EXPECT_EQ((FlagKnowledge{Known.N, Known.Z, Known.C, Known.V}), Load) << std::hex << Opcode;
      EXPECT_EQ(Cpu.Test.TakenWhenSet, Row.Walk.TakenWhen == FlagState::Set) << std::hex << Opcode;
    }
    const OperandForm Form = Row.Form;
    const bool ByX = Form == OperandForm::ZeroPageX || Form == OperandForm::AbsoluteX ||
                     Form == OperandForm::IndirectX;
    const bool ByY = Form == OperandForm::ZeroPageY || Form == OperandForm::AbsoluteY ||
                     Form == OperandForm::IndirectY;
    EXPECT_TRUE(!ByX || (Cpu.Reads & Register::X)) << std::hex << Opcode;
    EXPECT_TRUE(!ByY || (Cpu.Reads & Register::Y)) << std::hex << Opcode;
  }
}
}  // namespace
