#pragma once
// What the CPU does for each opcode, one row each: the operation it computes, where execution
// goes next, the registers it reads and writes, and how it writes each of the flags N, Z, C and
// V. NMOS 6502 as in the NES's 2A03: no decimal mode (SED sets D, ADC and SBC ignore it). Every
// documented and undocumented opcode; the six whose result depends on the chip and the moment
// (ANE, LXA, SHA, SHX, SHY, TAS) are marked unstable: their results are not known.
//
// The memory the operand names is read or written as OpcodeRows's Memory column says; the
// stack is the S register's business and is named here by S. These rows are the cartridge
// analysis's only knowledge of the CPU (analysis/CpuState.cpp); the Load keeps its own flag
// rules (FlagKnowledge.h) and walk rules (OpcodeRows.h's Walk column).
//
// Constant, so whatever is derived from it is filled at compile time.

#include <array>

#include "AddressSpace.h"

// What an instruction computes. Named as the NESdev wiki names the undocumented ones.
// clang-format off
enum class Operation : Byte {
  Adc, And, Asl, Bit, Bxx, Brk, Clc, Cld, Cli, Clv, Cmp, Cpx, Cpy, Dec, Dex, Dey, Eor, Inc, Inx,
  Iny, Jmp, Jsr, Lda, Ldx, Ldy, Lsr, Nop, Ora, Pha, Php, Pla, Plp, Rol, Ror, Rti, Rts, Sbc, Sec,
  Sed, Sei, Sta, Stx, Sty, Tax, Tay, Tsx, Txa, Txs, Tya,
  // undocumented, stable
  Alr, Anc, Arr, Axs, Dcp, Isc, Jam, Las, Lax, Rla, Rra, Sax, Slo, Sre,
  // undocumented, unstable
  Ane, Lxa, Sha, Shx, Shy, Tas,
};
// clang-format on

// Where execution goes after the instruction.
enum class Flow : Byte {
  Continue,             // the next instruction
  Branch,               // the relative target or the next instruction, by one flag
  Jump,                 // JMP absolute
  JumpIndirect,         // JMP (ind): the word at the pointer, its high byte from the pointer's page
  Call,                 // JSR: pushes its last byte's address, goes to the target
  Return,               // RTS: to the pulled address plus one
  ReturnFromInterrupt,  // RTI: pulls P, then the address
  Break,  // BRK: pushes the address after its signature byte and P, goes to the IRQ vector
  Halt,   // the CPU stops until reset
};

// A set of registers; P stands for any status bit.
using RegisterSet = Byte;
namespace Register {
constexpr RegisterSet None = 0, A = 1, X = 2, Y = 4, S = 8, P = 16;
}

// How an instruction writes one of N, Z, C, V.
enum class FlagWrite : Byte {
  Kept,
  Result,  // N: bit 7 of the result, Z: the result is 0 (a compare's result is the difference)
  Set,
  Cleared,
  Carry,       // C: the operation's carry out (for a compare or subtract: no borrow; ANC: bit 7;
               // ARR: bit 6 of the result)
  Overflow,    // V: signed overflow of the add (ARR: bit 6 xor bit 5 of the result)
  MemoryBit7,  // BIT: N is bit 7 of the memory byte
  MemoryBit6,  // BIT: V is bit 6 of the memory byte
  Pulled,      // PLP, RTI: from the byte pulled off the stack
};

enum class Flag : Byte { N, Z, C, V };

// A conditional branch's test: the flag, and the value for which it is taken.
struct BranchTest {
  Flag Tested = Flag::N;
  bool TakenWhenSet = false;
};

struct CpuRow {
  Byte Opcode;  // the row's own index, checked below
  Operation Does;
  Flow Goes;
  RegisterSet Reads;  // index registers of the operand's address included
  RegisterSet Writes;
  FlagWrite N, Z, C, V;
  BranchTest Test;  // for Flow::Branch only
  bool Unstable;    // the result is not known: every register and byte it writes is unknown
};

