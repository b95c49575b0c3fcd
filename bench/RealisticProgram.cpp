// A plausible NES program, generated: what the tool meets on an ordinary image.

#include <optional>
#include <stdexcept>
#include <vector>

#include "BenchImages.h"

namespace {

// SplitMix64: small, and the same numbers on every platform, which the standard
// distributions do not promise.
class Random {
 public:
  explicit Random(std::uint64_t Seed) : State(Seed) {}
  std::uint64_t Next() {
    // The state steps by an odd constant, so it passes through all 2^64 values before repeating,
    // and any seed will do, zero included. The mixing works on a copy and never feeds back into
    // the state.
    std::uint64_t Mixed = (State += 0x9E3779B97F4A7C15ULL);
    Mixed = (Mixed ^ (Mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    Mixed = (Mixed ^ (Mixed >> 27)) * 0x94D049BB133111EBULL;
    return Mixed ^ (Mixed >> 31);
  }
  // Limit must not be zero, as it is the divisor.
  std::size_t Below(std::size_t Limit) { return static_cast<std::size_t>(Next() % Limit); }
  // Both ends are included: Between(2, 7) is 2 + Below(6), so 2 to 7. Low must not exceed High, or
  // the unsigned subtraction wraps.
  std::size_t Between(std::size_t Low, std::size_t High) { return Low + Below(High - Low + 1); }
  Byte AnyByte() { return static_cast<Byte>(Next() & 0xFF); }

 private:
  std::uint64_t State;
};

using Label = std::size_t;

// Lays instructions down from $C000 and fills in the label references at the end.
class ProgramWriter {
 public:
  explicit ProgramWriter(PrgBank& Target) : Bank(Target) {}

  // Every byte of code and data goes through here. The check comes before the write, so the last
  // byte it can fill is $FFF9 and the six vector bytes stay free.
  void Emit(Byte Value) {
    if (At >= 0xFFFA) throw std::length_error("the generated program runs into the vectors");
    Bank[static_cast<std::size_t>(At - BankWindowBase)] = Value;
    ++At;
  }
  void Emit(Byte Opcode, Byte Operand) {
    Emit(Opcode);
    Emit(Operand);
  }
  // The 6502 takes the low byte first: EmitWord(0x8D, 0x4014) lays down 8D 14 40.
  void EmitWord(Byte Opcode, Address Word) {
    Emit(Opcode, static_cast<Byte>(Word & 0xFF));
    Emit(static_cast<Byte>(Word >> 8));
  }

  Address Here() const { return At; }
  // Writes straight into the bank's last six bytes, in the order the processor expects (NMI,
  // reset, IRQ), because Emit refuses those addresses.
  void Vectors(Address Nmi, Address Reset, Address Irq) {
    std::size_t Index = BankWindowSize - 6;
    for (const Address Vector : {Nmi, Reset, Irq}) {
      Bank[Index++] = static_cast<Byte>(Vector & 0xFF);
      Bank[Index++] = static_cast<Byte>(Vector >> 8);
    }
  }

  // A label is an index into Labels and has no address until Bind, so code can refer to a place
  // not yet laid down.
  Label NewLabel() {
    Labels.emplace_back();
    return Labels.size() - 1;
  }
  void Bind(Label Name) { Labels[Name] = At; }
  void Branch(Byte Opcode, Label Target) {
    Emit(Opcode);
    // At has already moved past the opcode, so the reference records the operand's address. The
    // zero emitted next holds the place until Resolve.
    References.push_back({At, Target, true});
    Emit(0);
  }
  void Absolute(Byte Opcode, Label Target) {
    Emit(Opcode);
    References.push_back({At, Target, false});
    Emit(0);
    Emit(0);
  }

  // Must run after the last Bind: a reference to a label still without an address throws.
  void Resolve() {
    for (const Reference& Use : References) {
      const std::optional<Address>& Target = Labels[Use.Target];
      if (!Target) throw std::logic_error("a label of the generated program was never placed");
      const std::size_t Index = static_cast<std::size_t>(Use.At - BankWindowBase);
      if (Use.Relative) {
        // A branch counts from the byte after its operand. In the first WaitForVblank, Top is
        // $C005 and the operand of BPL lies at $C009, so the offset is $C005 - $C00A = -5, stored
        // as $FB.
        const int Offset = static_cast<int>(*Target) - static_cast<int>(Use.At + 1);
        if (Offset < -128 || Offset > 127) throw std::logic_error("a generated branch is too far");
        Bank[Index] = static_cast<Byte>(Offset & 0xFF);
      } else {
        Bank[Index] = static_cast<Byte>(*Target & 0xFF);
        Bank[Index + 1] = static_cast<Byte>(*Target >> 8);
      }
    }
  }

 private:
  struct Reference {
    Address At;  // the operand's first byte
    Label Target;
    bool Relative;
  };
  // Held by reference, so the bank must outlive the writer.
  PrgBank& Bank;
  Address At = BankWindowBase;
  std::vector<std::optional<Address>> Labels;
  std::vector<Reference> References;
};

class ProgramGenerator {
 public:
  ProgramGenerator(std::uint64_t Seed, PrgBank& Bank) : Rng(Seed), Out(Bank) {}

  void Generate() {
    // All routine and table labels exist before any code is laid down, since the handlers and
    // bodies pick their targets from the full lists at random.
    for (std::size_t Index = 0; Index < SubroutineCount; ++Index)
      Subroutines.push_back(Out.NewLabel());
    for (std::size_t Index = 0; Index < TableCount; ++Index) Tables.push_back(Out.NewLabel());

    const Address Reset = Out.Here();
    ResetHandler();
    const Address Nmi = Out.Here();
    NmiHandler();
    const Address Irq = Out.Here();
    Out.Emit(0x40);  // RTI

    // With 110 routines and 30 tables the step is 110 / 30 = 3, so tables follow routines 0, 3, 6
    // and so on up to 87. The loop after this one places whatever tables remain, since an unplaced
    // one that is referred to would make Resolve throw.
    std::size_t NextTable = 0;
    for (std::size_t Index = 0; Index < SubroutineCount; ++Index) {
      Subroutine(Index);
      // Data between the routines, as tables, strings and pointer lists lie in real images.
      if (Index % (SubroutineCount / TableCount) == 0 && NextTable < TableCount) Table(NextTable++);
    }
    while (NextTable < TableCount) Table(NextTable++);
    Out.Resolve();
    Out.Vectors(Nmi, Reset, Irq);
  }

 private:
  // More or longer routines and tables must still fit below $FFFA, or Emit throws. There must be
  // at least as many routines as tables, or the step between tables becomes zero.
  static constexpr std::size_t SubroutineCount = 110;
  static constexpr std::size_t TableCount = 30;

  void ResetHandler() {
    Out.Emit(0x78);        // SEI
    Out.Emit(0xD8);        // CLD
    Out.Emit(0xA2, 0xFF);  // LDX #$FF
    Out.Emit(0x9A);        // TXS
    WaitForVblank();
    WaitForVblank();
    for (int Call = 0; Call < 6; ++Call) CallAny();
    const Label MainLoop = Out.NewLabel();
    Out.Bind(MainLoop);
    for (int Call = 0; Call < 5; ++Call) CallAny();
    Out.Absolute(0x4C, MainLoop);  // JMP
  }

  // A, X and Y are pushed in that order and pulled in reverse; X and Y have to pass through A, so
  // A is saved first and restored last.
  void NmiHandler() {
    Out.Emit(0x48);  // PHA
    Out.Emit(0x8A);  // TXA
    Out.Emit(0x48);
    Out.Emit(0x98);  // TYA
    Out.Emit(0x48);
    Out.EmitWord(0x8D, 0x4014);  // STA $4014: sprite DMA
    for (int Call = 0; Call < 4; ++Call) CallAny();
    Out.Emit(0x68);  // PLA
    Out.Emit(0xA8);  // TAY
    Out.Emit(0x68);
    Out.Emit(0xAA);  // TAX
    Out.Emit(0x68);
    Out.Emit(0x40);  // RTI
  }

  // BIT copies bit 7 of $2002 into the negative flag, and BPL loops while it is clear.
  void WaitForVblank() {
    const Label Top = Out.NewLabel();
    Out.Bind(Top);
    Out.EmitWord(0x2C, 0x2002);  // BIT $2002
    Out.Branch(0x10, Top);       // BPL
  }

  // The target may be a routine not yet laid down, or the calling routine itself.
  void CallAny() { Out.Absolute(0x20, Subroutines[Rng.Below(SubroutineCount)]); }

  void Subroutine(std::size_t Index) {
    Out.Bind(Subroutines[Index]);
    Body(0, Rng.Between(2, 7));
    if (Rng.Below(8) == 0) {
      Out.Absolute(0x4C, Subroutines[Rng.Below(SubroutineCount)]);  // a tail call
    } else {
      Out.Emit(0x60);  // RTS
    }
  }

  void Table(std::size_t Index) {
    Out.Bind(Tables[Index]);
    const std::size_t Size = Rng.Between(8, 64);
    for (std::size_t Count = 0; Count < Size; ++Count) Out.Emit(Rng.AnyByte());
  }

  void Body(int Depth, std::size_t Statements) {
    for (std::size_t Count = 0; Count < Statements; ++Count) Statement(Depth);
  }

  // Nesting stays shallow and bodies short, so that every branch reaches its label.
  void Statement(int Depth) {
    // Below depth 2 the shares are 35% simple runs, 15% loops, 14% ifs, 8% if-elses, 18% calls, 5%
    // waits and 5% table reads. From depth 2 on, the rolls that would nest give simple runs
    // instead, which ends the recursion. A statement there takes at most 9 bytes and one at depth
    // 1 at most 25, so the longest loop branch goes back 2 * 25 + 3 = 53 bytes, well within 128.
    const std::size_t Roll = Rng.Below(100);
    if (Roll < 35 || (Depth >= 2 && Roll < 72)) {
      for (std::size_t Count = Rng.Between(1, 3); Count > 0; --Count) Simple();
    } else if (Roll < 50) {
      Loop(Depth);
    } else if (Roll < 64) {
      If(Depth);
    } else if (Roll < 72) {
      IfElse(Depth);
    } else if (Roll < 90) {
      CallAny();
    } else if (Roll < 95) {
      WaitForVblank();
    } else {
      Out.Absolute(0xBD, Tables[Rng.Below(TableCount)]);  // LDA table,X
      Out.Emit(0x85, Rng.AnyByte());                      // STA zp
    }
  }

  // The counter is loaded before Top, so the branch back does not reload it. The body may change
  // the same register, so the number of passes is not sure to be the number loaded.
  void Loop(int Depth) {
    const bool UseX = Rng.Below(2) == 0;
    Out.Emit(UseX ? 0xA2 : 0xA0, static_cast<Byte>(Rng.Between(2, 64)));  // LDX # / LDY #
    const Label Top = Out.NewLabel();
    Out.Bind(Top);
    Body(Depth + 1, Rng.Between(1, 2));
    Out.Emit(UseX ? 0xCA : 0x88);  // DEX / DEY
    Out.Branch(0xD0, Top);         // BNE
  }

  void Condition() {
    if (Rng.Below(2) == 0) {
      Out.Emit(0xA5, Rng.AnyByte());  // LDA zp
    } else {
      Out.Emit(0xC9, Rng.AnyByte());  // CMP #
    }
  }

  // The branches on the plus, minus, carry and zero conditions; those on overflow are left out.
  Byte AnyBranch() {
    constexpr Byte Branches[] = {0x10, 0x30, 0x90, 0xB0, 0xD0, 0xF0};
    return Branches[Rng.Below(std::size(Branches))];
  }

  void If(int Depth) {
    Condition();
    const Label Skip = Out.NewLabel();
    Out.Branch(AnyBranch(), Skip);
    Body(Depth + 1, Rng.Between(1, 2));
    Out.Bind(Skip);
  }

  // The first body ends with an absolute JMP over the second, so only the branch to Else is bound
  // by the branch range.
  void IfElse(int Depth) {
    Condition();
    const Label Else = Out.NewLabel();
    const Label End = Out.NewLabel();
    Out.Branch(AnyBranch(), Else);
    Body(Depth + 1, 1);
    Out.Absolute(0x4C, End);  // JMP
    Out.Bind(Else);
    Body(Depth + 1, 1);
    Out.Bind(End);
  }

  // Emits one instruction of one to three bytes, each form equally likely. STA and LDA absolute
  // are listed twice, once for RAM and once for hardware registers.
  void Simple() {
    struct Form {
      Byte Opcode;
      char Operand;  // ' ' none, 'i' immediate, 'z' zero page, 'r' RAM, 'p' a hardware register
    };
    constexpr Form Forms[] = {
        // clang-format off
        {0xA9, 'i'}, {0xA2, 'i'}, {0xA0, 'i'}, {0xA5, 'z'}, {0x85, 'z'}, {0x8D, 'r'},
        {0xAD, 'r'}, {0xE8, ' '}, {0xC8, ' '}, {0xCA, ' '}, {0x88, ' '}, {0xAA, ' '},
        {0xA8, ' '}, {0x8A, ' '}, {0x98, ' '}, {0x18, ' '}, {0x69, 'i'}, {0x38, ' '},
        {0xE9, 'i'}, {0x29, 'i'}, {0x09, 'i'}, {0x49, 'i'}, {0x0A, ' '}, {0x4A, ' '},
        {0x2A, ' '}, {0xC9, 'i'}, {0xE6, 'z'}, {0xC6, 'z'}, {0xB5, 'z'}, {0x8D, 'p'},
        {0xAD, 'p'}, {0x91, 'z'}, {0xB1, 'z'}, {0x65, 'z'}, {0x9D, 'r'}, {0x99, 'r'},
        // clang-format on
    };
    const Form& Choice = Forms[Rng.Below(std::size(Forms))];
    switch (Choice.Operand) {
      case ' ':
        Out.Emit(Choice.Opcode);
        break;
      case 'i':
      case 'z':
        Out.Emit(Choice.Opcode, Rng.AnyByte());
        break;
      case 'r':
        // $0200 to $07FF: the console's internal RAM above the zero page and the stack.
        Out.EmitWord(Choice.Opcode, static_cast<Address>(0x0200 + Rng.Below(0x0600)));
        break;
      default:
        // $2000 to $2007, the PPU's registers.
        Out.EmitWord(Choice.Opcode, static_cast<Address>(0x2000 + Rng.Below(8)));
        break;
    }
  }

  Random Rng;
  ProgramWriter Out;
  std::vector<Label> Subroutines;
  std::vector<Label> Tables;
};

}  // namespace

// The same seed gives the same bank. Every random choice draws from one sequence, so adding or
// moving a draw changes everything generated after it.
PrgBank RealisticBank(std::uint64_t Seed) {
  PrgBank Bank;
  Bank.fill(0xFF);  // unused ROM
  ProgramGenerator Generator(Seed, Bank);
  Generator.Generate();
  return Bank;
}
