#include "BenchImages.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// The bank as seen from the 6502: Put(0xC000, ...) writes the bank's first byte.
class BankBuilder {
 public:
  explicit BankBuilder(Byte Fill) { Bank.fill(Fill); }
  void Put(Address At, std::initializer_list<Byte> Bytes) {
    for (const Byte Value : Bytes) Bank.at(static_cast<std::size_t>(At++ - BankWindowBase)) = Value;
  }
  void Vectors(Address Nmi, Address Reset, Address Irq) {
    Put(0xFFFA, {Low(Nmi), High(Nmi), Low(Reset), High(Reset), Low(Irq), High(Irq)});
  }
  // The offset byte of a branch at At that goes to Target.
  static Byte Offset(Address At, Address Target) {
    return static_cast<Byte>((Target - (At + 2)) & 0xFF);
  }
  static Byte Low(Address Word) { return static_cast<Byte>(Word & 0xFF); }
  static Byte High(Address Word) { return static_cast<Byte>(Word >> 8); }
  PrgBank Bank{};
};

// The walk from $C004 goes round the whole address space once: NOPs up to the vectors, whose
// bytes read as two-byte NOPs, then the zero bytes below the bank.
PrgBank NopSled() {
  BankBuilder Builder(0xEA);
  Builder.Vectors(0xC004, 0xC004, 0xC004);  // $04 $C0: NOP zero page
  return Builder.Bank;
}

// As NopSled, but an SEC just before the vectors makes the second lap differ from the first,
// so the walk goes round twice before it meets itself again.
PrgBank FlagLaps() {
  BankBuilder Builder(0xEA);
  Builder.Put(0xFFF8, {0x38});  // SEC
  Builder.Vectors(0xC004, 0xC004, 0xC004);
  return Builder.Bank;
}

// One walk round the address space that comes back to its start and puts that start back
// into the pending list: the trace would never end, and fills the block table.
PrgBank SelfLoop() {
  BankBuilder Builder(0xEA);
  Builder.Put(0xC010, {0x70, 0xF2});  // BVS $C004, never taken: V stays clear
  Builder.Vectors(0xC004, 0xC004, 0xC004);
  return Builder.Bank;
}

// A ladder of BEQ instructions, each back to the one before, never taken (Z stays clear), with
// an RTS on top. The trace climbs down one rung per pending address, and the walk from each rung
// runs up the whole ladder: 8188 distinct walks of average length 4094, each walked twice, and
// 16377 blocks.
PrgBank Ladder() {
  BankBuilder Builder(0xEA);
  for (Address At = 0xC000; At < 0xFFF8; At = static_cast<Address>(At + 2))
    Builder.Put(At, {0xF0, 0xFC});  // BEQ At-2
  Builder.Put(0xFFF8, {0x60});      // RTS
  Builder.Vectors(0xFFF8, 0xFFF8, 0xFFF6);
  return Builder.Bank;
}

// One walk over 8188 BEQ instructions that each target the next one: every target is accepted
// while that block is still open, and each is then walked from its address to the RTS.
PrgBank ForwardFan() {
  BankBuilder Builder(0xEA);
  for (Address At = 0xC000; At < 0xFFF8; At = static_cast<Address>(At + 2))
    Builder.Put(At, {0xF0, 0x00});  // BEQ At+2
  Builder.Put(0xFFF8, {0x60});
  Builder.Vectors(0xFFF8, 0xFFF8, 0xC000);
  return Builder.Bank;
}

// Branches with an unknown Z to many distinct targets, in a bank no walk can leave: each walk
// goes round the address space, and the blocks it leaves cover nothing.
PrgBank WrappedTargets() {
  BankBuilder Builder(0xEA);
  Builder.Put(0xC000, {0xAD, 0x00, 0x02});  // LDA $0200: Z unknown
  Address At = 0xC003;
  Byte Offset = 0;
  for (; At < 0xFFF8; At = static_cast<Address>(At + 2)) {
    Builder.Put(At, {0xD0, Offset});  // BNE, never decided
    Offset = static_cast<Byte>(Offset + 7);
  }
  Builder.Vectors(0xC000, 0xC000, 0xC000);
  return Builder.Bank;
}

// The bank's body for the two ping-pong images: even addresses hold BVS ($70), odd ones a
// byte that is the BVS offset for the even stream and an opcode of a two-byte NOP for the odd
// stream ($04 NOP zero page, $80 NOP immediate). Walked from an odd address the body notes
// nothing; walked from an even one it notes one branch target every two bytes, each inside
// the block of the odd walk. V is never set, so no BVS is ever taken.
void PingPongBody(BankBuilder& Builder, Address End) {
  for (Address At = 0xC000; At < End; At = static_cast<Address>(At + 2))
    Builder.Put(At, {0x70, At < 0xC080 ? Byte{0x04} : Byte{0x80}});  // targets At+6 / At-126
}

// Two entries A and B near the top of the bank, each of whose walks notes the other as a
// branch target, then goes round through the body's even stream and ends at an RTS just below
// A and B. The blocks cover nothing (Stop below Start), the IRQ walk has covered every other
// target, so each block accepts exactly the other entry: the trace bounces between the two
// remembered walks until the table is full, going through the 8128 targets of each every time.
PrgBank PingPong() {
  BankBuilder Builder(0xEA);
  PingPongBody(Builder, 0xFF7E);
  Builder.Put(0xFF7E, {0x60, 0x60});  // RTS for the even stream, RTS for the odd one (IRQ)
  constexpr Address A = 0xFF80, B = 0xFF83;
  Builder.Put(A, {0x70, BankBuilder::Offset(A, B)});  // BVS B
  Builder.Put(0xFF82, {0x0C});                        // NOP abs, over B
  Builder.Put(B, {0x70, BankBuilder::Offset(B, A)});  // BVS A
  Builder.Vectors(A, A, 0xC001);                      // $80 $FF: NOP #; $01 $C0: ORA ($C0,X)
  return Builder.Bank;
}

