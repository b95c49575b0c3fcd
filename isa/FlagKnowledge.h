#pragma once
// What is known of the status flags N, Z, C and V, and how each opcode changes it, by the Load's
// own rules (FlagEffectTable.cpp says where they differ from the CPU's).

#include <array>

#include "AddressSpace.h"

enum class FlagState : Byte { Clear = 0, Set = 1, Unknown = 2 };

// How an opcode changes the knowledge; the table of all 256 is FlagEffectTable.cpp.
enum class FlagEffect : Byte {
  None,
  ClearCarry,     // CLC
  SetCarry,       // SEC
  ClearOverflow,  // CLV
  LoseNZ,         // loads, logic, increments and decrements
  LoseNZC,        // shifts, rotates, compares
  LoseNZCV,       // ADC, SBC
  ShiftRight,     // LSR: N is known 0
  BitTest,        // BIT: N, Z, V unknown
  OrImmediate,    // ORA #
  AndImmediate,   // AND #
  LoadImmediate,  // LDA #, LDX #, LDY #
};

extern const std::array<FlagEffect, 256> FlagEffectTable;

// Starts with every flag Clear and is never reset: it carries across blocks, traces and Loads.
struct FlagKnowledge {
  FlagState N = FlagState::Clear;
  FlagState Z = FlagState::Clear;
  FlagState C = FlagState::Clear;
  FlagState V = FlagState::Clear;

  // Operand is the byte after the opcode; only the immediate effects read it. Inline: the
  // listing pass applies it to every byte it visits.
  void ApplyFlagEffect(Byte Opcode, Byte Operand);

  // A number from 0 to 80 that tells the four states apart.
  int Index() const {
    return static_cast<int>(N) + 3 * static_cast<int>(Z) + 9 * static_cast<int>(C) +
           27 * static_cast<int>(V);
  }
  friend bool operator==(const FlagKnowledge&, const FlagKnowledge&) = default;
};

constexpr FlagState KnownAs(bool IsSet) { return IsSet ? FlagState::Set : FlagState::Clear; }

inline void FlagKnowledge::ApplyFlagEffect(Byte Opcode, Byte Operand) {
  constexpr FlagState Unknown = FlagState::Unknown;
  switch (FlagEffectTable[Opcode]) {
    case FlagEffect::None:
      break;
    case FlagEffect::ClearCarry:
      C = FlagState::Clear;
      break;
    case FlagEffect::SetCarry:
      C = FlagState::Set;
      break;
    case FlagEffect::ClearOverflow:
      V = FlagState::Clear;
      break;
    case FlagEffect::LoseNZ:
      N = Z = Unknown;
      break;
    case FlagEffect::LoseNZC:
      N = Z = C = Unknown;
      break;
    case FlagEffect::LoseNZCV:
      N = Z = C = V = Unknown;
      break;
    case FlagEffect::ShiftRight:
      N = FlagState::Clear;
      Z = C = Unknown;
      break;
    case FlagEffect::BitTest:
      N = Z = V = Unknown;
      break;
    case FlagEffect::OrImmediate:  // a one bit in the operand forces the result's bit
      if (Operand != 0) Z = FlagState::Clear;
      if (Operand >= 0x80) N = FlagState::Set;
      break;
    case FlagEffect::AndImmediate:  // a zero bit in the operand forces the result's bit
      if (Operand == 0) Z = FlagState::Set;
      if (Operand < 0x80) N = FlagState::Clear;
      break;
    case FlagEffect::LoadImmediate:
      Z = KnownAs(Operand == 0);
      N = KnownAs(Operand >= 0x80);
      break;
  }
}
