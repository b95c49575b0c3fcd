/*
 * Turns evidence of where switched banks appear into at most one window per bank. Saw stores
 * sightings in a set ordered by bank, base and instruction, so a repeated sighting adds nothing
 * and Count can walk one contiguous range. MostSeen tallies those sightings, while LoggedWindows
 * tallies logged code bytes without touching the set; both leave the choice to Winner.
 */
#include "BankWindows.h"

#include <array>
#include <map>

void BankWindows::Saw(std::size_t From, std::size_t Bank, CpuAddress Base) {
  Seen.emplace(Bank, Base, From);
}

std::size_t BankWindows::Count(std::size_t Bank, CpuAddress Base) const {
  std::size_t Found = 0;
  for (auto It = Seen.lower_bound({Bank, Base, 0});
       It != Seen.end() && std::get<0>(*It) == Bank && std::get<1>(*It) == Base; ++It)
    ++Found;
  return Found;
}

namespace {
// The base with the most votes, none on a tie or no votes.
std::optional<CpuAddress> Winner(const std::map<CpuAddress, std::size_t>& Votes) {
  std::optional<CpuAddress> Best;
  std::size_t Most = 0;
  bool Tied = false;
  for (const auto& [Base, Count] : Votes) {
    if (Count > Most) {
      Best = Base;
      Most = Count;
      Tied = false;
    } else if (Count == Most) {
      Tied = true;
    }
  }
  // Only a tie at the top matters: votes 3, 3, 5 choose the third base because a new maximum
  // clears Tied, while 5, 3, 3 never set it.
  return Tied ? std::nullopt : Best;
}
}  // namespace

std::vector<std::optional<CpuAddress>> BankWindows::MostSeen(std::size_t BankCount) const {
  std::vector<std::map<CpuAddress, std::size_t>> Votes(BankCount);
  for (const auto& [Bank, Base, From] : Seen)
    if (Bank < BankCount) ++Votes[Bank][Base];
  std::vector<std::optional<CpuAddress>> Chosen(BankCount);
  for (std::size_t Bank = 0; Bank < BankCount; ++Bank) Chosen[Bank] = Winner(Votes[Bank]);
  return Chosen;
}

std::vector<std::optional<CpuAddress>> LoggedWindows(const std::vector<std::uint8_t>& Windows,
                                                     const std::vector<bool>& RanAsCode,
                                                     std::size_t BankSize, std::size_t BankCount) {
  constexpr std::size_t LogWindow = 0x2000;
  std::vector<std::optional<CpuAddress>> Chosen(BankCount);
  if (Windows.size() != RanAsCode.size() || RanAsCode.size() < BankCount * BankSize) return Chosen;
  for (std::size_t Bank = 0; Bank < BankCount; ++Bank) {
    std::map<CpuAddress, std::size_t> Votes;
    for (std::size_t Into = 0; Into < BankSize; ++Into) {
      const std::size_t Offset = Bank * BankSize + Into;
      if (!RanAsCode[Offset]) continue;
      // The window of the bank's first byte: the byte's own window less its place in the bank.
      const std::size_t Base = RomStart + (Windows[Offset] & 3) * LogWindow;
      const std::size_t Below = Into / LogWindow * LogWindow;
      // Skips a byte whose window would put the bank's start below RomStart. In a 16 KB bank, Into
      // 0x2345 gives Below 0x2000: window 3 votes for $C000, window 0 is dropped.
      if (Base < RomStart + Below) continue;
      ++Votes[static_cast<CpuAddress>(Base - Below)];
    }
    Chosen[Bank] = Winner(Votes);
  }
  return Chosen;
}
