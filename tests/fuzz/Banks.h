#pragma once
// PRG banks that push the tracer to its limits, built byte by byte. The adversarial tests load
// them and the seed corpus starts the fuzzer from them, as parts of an InesImage.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "InesImage.h"

using BankBytes = std::vector<std::uint8_t>;  // 16384 bytes, placed at $C000-$FFFF

BankBytes FilledBank(std::uint8_t Fill);
// Writes bytes from a 6502 address in $C000-$FFFF onwards.
void Put(BankBytes& Bank, std::uint16_t At, std::initializer_list<std::uint8_t> Bytes);
void SetVectors(BankBytes& Bank, std::uint16_t Nmi, std::uint16_t Reset, std::uint16_t Irq);

// A reset routine with a loop, a subroutine with a branch decided by LDA #$00, an RTI for NMI
// and one for IRQ: in a fresh workspace its seven blocks are C030 C031, C000 C00D, C00A C00D,
// C007 C00D, C010 C014, C016 C017 and C020 C021.
BankBytes SmallProgramBank();

// Nothing but NOPs, vectors included ($EAEA): no walk ever meets an instruction that ends it.
BankBytes NopBank();

// NOPs, with NMI and RESET at $0000 and IRQ at $FFEA, whose vector byte $FF at $FFFF is a
// three-byte ISC: every lap through $FFFF lands on $0002, above the NMI/RESET walk's start.
BankBytes NopsWrappingPastTheStartBank();

// Length untaken BMIs from $FFDC on, each branching to the next; walks run on past $FFFF to
// an RTS at $C000 and so cover nothing. Every walk puts back the targets behind it, so the
// number of blocks doubles with each BMI: 15 of them overflow the table, while 13 fill it
// exactly, twice over 8192 blocks (from IRQ, then from NMI/RESET), with nothing left pending.
constexpr std::uint16_t ChainFirst = 0xFFDC;
BankBytes BranchChainBank(std::size_t Length);

// One untaken BMI to itself at $FFEA, then NOPs up to the vectors (all $FFEA), then past $FFFF
// to an RTS at $C000: the block covers nothing, so its target comes back after every walk.
constexpr std::uint16_t WrappedStart = 0xFFEA;
BankBytes WrappedLoopBank();

// At $FFEA (every vector) an untaken BMI to $FFFC, then a JSR to $FFEA itself, then NOPs and
// past $FFFF to an RTS at $C000: no block covers anything, so each walk from $FFEA puts back
// both its branch target and itself, and the two starts take turns until the table is full.
constexpr std::uint16_t SelfCallStart = 0xFFEA;
BankBytes SelfCallingBank();

// IRQ (and NMI, RESET) at $EAEA: LDA #$00, JMP $FF7A. There a BMI to itself, untaken while
// N is Clear, then LDA #$80 and NOPs past $FFFF to an RTS at $C000. The first walk from $FF7A
// puts back its own start but leaves N Set, so the next walk from there takes the branch.
constexpr std::uint16_t FlagTurnStart = 0xFF7A;
BankBytes FlagTurnBank();

// The three vectors at the given addresses and an RTS at $C000, zeros elsewhere.
BankBytes VectorBank(std::uint16_t Nmi, std::uint16_t Reset, std::uint16_t Irq);

// Bytes from a fixed pseudo-random sequence, with the opcodes drawn from Opcodes when it is
// not empty (every other byte), so that a bank can be made branch-heavy.
BankBytes ScrambledBank(std::uint32_t Seed, std::initializer_list<std::uint8_t> Opcodes = {});
