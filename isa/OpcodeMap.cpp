#include "OpcodeMap.h"

namespace {
using F = OperandForm;
constexpr OpcodeEntry Imp(const char* Text) { return {EntryKind::Implied, Text, F::Implied}; }
constexpr OpcodeEntry Op(const char* Mnemonic, F Form) {
  return {EntryKind::WithForm, Mnemonic, Form};
}
constexpr OpcodeEntry G1{EntryKind::Group1, nullptr, F::Implied};

constexpr F IMM = F::Immediate, ZP = F::ZeroPage, ZPX = F::ZeroPageX, ZPY = F::ZeroPageY,
            IZX = F::IndirectX, IZY = F::IndirectY, REL = F::Relative, JT = F::JumpTarget,
            ABS = F::Absolute, ABX = F::AbsoluteX, ABY = F::AbsoluteY, IND = F::Indirect;
}  // namespace

// Rows: high nibble; columns: low nibble. G1 cells follow the group-1 rule (ORA AND EOR ADC
// STA LDA CMP SBC by bit fields); $89 is the one odd column-9 code that does not.
const std::array<OpcodeEntry, 256> OpcodeMap = {
    // 0x
    Imp("BRK"), G1, Imp("KIL"), Op("SLO ", IZX), Op("DOP ", ZP), G1, Op("ASL ", ZP), Op("SLO ", ZP),
    Imp("PHP"), G1, Imp("ASL A"), Op("AAC ", IMM), Op("TOP ", ABS), G1, Op("ASL ", ABS), Op("SLO ", ABS),
    // 1x
    Op("BPL ", REL), G1, Imp("KIL"), Op("SLO ", IZY), Op("DOP ", ZPX), G1, Op("ASL ", ZPX), Op("SLO ", ZPX),
    Imp("CLC"), G1, Imp("INC A"), Op("SLO ", ABY), Op("TOP ", ABX), G1, Op("ASL ", ABX), Op("SLO ", ABX),
    // 2x
    Op("JSR ", JT), G1, Imp("KIL"), Op("RLA ", IZX), Op("BIT ", ZP), G1, Op("ROL ", ZP), Op("RLA ", ZP),
    Imp("PLP"), G1, Imp("ROL A"), Op("AAC ", IMM), Op("BIT ", ABS), G1, Op("ROL ", ABS), Op("RLA ", ABS),
    // 3x
    Op("BMI ", REL), G1, Imp("KIL"), Op("RLA ", IZY), Op("DOP ", ZPX), G1, Op("ROL ", ZPX), Op("RLA ", ZPX),
    Imp("SEC"), G1, Imp("NOP"), Op("RLA ", ABY), Op("TOP ", ABX), G1, Op("ROL ", ABX), Op("RLA ", ABX),
    // 4x
    Imp("RTI"), G1, Imp("KIL"), Op("SRE ", IZX), Op("DOP ", ZP), G1, Op("LSR ", ZP), Op("SRE ", ZP),
    Imp("PHA"), G1, Imp("LSR A"), Op("ASR ", IMM), Op("JMP ", JT), G1, Op("LSR ", ABS), Op("SRE ", ABS),
    // 5x
    Op("BVC ", REL), G1, Imp("KIL"), Op("SRE ", IZY), Op("DOP ", ZPX), G1, Op("LSR ", ZPX), Op("SRE ", ZPX),
    Imp("CLI"), G1, Imp("NOP"), Op("SRE ", ABY), Op("TOP ", ABX), G1, Op("LSR ", ABX), Op("SRE ", ABX),
    // 6x
    Imp("RTS"), G1, Imp("KIL"), Op("RRA ", IZX), Op("DOP ", ZP), G1, Op("ROR ", ZP), Op("RRA ", ZP),
    Imp("PLA"), G1, Imp("ROR A"), Op("ARR ", IMM), Op("JMP ", IND), G1, Op("ROR ", ABS), Op("RRA ", ABS),
    // 7x
    Op("BVS ", REL), G1, Imp("KIL"), Op("RRA ", IZY), Op("DOP ", ZPX), G1, Op("ROR ", ZPX), Op("RRA ", ZPX),
    Imp("SEI"), G1, Imp("NOP"), Op("RRA ", ABY), Op("TOP ", ABX), G1, Op("ROR ", ABX), Op("RRA ", ABX),
    // 8x
    Op("BRA ", REL), G1, Op("DOP ", IMM), Op("AAX ", IZX), Op("STY ", ZP), G1, Op("STX ", ZP), Op("AAX ", ZP),
    Imp("DEY"), Op("DOP ", IMM), Imp("TXA"), Op("XAA ", IMM), Op("STY ", ABS), G1, Op("STX ", ABS), Op("AAX ", ABS),
    // 9x
    Op("BCC ", REL), G1, Imp("KIL"), Op("AXA ", IZY), Op("STY ", ZPX), G1, Op("STX ", ZPY), Op("AAX ", ZPY),
    Imp("TYA"), G1, Imp("TXS"), Op("XAS ", ABY), Op("SYA ", ABX), G1, Op("SXA ", ABY), Op("AXA ", ABY),
    // Ax
    Op("LDY ", IMM), G1, Op("LDX ", IMM), Op("LAX ", IZX), Op("LDY ", ZP), G1, Op("LDX ", ZP), Op("LAX ", ZP),
    Imp("TAY"), G1, Imp("TAX"), Op("ATX ", IMM), Op("LDY ", ABS), G1, Op("LDX ", ABS), Op("LAX ", ABS),
    // Bx
    Op("BCS ", REL), G1, Imp("KIL"), Op("LAX ", IZY), Op("LDY ", ZPX), G1, Op("LDX ", ZPY), Op("LAX ", ZPY),
    Imp("CLV"), G1, Imp("TSX"), Op("LAR ", ABY), Op("LDY ", ABX), G1, Op("LDX ", ABY), Op("LAX ", ABY),
    // Cx
    Op("CPY ", IMM), G1, Op("DOP ", IMM), Op("DCP ", IZX), Op("CPY ", ZP), G1, Op("DEC ", ZP), Op("DCP ", ZP),
    Imp("INY"), G1, Imp("DEX"), Op("AXS ", IMM), Op("CPY ", ABS), G1, Op("DEC ", ABS), Op("DCP ", ABS),
    // Dx
    Op("BNE ", REL), G1, Imp("KIL"), Op("DCP ", IZY), Op("DOP ", ZPX), G1, Op("DEC ", ZPX), Op("DCP ", ZPX),
    Imp("CLD"), G1, Imp("NOP"), Op("DCP ", ABY), Op("TOP ", ABX), G1, Op("DEC ", ABX), Op("DCP ", ABX),
    // Ex
    Op("CPX ", IMM), G1, Op("DOP ", IMM), Op("ISC ", IZX), Op("CPX ", ZP), G1, Op("INC ", ZP), Op("ISC ", ZP),
    Imp("INX"), G1, Imp("NOP"), Op("SBC ", IMM), Op("CPX ", ABS), G1, Op("INC ", ABS), Op("ISC ", ABS),
    // Fx
    Op("BEQ ", REL), G1, Imp("KIL"), Op("ISC ", IZY), Op("DOP ", ZPX), G1, Op("INC ", ZPX), Op("ISC ", ZPX),
    Imp("SED"), G1, Imp("NOP"), Op("ISC ", ABY), Op("TOP ", ABX), G1, Op("INC ", ABX), Op("ISC ", ABX),
};