// PingPong with walks that go twice through the body: the even stream ends at a BCS that is
// taken only once an SEC, which only the even stream passes, has set C on the first lap;
// A and B each clear C first. Each walk notes 16253 targets.
PrgBank PingPongTwoLaps() {
  BankBuilder Builder(0xEA);
  PingPongBody(Builder, 0xFF7A);
  Builder.Put(0xFF7A, {0x80, 0x60});  // even: NOP #$60; odd (the IRQ walk): RTS
  Builder.Put(0xFF7C, {0xB0, 0x80});  // even: BCS $FEFE, taken on the second lap
  Builder.Put(0xFF7E, {0x38});        // SEC, on the even stream's way only
  // From $FF7F the even stream goes NOP abs, NOP abs, NOPs, NOP abs, INC abs, past A and B:
  // it reads each BVS offset below as an opcode ($0C NOP abs, $EE INC abs).
  constexpr Address A = 0xFF80, B = 0xFF8F;
  // A: CLC, BVS B, NOP #; then B: CLC, BVS A, NOP #.
  Builder.Put(0xFF7F, {0x0C, 0x18, 0x70, BankBuilder::Offset(A + 1, B), 0x80});
  Builder.Put(0xFF8E, {0x0C, 0x18, 0x70, BankBuilder::Offset(B + 1, A), 0x80});
  Builder.Vectors(A, A, 0xC001);
  return Builder.Bank;
}

// The slowest image found. Every byte is $70, so from both even and odd addresses the bank
// reads as BVS +112, never taken (V stays clear): two interleaved streams of branches, each
// noting a distinct target. The IRQ walk notes about 16000 of them; each is then walked once,
// none ever again. A walk from an odd target goes up the odd stream, round through the zero
// bytes below the bank and twice up the even stream (an LDX #$04 that only the odd stream passes
// and an LDX #$A2 that only the even stream passes make the two laps differ, until the LDX #$01 at
// WrapEnd), so it notes about 20000 targets; one from an even target about 12000.
PrgBank WrapFan() {
  constexpr Address WrapEnd = 0xFF00;
  BankBuilder Builder(0x70);
  for (Address At = WrapEnd - 128; At < WrapEnd; ++At) Builder.Put(At, {0x80});  // NOP #$80
  // Even stream: LDX #$01, LDX #$A2, NOP zp. Odd stream: ORA ($A2,X), LDX #$04, NOP.
  Builder.Put(WrapEnd, {0xA2, 0x01, 0xA2, 0xA2, 0x04, 0xEA});
  for (Address At = WrapEnd + 6; At < 0xFFFA; ++At) Builder.Put(At, {0xEA});  // merged: NOPs
  Builder.Vectors(0xC003, 0xC003, 0xC003);  // $03 $C0: SLO ($C0,X), no flag effect
  return Builder.Bank;
}

std::vector<BenchImage> MakeImages() {
  return {
      {"Realistic", "a generated program of a few hundred blocks", RealisticBank()},
      {"NopSled", "one walk once round the address space", NopSled()},
      {"FlagLaps", "one walk twice round, the flags differing between the laps", FlagLaps()},
      {"SelfLoop", "a walk that puts its own start back: closed, then the table fills", SelfLoop()},
      {"Ladder", "8188 distinct walks averaging 4094 instructions, each walked twice", Ladder()},
      {"ForwardFan", "8188 targets from one walk, each walked to the end of the bank",
       ForwardFan()},
      {"WrappedTargets", "undecided branches to distinct targets, every walk wrapping",
       WrappedTargets()},
      {"PingPong", "two remembered walks of 8128 targets each, alternating until the table is full",
       PingPong()},
      {"PingPongTwoLaps", "as PingPong, each walk going twice round: 16253 targets",
       PingPongTwoLaps()},
      {"WrapFan", "16000 walks, each once, each noting 12000-20000 targets: the slowest found",
       WrapFan()},
  };
}

}  // namespace

const std::vector<BenchImage>& BenchImages() {
  static const std::vector<BenchImage> Images = MakeImages();
  return Images;
}

const BenchImage& FindBenchImage(const std::string& Name) {
  for (const BenchImage& Image : BenchImages())
    if (Image.Name == Name) return Image;
  throw std::out_of_range("no benchmark image named " + Name);
}

std::vector<std::uint8_t> InesFile(const PrgBank& Bank) {
  std::vector<std::uint8_t> File(16 + Bank.size(), 0);
  const std::uint8_t Header[] = {'N', 'E', 'S', 0x1A, 1};  // one PRG bank, no CHR bank
  std::copy(std::begin(Header), std::end(Header), File.begin());
  std::copy(Bank.begin(), Bank.end(), File.begin() + 16);
  return File;
}

void WriteInesFile(const std::string& Path, const PrgBank& Bank) {
  const std::vector<std::uint8_t> Bytes = InesFile(Bank);
  std::FILE* File = std::fopen(Path.c_str(), "wb");
  if (!File) throw std::runtime_error("cannot create " + Path);
  const bool Written = std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
  if (std::fclose(File) != 0 || !Written) throw std::runtime_error("cannot write " + Path);
}
