// Pseudo-random banks from a fixed seed, each traced three times in a row on one state so that
// the flag knowledge one trace leaves decides branches in the next. The mixtures lean towards
// what steers the walk: branches, JSR and JMP into the code, RTS and RTI, and instructions that
// make flags known or unknown; a share of wholly random bytes brings in every other opcode.

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "TracerComparison.h"

namespace {

// std::mt19937's sequence is fixed by the standard; the reductions below are our own, so every
// platform builds the same banks.
class RandomSource {
 public:
  explicit RandomSource(std::uint32_t Seed) : Engine(Seed) {}
  unsigned Below(unsigned Count) { return static_cast<unsigned>(Engine() % Count); }
  bool Percent(unsigned Chance) { return Below(100) < Chance; }
  Byte AnyByte() { return static_cast<Byte>(Engine() & 0xFF); }
  // Any byte but JSR and JMP: their random targets would mostly lie below the bank, and each
  // walk there passes up to 48 KB of zero bytes one at a time in the plain trace.
  Byte LooseByte() {
    const Byte Value = AnyByte();
    return Value == 0x20 || Value == 0x4C ? Byte{0xEA} : Value;
  }
  template <typename T, std::size_t N>
  T Pick(const std::array<T, N>& Choices) {
    return Choices[Below(static_cast<unsigned>(N))];
  }

 private:
  std::mt19937 Engine;
};

constexpr std::array<Byte, 8> BranchOpcodes = {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0};
// CLC SEC CLV INX DEX LSR A ROL A, then the immediate ones: LDA LDX LDY AND ORA CMP ADC.
constexpr std::array<Byte, 7> ImpliedFlagSetters = {0x18, 0x38, 0xB8, 0xE8, 0xCA, 0x4A, 0x2A};
constexpr std::array<Byte, 7> ImmediateFlagSetters = {0xA9, 0xA2, 0xA0, 0x29, 0x09, 0xC9, 0x69};
constexpr std::array<Byte, 6> TellingOperands = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x40};
// Just below the bank, so that a short run of zero bytes leads into it, and the bank's edges.
constexpr std::array<Address, 5> EdgeTargets = {0xBFF8, 0xBFFF, 0xBF00, 0xC000, 0xFFF0};
// Into the vectors and past the end of the address space: the walk goes round through all the
// zero bytes, which the plain trace passes one at a time, so only some banks do this.
constexpr std::array<Address, 4> WrappingTargets = {0xFFFA, 0xFFFE, 0xFFFF, 0x0000};

struct Mixture {
  unsigned Branch, Call, Jump, Return, FlagSetter, AnyBytes, Nop;
  unsigned Total() const { return Branch + Call + Jump + Return + FlagSetter + AnyBytes + Nop; }
};

class BankBuilder {
 public:
  BankBuilder(RandomSource& Source, TraceState& Cpu) : Random(Source), Memory(Cpu.Memory) {}

  void Build() {
    Mix = {20 + Random.Below(40), 2 + Random.Below(10), 2 + Random.Below(8), 2 + Random.Below(10),
           10 + Random.Below(30), Random.Below(30),     Random.Below(20)};
    Wraps = Random.Percent(5);
    const unsigned Size = Random.Below(100);
    const unsigned Length = Size < 1    ? 0x3FFA
                            : Size < 10 ? 1024 + Random.Below(1024)
                                        : 16 + Random.Below(500);
    First = static_cast<Address>(0xC000 + Random.Below(0x3FFA - Length + 1));
    Last = static_cast<Address>(First + Length - 1);

    const bool RandomFiller = Random.Percent(25);
    for (unsigned At = 0xC000; At <= 0xFFFF; ++At)
      Memory[At] = RandomFiller ? Random.LooseByte() : Byte{0x60};
    if (!Wraps) std::fill(&Memory[0xFFF0], &Memory[0xFFFA], Byte{0x60});  // walks end there
    for (unsigned At = First; At <= Last;) At += EmitInstruction(static_cast<Address>(At));

    SetVector(0xFFFA);
    SetVector(0xFFFC);
    SetVector(0xFFFE);
  }

