#include "FlagKnowledge.h"

namespace {
constexpr FlagEffect __ = FlagEffect::None;
constexpr FlagEffect CLC = FlagEffect::ClearCarry;
constexpr FlagEffect SEC = FlagEffect::SetCarry;
constexpr FlagEffect CLV = FlagEffect::ClearOverflow;
constexpr FlagEffect NZ = FlagEffect::LoseNZ;
constexpr FlagEffect NZC = FlagEffect::LoseNZC;
constexpr FlagEffect ALL = FlagEffect::LoseNZCV;
constexpr FlagEffect LSR = FlagEffect::ShiftRight;
constexpr FlagEffect BIT = FlagEffect::BitTest;
constexpr FlagEffect ORI = FlagEffect::OrImmediate;
constexpr FlagEffect ANI = FlagEffect::AndImmediate;
constexpr FlagEffect LDI = FlagEffect::LoadImmediate;
}  // namespace

// Rows: high nibble of the opcode; columns: low nibble. Undocumented opcodes, stores,
// transfers, stack, jumps and branches leave the knowledge as it is.
//
// These are the Load's own rules, which its listings are made of, and not the CPU's (the CPU's
// are CpuRows.h, which the cartridge analysis reads). Where the Load differs from the CPU:
// - TAX, TAY, TXA, TYA, TSX leave N and Z; the CPU sets them from the value moved;
// - PLP and RTI leave all four; the CPU pulls them off the stack;
// - AND # with an operand other than 0 leaves Z, and ORA # with operand 0 leaves N and Z; the
//   CPU sets both from the result, which depends on A;
// - every undocumented opcode leaves them; on the CPU LAX, LAS, ANE and LXA set N and Z; SLO,
//   RLA, SRE, ANC, ALR, AXS and DCP N, Z and C; RRA, ISC, ARR and SBC ($EB) all four.
const std::array<FlagEffect, 256> FlagEffectTable = {
    //  x0   x1   x2   x3   x4   x5   x6   x7   x8   x9   xA   xB   xC   xD   xE   xF
    __,  NZ,  __,  __, __,  NZ,  NZC, __, __,  ORI, NZC, __, __,  NZ,  NZC, __,  // 0x
    __,  NZ,  __,  __, __,  NZ,  NZC, __, CLC, NZ,  __,  __, __,  NZ,  NZC, __,  // 1x
    __,  NZ,  __,  __, BIT, NZ,  NZC, __, __,  ANI, NZC, __, BIT, NZ,  NZC, __,  // 2x
    __,  NZ,  __,  __, __,  NZ,  NZC, __, SEC, NZ,  __,  __, __,  NZ,  NZC, __,  // 3x
    __,  NZ,  __,  __, __,  NZ,  LSR, __, __,  NZ,  LSR, __, __,  NZ,  LSR, __,  // 4x
    __,  NZ,  __,  __, __,  NZ,  LSR, __, __,  NZ,  __,  __, __,  NZ,  LSR, __,  // 5x
    __,  ALL, __,  __, __,  ALL, NZC, __, NZ,  ALL, NZC, __, __,  ALL, NZC, __,  // 6x
    __,  ALL, __,  __, __,  ALL, NZC, __, __,  ALL, __,  __, __,  ALL, NZC, __,  // 7x
    __,  __,  __,  __, __,  __,  __,  __, NZ,  __,  __,  __, __,  __,  __,  __,  // 8x
    __,  __,  __,  __, __,  __,  __,  __, __,  __,  __,  __, __,  __,  __,  __,  // 9x
    LDI, NZ,  LDI, __, NZ,  NZ,  NZ,  __, __,  LDI, __,  __, NZ,  NZ,  NZ,  __,  // Ax
    __,  NZ,  __,  __, NZ,  NZ,  NZ,  __, CLV, NZ,  __,  __, NZ,  NZ,  NZ,  __,  // Bx
    NZC, NZC, __,  __, NZC, NZC, NZ,  __, NZ,  NZC, NZ,  __, NZC, NZC, NZ,  __,  // Cx
    __,  NZC, __,  __, __,  NZC, NZ,  __, __,  NZC, __,  __, __,  NZC, NZ,  __,  // Dx
    NZC, ALL, __,  __, NZC, ALL, NZ,  __, NZ,  ALL, __,  __, NZC, ALL, NZ,  __,  // Ex
    __,  ALL, __,  __, __,  ALL, NZ,  __, __,  ALL, __,  __, __,  ALL, NZ,  __,  // Fx
};
