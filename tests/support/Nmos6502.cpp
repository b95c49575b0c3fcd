/*
 * Runs 6502 machine code one whole instruction at a time, undocumented opcodes included. Reset
 * loads PC from the vector at $FFFC; each Step then reads an opcode, finds its name and mode in
 * Matrix, works out the operand's address, moves PC on and runs the branch for that name. The
 * state between steps is in Registers and Halted: once a JAM opcode sets Halted, Step and Nmi do
 * nothing until Reset clears it.
 */
#include "Nmos6502.h"

#include <array>
#include <string_view>

namespace {
// The opcode matrix as the NESdev wiki draws it: mnemonic and addressing mode of each opcode.
// ACC is the accumulator operand, IMP no operand.
constexpr std::array<std::string_view, 16> Matrix{
    // clang-format off
    "BRK IMP ORA IZX JAM IMP SLO IZX NOP ZP  ORA ZP  ASL ZP  SLO ZP  PHP IMP ORA IMM ASL ACC ANC IMM NOP ABS ORA ABS ASL ABS SLO ABS ",
    "BPL REL ORA IZY JAM IMP SLO IZY NOP ZPX ORA ZPX ASL ZPX SLO ZPX CLC IMP ORA ABY NOP IMP SLO ABY NOP ABX ORA ABX ASL ABX SLO ABX ",
    "JSR ABS AND IZX JAM IMP RLA IZX BIT ZP  AND ZP  ROL ZP  RLA ZP  PLP IMP AND IMM ROL ACC ANC IMM BIT ABS AND ABS ROL ABS RLA ABS ",
    "BMI REL AND IZY JAM IMP RLA IZY NOP ZPX AND ZPX ROL ZPX RLA ZPX SEC IMP AND ABY NOP IMP RLA ABY NOP ABX AND ABX ROL ABX RLA ABX ",
    "RTI IMP EOR IZX JAM IMP SRE IZX NOP ZP  EOR ZP  LSR ZP  SRE ZP  PHA IMP EOR IMM LSR ACC ALR IMM JMP ABS EOR ABS LSR ABS SRE ABS ",
    "BVC REL EOR IZY JAM IMP SRE IZY NOP ZPX EOR ZPX LSR ZPX SRE ZPX CLI IMP EOR ABY NOP IMP SRE ABY NOP ABX EOR ABX LSR ABX SRE ABX ",
    "RTS IMP ADC IZX JAM IMP RRA IZX NOP ZP  ADC ZP  ROR ZP  RRA ZP  PLA IMP ADC IMM ROR ACC ARR IMM JMP IND ADC ABS ROR ABS RRA ABS ",
    "BVS REL ADC IZY JAM IMP RRA IZY NOP ZPX ADC ZPX ROR ZPX RRA ZPX SEI IMP ADC ABY NOP IMP RRA ABY NOP ABX ADC ABX ROR ABX RRA ABX ",
    "NOP IMM STA IZX NOP IMM SAX IZX STY ZP  STA ZP  STX ZP  SAX ZP  DEY IMP NOP IMM TXA IMP ANE IMM STY ABS STA ABS STX ABS SAX ABS ",
    "BCC REL STA IZY JAM IMP SHA IZY STY ZPX STA ZPX STX ZPY SAX ZPY TYA IMP STA ABY TXS IMP TAS ABY SHY ABX STA ABX SHX ABY SHA ABY ",
    "LDY IMM LDA IZX LDX IMM LAX IZX LDY ZP  LDA ZP  LDX ZP  LAX ZP  TAY IMP LDA IMM TAX IMP LXA IMM LDY ABS LDA ABS LDX ABS LAX ABS ",
    "BCS REL LDA IZY JAM IMP LAX IZY LDY ZPX LDA ZPX LDX ZPY LAX ZPY CLV IMP LDA ABY TSX IMP LAS ABY LDY ABX LDA ABX LDX ABY LAX ABY ",
    "CPY IMM CMP IZX NOP IMM DCP IZX CPY ZP  CMP ZP  DEC ZP  DCP ZP  INY IMP CMP IMM DEX IMP AXS IMM CPY ABS CMP ABS DEC ABS DCP ABS ",
    "BNE REL CMP IZY JAM IMP DCP IZY NOP ZPX CMP ZPX DEC ZPX DCP ZPX CLD IMP CMP ABY NOP IMP DCP ABY NOP ABX CMP ABX DEC ABX DCP ABX ",
    "CPX IMM SBC IZX NOP IMM ISC IZX CPX ZP  SBC ZP  INC ZP  ISC ZP  INX IMP SBC IMM NOP IMP SBC IMM CPX ABS SBC ABS INC ABS ISC ABS ",
    "BEQ REL SBC IZY JAM IMP ISC IZY NOP ZPX SBC ZPX INC ZPX ISC ZPX SED IMP SBC ABY NOP IMP ISC ABY NOP ABX SBC ABX INC ABX ISC ABX ",
    // clang-format on
};

// Both views point into Matrix, which is static, so they stay valid after DecodedOf returns.
struct Decoded {
  std::string_view Name;
  std::string_view Mode;
};

Decoded DecodedOf(std::uint8_t Opcode) {
  // The high nibble picks the row and the low nibble a cell of 8 characters, so every cell must
  // keep that width. Opcode $A9 is row 10, offset 72: "LDA IMM ".
  const std::string_view Cell = Matrix[Opcode >> 4].substr((Opcode & 15) * 8u, 8);
  std::string_view Mode = Cell.substr(4, 3);
  // Two-letter modes are padded with a space in the table; without this cut "ZP " would not match
  // the "ZP" that Step compares with.
  if (Mode.back() == ' ') Mode.remove_suffix(1);
  return {Cell.substr(0, 3), Mode};
}

std::uint8_t Low(unsigned Value) { return static_cast<std::uint8_t>(Value & 0xFF); }
unsigned WordOf(std::uint8_t Low8, std::uint8_t High8) {
  return static_cast<unsigned>(Low8) | static_cast<unsigned>(High8) << 8;
}
}  // namespace

