// Where each switched bank is placed: at the window the board's state shows it in at most of
// the calls, jumps and reads into it, whatever the walk met first; where the walk shows
// nothing, at the window a code/data log ran it in; a reference from another window stays a
// number that says why. Reads of a switched window name the bank the state puts there.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BankWindows.h"
#include "CartridgeAnalysis.h"
#include "CartridgeBytes.h"

namespace {
constexpr std::uint8_t Rts = 0x60;
constexpr std::size_t Mmc3Bank = 0x2000;
constexpr std::size_t FixedLast = 0x1E000;  // MMC3, 128 KB: bank 15, fixed at $E000

struct Placed {
  CartridgeBytes Made;
  Cartridge Image;
  PrgLayout Layout;
  CartridgeAnalysis Result;

  explicit Placed(const CartridgeBytes& Bytes, const AnalysisHints& Hints = {})
      : Made(Bytes), Image(Made.Read()), Layout(LayoutOf(Image.Header)) {
    Result = AnalyseCartridge(Image, Layout, Hints);
  }
  // The PRG offset the operand of the instruction at From names, or none.
  std::optional<std::size_t> To(std::size_t From) const {
    for (const Reference& Each : Result.Bytes.ReferencesFrom(From))
      if (Each.OfOperand()) return Each.To;
    return std::nullopt;
  }
  // The bank the state put at the operand of From, where it is placed at another window.
  std::optional<std::size_t> Elsewhere(std::size_t From) const {
    const PlacedElsewhere* Found = ElsewhereAt(Result, From);
    return Found ? std::optional<std::size_t>(Found->Bank) : std::nullopt;
  }
};

// One instruction of the program: MMC3's register Select set to Bank, then Opcode Operand.
struct Use {
  std::uint8_t Select, Bank, Opcode;
  unsigned Operand;
};

// The program in MMC3's fixed last bank at $E000, each use at FirstUse + 13 * its index (an
// instruction that is not a call is followed by nop nop), and bank 4 calling its own $A050
// from $A010.
constexpr unsigned FirstUse = 0xE00A;
CartridgeBytes Mmc3Program(const std::vector<Use>& Uses) {
  CartridgeBytes Bytes(4, 128, Rts);
  unsigned At = 0xE000;
  const auto Put = [&](std::initializer_list<std::uint8_t> Code) {
    Bytes.Put(FixedLast, 0xE000, At, Code);
    At += static_cast<unsigned>(Code.size());
  };
  for (const Use& Each : Uses) {
    Put({0xA9, Each.Select, 0x8D, 0x00, 0x80, 0xA9, Each.Bank, 0x8D, 0x01, 0x80});
    Put({Each.Opcode, Lo(Each.Operand), Hi(Each.Operand)});
  }
  Put({0x4C, Lo(At), Hi(At)});  // jmp *
  Bytes.Put(4 * Mmc3Bank, 0xA000, 0xA010, {0x20, 0x50, 0xA0, Rts}).Vectors(0xE000, 0xE000, 0xE000);
  return Bytes;
}

std::size_t UseAt(std::size_t Index) { return FixedLast + (FirstUse - 0xE000) + 13 * Index; }

constexpr std::uint8_t Jsr = 0x20;
constexpr std::uint8_t LdaX = 0xBD;

// Bank 4 is called once at $8000 before it is called at $A000, or the other way round: it runs
// where most calls see it, its own calls there are labels, and the call from the other window
// stays a number, naming the bank.
TEST(BankPlacement, Mmc3BankRunsWhereMostCallsSeeIt) {
  const struct {
    const char* Case;
    std::vector<Use> Uses;
    CpuAddress Home;
    std::size_t ElsewhereUse;  // the use that sees bank 4 where it is not placed
  } Cases[] = {
      {"R6 first, then three calls by R7",
       {{6, 4, Jsr, 0x8000}, {7, 4, Jsr, 0xA010}, {7, 4, Jsr, 0xA020}, {7, 4, Jsr, 0xA030}},
       0xA000,
       0},
      {"R7 first, then three calls by R6",
       {{7, 4, Jsr, 0xA010}, {6, 4, Jsr, 0x8000}, {6, 4, Jsr, 0x8020}, {6, 4, Jsr, 0x8030}},
       0x8000,
       0},
      {"R6 reads count as much as calls",
       {{7, 4, Jsr, 0xA010}, {6, 4, LdaX, 0x8100}, {6, 4, LdaX, 0x8200}, {6, 4, Jsr, 0x8030}},
       0x8000,
       0},
  };
  for (const auto& Case : Cases) {
    const Placed Made(Mmc3Program(Case.Uses));
    EXPECT_EQ(Made.Result.Homes[4], Case.Home) << Case.Case;
    for (std::size_t Index = 0; Index < Case.Uses.size(); ++Index) {
      const Use& Each = Case.Uses[Index];
      const std::size_t Into = Each.Operand % Mmc3Bank;
      if (Index == Case.ElsewhereUse) {
        EXPECT_EQ(Made.To(UseAt(Index)), std::nullopt) << Case.Case;
        EXPECT_EQ(Made.Elsewhere(UseAt(Index)), 4u) << Case.Case;
      } else {
        EXPECT_EQ(Made.To(UseAt(Index)), 4 * Mmc3Bank + Into) << Case.Case << " use " << Index;
      }
    }
    // Bank 4's own jsr $A050 names its own bytes only where it runs at $A000.
    const std::size_t OwnCall = 4 * Mmc3Bank + 0x10;
    if (Case.Home == 0xA000) {
      EXPECT_EQ(Made.To(OwnCall), 4 * Mmc3Bank + 0x50) << Case.Case;
    } else {
      EXPECT_EQ(Made.To(OwnCall), std::nullopt) << Case.Case;
      EXPECT_EQ(Made.Elsewhere(OwnCall), 4u) << Case.Case;
    }
  }
}
// A log's windows, per bank: the window most of its logged code ran in, counted from the
// bank's first byte (a 16 KB bank whose second half ran at $A000 ran at $8000).
TEST(BankPlacement, LoggedWindowsByMostCode) {
  const struct {
    const char* Case;
    std::size_t BankSize;
    std::vector<std::pair<std::size_t, std::uint8_t>> Ran;  // offset in the bank, window
    std::optional<CpuAddress> Window;
  } Cases[] = {
      {"nothing ran", 0x2000, {}, std::nullopt},
      {"at $A000", 0x2000, {{0x10, 1}, {0x11, 1}}, 0xA000},
      {"most at $C000", 0x2000, {{0x10, 2}, {0x11, 2}, {0x12, 0}}, 0xC000},
      {"a tie", 0x2000, {{0x10, 0}, {0x11, 1}}, std::nullopt},
      {"16 KB over $8000-$BFFF", 0x4000, {{0x10, 0}, {0x2010, 1}}, 0x8000},
      {"16 KB at $C000", 0x4000, {{0x2010, 3}}, 0xC000},
      {"a second half that cannot start the bank", 0x4000, {{0x2010, 0}}, std::nullopt},
  };
  for (const auto& Case : Cases) {
    const std::size_t BankCount = 2;
    std::vector<std::uint8_t> Windows(BankCount * Case.BankSize, 0);
    std::vector<bool> Ran(Windows.size(), false);
    for (const auto& [Into, Window] : Case.Ran) {  // in bank 1; bank 0 never ran
      Ran[Case.BankSize + Into] = true;
      Windows[Case.BankSize + Into] = Window;
    }
    const auto Chosen = LoggedWindows(Windows, Ran, Case.BankSize, BankCount);
    ASSERT_EQ(Chosen.size(), BankCount) << Case.Case;
    EXPECT_EQ(Chosen[0], std::nullopt) << Case.Case;
    EXPECT_EQ(Chosen[1], Case.Window) << Case.Case;
  }
  EXPECT_EQ(LoggedWindows({}, {}, 0x2000, 3), std::vector<std::optional<CpuAddress>>(3));
}

// Where the code shows nothing (a call through a pointer in RAM), a log that ran bank 5 at
// $A000 places it there; the code's own switches still come first.
TEST(BankPlacement, LogWindowsWhereTheCodeShowsNothing) {
  const struct {
    const char* Case;
    std::vector<Use> Uses;
    CpuAddress Home;
  } Cases[] = {
      {"no switch in the code", {}, 0xA000},
      {"the code calls it at $8000", {{6, 5, Jsr, 0x8010}}, 0x8000},
  };
  for (const auto& Case : Cases) {
    const CartridgeBytes Bytes = Mmc3Program(Case.Uses);
    AnalysisHints Hints;
    Hints.RanAsCode.assign(Bytes.Prg.size(), false);
    Hints.LogWindows.assign(Bytes.Prg.size(), 0);
    for (std::size_t Into = 0x10; Into < 0x14; ++Into) {
      Hints.RanAsCode[5 * Mmc3Bank + Into] = true;
      Hints.LogWindows[5 * Mmc3Bank + Into] = 1;
    }
    const Placed Made(Bytes, Hints);
    EXPECT_EQ(Made.Result.Homes[5], Case.Home) << Case.Case;
  }
}
}  // namespace
