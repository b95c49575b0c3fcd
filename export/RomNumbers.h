#pragma once
// The operands into ROM ($8000-$FFFF, not immediates) that a project's source leaves as
// numbers, each with why, as the bank writer (ProjectSource.cpp) decides them: an absolute,
// indexed, indirect or jump operand is a label where the analysis recorded one reference from
// it, a register's name where it writes one, and otherwise the number. The report lists them
// (ProjectReport.h); scripts/rom-numbers.sh adds them up over a collection of images.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CartridgeAnalysis.h"

enum class RomNumberWhy : std::uint8_t {
  BankNotKnown,     // a switched window seen from outside it, the board's state not telling
  PlacedElsewhere,  // the state names a bank written at another window
  SeveralBanks,     // inferred: several banks begin a routine there
  WriteToRom,       // a write where the board has no register
  NotFollowed,      // ROM of a known bank that the analysis recorded no reference to
};

struct RomNumber {
  std::size_t Offset = 0;  // PRG offset of the instruction
  unsigned Value = 0;      // the operand
  RomNumberWhy Why = RomNumberWhy::BankNotKnown;
};

// In the order of the PRG.
std::vector<RomNumber> RomNumbersOf(const PrgLayout& Layout, const CartridgeAnalysis& Analysis,
                                    const std::vector<std::uint8_t>& Prg);

// "bank not known": the reason's short name, one word group per reason, as the report's tally
// and the script read it.
const char* RomNumberName(RomNumberWhy Why);
constexpr std::size_t RomNumberReasons = 5;