// The second address wraps, so a word at $FFFF takes its high byte from $0000.
std::uint16_t Nmos6502::ReadWord(unsigned At) {
  return static_cast<std::uint16_t>(WordOf(Read(At), Read((At + 1) & 0xFFFF)));
}

// The stack lies in $0100-$01FF and S points at the next free byte: with S = $FD the value goes to
// $01FD and S becomes $FC. S is 8 bits wide, so a push at $00 goes on at $FF.
void Nmos6502::Push(std::uint8_t Value) {
  Write(0x100u + Registers.S, Value);
  --Registers.S;
}

// Steps S first, the mirror of Push: with S = $FC it reads $01FD.
std::uint8_t Nmos6502::Pull() {
  ++Registers.S;
  return Read(0x100u + Registers.S);
}

void Nmos6502::Reset() {
  Registers.S = static_cast<std::uint8_t>(Registers.S - 3);
  Registers.P |= StatusBit::I;
  Registers.PC = ReadWord(0xFFFC);
  Halted = false;
}

void Nmos6502::Interrupt(std::uint16_t Vector, bool Software) {
  Push(Low(Registers.PC >> 8));
  Push(Low(Registers.PC));
  Push(static_cast<std::uint8_t>(Registers.P | StatusBit::U | (Software ? StatusBit::B : 0)));
  Registers.P |= StatusBit::I;
  Registers.PC = ReadWord(Vector);
}

void Nmos6502::Nmi() {
  if (!Halted) Interrupt(0xFFFA, false);
}

