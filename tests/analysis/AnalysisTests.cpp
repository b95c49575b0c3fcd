// The cartridge analysis on one cartridge of each wiring (assembled fixtures) and on images
// built here for the walk's rules: where walks end, ROM only, the flag join, the hints.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "CartridgeAnalysis.h"
#include "CartridgeBytes.h"
#include "Commands.h"
#include "CpuState.h"
#include "LoadSupport.h"

namespace {
struct Analysed {
  Cartridge Image;
  PrgLayout Layout;
  CartridgeAnalysis Result;

  std::uint8_t Flags(std::size_t Bank, unsigned At) const {
    return Result.Bytes.Flags.at(Bank * Layout.BankSize + (At - Result.Homes.at(Bank)));
  }
  bool Code(std::size_t Bank, unsigned At) const {
    return (Flags(Bank, At) & ByteFlag::Start) != 0;
  }
  bool Has(std::size_t Bank, unsigned At, std::uint8_t Bits) const {
    return (Flags(Bank, At) & Bits) == Bits;
  }
  std::size_t CodeBytes() const {
    return static_cast<std::size_t>(std::count_if(
        Result.Bytes.Flags.begin(), Result.Bytes.Flags.end(),
        [](std::uint8_t Each) { return (Each & (ByteFlag::Start | ByteFlag::Code)) != 0; }));
  }
};

Analysed Analyse(const Cartridge& Image, const AnalysisHints& Hints = {}) {
  Analysed Made{Image, LayoutOf(Image.Header), {}};
  Made.Result = AnalyseCartridge(Made.Image, Made.Layout, Hints);
  return Made;
}

Analysed AnalyseFixture(const std::string& Name) {
  Cartridge Image;
  std::string Error;
  EXPECT_TRUE(LoadCartridge(FixtureImage(Name), Image, Error)) << Error;
  return Analyse(Image);
}

bool Referenced(const Analysed& Made, std::size_t To, ReferenceKind Kind) {
  return std::any_of(Made.Result.Bytes.References.begin(), Made.Result.Bytes.References.end(),
                     [&](const Reference& Each) { return Each.To == To && Each.Kind == Kind; });
}

TEST(CartridgeAnalysis, Nrom32RunsFrom8000AndCallsIntoC000) {
  const Analysed Made = AnalyseFixture("Nrom32");
  ASSERT_EQ(Made.Layout.BankCount, 1u);
  EXPECT_EQ(Made.Result.Homes[0], 0x8000);
  EXPECT_TRUE(Made.Has(0, 0x8000, ByteFlag::Start | ByteFlag::Entry));
  EXPECT_TRUE(Made.Has(0, 0xC000, ByteFlag::Start | ByteFlag::Entry));
  EXPECT_TRUE(Made.Has(0, 0x8100, ByteFlag::DataRead | ByteFlag::DataStart));
  EXPECT_FALSE(Made.Code(0, 0x8100));
  EXPECT_TRUE(Referenced(Made, 0x4000, ReferenceKind::Call));
  EXPECT_EQ(Made.CodeBytes(), 1u + 3 + 3 + 1 + 3 + 1);
}

// Only bank 1 begins a routine at $8000: it is followed there as inferred, and the write to
// the bank register is no data reference.
TEST(CartridgeAnalysis, UxromFollowsACallIntoTheSwitchedWindowOnlyWhereARoutineBegins) {
  const Analysed Made = AnalyseFixture("Uxrom");
  ASSERT_EQ(Made.Layout.BankCount, 4u);
  EXPECT_TRUE(Made.Has(1, 0x8000, ByteFlag::Start | ByteFlag::Inferred));
  EXPECT_TRUE(Made.Code(1, 0x8005));   // the branch target
  EXPECT_FALSE(Made.Code(1, 0x8004));  // the NOP the branch always skips: A is not 0
  EXPECT_EQ(Made.Flags(0, 0x8000), 0);
  EXPECT_EQ(Made.Flags(2, 0x8000), 0);
  EXPECT_TRUE(Made.Has(3, 0xC000, ByteFlag::Start | ByteFlag::Entry));
  EXPECT_FALSE(Made.Has(3, 0xC000, ByteFlag::Inferred));
  EXPECT_TRUE(Made.Has(3, 0xC100, ByteFlag::DataRead));
}

TEST(CartridgeAnalysis, Mmc3PlacesTheSecondLastBankAtC000AndInfersTheBankAtA000) {
  const Analysed Made = AnalyseFixture("Mmc3");
  ASSERT_EQ(Made.Layout.BankCount, 8u);
  EXPECT_EQ(Made.Result.Homes[6], 0xC000);
  EXPECT_EQ(Made.Result.Homes[7], 0xE000);
  EXPECT_EQ(Made.Result.Homes[3], 0xA000);
  EXPECT_TRUE(Made.Has(6, 0xC000, ByteFlag::Start | ByteFlag::Entry));
  EXPECT_TRUE(Made.Has(3, 0xA000, ByteFlag::Start | ByteFlag::Inferred));
  for (const std::size_t Bank : {0u, 1u, 2u, 4u, 5u})
    EXPECT_EQ(Made.Result.Bytes.Flags[Bank * 0x2000], 0) << Bank;
}

TEST(CartridgeAnalysis, AxromFollowsTheVectorsOfEvery32KBank) {
  const Analysed Made = AnalyseFixture("Axrom");
  ASSERT_EQ(Made.Layout.BankCount, 2u);
  EXPECT_TRUE(Made.Has(0, 0x8000, ByteFlag::Start | ByteFlag::Entry));
  EXPECT_TRUE(Made.Has(1, 0x8010, ByteFlag::Start | ByteFlag::Entry));
  EXPECT_EQ(Made.Flags(1, 0x8000), 0);
  EXPECT_TRUE(Made.Has(0, 0xFFFA, ByteFlag::AtVectors));
  EXPECT_TRUE(Made.Has(1, 0xFFFA, ByteFlag::AtVectors));
}

// The Load's trace decides the branch at $C008 from the way in through RESET and never lists
// $C00A; here NMI's way in keeps it.
class FlagJoin : public FolderTest {};

TEST_F(FlagJoin, ABranchIsDecidedOnlyWhereEveryWayInDecidesIt) {
  auto Work = std::make_unique<Workspace>();
  const LoadResult Loaded = LoadImage(*Work, CopyFixture("FlagJoin"));
  ASSERT_TRUE(Loaded.Accepted) << Loaded.RomError;
  EXPECT_FALSE(Work->Trace.Blocks.IsInsideBlock(0xC00A));

  const Analysed Made = AnalyseFixture("FlagJoin");
  EXPECT_TRUE(Made.Code(0, 0xC00A));
  EXPECT_TRUE(Made.Code(0, 0xC00C));
}

TEST(CartridgeAnalysis, FlagKnowledgeOnEveryWayInPrunesTheBranch) {
  // RESET: CLC, JMP $8010; NMI: CLC, JMP $8010; at $8010 BCS $8020 can never be taken.
  CartridgeBytes Made(0, 32, 0xEA);
  Made.Put(0, 0x8000, 0x8000, {0x18, 0x4C, Lo(0x8010), Hi(0x8010)})
      .Put(0, 0x8000, 0x8008, {0x18, 0x4C, Lo(0x8010), Hi(0x8010)})
      .Put(0, 0x8000, 0x8010, {0xB0, 0x0E, 0x60})
      .Put(0, 0x8000, 0x8020, {0x60})
      .Vectors(0x8008, 0x8000, 0x8008);
  const Analysed Result = Analyse(Made.Read());
  EXPECT_TRUE(Result.Code(0, 0x8012));
  EXPECT_FALSE(Result.Code(0, 0x8020));
}

// After each way of ending a walk, the next byte (a NOP) is not walked.
TEST(CartridgeAnalysis, WalksEndAtReturnsJumpsHaltsAndBreaks) {
  struct Case {
    const char* Name;
    std::initializer_list<std::uint8_t> Bytes;
  };
  const Case Cases[] = {
      // clang-format off
      {"RTS", {0x60}},
      {"RTI", {0x40}},
      {"JMP abs", {0x4C, Lo(0x9000), Hi(0x9000)}},
      {"JMP (RAM)", {0x6C, 0x00, 0x03}},
      {"JMP (ROM)", {0x6C, Lo(0x9100), Hi(0x9100)}},
      {"KIL", {0x02}},
      {"BRK", {0x00, 0x00}},
      {"BCC always", {0x18, 0x90, 0x10}},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    CartridgeBytes Made(0, 32, 0xEA);
    Made.Put(0, 0x8000, 0x8000, Each.Bytes)
        .Put(0, 0x8000, 0x9000, {0x60})
        .Put(0, 0x8000, 0x9100, {0x00, 0x90});
    Made.Vectors(0x9000, 0x8000, 0x9000);
    const Analysed Result = Analyse(Made.Read());
    const auto After = static_cast<unsigned>(0x8000 + Each.Bytes.size());
    EXPECT_FALSE(Result.Code(0, After)) << Each.Name;
    EXPECT_TRUE(Result.Code(0, 0x8000)) << Each.Name;
  }
}

TEST(CartridgeAnalysis, JumpThroughAPointerInRomFollowsItsTarget) {
  CartridgeBytes Made(0, 32, 0xEA);
  Made.Put(0, 0x8000, 0x8000, {0x6C, Lo(0x90FF), Hi(0x90FF)})
      .Put(0, 0x8000, 0x90FF, {Lo(0xA000)})  // the high byte comes from $9000: the 6502 wraps
      .Put(0, 0x8000, 0x9000, {Hi(0xA000)})
      .Put(0, 0x8000, 0xA000, {0x60})
      .Vectors(0xA000, 0x8000, 0xA000);
  const Analysed Result = Analyse(Made.Read());
  EXPECT_TRUE(Result.Has(0, 0x90FF, ByteFlag::DataRead | ByteFlag::DataStart));
  EXPECT_TRUE(Result.Has(0, 0x9000, ByteFlag::DataRead));
  EXPECT_TRUE(Referenced(Result, 0x2000, ReferenceKind::Through));
}

// Calls, jumps and branches out of ROM are not walked, and nothing below $8000 is code.
TEST(CartridgeAnalysis, WalksThatLeaveRomEndThere) {
  CartridgeBytes Made(0, 32, 0xEA);
  Made.Put(0, 0x8000, 0x8000,
           {0x20, 0x00, 0x60, 0xA9, 0x00, 0x4C, 0x00, 0x03})  // JSR $6000, LDA #0, JMP $0300
      .Put(0, 0x8000, 0x8010, {0x10, 0x80, 0x60})             // BPL $7F92, RTS
      .Put(0, 0x8000, 0xFFF8, {0xEA, 0xEA})  // runs into the vectors, then past $FFFF
      .Vectors(0x8010, 0x8000, 0xFFF8);
  const Analysed Result = Analyse(Made.Read());
  EXPECT_TRUE(Result.Code(0, 0x8003));  // after the call into RAM
  EXPECT_TRUE(Result.Code(0, 0x8012));
  EXPECT_FALSE(Result.Code(0, 0x8008));
  for (const Reference& Each : Result.Result.Bytes.References)
    EXPECT_GE(Each.Target, 0x8000) << Each.From;
  // The walk from $FFF8 takes the vectors as code ($FFFA...) and stops at the wrap.
  EXPECT_TRUE(Result.Code(0, 0xFFF9));
}

TEST(CartridgeAnalysis, HintsAddEntriesAndKeepDataOutOfTheWalk) {
  CartridgeBytes Made(0, 32, 0xEA);
  Made.Put(0, 0x8000, 0x8000, {0xA9, 0x01, 0xEA, 0x60})  // LDA #1, NOP, RTS
      .Put(0, 0x8000, 0x9000, {0xA2, 0x00, 0x60})
      .Vectors(0x8003, 0x8000, 0x8003);
  AnalysisHints Hints;
  Hints.CodeAt = {0x1000};
  Hints.NeverCode.assign(Made.Prg.size(), false);
  Hints.NeverCode[2] = true;
  const Analysed Result = Analyse(Made.Read(), Hints);
  EXPECT_TRUE(Result.Has(0, 0x9000, ByteFlag::Start | ByteFlag::Entry));
  EXPECT_TRUE(Result.Code(0, 0x8000));
  EXPECT_FALSE(Result.Code(0, 0x8002));
}

// Code a log saw run is walked past a branch the state decides: the console knows better (here
// the carry the analysis believes clear; the log says the fallthrough ran, and the branch target
// of a branch believed never taken).
TEST(CartridgeAnalysis, CodeALogSawRunIsWalkedPastADecidedBranch) {
  CartridgeBytes Made(0, 32, 0xFF);
  Made.Put(0, 0x8000, 0x8000,
           {0x18, 0x90, 0x06, 0xE6, 0x10, 0x4C, 0x00, 0x80})  // CLC, BCC $8009, INC $10, JMP
      .Put(0, 0x8000, 0x8009,
           {0xB0, 0x05, 0x4C, 0x00, 0x80})  // BCS $8010 (believed never), JMP $8000
      .Put(0, 0x8000, 0x8010, {0xE6, 0x11, 0x4C, 0x00, 0x80})
      .Vectors(0x8000, 0x8000, 0x8000);
  EXPECT_FALSE(Analyse(Made.Read()).Code(0, 0x8003));
  EXPECT_FALSE(Analyse(Made.Read()).Code(0, 0x8010));
  AnalysisHints Hints;
  Hints.RanAsCode.assign(Made.Prg.size(), false);
  Hints.RanAsCode[0x0003] = Hints.RanAsCode[0x0005] = Hints.RanAsCode[0x0010] = true;
  const Analysed Result = Analyse(Made.Read(), Hints);
  EXPECT_TRUE(Result.Code(0, 0x8003));
  EXPECT_TRUE(Result.Code(0, 0x8005));
  EXPECT_TRUE(Result.Has(0, 0x8010, ByteFlag::Start | ByteFlag::Entry));
}

// A routine knows its callers' flags but not their registers: a caller the walk does not see
// (here none; in games a table or a pointer in RAM) may pass another value, so a test of A that
// the found callers agree on decides nothing (a game's "cmp #$F0 / bcc" hid the code after it).
TEST(CartridgeAnalysis, ARoutineIsNotDecidedByTheRegistersItsFoundCallersPass) {
  CartridgeBytes Made(0, 32, 0xFF);
  Made.Put(0, 0x8000, 0x8000,
           {0xA9, 0x05, 0x20, 0x10, 0x80, 0x4C, 0x05, 0x80})  // LDA #5, JSR $8010
      .Put(0, 0x8000, 0x8010,
           {0xC9, 0xF0, 0x90, 0x03, 0x4C, 0x20, 0x80, 0x60})  // CMP #$F0, BCC, JMP
      .Put(0, 0x8000, 0x8020, {0x60})
      .Vectors(0x8000, 0x8000, 0x8000);
  const Analysed Result = Analyse(Made.Read());
  EXPECT_TRUE(Result.Code(0, 0x8014));
  EXPECT_TRUE(Result.Code(0, 0x8020));
}

TEST(CartridgeAnalysis, AHintSettlesWhichBankACallIntoTheWindowMeans) {
  CartridgeBytes Made(2, 64, 0x60);  // every switched bank begins a routine (RTS)
  Made.Put(0xC000, 0xC000, 0xC000, {0x20, 0x00, 0x80, 0x60}).Vectors(0xC003, 0xC000, 0xC003);
  const Analysed Guessed = Analyse(Made.Read());
  for (const std::size_t Bank : {0u, 1u, 2u})
    EXPECT_TRUE(Guessed.Has(Bank, 0x8000, ByteFlag::Inferred)) << Bank;
  AnalysisHints Hints;
  Hints.CallBanks = {{0x8000, 2}};
  const Analysed Settled = Analyse(Made.Read(), Hints);
  EXPECT_FALSE(Settled.Code(0, 0x8000));
  EXPECT_FALSE(Settled.Code(1, 0x8000));
  EXPECT_TRUE(Settled.Code(2, 0x8000));
  EXPECT_FALSE(Settled.Has(2, 0x8000, ByteFlag::Inferred));
}

// A walk may meet each address a few times only: random bytes of every wiring end, and each
// PRG byte is walked no more often than the states and contexts allow (VisitBound).
TEST(CartridgeAnalysis, EndsOnAnyBytesWithFewVisitsPerAddress) {
  std::uint32_t Seed = 12345;
  for (const MapperRow* Row : MapperRows()) {
    CartridgeBytes Made(Row->Number, 128);
    for (std::uint8_t& Each : Made.Prg) {
      Seed = Seed * 1664525u + 1013904223u;
      Each = static_cast<std::uint8_t>(Seed >> 24);
    }
    const Analysed Result = Analyse(Made.Read());
    EXPECT_LE(Result.Result.Visits, VisitBound(Made.Prg.size())) << Row->Name;
  }
}
}  // namespace