namespace CpuRowCells {
using enum Operation;
// Goes: Jum a jump, Ind a jump through a pointer, Irt the return from an interrupt, Int BRK's
// software interrupt.
constexpr Flow Go = Flow::Continue, Brn = Flow::Branch, Jum = Flow::Jump, Ind = Flow::JumpIndirect,
               Cal = Flow::Call, Ret = Flow::Return, Irt = Flow::ReturnFromInterrupt,
               Int = Flow::Break, Hlt = Flow::Halt;
constexpr RegisterSet _ = Register::None, A = Register::A, X = Register::X, Y = Register::Y,
                      S = Register::S, P = Register::P;
constexpr FlagWrite Kep = FlagWrite::Kept, Res = FlagWrite::Result, Set = FlagWrite::Set,
                    Clr = FlagWrite::Cleared, Cry = FlagWrite::Carry, Ovf = FlagWrite::Overflow,
                    Mb7 = FlagWrite::MemoryBit7, Mb6 = FlagWrite::MemoryBit6,
                    Pul = FlagWrite::Pulled;
constexpr BranchTest __{}, N0{Flag::N, false}, N1{Flag::N, true}, V0{Flag::V, false},
    V1{Flag::V, true}, C0{Flag::C, false}, C1{Flag::C, true}, Z0{Flag::Z, false}, Z1{Flag::Z, true};
constexpr bool Stb = false, Uns = true;

constexpr std::array<CpuRow, 256> Rows{{
    // Op  Does   Goes Reads      Writes     N    Z    C    V    Test Unstable
    // 0x
    {0x00, Brk, Int, S | P, S | P, Kep, Kep, Kep, Kep, __, Stb},
    {0x01, Ora, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x02, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x03, Slo, Go, A | X, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x04, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x05, Ora, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x06, Asl, Go, _, P, Res, Res, Cry, Kep, __, Stb},
    {0x07, Slo, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x08, Php, Go, S | P, S, Kep, Kep, Kep, Kep, __, Stb},
    {0x09, Ora, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x0A, Asl, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x0B, Anc, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x0C, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x0D, Ora, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x0E, Asl, Go, _, P, Res, Res, Cry, Kep, __, Stb},
    {0x0F, Slo, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    // 1x
    {0x10, Bxx, Brn, P, _, Kep, Kep, Kep, Kep, N0, Stb},
    {0x11, Ora, Go, A | Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x12, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x13, Slo, Go, A | Y, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x14, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x15, Ora, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x16, Asl, Go, X, P, Res, Res, Cry, Kep, __, Stb},
    {0x17, Slo, Go, A | X, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x18, Clc, Go, _, P, Kep, Kep, Clr, Kep, __, Stb},
    {0x19, Ora, Go, A | Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x1A, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x1B, Slo, Go, A | Y, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x1C, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x1D, Ora, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x1E, Asl, Go, X, P, Res, Res, Cry, Kep, __, Stb},
    {0x1F, Slo, Go, A | X, A | P, Res, Res, Cry, Kep, __, Stb},
    // 2x
    {0x20, Jsr, Cal, S, S, Kep, Kep, Kep, Kep, __, Stb},
    {0x21, And, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x22, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x23, Rla, Go, A | X | P, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x24, Bit, Go, A, P, Mb7, Res, Kep, Mb6, __, Stb},
    {0x25, And, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x26, Rol, Go, P, P, Res, Res, Cry, Kep, __, Stb},
    {0x27, Rla, Go, A | P, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x28, Plp, Go, S, S | P, Pul, Pul, Pul, Pul, __, Stb},
    {0x29, And, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x2A, Rol, Go, A | P, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x2B, Anc, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x2C, Bit, Go, A, P, Mb7, Res, Kep, Mb6, __, Stb},
    {0x2D, And, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x2E, Rol, Go, P, P, Res, Res, Cry, Kep, __, Stb},
    {0x2F, Rla, Go, A | P, A | P, Res, Res, Cry, Kep, __, Stb},
    // 3x
    {0x30, Bxx, Brn, P, _, Kep, Kep, Kep, Kep, N1, Stb},
    {0x31, And, Go, A | Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x32, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x33, Rla, Go, A | Y | P, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x34, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x35, And, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x36, Rol, Go, X | P, P, Res, Res, Cry, Kep, __, Stb},
    {0x37, Rla, Go, A | X | P, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x38, Sec, Go, _, P, Kep, Kep, Set, Kep, __, Stb},
    {0x39, And, Go, A | Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x3A, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x3B, Rla, Go, A | Y | P, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x3C, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x3D, And, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x3E, Rol, Go, X | P, P, Res, Res, Cry, Kep, __, Stb},
    {0x3F, Rla, Go, A | X | P, A | P, Res, Res, Cry, Kep, __, Stb},
    // 4x
    {0x40, Rti, Irt, S, S | P, Pul, Pul, Pul, Pul, __, Stb},
    {0x41, Eor, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x42, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x43, Sre, Go, A | X, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x44, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x45, Eor, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x46, Lsr, Go, _, P, Res, Res, Cry, Kep, __, Stb},
    {0x47, Sre, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x48, Pha, Go, A | S, S, Kep, Kep, Kep, Kep, __, Stb},
    {0x49, Eor, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x4A, Lsr, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x4B, Alr, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x4C, Jmp, Jum, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x4D, Eor, Go, A, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x4E, Lsr, Go, _, P, Res, Res, Cry, Kep, __, Stb},
    {0x4F, Sre, Go, A, A | P, Res, Res, Cry, Kep, __, Stb},
    // 5x
    {0x50, Bxx, Brn, P, _, Kep, Kep, Kep, Kep, V0, Stb},
    {0x51, Eor, Go, A | Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x52, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x53, Sre, Go, A | Y, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x54, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x55, Eor, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x56, Lsr, Go, X, P, Res, Res, Cry, Kep, __, Stb},
    {0x57, Sre, Go, A | X, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x58, Cli, Go, _, P, Kep, Kep, Kep, Kep, __, Stb},
    {0x59, Eor, Go, A | Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x5A, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x5B, Sre, Go, A | Y, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x5C, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x5D, Eor, Go, A | X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x5E, Lsr, Go, X, P, Res, Res, Cry, Kep, __, Stb},
    {0x5F, Sre, Go, A | X, A | P, Res, Res, Cry, Kep, __, Stb},
    // 6x
    {0x60, Rts, Ret, S, S, Kep, Kep, Kep, Kep, __, Stb},
    {0x61, Adc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x62, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x63, Rra, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x64, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x65, Adc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x66, Ror, Go, P, P, Res, Res, Cry, Kep, __, Stb},
    {0x67, Rra, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x68, Pla, Go, S, A | S | P, Res, Res, Kep, Kep, __, Stb},
    {0x69, Adc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x6A, Ror, Go, A | P, A | P, Res, Res, Cry, Kep, __, Stb},
    {0x6B, Arr, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x6C, Jmp, Ind, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x6D, Adc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x6E, Ror, Go, P, P, Res, Res, Cry, Kep, __, Stb},
    {0x6F, Rra, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    // 7x
    {0x70, Bxx, Brn, P, _, Kep, Kep, Kep, Kep, V1, Stb},
    {0x71, Adc, Go, A | Y | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x72, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x73, Rra, Go, A | Y | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x74, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x75, Adc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x76, Ror, Go, X | P, P, Res, Res, Cry, Kep, __, Stb},
    {0x77, Rra, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x78, Sei, Go, _, P, Kep, Kep, Kep, Kep, __, Stb},
    {0x79, Adc, Go, A | Y | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x7A, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x7B, Rra, Go, A | Y | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x7C, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x7D, Adc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0x7E, Ror, Go, X | P, P, Res, Res, Cry, Kep, __, Stb},
    {0x7F, Rra, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    // 8x
    {0x80, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x81, Sta, Go, A | X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x82, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x83, Sax, Go, A | X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x84, Sty, Go, Y, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x85, Sta, Go, A, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x86, Stx, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x87, Sax, Go, A | X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x88, Dey, Go, Y, Y | P, Res, Res, Kep, Kep, __, Stb},
    {0x89, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x8A, Txa, Go, X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x8B, Ane, Go, A | X, A | P, Res, Res, Kep, Kep, __, Uns},
    {0x8C, Sty, Go, Y, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x8D, Sta, Go, A, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x8E, Stx, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x8F, Sax, Go, A | X, _, Kep, Kep, Kep, Kep, __, Stb},
    // 9x
    {0x90, Bxx, Brn, P, _, Kep, Kep, Kep, Kep, C0, Stb},
    {0x91, Sta, Go, A | Y, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x92, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x93, Sha, Go, A | X | Y, _, Kep, Kep, Kep, Kep, __, Uns},
    {0x94, Sty, Go, X | Y, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x95, Sta, Go, A | X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x96, Stx, Go, X | Y, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x97, Sax, Go, A | X | Y, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x98, Tya, Go, Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0x99, Sta, Go, A | Y, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x9A, Txs, Go, X, S, Kep, Kep, Kep, Kep, __, Stb},
    {0x9B, Tas, Go, A | X | Y, S, Kep, Kep, Kep, Kep, __, Uns},
    {0x9C, Shy, Go, X | Y, _, Kep, Kep, Kep, Kep, __, Uns},
    {0x9D, Sta, Go, A | X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0x9E, Shx, Go, X | Y, _, Kep, Kep, Kep, Kep, __, Uns},
    {0x9F, Sha, Go, A | X | Y, _, Kep, Kep, Kep, Kep, __, Uns},
    // Ax
    {0xA0, Ldy, Go, _, Y | P, Res, Res, Kep, Kep, __, Stb},
    {0xA1, Lda, Go, X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0xA2, Ldx, Go, _, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xA3, Lax, Go, X, A | X | P, Res, Res, Kep, Kep, __, Stb},
    {0xA4, Ldy, Go, _, Y | P, Res, Res, Kep, Kep, __, Stb},
    {0xA5, Lda, Go, _, A | P, Res, Res, Kep, Kep, __, Stb},
    {0xA6, Ldx, Go, _, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xA7, Lax, Go, _, A | X | P, Res, Res, Kep, Kep, __, Stb},
    {0xA8, Tay, Go, A, Y | P, Res, Res, Kep, Kep, __, Stb},
    {0xA9, Lda, Go, _, A | P, Res, Res, Kep, Kep, __, Stb},
    {0xAA, Tax, Go, A, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xAB, Lxa, Go, A, A | X | P, Res, Res, Kep, Kep, __, Uns},
    {0xAC, Ldy, Go, _, Y | P, Res, Res, Kep, Kep, __, Stb},
    {0xAD, Lda, Go, _, A | P, Res, Res, Kep, Kep, __, Stb},
    {0xAE, Ldx, Go, _, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xAF, Lax, Go, _, A | X | P, Res, Res, Kep, Kep, __, Stb},
    // Bx
    {0xB0, Bxx, Brn, P, _, Kep, Kep, Kep, Kep, C1, Stb},
    {0xB1, Lda, Go, Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0xB2, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xB3, Lax, Go, Y, A | X | P, Res, Res, Kep, Kep, __, Stb},
    {0xB4, Ldy, Go, X, Y | P, Res, Res, Kep, Kep, __, Stb},
    {0xB5, Lda, Go, X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0xB6, Ldx, Go, Y, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xB7, Lax, Go, Y, A | X | P, Res, Res, Kep, Kep, __, Stb},
    {0xB8, Clv, Go, _, P, Kep, Kep, Kep, Clr, __, Stb},
    {0xB9, Lda, Go, Y, A | P, Res, Res, Kep, Kep, __, Stb},
    {0xBA, Tsx, Go, S, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xBB, Las, Go, Y | S, A | X | S | P, Res, Res, Kep, Kep, __, Stb},
    {0xBC, Ldy, Go, X, Y | P, Res, Res, Kep, Kep, __, Stb},
    {0xBD, Lda, Go, X, A | P, Res, Res, Kep, Kep, __, Stb},
    {0xBE, Ldx, Go, Y, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xBF, Lax, Go, Y, A | X | P, Res, Res, Kep, Kep, __, Stb},
    // Cx
    {0xC0, Cpy, Go, Y, P, Res, Res, Cry, Kep, __, Stb},
    {0xC1, Cmp, Go, A | X, P, Res, Res, Cry, Kep, __, Stb},
    {0xC2, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xC3, Dcp, Go, A | X, P, Res, Res, Cry, Kep, __, Stb},
    {0xC4, Cpy, Go, Y, P, Res, Res, Cry, Kep, __, Stb},
    {0xC5, Cmp, Go, A, P, Res, Res, Cry, Kep, __, Stb},
    {0xC6, Dec, Go, _, P, Res, Res, Kep, Kep, __, Stb},
    {0xC7, Dcp, Go, A, P, Res, Res, Cry, Kep, __, Stb},
    {0xC8, Iny, Go, Y, Y | P, Res, Res, Kep, Kep, __, Stb},
    {0xC9, Cmp, Go, A, P, Res, Res, Cry, Kep, __, Stb},
    {0xCA, Dex, Go, X, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xCB, Axs, Go, A | X, X | P, Res, Res, Cry, Kep, __, Stb},
    {0xCC, Cpy, Go, Y, P, Res, Res, Cry, Kep, __, Stb},
    {0xCD, Cmp, Go, A, P, Res, Res, Cry, Kep, __, Stb},
    {0xCE, Dec, Go, _, P, Res, Res, Kep, Kep, __, Stb},
    {0xCF, Dcp, Go, A, P, Res, Res, Cry, Kep, __, Stb},
    // Dx
    {0xD0, Bxx, Brn, P, _, Kep, Kep, Kep, Kep, Z0, Stb},
    {0xD1, Cmp, Go, A | Y, P, Res, Res, Cry, Kep, __, Stb},
    {0xD2, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xD3, Dcp, Go, A | Y, P, Res, Res, Cry, Kep, __, Stb},
    {0xD4, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xD5, Cmp, Go, A | X, P, Res, Res, Cry, Kep, __, Stb},
    {0xD6, Dec, Go, X, P, Res, Res, Kep, Kep, __, Stb},
    {0xD7, Dcp, Go, A | X, P, Res, Res, Cry, Kep, __, Stb},
    {0xD8, Cld, Go, _, P, Kep, Kep, Kep, Kep, __, Stb},
    {0xD9, Cmp, Go, A | Y, P, Res, Res, Cry, Kep, __, Stb},
    {0xDA, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xDB, Dcp, Go, A | Y, P, Res, Res, Cry, Kep, __, Stb},
    {0xDC, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xDD, Cmp, Go, A | X, P, Res, Res, Cry, Kep, __, Stb},
    {0xDE, Dec, Go, X, P, Res, Res, Kep, Kep, __, Stb},
    {0xDF, Dcp, Go, A | X, P, Res, Res, Cry, Kep, __, Stb},
    // Ex
    {0xE0, Cpx, Go, X, P, Res, Res, Cry, Kep, __, Stb},
    {0xE1, Sbc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xE2, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xE3, Isc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xE4, Cpx, Go, X, P, Res, Res, Cry, Kep, __, Stb},
    {0xE5, Sbc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xE6, Inc, Go, _, P, Res, Res, Kep, Kep, __, Stb},
    {0xE7, Isc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xE8, Inx, Go, X, X | P, Res, Res, Kep, Kep, __, Stb},
    {0xE9, Sbc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xEA, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xEB, Sbc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xEC, Cpx, Go, X, P, Res, Res, Cry, Kep, __, Stb},
    {0xED, Sbc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xEE, Inc, Go, _, P, Res, Res, Kep, Kep, __, Stb},
    {0xEF, Isc, Go, A | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    // Fx
    {0xF0, Bxx, Brn, P, _, Kep, Kep, Kep, Kep, Z1, Stb},
    {0xF1, Sbc, Go, A | Y | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xF2, Jam, Hlt, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xF3, Isc, Go, A | Y | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xF4, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xF5, Sbc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xF6, Inc, Go, X, P, Res, Res, Kep, Kep, __, Stb},
    {0xF7, Isc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xF8, Sed, Go, _, P, Kep, Kep, Kep, Kep, __, Stb},
    {0xF9, Sbc, Go, A | Y | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xFA, Nop, Go, _, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xFB, Isc, Go, A | Y | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xFC, Nop, Go, X, _, Kep, Kep, Kep, Kep, __, Stb},
    {0xFD, Sbc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
    {0xFE, Inc, Go, X, P, Res, Res, Kep, Kep, __, Stb},
    {0xFF, Isc, Go, A | X | P, A | P, Res, Res, Cry, Ovf, __, Stb},
}};

constexpr bool EachRowInItsPlace() {
  for (std::size_t Index = 0; Index < Rows.size(); ++Index)
    if (Rows[Index].Opcode != Index) return false;
  return true;
}
static_assert(EachRowInItsPlace());
}  // namespace CpuRowCells

inline constexpr const std::array<CpuRow, 256>& CpuRows = CpuRowCells::Rows;

constexpr bool Writes(const CpuRow& Row, RegisterSet Registers) {
  return (Row.Writes & Registers) != 0;
}