// Returns true when an instruction was run, false when the CPU was halted already or has just met
// a JAM.
bool Nmos6502::Step() {
  if (Halted) return false;
  CpuRegisters& R = Registers;
  const unsigned At = R.PC;
  const std::uint8_t Opcode = Read(At);
  const auto [Name, Mode] = DecodedOf(Opcode);
  // The operand bytes are fetched before any register changes. Their addresses wrap, so an opcode
  // at $FFFF takes its operand from $0000.
  const std::uint8_t Byte1 = Read((At + 1) & 0xFFFF);
  const unsigned Word = WordOf(Byte1, Read((At + 2) & 0xFFFF));

  // The operand's address, and its page before indexing (the SH* opcodes use it).
  unsigned Length = 1, Address = 0, Base = 0;
  // IMP and ACC match no branch here and keep length 1. Low() keeps zero-page indexing inside page
  // 0: $F0 with X = $20 gives $10, not $110. The IND pointer likewise does not carry into its high
  // byte, as on the NMOS chip: JMP ($10FF) reads $10FF and $1000.
  if (Mode == "IMM" || Mode == "REL")
    Length = 2, Address = (At + 1) & 0xFFFF;
  else if (Mode == "ZP")
    Length = 2, Address = Byte1;
  else if (Mode == "ZPX")
    Length = 2, Address = Low(Byte1 + R.X);
  else if (Mode == "ZPY")
    Length = 2, Address = Low(Byte1 + R.Y);
  else if (Mode == "IZX")
    Length = 2, Address = WordOf(Read(Low(Byte1 + R.X)), Read(Low(Byte1 + R.X + 1u)));
  else if (Mode == "IZY") {
    Length = 2;
    // The pointer's two bytes wrap within page 0, but Y is added to the full 16-bit address and
    // may cross a page.
    Base = WordOf(Read(Byte1), Read(Low(Byte1 + 1u)));
    Address = (Base + R.Y) & 0xFFFF;
  } else if (Mode == "ABS")
    Length = 3, Address = Word;
  else if (Mode == "ABX")
    Length = 3, Base = Word, Address = (Word + R.X) & 0xFFFF;
  else if (Mode == "ABY")
    Length = 3, Base = Word, Address = (Word + R.Y) & 0xFFFF;
  else if (Mode == "IND")
    Length = 3, Address = WordOf(Read(Word), Read((Word & 0xFF00) | Low(Word + 1)));
  // PC moves on before the instruction runs, so jumps, branches and returns simply overwrite it,
  // and an Nmi between two steps pushes the address of the next instruction.
  const unsigned Next = (At + Length) & 0xFFFF;
  R.PC = static_cast<std::uint16_t>(Next);

  const auto SetFlag = [&](std::uint8_t Bit, bool On) {
    R.P = static_cast<std::uint8_t>(On ? R.P | Bit : R.P & ~Bit);
  };
  // Hands the value back so that a result can be stored and flagged in one expression.
  const auto NZ = [&](std::uint8_t Value) {
    SetFlag(StatusBit::Z, Value == 0);
    SetFlag(StatusBit::N, (Value & 0x80) != 0);
    return Value;
  };
  // The carry as the instruction found it. The rotates need this one, while Add reads C afresh,
  // because in RRA the carry to add is the bit the rotate has just shifted out.
  const bool Carry = (R.P & StatusBit::C) != 0;
  // V is set when both inputs have the same sign and the sum has the other: $50 + $50 = $A0 sets V
  // but not C. SBC and ISC pass the complement of the operand, as A - M - (1 - C) equals A + ~M +
  // C: $10 - $01 with C set is $10 + $FE + 1 = $10F, so A is $0F and C stays set, meaning no
  // borrow.
  const auto Add = [&](std::uint8_t Value) {  // binary only: the 2A03 has no decimal mode
    const unsigned Sum = R.A + Value + (R.P & StatusBit::C ? 1u : 0u);
    SetFlag(StatusBit::C, Sum > 0xFF);
    SetFlag(StatusBit::V, ((R.A ^ Sum) & (Value ^ Sum) & 0x80) != 0);
    R.A = NZ(Low(Sum));
  };
  // A subtraction that keeps only the flags; it neither uses the old carry nor touches V. $10
  // against $20 clears C and leaves $F0, so N is set.
  const auto Compare = [&](std::uint8_t Register, std::uint8_t Value) {
    SetFlag(StatusBit::C, Register >= Value);
    NZ(Low(Register - Value));
  };
  const bool OnAccumulator = Mode == "ACC";
  const auto Operand = [&] { return Read(Address); };
  // Read-modify-write: the memory byte, or A for the accumulator forms.
  const auto Modify = [&](auto Change) {
    const std::uint8_t Old = OnAccumulator ? R.A : Operand();
    const std::uint8_t New = Change(Old);
    if (OnAccumulator)
      R.A = New;
    else
      Write(Address, New);
    return New;
  };
  const auto ShiftLeft = [&](std::uint8_t Value, bool In) {
    SetFlag(StatusBit::C, (Value & 0x80) != 0);
    return static_cast<std::uint8_t>(Value << 1 | (In ? 1 : 0));
  };
  const auto ShiftRight = [&](std::uint8_t Value, bool In) {
    SetFlag(StatusBit::C, (Value & 1) != 0);
    return static_cast<std::uint8_t>(Value >> 1 | (In ? 0x80 : 0));
  };
  // SHA, SHX, SHY, TAS: the value ANDed with the high byte of the base address plus one; where
  // the index crosses a page, that value becomes the high byte of the address written.
  const auto StoreHigh = [&](std::uint8_t Value) {
    // With base $12F0 and X = $20 the address is $1310, a crossed page: a value of $01 is stored
    // as $01 & $13 = $01, and goes to $0110.
    const std::uint8_t Stored = Value & Low((Base >> 8) + 1);
    unsigned Into = Address;
    if ((Base & 0xFF00) != (Address & 0xFF00))
      Into = (Into & 0xFF) | static_cast<unsigned>(Stored) << 8;
    Write(Into, Stored);
  };
  const auto Branch = [&](std::uint8_t Bit, bool When) {
    // The offset is signed and counts from the next instruction: at $C010 an operand of $FE gives
    // $C012 - 2 = $C010, a loop on itself.
    if (((R.P & Bit) != 0) == When)
      R.PC = static_cast<std::uint16_t>(
          (Next + static_cast<unsigned>(static_cast<std::int8_t>(Byte1))) & 0xFFFF);
  };

  if (Name == "ADC")
    Add(Operand());
  else if (Name == "SBC")
    Add(static_cast<std::uint8_t>(~Operand()));
  else if (Name == "AND")
    R.A = NZ(R.A & Operand());
  else if (Name == "ORA")
    R.A = NZ(R.A | Operand());
  else if (Name == "EOR")
    R.A = NZ(R.A ^ Operand());
  else if (Name == "ASL")
    NZ(Modify([&](std::uint8_t V) { return ShiftLeft(V, false); }));
  else if (Name == "ROL")
    NZ(Modify([&](std::uint8_t V) { return ShiftLeft(V, Carry); }));
  else if (Name == "LSR")
    NZ(Modify([&](std::uint8_t V) { return ShiftRight(V, false); }));
  else if (Name == "ROR")
    NZ(Modify([&](std::uint8_t V) { return ShiftRight(V, Carry); }));
  else if (Name == "BIT") {
    // Only Z comes from the AND with A; N and V are bits 7 and 6 of the memory byte itself. With A
    // = $01 and $C0 in memory, all three are set.
    const std::uint8_t Value = Operand();
    SetFlag(StatusBit::Z, (R.A & Value) == 0);
    SetFlag(StatusBit::N, (Value & 0x80) != 0);
    SetFlag(StatusBit::V, (Value & 0x40) != 0);
  } else if (Name == "BPL")
    Branch(StatusBit::N, false);
  else if (Name == "BMI")
    Branch(StatusBit::N, true);
  else if (Name == "BVC")
    Branch(StatusBit::V, false);
  else if (Name == "BVS")
    Branch(StatusBit::V, true);
  else if (Name == "BCC")
    Branch(StatusBit::C, false);
  else if (Name == "BCS")
    Branch(StatusBit::C, true);
  else if (Name == "BNE")
    Branch(StatusBit::Z, false);
  else if (Name == "BEQ")
    Branch(StatusBit::Z, true);
  else if (Name == "BRK") {
    // Set before the call because Interrupt pushes PC: a BRK at $C000 returns to $C002.
    R.PC = static_cast<std::uint16_t>((At + 2) & 0xFFFF);  // past the signature byte
    Interrupt(0xFFFE, true);
  } else if (Name == "CLC")
    SetFlag(StatusBit::C, false);
  else if (Name == "SEC")
    SetFlag(StatusBit::C, true);
  else if (Name == "CLI")
    SetFlag(StatusBit::I, false);
  else if (Name == "SEI")
    SetFlag(StatusBit::I, true);
  else if (Name == "CLD")
    SetFlag(StatusBit::D, false);
  else if (Name == "SED")
    SetFlag(StatusBit::D, true);
  else if (Name == "CLV")
    SetFlag(StatusBit::V, false);
  else if (Name == "CMP")
    Compare(R.A, Operand());
  else if (Name == "CPX")
    Compare(R.X, Operand());
  else if (Name == "CPY")
    Compare(R.Y, Operand());
  else if (Name == "DEC")
    NZ(Modify([](std::uint8_t V) { return Low(V - 1u); }));
  else if (Name == "INC")
    NZ(Modify([](std::uint8_t V) { return Low(V + 1u); }));
  else if (Name == "DEX")
    R.X = NZ(Low(R.X - 1u));
  else if (Name == "DEY")
    R.Y = NZ(Low(R.Y - 1u));
  else if (Name == "INX")
    R.X = NZ(Low(R.X + 1u));
  else if (Name == "INY")
    R.Y = NZ(Low(R.Y + 1u));
  else if (Name == "JMP")
    R.PC = static_cast<std::uint16_t>(Address);
  else if (Name == "JSR") {
    // The address pushed is that of the last byte of the JSR, and RTS adds the one back: a JSR at
    // $C000 pushes $C002 and the return goes to $C003. Code that pushes an address to enter it by
    // RTS must therefore push it less one.
    const unsigned Last = (At + 2) & 0xFFFF;
    Push(Low(Last >> 8));
    Push(Low(Last));
    R.PC = static_cast<std::uint16_t>(Address);
  } else if (Name == "RTS") {
    // Pulled in a statement of its own, as C++ does not fix the order in which two Pull calls in
    // one argument list would run.
    const std::uint8_t Low8 = Pull();
    R.PC = static_cast<std::uint16_t>((WordOf(Low8, Pull()) + 1) & 0xFFFF);
  } else if (Name == "RTI") {
    // B is no real bit of the register, so it is dropped from the pulled byte, and the unused bit
    // is held at one; PLP does the same. Unlike RTS, nothing is added to the address pulled after
    // it.
    R.P = static_cast<std::uint8_t>((Pull() & ~StatusBit::B) | StatusBit::U);
    const std::uint8_t Low8 = Pull();
    R.PC = static_cast<std::uint16_t>(WordOf(Low8, Pull()));
  } else if (Name == "LDA")
    R.A = NZ(Operand());
  else if (Name == "LDX")
    R.X = NZ(Operand());
  else if (Name == "LDY")
    R.Y = NZ(Operand());
  else if (Name == "LAX")
    R.A = R.X = NZ(Operand());
  else if (Name == "STA")
    Write(Address, R.A);
  else if (Name == "STX")
    Write(Address, R.X);
  else if (Name == "STY")
    Write(Address, R.Y);
  else if (Name == "SAX")
    Write(Address, R.A & R.X);
  else if (Name == "PHA")
    Push(R.A);
  else if (Name == "PHP")
    Push(R.P | StatusBit::B | StatusBit::U);
  else if (Name == "PLA")
    R.A = NZ(Pull());
  else if (Name == "PLP")
    R.P = static_cast<std::uint8_t>((Pull() & ~StatusBit::B) | StatusBit::U);
  else if (Name == "TAX")
    R.X = NZ(R.A);
  else if (Name == "TAY")
    R.Y = NZ(R.A);
  else if (Name == "TXA")
    R.A = NZ(R.X);
  else if (Name == "TYA")
    R.A = NZ(R.Y);
  else if (Name == "TSX")
    R.X = NZ(R.S);
  else if (Name == "TXS")
    R.S = R.X;
  else if (Name == "NOP") {
    // The value is dropped, but the read itself can matter to the bus: BoardBus notes a read from
    // a bank it does not know.
    if (Mode != "IMP" && Mode != "IMM") Operand();  // the undocumented ones read their operand
  } else if (Name == "JAM") {
    // PC goes back to the JAM itself, so it shows where the program stopped.
    R.PC = static_cast<std::uint16_t>(At);
    Halted = true;
    return false;
  } else if (Name == "SLO")
    R.A = NZ(R.A | Modify([&](std::uint8_t V) { return ShiftLeft(V, false); }));
  else if (Name == "RLA")
    R.A = NZ(R.A & Modify([&](std::uint8_t V) { return ShiftLeft(V, Carry); }));
  else if (Name == "SRE")
    R.A = NZ(R.A ^ Modify([&](std::uint8_t V) { return ShiftRight(V, false); }));
  else if (Name == "RRA")
    Add(Modify([&](std::uint8_t V) { return ShiftRight(V, Carry); }));
  else if (Name == "DCP")
    Compare(R.A, Modify([](std::uint8_t V) { return Low(V - 1u); }));
  else if (Name == "ISC")
    Add(static_cast<std::uint8_t>(~Modify([](std::uint8_t V) { return Low(V + 1u); })));
  else if (Name == "ANC") {
    // C becomes a copy of N, as if the result had been shifted left.
    R.A = NZ(R.A & Operand());
    SetFlag(StatusBit::C, (R.A & 0x80) != 0);
  } else if (Name == "ALR")
    R.A = NZ(ShiftRight(R.A & Operand(), false));
  else if (Name == "ARR") {
    // C and V come from the rotated result, not from the bit shifted out. With A = $FF, operand
    // $80 and carry clear the result is $40: bit 6 sets C, and bits 6 and 5 differ, so V is set.
    R.A = NZ(static_cast<std::uint8_t>((R.A & Operand()) >> 1 | (Carry ? 0x80 : 0)));
    SetFlag(StatusBit::C, (R.A & 0x40) != 0);
    SetFlag(StatusBit::V, ((R.A >> 6 ^ R.A >> 5) & 1) != 0);
  } else if (Name == "AXS") {
    // Subtracts without a borrow, so the old carry plays no part and V is kept. A = $0F and X =
    // $3C give $0C; less $02, X becomes $0A with C set.
    const std::uint8_t Both = R.A & R.X, Value = Operand();
    SetFlag(StatusBit::C, Both >= Value);
    R.X = NZ(Low(Both - Value));
  } else if (Name == "LAS")
    R.A = R.X = R.S = NZ(Operand() & R.S);
  else if (Name == "ANE")
    R.A = NZ((R.A | 0xFF) & R.X & Operand());
  else if (Name == "LXA")
    R.A = R.X = NZ((R.A | 0xFF) & Operand());
  else if (Name == "SHA")
    StoreHigh(R.A & R.X);
  else if (Name == "SHX")
    StoreHigh(R.X);
  else if (Name == "SHY")
    StoreHigh(R.Y);
  else if (Name == "TAS") {
    // S takes A & X in full; only the byte stored is then masked with the high byte of the
    // address.
    R.S = R.A & R.X;
    StoreHigh(R.S);
  }
  // A name with no branch above would arrive here as an instruction that does nothing, so a new
  // name in Matrix needs its own branch.
  return true;
}
