/*
 * Holds the 6502's instruction set as one constant table in which position is the key: row n
 * describes opcode n, so a lookup is a plain index with no search. The short names in
 * OpcodeRowCells stand for forms, memory uses and walk rules, the rows are written with them, and
 * a check over the finished table stops the build when a row is out of place. Code outside the
 * namespace reaches the rows through the reference OpcodeRows. Editing a cell changes the tables
 * built from its column at the next compile, but the flag grid has to be kept in step by hand.
 */
#pragma once
// The 6502's opcodes, one row each: what the listing prints, the operand form the CPU reads,
// whether the opcode is outside the documented set, what it does to the memory its operand
// names, what it does to a tracer's walk, and how ca65 spells it. The other opcode tables are
// derived from these rows: OpcodeMap, InstructionLengths and WalkRules (OpcodeMap.cpp), the
// group-1 tables (Operands.cpp), the ca65 spellings (export/Ca65Spelling.cpp) and the
// analysis's questions (analysis/OpcodeUse.cpp). The flag effects keep their 16x16 grid
// (FlagEffectTable.cpp): they follow the opcode's columns, which a grid shows at a glance.
//
// Constant, so the tables derived from it are filled at compile time.

#include <array>

#include "OpcodeMap.h"

// Of the memory at the operand's address.
enum class MemoryUse : Byte { None, Read, Write, ReadWrite };

// An aggregate filled by position, so a member moved or inserted between others means changing all
// 256 rows in the same way. Undocumented and Ca65Exact are both plain bools, and the compiler
// accepts a cell meant for one in the column of the other. The two strings point at literals,
// which last for the whole run, so a row owns nothing and can be copied freely.
struct OpcodeRow {
  // Read by the place check alone in this header. MakeInstructionLengths, MakeWalkRules and
  // MakeInstructionShapes find a row by its index and trust that this number agrees with it.
  Byte Opcode;       // the row's own index, checked below
  // MakeShape puts the operand straight after this text, so the trailing blank is the only space
  // between the two: "LDA " with the AbsoluteX form gives "LDA $####, X". The rows $01, $21 and so
  // on to $E1 also supply the group-1 mnemonics, blank included, so the text at $A1 is what
  // AppendGroup1 prints for an opcode from $A0 to $BF.
  const char* Text;  // as the listing prints it: a mnemonic and a blank before an operand,
                     // the whole instruction without one ("ASL A")
  OperandForm Form;
  // Independent of Ca65Exact: SLO at $03 is undocumented yet exact, while $1A counts as documented
  // yet is held as .byte. Neither column can be worked out from the other.
  bool Undocumented;  // as the analysis counts it: $1A ("INC A") is not
  MemoryUse Memory;
  // For a branch, Tested selects a member of a FlagKnowledge and TakenWhen is compared with the
  // state found there. After SEC, C is Set: BCS ($B0) wants Set, so it is always taken and ends
  // the block, while BCC ($90) wants Clear and the walk goes on past it. After a compare C is
  // Unknown, which equals neither value, so neither branch ends the block. In the other rules
  // Tested is null, so Action has to be looked at before Tested is followed.
  WalkRule Walk;
  // Without the trailing blank that Text has, and often another name for the same opcode: KIL is
  // JAM here, AAC is ANC, AAX is SAX, and both DOP and TOP are NOP.
  const char* Ca65;  // ca65's name with .setcpu "6502X", accumulator operand included
  // Where several opcodes share a name and form, one of them is exact. Of the NOPs without an
  // operand that is $EA, and $1A, $3A, $5A, $7A, $DA and $FA are not; of the two SBC # opcodes it
  // is $E9 and not $EB. Marking a second one exact would make the reassembled program hold a
  // different byte from the one that was read.
  bool Ca65Exact;    // ca65 assembles that name and form to this opcode; else the source
                     // holds it as .byte (ca65 picks another opcode of the same name and form)
};

