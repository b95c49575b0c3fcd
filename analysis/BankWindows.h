#pragma once
// Where the walk saw each switched bank mapped in. At a call, jump or read into a switched
// window, the board's state (nes/Board.h, as the code's stores to its registers left it) may
// name the bank there: MMC3's R6 at $8000 (or $C000 by its mode bit) and R7 at $A000, MMC5's
// registers by their windows, every board of nes/Boards.cpp by its rows. Each instruction that
// sees a bank in a window counts once for that window.
//
// PlaceBanks (CartridgeAnalysis.cpp) places each switched bank at the window most of these
// sightings name, then where a code/data log ran it (LoggedWindows), and only where neither
// says by the layout's rules; references into a bank from a window it is not placed at stay
// numbers in the source, each with the bank it names (PlacedElsewhere).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "Mappers.h"

class BankWindows {
 public:
  // The instruction at PRG offset From sees Bank in the window at Base.
  void Saw(std::size_t From, std::size_t Bank, CpuAddress Base);
  // How many instructions saw Bank at Base.
  std::size_t Count(std::size_t Bank, CpuAddress Base) const;
  bool Empty() const { return Seen.empty(); }
  // Per bank of BankCount: the window most instructions saw it in; none where no instruction
  // did or two windows tie.
  std::vector<std::optional<CpuAddress>> MostSeen(std::size_t BankCount) const;

 private:
  std::set<std::tuple<std::size_t, CpuAddress, std::size_t>> Seen;  // bank, base, from
};

// The window a code/data log says each bank's code ran in, per bank of BankCount of BankSize: the
// window most of its logged instructions name, or none. Windows are a log's 8 KB windows
// (0: $8000, 1: $A000, 2: $C000, 3: $E000), one per byte, or empty; a bank bigger than 8 KB runs
// at the window its first 8 KB ran in.
std::vector<std::optional<CpuAddress>> LoggedWindows(const std::vector<std::uint8_t>& Windows,
                                                     const std::vector<bool>& RanAsCode,
                                                     std::size_t BankSize, std::size_t BankCount);

// A read or transfer into a bank the walk's state names, from a window the bank is not placed
// at: the operand stays a number.
struct PlacedElsewhere {
  std::size_t From = 0;  // PRG offset of the instruction
  std::size_t Bank = 0;  // the bank the board's state puts there
  friend auto operator<=>(const PlacedElsewhere&, const PlacedElsewhere&) = default;
};
