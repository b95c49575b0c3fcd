#pragma once
// What the cartridge analysis knows of the CPU at an instruction: each of N, Z, C and V known
// or not, each of A, X and Y a known value or not. The join keeps what both ways in agree on;
// the transfer function is computed from the CPU rows (isa/CpuRows.h) alone, and a branch's
// two edges each learn the flag it tested.
//
// The bound: a state can only lose knowledge, and it holds seven things (three registers, four
// flags) that can each be lost once, so the state at an instruction changes at most
// StateChanges times and the instruction is walked at most StateChanges + 1 times.
//
// Where each rule is made (CpuState.cpp): the operand an instruction sees (an immediate, or the
// byte read where the caller knows it: RamState.h), what each operation computes from what is known
// (bit by bit for the logic and shifts, exactly when all its inputs are known), and how each flag
// column turns that into flag knowledge.

#include <cstdint>

#include "CpuRows.h"
#include "FlagKnowledge.h"  // FlagState

struct KnownByte {
  bool Known = false;
  Byte Value = 0;
  friend bool operator==(const KnownByte&, const KnownByte&) = default;
};

struct CpuState {
  FlagState N = FlagState::Unknown, Z = FlagState::Unknown, C = FlagState::Unknown,
            V = FlagState::Unknown;
  KnownByte A, X, Y;
  friend bool operator==(const CpuState&, const CpuState&) = default;
};

constexpr int StateChanges = 7;  // 3 registers + 4 flags

inline constexpr CpuState NothingKnown{};

// What holds on both ways in.
CpuState Join(const CpuState& One, const CpuState& Other);

// The state after the instruction Opcode with its operand bytes (Operand: the byte, or the word,
// after the opcode), before a branch learns which edge it took. For a call, a return, a break
// or a halt it is the state as the instruction leaves it, not what the routine or handler leaves.
// Read: the byte it reads from memory (or PLA pulls), where the caller knows it (RamState.h).
CpuState Transfer(const CpuState& Before, Byte Opcode, unsigned Operand, KnownByte Read = {});

// A conditional branch: whether its test is known, and the state on one of its edges.
enum class BranchKnown : std::uint8_t { Either, Always, Never };
BranchKnown Decide(const CpuState& State, BranchTest Test);
CpuState OnEdge(CpuState State, BranchTest Test, bool Taken);

FlagState& FlagOf(CpuState& State, Flag Which);