namespace OpcodeRowCells {
// JT and ABS both take a two-byte operand and differ in print: JMP at $4C gives "JMP ####", LDA at
// $AD gives "LDA $####". ZPY serves $96, $97, $B6 and $B7, which index by Y where the other odd
// rows of columns 6 and 7 index by X; ABY does the same at $9E, $9F, $BE and $BF. IND has a single
// user, JMP at $6C.
constexpr OperandForm IMP = OperandForm::Implied, IMM = OperandForm::Immediate,
                      ZP = OperandForm::ZeroPage, ZPX = OperandForm::ZeroPageX,
                      ZPY = OperandForm::ZeroPageY, IZX = OperandForm::IndirectX,
                      IZY = OperandForm::IndirectY, REL = OperandForm::Relative,
                      JT = OperandForm::JumpTarget, ABS = OperandForm::Absolute,
                      ABX = OperandForm::AbsoluteX, ABY = OperandForm::AbsoluteY,
                      IND = OperandForm::Indirect;
// The column asks whether the opcode is undocumented, so Doc is the false value and Und the true
// one.
constexpr bool Doc = false, Und = true;
// Non also covers operands that are not the address of data: an immediate value, a branch offset,
// and the target of JSR or JMP absolute. JMP indirect is Rd because it fetches its target from the
// address it names. DOP and TOP are Rd with an address, since the CPU reads the byte and drops it,
// but DOP # is Non. RW marks opcodes that read a byte and store it back changed, such as INC and
// ASL on memory.
constexpr MemoryUse Non = MemoryUse::None, Rd = MemoryUse::Read, Wr = MemoryUse::Write,
                    RW = MemoryUse::ReadWrite;
// With the eight branch rules below, Cal (JSR), Jmp (JMP absolute) and Ret (RTS and RTI) make up
// the twelve rows that are not Stp. JMP indirect stays Stp although it jumps: its target lies in
// memory and not in the instruction, so the walk carries on with the bytes after it.
constexpr WalkRule Stp{WalkAction::StepOver}, Cal{WalkAction::Call}, Jmp{WalkAction::Jump},
    Ret{WalkAction::Return};
// A branch, by the flag it tests and the value for which it is always taken.
constexpr WalkRule N0{WalkAction::Branch, &FlagKnowledge::N, FlagState::Clear},
    N1{WalkAction::Branch, &FlagKnowledge::N, FlagState::Set},
    V0{WalkAction::Branch, &FlagKnowledge::V, FlagState::Clear},
    V1{WalkAction::Branch, &FlagKnowledge::V, FlagState::Set},
    C0{WalkAction::Branch, &FlagKnowledge::C, FlagState::Clear},
    C1{WalkAction::Branch, &FlagKnowledge::C, FlagState::Set},
    Z0{WalkAction::Branch, &FlagKnowledge::Z, FlagState::Clear},
    Z1{WalkAction::Branch, &FlagKnowledge::Z, FlagState::Set};
// Unlike Doc and Und, the favourable value is the true one here.
constexpr bool Asm = true, Byt = false;

// Form also fixes the instruction's length, so a wrong form makes a walk step to the wrong byte
// and misread what follows. The ORA rows $01, $05 and so on to $1D count twice, as MakeGroup1Forms
// takes the group's eight forms from them. $80 is printed as a branch with its target worked out,
// but its Stp rule keeps that target out of the walk. The outer braces belong to std::array and
// the inner ones to the array inside it.
constexpr std::array<OpcodeRow, 256> Rows{{
    // Op  Text     Form Doc  Mem  Walk ca65      Exact
    // 0x
    // clang-format off
    {0x00, "BRK",    IMP, Doc, Non, Stp, "BRK",    Asm},
    {0x01, "ORA ",   IZX, Doc, Rd,  Stp, "ORA",    Asm},
    {0x02, "KIL",    IMP, Und, Non, Stp, "JAM",    Asm},
    {0x03, "SLO ",   IZX, Und, RW,  Stp, "SLO",    Asm},
    {0x04, "DOP ",   ZP,  Und, Rd,  Stp, "NOP",    Asm},
    {0x05, "ORA ",   ZP,  Doc, Rd,  Stp, "ORA",    Asm},
    {0x06, "ASL ",   ZP,  Doc, RW,  Stp, "ASL",    Asm},
    {0x07, "SLO ",   ZP,  Und, RW,  Stp, "SLO",    Asm},
    {0x08, "PHP",    IMP, Doc, Non, Stp, "PHP",    Asm},
    {0x09, "ORA ",   IMM, Doc, Non, Stp, "ORA",    Asm},
    {0x0A, "ASL A",  IMP, Doc, Non, Stp, "ASL A",  Asm},
    {0x0B, "AAC ",   IMM, Und, Non, Stp, "ANC",    Asm},
    {0x0C, "TOP ",   ABS, Und, Rd,  Stp, "NOP",    Asm},
    {0x0D, "ORA ",   ABS, Doc, Rd,  Stp, "ORA",    Asm},
    {0x0E, "ASL ",   ABS, Doc, RW,  Stp, "ASL",    Asm},
    {0x0F, "SLO ",   ABS, Und, RW,  Stp, "SLO",    Asm},
    // 1x
    {0x10, "BPL ",   REL, Doc, Non, N0,  "BPL",    Asm},
    {0x11, "ORA ",   IZY, Doc, Rd,  Stp, "ORA",    Asm},
    {0x12, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0x13, "SLO ",   IZY, Und, RW,  Stp, "SLO",    Asm},
    {0x14, "DOP ",   ZPX, Und, Rd,  Stp, "NOP",    Asm},
    {0x15, "ORA ",   ZPX, Doc, Rd,  Stp, "ORA",    Asm},
    {0x16, "ASL ",   ZPX, Doc, RW,  Stp, "ASL",    Asm},
    {0x17, "SLO ",   ZPX, Und, RW,  Stp, "SLO",    Asm},
    {0x18, "CLC",    IMP, Doc, Non, Stp, "CLC",    Asm},
    {0x19, "ORA ",   ABY, Doc, Rd,  Stp, "ORA",    Asm},
    {0x1A, "INC A",  IMP, Doc, Non, Stp, "NOP",    Byt},
    {0x1B, "SLO ",   ABY, Und, RW,  Stp, "SLO",    Asm},
    {0x1C, "TOP ",   ABX, Und, Rd,  Stp, "NOP",    Asm},
    {0x1D, "ORA ",   ABX, Doc, Rd,  Stp, "ORA",    Asm},
    {0x1E, "ASL ",   ABX, Doc, RW,  Stp, "ASL",    Asm},
    {0x1F, "SLO ",   ABX, Und, RW,  Stp, "SLO",    Asm},
    // 2x
    {0x20, "JSR ",   JT,  Doc, Non, Cal, "JSR",    Asm},
    {0x21, "AND ",   IZX, Doc, Rd,  Stp, "AND",    Asm},
    {0x22, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0x23, "RLA ",   IZX, Und, RW,  Stp, "RLA",    Asm},
    {0x24, "BIT ",   ZP,  Doc, Rd,  Stp, "BIT",    Asm},
    {0x25, "AND ",   ZP,  Doc, Rd,  Stp, "AND",    Asm},
    {0x26, "ROL ",   ZP,  Doc, RW,  Stp, "ROL",    Asm},
    {0x27, "RLA ",   ZP,  Und, RW,  Stp, "RLA",    Asm},
    {0x28, "PLP",    IMP, Doc, Non, Stp, "PLP",    Asm},
    {0x29, "AND ",   IMM, Doc, Non, Stp, "AND",    Asm},
    {0x2A, "ROL A",  IMP, Doc, Non, Stp, "ROL A",  Asm},
    {0x2B, "AAC ",   IMM, Und, Non, Stp, "ANC",    Byt},
    {0x2C, "BIT ",   ABS, Doc, Rd,  Stp, "BIT",    Asm},
    {0x2D, "AND ",   ABS, Doc, Rd,  Stp, "AND",    Asm},
    {0x2E, "ROL ",   ABS, Doc, RW,  Stp, "ROL",    Asm},
    {0x2F, "RLA ",   ABS, Und, RW,  Stp, "RLA",    Asm},
    // 3x
    {0x30, "BMI ",   REL, Doc, Non, N1,  "BMI",    Asm},
    {0x31, "AND ",   IZY, Doc, Rd,  Stp, "AND",    Asm},
    {0x32, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0x33, "RLA ",   IZY, Und, RW,  Stp, "RLA",    Asm},
    {0x34, "DOP ",   ZPX, Und, Rd,  Stp, "NOP",    Byt},
    {0x35, "AND ",   ZPX, Doc, Rd,  Stp, "AND",    Asm},
    {0x36, "ROL ",   ZPX, Doc, RW,  Stp, "ROL",    Asm},
    {0x37, "RLA ",   ZPX, Und, RW,  Stp, "RLA",    Asm},
    {0x38, "SEC",    IMP, Doc, Non, Stp, "SEC",    Asm},
    {0x39, "AND ",   ABY, Doc, Rd,  Stp, "AND",    Asm},
    {0x3A, "NOP",    IMP, Und, Non, Stp, "NOP",    Byt},
    {0x3B, "RLA ",   ABY, Und, RW,  Stp, "RLA",    Asm},
    {0x3C, "TOP ",   ABX, Und, Rd,  Stp, "NOP",    Byt},
    {0x3D, "AND ",   ABX, Doc, Rd,  Stp, "AND",    Asm},
    {0x3E, "ROL ",   ABX, Doc, RW,  Stp, "ROL",    Asm},
    {0x3F, "RLA ",   ABX, Und, RW,  Stp, "RLA",    Asm},
    // 4x
    {0x40, "RTI",    IMP, Doc, Non, Ret, "RTI",    Asm},
    {0x41, "EOR ",   IZX, Doc, Rd,  Stp, "EOR",    Asm},
    {0x42, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0x43, "SRE ",   IZX, Und, RW,  Stp, "SRE",    Asm},
    {0x44, "DOP ",   ZP,  Und, Rd,  Stp, "NOP",    Byt},
    {0x45, "EOR ",   ZP,  Doc, Rd,  Stp, "EOR",    Asm},
    {0x46, "LSR ",   ZP,  Doc, RW,  Stp, "LSR",    Asm},
    {0x47, "SRE ",   ZP,  Und, RW,  Stp, "SRE",    Asm},
    {0x48, "PHA",    IMP, Doc, Non, Stp, "PHA",    Asm},
    {0x49, "EOR ",   IMM, Doc, Non, Stp, "EOR",    Asm},
    {0x4A, "LSR A",  IMP, Doc, Non, Stp, "LSR A",  Asm},
    {0x4B, "ASR ",   IMM, Und, Non, Stp, "ALR",    Asm},
    {0x4C, "JMP ",   JT,  Doc, Non, Jmp, "JMP",    Asm},
    {0x4D, "EOR ",   ABS, Doc, Rd,  Stp, "EOR",    Asm},
    {0x4E, "LSR ",   ABS, Doc, RW,  Stp, "LSR",    Asm},
    {0x4F, "SRE ",   ABS, Und, RW,  Stp, "SRE",    Asm},
    // 5x
    {0x50, "BVC ",   REL, Doc, Non, V0,  "BVC",    Asm},
    {0x51, "EOR ",   IZY, Doc, Rd,  Stp, "EOR",    Asm},
    {0x52, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0x53, "SRE ",   IZY, Und, RW,  Stp, "SRE",    Asm},
    {0x54, "DOP ",   ZPX, Und, Rd,  Stp, "NOP",    Byt},
    {0x55, "EOR ",   ZPX, Doc, Rd,  Stp, "EOR",    Asm},
    {0x56, "LSR ",   ZPX, Doc, RW,  Stp, "LSR",    Asm},
    {0x57, "SRE ",   ZPX, Und, RW,  Stp, "SRE",    Asm},
    {0x58, "CLI",    IMP, Doc, Non, Stp, "CLI",    Asm},
    {0x59, "EOR ",   ABY, Doc, Rd,  Stp, "EOR",    Asm},
    {0x5A, "NOP",    IMP, Und, Non, Stp, "NOP",    Byt},
    {0x5B, "SRE ",   ABY, Und, RW,  Stp, "SRE",    Asm},
    {0x5C, "TOP ",   ABX, Und, Rd,  Stp, "NOP",    Byt},
    {0x5D, "EOR ",   ABX, Doc, Rd,  Stp, "EOR",    Asm},
    {0x5E, "LSR ",   ABX, Doc, RW,  Stp, "LSR",    Asm},
    {0x5F, "SRE ",   ABX, Und, RW,  Stp, "SRE",    Asm},
    // 6x
    {0x60, "RTS",    IMP, Doc, Non, Ret, "RTS",    Asm},
    {0x61, "ADC ",   IZX, Doc, Rd,  Stp, "ADC",    Asm},
    {0x62, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0x63, "RRA ",   IZX, Und, RW,  Stp, "RRA",    Asm},
    {0x64, "DOP ",   ZP,  Und, Rd,  Stp, "NOP",    Byt},
    {0x65, "ADC ",   ZP,  Doc, Rd,  Stp, "ADC",    Asm},
    {0x66, "ROR ",   ZP,  Doc, RW,  Stp, "ROR",    Asm},
    {0x67, "RRA ",   ZP,  Und, RW,  Stp, "RRA",    Asm},
    {0x68, "PLA",    IMP, Doc, Non, Stp, "PLA",    Asm},
    {0x69, "ADC ",   IMM, Doc, Non, Stp, "ADC",    Asm},
    {0x6A, "ROR A",  IMP, Doc, Non, Stp, "ROR A",  Asm},
    {0x6B, "ARR ",   IMM, Und, Non, Stp, "ARR",    Asm},
    {0x6C, "JMP ",   IND, Doc, Rd,  Stp, "JMP",    Asm},
    {0x6D, "ADC ",   ABS, Doc, Rd,  Stp, "ADC",    Asm},
    {0x6E, "ROR ",   ABS, Doc, RW,  Stp, "ROR",    Asm},
    {0x6F, "RRA ",   ABS, Und, RW,  Stp, "RRA",    Asm},
    // 7x
    {0x70, "BVS ",   REL, Doc, Non, V1,  "BVS",    Asm},
    {0x71, "ADC ",   IZY, Doc, Rd,  Stp, "ADC",    Asm},
    {0x72, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0x73, "RRA ",   IZY, Und, RW,  Stp, "RRA",    Asm},
    {0x74, "DOP ",   ZPX, Und, Rd,  Stp, "NOP",    Byt},
    {0x75, "ADC ",   ZPX, Doc, Rd,  Stp, "ADC",    Asm},
    {0x76, "ROR ",   ZPX, Doc, RW,  Stp, "ROR",    Asm},
    {0x77, "RRA ",   ZPX, Und, RW,  Stp, "RRA",    Asm},
    {0x78, "SEI",    IMP, Doc, Non, Stp, "SEI",    Asm},
    {0x79, "ADC ",   ABY, Doc, Rd,  Stp, "ADC",    Asm},
    {0x7A, "NOP",    IMP, Und, Non, Stp, "NOP",    Byt},
    {0x7B, "RRA ",   ABY, Und, RW,  Stp, "RRA",    Asm},
    {0x7C, "TOP ",   ABX, Und, Rd,  Stp, "NOP",    Byt},
    {0x7D, "ADC ",   ABX, Doc, Rd,  Stp, "ADC",    Asm},
    {0x7E, "ROR ",   ABX, Doc, RW,  Stp, "ROR",    Asm},
    {0x7F, "RRA ",   ABX, Und, RW,  Stp, "RRA",    Asm},
    // 8x
    {0x80, "BRA ",   REL, Und, Non, Stp, "NOP",    Asm},
    {0x81, "STA ",   IZX, Doc, Wr,  Stp, "STA",    Asm},
    {0x82, "DOP ",   IMM, Und, Non, Stp, "NOP",    Byt},
    {0x83, "AAX ",   IZX, Und, Wr,  Stp, "SAX",    Asm},
    {0x84, "STY ",   ZP,  Doc, Wr,  Stp, "STY",    Asm},
    {0x85, "STA ",   ZP,  Doc, Wr,  Stp, "STA",    Asm},
    {0x86, "STX ",   ZP,  Doc, Wr,  Stp, "STX",    Asm},
    {0x87, "AAX ",   ZP,  Und, Wr,  Stp, "SAX",    Asm},
    {0x88, "DEY",    IMP, Doc, Non, Stp, "DEY",    Asm},
    {0x89, "DOP ",   IMM, Und, Non, Stp, "NOP",    Byt},
    {0x8A, "TXA",    IMP, Doc, Non, Stp, "TXA",    Asm},
    {0x8B, "XAA ",   IMM, Und, Non, Stp, "ANE",    Asm},
    {0x8C, "STY ",   ABS, Doc, Wr,  Stp, "STY",    Asm},
    {0x8D, "STA ",   ABS, Doc, Wr,  Stp, "STA",    Asm},
    {0x8E, "STX ",   ABS, Doc, Wr,  Stp, "STX",    Asm},
    {0x8F, "AAX ",   ABS, Und, Wr,  Stp, "SAX",    Asm},
    // 9x
    {0x90, "BCC ",   REL, Doc, Non, C0,  "BCC",    Asm},
    {0x91, "STA ",   IZY, Doc, Wr,  Stp, "STA",    Asm},
    {0x92, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0x93, "AXA ",   IZY, Und, Wr,  Stp, "SHA",    Asm},
    {0x94, "STY ",   ZPX, Doc, Wr,  Stp, "STY",    Asm},
    {0x95, "STA ",   ZPX, Doc, Wr,  Stp, "STA",    Asm},
    {0x96, "STX ",   ZPY, Doc, Wr,  Stp, "STX",    Asm},
    {0x97, "AAX ",   ZPY, Und, Wr,  Stp, "SAX",    Asm},
    {0x98, "TYA",    IMP, Doc, Non, Stp, "TYA",    Asm},
    {0x99, "STA ",   ABY, Doc, Wr,  Stp, "STA",    Asm},
    {0x9A, "TXS",    IMP, Doc, Non, Stp, "TXS",    Asm},
    {0x9B, "XAS ",   ABY, Und, Wr,  Stp, "TAS",    Asm},
    {0x9C, "SYA ",   ABX, Und, Wr,  Stp, "SHY",    Asm},
    {0x9D, "STA ",   ABX, Doc, Wr,  Stp, "STA",    Asm},
    {0x9E, "SXA ",   ABY, Und, Wr,  Stp, "SHX",    Asm},
    {0x9F, "AXA ",   ABY, Und, Wr,  Stp, "SHA",    Asm},
    // Ax
    {0xA0, "LDY ",   IMM, Doc, Non, Stp, "LDY",    Asm},
    {0xA1, "LDA ",   IZX, Doc, Rd,  Stp, "LDA",    Asm},
    {0xA2, "LDX ",   IMM, Doc, Non, Stp, "LDX",    Asm},
    {0xA3, "LAX ",   IZX, Und, Rd,  Stp, "LAX",    Asm},
    {0xA4, "LDY ",   ZP,  Doc, Rd,  Stp, "LDY",    Asm},
    {0xA5, "LDA ",   ZP,  Doc, Rd,  Stp, "LDA",    Asm},
    {0xA6, "LDX ",   ZP,  Doc, Rd,  Stp, "LDX",    Asm},
    {0xA7, "LAX ",   ZP,  Und, Rd,  Stp, "LAX",    Asm},
    {0xA8, "TAY",    IMP, Doc, Non, Stp, "TAY",    Asm},
    {0xA9, "LDA ",   IMM, Doc, Non, Stp, "LDA",    Asm},
    {0xAA, "TAX",    IMP, Doc, Non, Stp, "TAX",    Asm},
    {0xAB, "ATX ",   IMM, Und, Non, Stp, "LAX",    Asm},
    {0xAC, "LDY ",   ABS, Doc, Rd,  Stp, "LDY",    Asm},
    {0xAD, "LDA ",   ABS, Doc, Rd,  Stp, "LDA",    Asm},
    {0xAE, "LDX ",   ABS, Doc, Rd,  Stp, "LDX",    Asm},
    {0xAF, "LAX ",   ABS, Und, Rd,  Stp, "LAX",    Asm},
    // Bx
    {0xB0, "BCS ",   REL, Doc, Non, C1,  "BCS",    Asm},
    {0xB1, "LDA ",   IZY, Doc, Rd,  Stp, "LDA",    Asm},
    {0xB2, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0xB3, "LAX ",   IZY, Und, Rd,  Stp, "LAX",    Asm},
    {0xB4, "LDY ",   ZPX, Doc, Rd,  Stp, "LDY",    Asm},
    {0xB5, "LDA ",   ZPX, Doc, Rd,  Stp, "LDA",    Asm},
    {0xB6, "LDX ",   ZPY, Doc, Rd,  Stp, "LDX",    Asm},
    {0xB7, "LAX ",   ZPY, Und, Rd,  Stp, "LAX",    Asm},
    {0xB8, "CLV",    IMP, Doc, Non, Stp, "CLV",    Asm},
    {0xB9, "LDA ",   ABY, Doc, Rd,  Stp, "LDA",    Asm},
    {0xBA, "TSX",    IMP, Doc, Non, Stp, "TSX",    Asm},
    {0xBB, "LAR ",   ABY, Und, Rd,  Stp, "LAS",    Asm},
    {0xBC, "LDY ",   ABX, Doc, Rd,  Stp, "LDY",    Asm},
    {0xBD, "LDA ",   ABX, Doc, Rd,  Stp, "LDA",    Asm},
    {0xBE, "LDX ",   ABY, Doc, Rd,  Stp, "LDX",    Asm},
    {0xBF, "LAX ",   ABY, Und, Rd,  Stp, "LAX",    Asm},
    // Cx
    {0xC0, "CPY ",   IMM, Doc, Non, Stp, "CPY",    Asm},
    {0xC1, "CMP ",   IZX, Doc, Rd,  Stp, "CMP",    Asm},
    {0xC2, "DOP ",   IMM, Und, Non, Stp, "NOP",    Byt},
    {0xC3, "DCP ",   IZX, Und, RW,  Stp, "DCP",    Asm},
    {0xC4, "CPY ",   ZP,  Doc, Rd,  Stp, "CPY",    Asm},
    {0xC5, "CMP ",   ZP,  Doc, Rd,  Stp, "CMP",    Asm},
    {0xC6, "DEC ",   ZP,  Doc, RW,  Stp, "DEC",    Asm},
    {0xC7, "DCP ",   ZP,  Und, RW,  Stp, "DCP",    Asm},
    {0xC8, "INY",    IMP, Doc, Non, Stp, "INY",    Asm},
    {0xC9, "CMP ",   IMM, Doc, Non, Stp, "CMP",    Asm},
    {0xCA, "DEX",    IMP, Doc, Non, Stp, "DEX",    Asm},
    {0xCB, "AXS ",   IMM, Und, Non, Stp, "AXS",    Asm},
    {0xCC, "CPY ",   ABS, Doc, Rd,  Stp, "CPY",    Asm},
    {0xCD, "CMP ",   ABS, Doc, Rd,  Stp, "CMP",    Asm},
    {0xCE, "DEC ",   ABS, Doc, RW,  Stp, "DEC",    Asm},
    {0xCF, "DCP ",   ABS, Und, RW,  Stp, "DCP",    Asm},
    // Dx
    {0xD0, "BNE ",   REL, Doc, Non, Z0,  "BNE",    Asm},
    {0xD1, "CMP ",   IZY, Doc, Rd,  Stp, "CMP",    Asm},
    {0xD2, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0xD3, "DCP ",   IZY, Und, RW,  Stp, "DCP",    Asm},
    {0xD4, "DOP ",   ZPX, Und, Rd,  Stp, "NOP",    Byt},
    {0xD5, "CMP ",   ZPX, Doc, Rd,  Stp, "CMP",    Asm},
    {0xD6, "DEC ",   ZPX, Doc, RW,  Stp, "DEC",    Asm},
    {0xD7, "DCP ",   ZPX, Und, RW,  Stp, "DCP",    Asm},
    {0xD8, "CLD",    IMP, Doc, Non, Stp, "CLD",    Asm},
    {0xD9, "CMP ",   ABY, Doc, Rd,  Stp, "CMP",    Asm},
    {0xDA, "NOP",    IMP, Und, Non, Stp, "NOP",    Byt},
    {0xDB, "DCP ",   ABY, Und, RW,  Stp, "DCP",    Asm},
    {0xDC, "TOP ",   ABX, Und, Rd,  Stp, "NOP",    Byt},
    {0xDD, "CMP ",   ABX, Doc, Rd,  Stp, "CMP",    Asm},
    {0xDE, "DEC ",   ABX, Doc, RW,  Stp, "DEC",    Asm},
    {0xDF, "DCP ",   ABX, Und, RW,  Stp, "DCP",    Asm},
    // Ex
    {0xE0, "CPX ",   IMM, Doc, Non, Stp, "CPX",    Asm},
    {0xE1, "SBC ",   IZX, Doc, Rd,  Stp, "SBC",    Asm},
    {0xE2, "DOP ",   IMM, Und, Non, Stp, "NOP",    Byt},
    {0xE3, "ISC ",   IZX, Und, RW,  Stp, "ISC",    Asm},
    {0xE4, "CPX ",   ZP,  Doc, Rd,  Stp, "CPX",    Asm},
    {0xE5, "SBC ",   ZP,  Doc, Rd,  Stp, "SBC",    Asm},
    {0xE6, "INC ",   ZP,  Doc, RW,  Stp, "INC",    Asm},
    {0xE7, "ISC ",   ZP,  Und, RW,  Stp, "ISC",    Asm},
    {0xE8, "INX",    IMP, Doc, Non, Stp, "INX",    Asm},
    {0xE9, "SBC ",   IMM, Doc, Non, Stp, "SBC",    Asm},
    {0xEA, "NOP",    IMP, Doc, Non, Stp, "NOP",    Asm},
    {0xEB, "SBC ",   IMM, Und, Non, Stp, "SBC",    Byt},
    {0xEC, "CPX ",   ABS, Doc, Rd,  Stp, "CPX",    Asm},
    {0xED, "SBC ",   ABS, Doc, Rd,  Stp, "SBC",    Asm},
    {0xEE, "INC ",   ABS, Doc, RW,  Stp, "INC",    Asm},
    {0xEF, "ISC ",   ABS, Und, RW,  Stp, "ISC",    Asm},
    // Fx
    {0xF0, "BEQ ",   REL, Doc, Non, Z1,  "BEQ",    Asm},
    {0xF1, "SBC ",   IZY, Doc, Rd,  Stp, "SBC",    Asm},
    {0xF2, "KIL",    IMP, Und, Non, Stp, "JAM",    Byt},
    {0xF3, "ISC ",   IZY, Und, RW,  Stp, "ISC",    Asm},
    {0xF4, "DOP ",   ZPX, Und, Rd,  Stp, "NOP",    Byt},
    {0xF5, "SBC ",   ZPX, Doc, Rd,  Stp, "SBC",    Asm},
    {0xF6, "INC ",   ZPX, Doc, RW,  Stp, "INC",    Asm},
    {0xF7, "ISC ",   ZPX, Und, RW,  Stp, "ISC",    Asm},
    {0xF8, "SED",    IMP, Doc, Non, Stp, "SED",    Asm},
    {0xF9, "SBC ",   ABY, Doc, Rd,  Stp, "SBC",    Asm},
    {0xFA, "NOP",    IMP, Und, Non, Stp, "NOP",    Byt},
    {0xFB, "ISC ",   ABY, Und, RW,  Stp, "ISC",    Asm},
    {0xFC, "TOP ",   ABX, Und, Rd,  Stp, "NOP",    Byt},
    {0xFD, "SBC ",   ABX, Doc, Rd,  Stp, "SBC",    Asm},
    {0xFE, "INC ",   ABX, Doc, RW,  Stp, "INC",    Asm},
    {0xFF, "ISC ",   ABX, Und, RW,  Stp, "ISC",    Asm},
    // clang-format on
}};

// Compares each Opcode cell with its index and stops at the first mismatch. If the row for $0B
// were left out, index 11 would hold $0C and the result would be false. A row missing at the very
// end is found too: the last element would be zero-filled, and its Opcode 0 is not 255. The other
// cells are not looked at.
constexpr bool EachRowInItsPlace() {
  for (std::size_t Index = 0; Index < Rows.size(); ++Index)
    if (Rows[Index].Opcode != Index) return false;
  return true;
}
// Runs in each source file that includes this header and costs nothing at run time. Without it a
// dropped or swapped row would still compile, and lengths, walk rules and printed lines would
// belong to neighbouring opcodes.
static_assert(EachRowInItsPlace());
}  // namespace OpcodeRowCells

// A reference, so users need neither the namespace nor its short cell names. Being constexpr, it
// can be read inside the constexpr table makers, which index it with an opcode value from 0 to
// 255; a Byte index cannot run past the end.
inline constexpr const std::array<OpcodeRow, 256>& OpcodeRows = OpcodeRowCells::Rows;
