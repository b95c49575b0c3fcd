#pragma once
// What the cartridge analysis knows of RAM and of the stack at an instruction, beside the CPU
// (CpuState.h): a few bytes of the console's 2 KB of RAM (any mirror of $0000-$07FF, the stack
// page $0100-$01FF excepted) whose values the code stored, and the top of the stack as the code
// pushed it. PRG RAM at $6000-$7FFF is not tracked: a board may map it, bank it, or not have it.
//
// Where each rule is made (RamState.cpp): which addresses an instruction's operand may touch
// (AccessOf: one byte where the state resolves it, else the 256 its index may reach, else all
// of RAM); what a store keeps (a known value) and forgets (everything it may hit); what a load
// reads; PHA's push and PLA's pull, the pushes past StackKept dropped from the bottom. A store
// into the stack page forgets the pushed values, as the stack pointer is not known.
//
// A register read from RAM or pulled (or computed from such a register) is marked FromRam: its
// value is known, for the addresses and banks the code builds, but the flags an instruction sets
// from it are not (Execute).
//
// The bound: RamBytesKept bytes, each lost at most once, a stack of at most StackKept entries,
// whose depth and values are lost at most StackKept times each, and three FromRam marks, each
// set at most once: a state at an instruction, joined over every way in, changes at most
// RamChanges times through it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "CpuState.h"

struct RamByte {
  std::uint16_t Address = 0;  // $0000-$07FF
  Byte Value = 0;
  friend bool operator==(const RamByte&, const RamByte&) = default;
};

constexpr std::size_t RamBytesKept = 8;
constexpr std::size_t StackKept = 4;
constexpr std::size_t RamChanges = RamBytesKept + 2 * StackKept + 3;

struct RamState {
  std::array<RamByte, RamBytesKept> Bytes{};  // the first Count, oldest store first
  std::uint8_t Count = 0;
  std::array<KnownByte, StackKept> Stack{};  // the first Depth, the top of the stack last
  std::uint8_t Depth = 0;
  Byte FromRam = 0;  // of Register::A, X and Y: a value read from RAM or pulled, or from one
  friend bool operator==(const RamState&, const RamState&) = default;
};

// What holds on both ways in: the bytes both know alike, the top of the stack both pushed.
RamState Join(const RamState& One, const RamState& Other);

// The RAM byte at a CPU address, where known ($0800-$1FFF mirror $0000-$07FF).
KnownByte ReadRam(const RamState& Ram, unsigned Location);
// A store of Value (known or not) to a CPU address.
void WriteRam(RamState& Ram, unsigned Location, KnownByte Value);
// A store to any of Count addresses from First (wrapping at $FFFF): each RAM byte it may hit.
void ForgetRam(RamState& Ram, unsigned First, unsigned Count);
// A store anywhere: no RAM byte is known, nor any pushed value.
void ForgetAllRam(RamState& Ram);
// Drops the bytes Volatile (indexed by RAM address, $0000-$07FF) says another program may
// change (an interrupt handler's stores).
template <typename Set>
void ForgetVolatile(RamState& Ram, const Set& Volatile) {
  std::uint8_t Kept = 0;
  for (std::uint8_t Each = 0; Each < Ram.Count; ++Each)
    if (!Volatile[Ram.Bytes[Each].Address]) Ram.Bytes[Kept++] = Ram.Bytes[Each];
  for (std::size_t Each = Kept; Each < RamBytesKept; ++Each) Ram.Bytes[Each] = {};
  Ram.Count = Kept;
}

void Push(RamState& Ram, KnownByte Value);
KnownByte Pull(RamState& Ram);  // unknown below what the code pushed
// The n-th byte from the top of the stack (0: the top), where pushed and known.
KnownByte Pushed(const RamState& Ram, std::size_t FromTop);
void ForgetStack(RamState& Ram);  // the stack pointer is set anew: nothing is known of the top

// The memory an instruction's operand names: none, one address, Count addresses from First, or
// anywhere.
struct Access {
  enum class Kind : std::uint8_t { None, One, Range, Anywhere } Is = Kind::None;
  unsigned First = 0;
  unsigned Count = 0;
};
Access AccessOf(Byte Opcode, unsigned Operand, const CpuState& Cpu, const RamState& Ram);

// The CPU and RAM after one instruction (not the calls, returns and jumps: the walk's own), the
// loads, pulls and stores of RAM included. Registers and flags as Transfer (CpuState.h) says,
// with the byte read where RAM or the stack knows it.
void Execute(CpuState& Cpu, RamState& Ram, Byte Opcode, unsigned Operand);
