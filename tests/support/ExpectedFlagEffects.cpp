/*
 * Gives the knowledge of N, Z, C and V expected after one opcode. ExpectedAfter finds the opcode's
 * FlagChange in FixedEffectRows or, for the five immediate opcodes whose operand tells something,
 * gets it from OperandDependent, and then applies it flag by flag to the knowledge before. The
 * short names K, C0, C1 and U keep the rows narrow enough to read as a table.
 */
#include "ExpectedFlagEffects.h"

namespace {
constexpr Change K = Change::Keep;
constexpr Change C0 = Change::ToClear;
constexpr Change C1 = Change::ToSet;
constexpr Change U = Change::ToUnknown;

FlagState Apply(FlagState Before, Change How) {
  switch (How) {
    case Change::Keep:
      return Before;
    case Change::ToClear:
      return FlagState::Clear;
    case Change::ToSet:
      return FlagState::Set;
    case Change::ToUnknown:
      return FlagState::Unknown;
  }
  // Reached only by a value outside the enumerators; every named Change returns above.
  return Before;
}

Change Known(bool IsSet) { return IsSet ? C1 : C0; }

// Call it only with an opcode of OperandDependentOpcodes: the default branch treats every other
// value as a load.
FlagChange OperandDependent(Byte Opcode, Byte Operand) {
  switch (Opcode) {
    case 0x09:  // ORA #
      // ORA can set bits but not clear them, so bit 7 in the operand makes N set and any bit makes
      // Z clear. With #$81 both are known; with #$01 only Z changes.
      return {Operand >= 0x80 ? C1 : K, Operand != 0 ? C0 : K, K, K};
    case 0x29:  // AND #
      // AND can clear bits but not set them: an operand below $80 makes N clear, and #$00 makes Z
      // set as well.
      return {Operand < 0x80 ? C0 : K, Operand == 0 ? C1 : K, K, K};
    default:  // LDY #, LDX #, LDA #
      // A load's result is the operand itself, so both flags are always known: #$80 gives N set
      // and Z clear, #$00 the reverse.
      return {Known(Operand >= 0x80), Known(Operand == 0), K, K};
  }
}
}  // namespace

// Each effect is in the order N, Z, C, V. LSR is the one row with a known N, because a zero is
// shifted into bit 7. EOR, CMP, ADC and the like stand here in their immediate forms too, since
// the operand alone does not settle their result.
const std::vector<EffectRow> FixedEffectRows = {
    // clang-format off
    {{0x18}, {K, K, C0, K}},                                     // CLC
    {{0x38}, {K, K, C1, K}},                                     // SEC
    {{0xB8}, {K, K, K, C0}},                                     // CLV
    {{0x01, 0x05, 0x0D, 0x11, 0x15, 0x19, 0x1D}, {U, U, K, K}},  // ORA
    {{0x21, 0x25, 0x2D, 0x31, 0x35, 0x39, 0x3D}, {U, U, K, K}},  // AND
    {{0x41, 0x45, 0x49, 0x4D, 0x51, 0x55, 0x59, 0x5D}, {U, U, K, K}},  // EOR
    {{0xA1, 0xA5, 0xAD, 0xB1, 0xB5, 0xB9, 0xBD}, {U, U, K, K}},        // LDA
    {{0xA4, 0xAC, 0xB4, 0xBC}, {U, U, K, K}},                          // LDY
    {{0xA6, 0xAE, 0xB6, 0xBE}, {U, U, K, K}},                          // LDX
    {{0xC6, 0xCE, 0xD6, 0xDE}, {U, U, K, K}},                          // DEC
    {{0xE6, 0xEE, 0xF6, 0xFE}, {U, U, K, K}},                          // INC
    {{0x68, 0x88, 0xC8, 0xCA, 0xE8}, {U, U, K, K}},                    // PLA DEY INY DEX INX
    {{0x06, 0x0A, 0x0E, 0x16, 0x1E}, {U, U, U, K}},                    // ASL
    {{0x26, 0x2A, 0x2E, 0x36, 0x3E}, {U, U, U, K}},                    // ROL
    {{0x66, 0x6A, 0x6E, 0x76, 0x7E}, {U, U, U, K}},                    // ROR
    {{0xC1, 0xC5, 0xC9, 0xCD, 0xD1, 0xD5, 0xD9, 0xDD}, {U, U, U, K}},  // CMP
    {{0xC0, 0xC4, 0xCC}, {U, U, U, K}},                                // CPY
    {{0xE0, 0xE4, 0xEC}, {U, U, U, K}},                                // CPX
    {{0x46, 0x4A, 0x4E, 0x56, 0x5E}, {C0, U, U, K}},                   // LSR
    {{0x24, 0x2C}, {U, U, K, U}},                                      // BIT
    {{0x61, 0x65, 0x69, 0x6D, 0x71, 0x75, 0x79, 0x7D}, {U, U, U, U}},  // ADC
    {{0xE1, 0xE5, 0xE9, 0xED, 0xF1, 0xF5, 0xF9, 0xFD}, {U, U, U, U}},  // SBC
    // clang-format on
};

const std::array<Byte, 5> OperandDependentOpcodes = {0x09, 0x29, 0xA0, 0xA2, 0xA9};

FlagKnowledge ExpectedAfter(const FlagKnowledge& Before, Byte Opcode, Byte Operand) {
  FlagChange Effect;  // every opcode not listed leaves all four flags alone
  // The search does not stop at a match, so a later row would win over an earlier one; keep each
  // opcode in a single row.
  for (const EffectRow& Row : FixedEffectRows)
    for (const Byte Listed : Row.Opcodes)
      if (Listed == Opcode) Effect = Row.Effect;
  for (const Byte Listed : OperandDependentOpcodes)
    if (Listed == Opcode) Effect = OperandDependent(Opcode, Operand);

  FlagKnowledge After = Before;
  After.N = Apply(Before.N, Effect.N);
  After.Z = Apply(Before.Z, Effect.Z);
  After.C = Apply(Before.C, Effect.C);
  After.V = Apply(Before.V, Effect.V);
  return After;
}
