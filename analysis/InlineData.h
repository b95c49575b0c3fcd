#pragma once
// Data after a call: routines that take their arguments from the bytes after the JSR that
// calls them (a message to print, a fixed count of argument bytes, a count and its bytes), and
// jump engines, which take the table of addresses after the JSR and jump to the entry A picks.
// Such a routine pulls its return address off the stack into a zero-page pointer, reads
// through it and goes on past the bytes it read, so the bytes after each call to it are data
// and the walk goes on after them, or, for a jump engine, at each entry of the table.
//
// Where each decision is made (InlineData.cpp):
//   - which routines take inline data, and by which rule: ClassifyRoutine, from the routine's
//     first instructions and the routines it calls, with the CPU rows (isa/CpuRows.h);
//   - how long the data after one call is: AfterCall, from the rule and the bytes there;
//   - which table entries of a jump engine are entries: the caller (the cartridge analysis),
//     which knows the banks; the table ends at its first entry that does not begin a routine.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// How a routine treats the bytes after the JSR that calls it.
struct InlineRule {
  enum class Kind : std::uint8_t {
    None,            // an ordinary routine: it returns to the byte after the JSR
    ZeroTerminated,  // reads up to and including a zero byte, returns after it
    FixedCount,      // skips Count bytes
    CountFirst,      // the first byte is a count; skips it and that many bytes more
    JumpEngine,      // a table of addresses; goes to the entry A selects, never returns here
                     // (through a pointer, or Pushed: the entry pushed and entered by RTS)
    Undecided,       // reads through its return address, by a rule not recognised
  } Is = Kind::None;
  std::size_t Count = 0;  // for FixedCount
  bool Pushed = false;    // for JumpEngine: each entry holds its target minus one
  friend bool operator==(const InlineRule&, const InlineRule&) = default;
};

// The byte at a CPU address as the routine sees it, or nothing where that is not ROM whose
// bank is known.
using RomByte = std::function<std::optional<std::uint8_t>(unsigned At)>;

// The rule of the routine at CPU address Entry.
InlineRule ClassifyRoutine(const RomByte& Rom, unsigned Entry);

// Where the walk goes on after a call to a routine of rule Rule, with the bytes after the call
// in After (up to the end of its bank): the number of data bytes after the JSR, or nothing
// where the walk does not go on there (a jump engine, an undecided rule, data that runs off
// the bank). For Kind::None it is 0.
std::optional<std::size_t> DataAfterCall(const InlineRule& Rule,
                                         std::span<const std::uint8_t> After);

// The longest a message or argument list after a call may be.
constexpr std::size_t InlineDataMaximum = 256;
// The most entries a jump engine's table may have (A is doubled into an 8-bit index).
constexpr std::size_t JumpEngineEntriesMaximum = 128;