 private:
  // Writes one instruction at At, cut off at the end of the window; returns its length.
  unsigned EmitInstruction(Address At) {
    Starts.push_back(At);
    unsigned Roll = Random.Below(Mix.Total());
    const auto Take = [&Roll](unsigned Weight) {
      if (Roll < Weight) return true;
      Roll -= Weight;
      return false;
    };
    if (Take(Mix.Branch)) {
      const bool Near = Random.Percent(70);
      const Byte Offset = Near ? static_cast<Byte>(Random.Below(33) - 16) : Random.AnyByte();
      return Write(At, {Random.Pick(BranchOpcodes), Offset});
    }
    if (Take(Mix.Call)) return WriteWithTarget(At, 0x20);
    if (Take(Mix.Jump)) return WriteWithTarget(At, 0x4C);
    if (Take(Mix.Return)) return Write(At, {Random.Percent(80) ? Byte{0x60} : Byte{0x40}});
    if (Take(Mix.FlagSetter)) {
      if (Random.Percent(40)) return Write(At, {Random.Pick(ImpliedFlagSetters)});
      const Byte Operand = Random.Percent(70) ? Random.Pick(TellingOperands) : Random.AnyByte();
      return Write(At, {Random.Pick(ImmediateFlagSetters), Operand});
    }
    if (Take(Mix.AnyBytes))
      return Write(At, {Random.LooseByte(), Random.LooseByte(), Random.LooseByte()});
    return Write(At, {0xEA});
  }

  unsigned WriteWithTarget(Address At, Byte Opcode) {
    const Address Target = ChooseTarget();
    return Write(At, {Opcode, static_cast<Byte>(Target & 0xFF), static_cast<Byte>(Target >> 8)});
  }

  // Mostly an address in the window, often one where an instruction was written.
  Address ChooseTarget() {
    const unsigned Roll = Random.Below(100);
    if (Roll < 2) return Wraps ? Random.Pick(WrappingTargets) : Random.Pick(EdgeTargets);
    if (Roll < 10) return static_cast<Address>(0xC000 + Random.Below(0x4000));
    if (Roll < 60 && !Starts.empty())
      return Starts[Random.Below(static_cast<unsigned>(Starts.size()))];
    return static_cast<Address>(First + Random.Below(static_cast<unsigned>(Last - First) + 1u));
  }

  // The window ends at $FFF9 at the latest, so nothing here runs into the vectors.
  unsigned Write(Address At, std::initializer_list<Byte> Bytes) {
    unsigned Where = At;
    for (const Byte Value : Bytes)
      if (Where <= Last) Memory[Where++] = Value;
    return static_cast<unsigned>(Bytes.size());
  }

  void SetVector(Address Where) {
    const unsigned Roll = Random.Below(100);
    Address Target = ChooseTarget();
    if (Roll < 10) Target = static_cast<Address>(Memory[0xFFFA] | Memory[0xFFFB] << 8);
    Memory[Where] = static_cast<Byte>(Target & 0xFF);
    Memory[static_cast<Address>(Where + 1)] = static_cast<Byte>(Target >> 8);
  }

  RandomSource& Random;
  std::array<Byte, AddressSpaceSize>& Memory;
  Mixture Mix{};
  bool Wraps = false;
  Address First = 0xC000;
  Address Last = 0xC000;
  std::vector<Address> Starts;
};

using TracerRandomBankTest = TracerComparisonTest;

// Filling the table would take the plain trace minutes when its blocks go round the address
// space: of such a trace only the first blocks are compared.
std::size_t BlocksToCompare(const TraceReport& Report) {
  return Report.TableFull ? 4 : BlockCapacity;
}