int InstructionLength(Byte Opcode) {
  const OpcodeEntry& Entry = OpcodeMap[Opcode];
  const OperandForm Form = Entry.Kind == EntryKind::Group1 ? Group1Forms[Opcode & 0x1F] : Entry.Form;
  return 1 + OperandLength(Form);
}

namespace {
std::array<Byte, 256> MakeInstructionLengths() {
  std::array<Byte, 256> Lengths{};
  for (std::size_t Opcode = 0; Opcode < Lengths.size(); ++Opcode)
    Lengths[Opcode] = static_cast<Byte>(InstructionLength(static_cast<Byte>(Opcode)));
  return Lengths;
}
}  // namespace

// Filled before main: OpcodeMap and Group1Forms are constants, ready before any dynamic start-up.
const std::array<Byte, 256> InstructionLengths = MakeInstructionLengths();

namespace {
constexpr WalkRule BranchIf(FlagState FlagKnowledge::*Tested, FlagState TakenWhen) {
  return {WalkAction::Branch, Tested, TakenWhen};
}

constexpr std::array<WalkRule, 256> MakeWalkRules() {
  std::array<WalkRule, 256> Rules{};
  Rules[0x10] = BranchIf(&FlagKnowledge::N, FlagState::Clear);  // BPL
  Rules[0x30] = BranchIf(&FlagKnowledge::N, FlagState::Set);    // BMI
  Rules[0x50] = BranchIf(&FlagKnowledge::V, FlagState::Clear);  // BVC
  Rules[0x70] = BranchIf(&FlagKnowledge::V, FlagState::Set);    // BVS
  Rules[0x90] = BranchIf(&FlagKnowledge::C, FlagState::Clear);  // BCC
  Rules[0xB0] = BranchIf(&FlagKnowledge::C, FlagState::Set);    // BCS
  Rules[0xD0] = BranchIf(&FlagKnowledge::Z, FlagState::Clear);  // BNE
  Rules[0xF0] = BranchIf(&FlagKnowledge::Z, FlagState::Set);    // BEQ
  Rules[0x20] = {WalkAction::Call};                              // JSR
  Rules[0x4C] = {WalkAction::Jump};                              // JMP absolute
  Rules[0x40] = {WalkAction::Return};                            // RTI
  Rules[0x60] = {WalkAction::Return};                            // RTS
  return Rules;
}
}  // namespace

const std::array<WalkRule, 256> WalkRules = MakeWalkRules();