TEST_F(TracerRandomBankTest, ThreeTracesInARowMatchThePlainTrace) {
  constexpr int BankCount = 300;
  constexpr FlagState States[] = {FlagState::Clear, FlagState::Set, FlagState::Unknown};
  RandomSource Random(20240611);
  int FullTables = 0;
  const auto Before = std::make_unique<TraceState>();
  for (int Bank = 0; Bank < BankCount && !HasFailure(); ++Bank) {
    Cpu = std::make_unique<TraceState>();
    BankBuilder(Random, *Cpu).Build();
    Cpu->Flags = {States[Random.Below(3)], States[Random.Below(3)], States[Random.Below(3)],
                  States[Random.Below(3)]};
    for (int Round = 1; Round <= 3 && !HasFailure(); ++Round) {
      SCOPED_TRACE("bank " + std::to_string(Bank) + ", trace " + std::to_string(Round));
      *Before = *Cpu;
      const TraceReport Report = TraceCode(*Cpu);
      const ReferenceResult Expected = ReferenceTrace(*Before, BlocksToCompare(Report));
      EXPECT_EQ(FirstDifference(Expected, *Cpu, Report), "");
      EXPECT_EQ(SummarisedDifference(Expected, *Before), "") << "with every replay summarised";
      if (Report.TableFull) {
        ++FullTables;
        break;
      }
    }
  }
  EXPECT_LE(FullTables, BankCount / 50) << "too few banks were checked to their end";
}

// INX DEX ROL A, and ADC and CMP immediate with the byte after them as operand.
constexpr std::array<Byte, 5> Forgetting = {0xE8, 0xCA, 0x2A, 0x69, 0xC9};
// CLC SEC CLV, and LDA LDX AND ORA immediate with the byte after them as operand.
constexpr std::array<Byte, 7> Knowing = {0x18, 0x38, 0xB8, 0xA9, 0xA2, 0x29, 0x09};

// Banks of NOPs and flag changes with a few branches and JSRs: the walks end only at a branch
// that the flags decide, or by going round the address space, through the zero bytes, back to
// where they have been with the same flags. Such banks mostly fill the table.
TEST_F(TracerRandomBankTest, BanksWhoseWalksGoRoundMatchThePlainTrace) {
  constexpr int BankCount = 14;
  RandomSource Random(19820401);
  int LoopingTraces = 0;
  const auto Before = std::make_unique<TraceState>();
  for (int Bank = 0; Bank < BankCount && !HasFailure(); ++Bank) {
    Cpu = std::make_unique<TraceState>();
    std::vector<Address> Entries;
    for (unsigned At = 0xC000; At <= 0xFFFF; ++At) {
      const unsigned Roll = Random.Below(1000);
      Cpu->Memory[At] = Roll < 900   ? Byte{0xEA}
                        : Roll < 950 ? Random.Pick(Forgetting)
                                     : Random.Pick(Knowing);
      if (Random.Below(2000) == 0) Entries.push_back(static_cast<Address>(At));
    }
    // A branch takes the target's low byte as its offset; the high byte becomes an opcode.
    for (const Address At : Entries) {
      const Byte Opcode = Random.Percent(25) ? Byte{0x20} : Random.Pick(BranchOpcodes);
      const Address Target = Entries[Random.Below(static_cast<unsigned>(Entries.size()))];
      Put(At, {Opcode, static_cast<Byte>(Target & 0xFF), static_cast<Byte>(Target >> 8)});
    }
    for (int Round = 1; Round <= 2 && !HasFailure(); ++Round) {
      SCOPED_TRACE("bank " + std::to_string(Bank) + ", trace " + std::to_string(Round));
      *Before = *Cpu;
      const TraceReport Report = TraceCode(*Cpu);
      const ReferenceResult Expected = ReferenceTrace(*Before, BlocksToCompare(Report));
      EXPECT_EQ(FirstDifference(Expected, *Cpu, Report), "");
      EXPECT_EQ(SummarisedDifference(Expected, *Before), "") << "with every replay summarised";
      if (Expected.LoopsClosed > 0) ++LoopingTraces;
      if (Report.TableFull) break;
    }
  }
  EXPECT_GE(LoopingTraces, 3) << "too few of the compared walks went round the address space";
}

}  // namespace
