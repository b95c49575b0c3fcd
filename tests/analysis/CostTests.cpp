// What the cartridge analysis does not walk (filler) and what bounds its work on any input:
// the routine rule's answers worked out once per bank, and calls into a switched window that
// many banks could answer.

#include <gtest/gtest.h>

#include <vector>

#include "CartridgeAnalysis.h"
#include "CartridgeBytes.h"
#include "Commands.h"
#include "CpuState.h"

namespace {

// Runs of bytes at an instruction the walk would decode, and whether they are filler.
TEST(Filler, RunsOfOneByteStopTheWalkUnlessCodeIsWrittenThatWay) {
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Bytes;
    bool Filler;
  };
  const std::vector<Case> Cases = {
      {"$FF pad: isc $FFFF,x", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x60}, true},
      {"$00: brk", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      {"undocumented: slo ($03,x) three times", {0x03, 0x03, 0x03, 0x03, 0x03, 0x03}, true},
      {"undocumented one-byte: kil", {0x02, 0x02, 0x02, 0x02, 0x02, 0x02}, true},
      {"sta $85 three times", {0x85, 0x85, 0x85, 0x85, 0x85, 0x85}, true},
      {"sta $8D8D twice", {0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D}, true},
      {"bne back, three times", {0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}, true},
      {"one short of a run", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x60}, false},
      {"a run broken by one byte", {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF}, false},
      {"NOP delay", {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA}, false},
      {"lsr a six times", {0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A}, false},
      {"delay line ldx #$A2 ... ldx $EA", {0xA2, 0xA2, 0xA2, 0xA2, 0xA2, 0xA2, 0xA6, 0xEA}, false},
      {"delay line cmp #$C9", {0xC9, 0xC9, 0xC9, 0xC9, 0xC9, 0xC9, 0xC5, 0xEA}, false},
  };
  for (const Case& Each : Cases)
    EXPECT_EQ(IsFiller(Each.Bytes, 0, Each.Bytes.size()), Each.Filler) << Each.What;
  // A run is counted in its own bank only: the bytes past the end belong to another one.
  const std::vector<std::uint8_t> AtTheEnd(FillerRun, 0xFF);
  EXPECT_TRUE(IsFiller(AtTheEnd, 0, FillerRun));
  EXPECT_FALSE(IsFiller(AtTheEnd, 1, FillerRun));
}

// On an image: the walk from reset through code into $FF filler stops at the filler; a code/data
// log that saw the filler's bytes run is believed over the rule.
TEST(Filler, TheWalkStopsAtFillerUnlessALogSawItRun) {
  CartridgeBytes Made(0, 16);                             // all $FF
  Made.Put(0, 0xC000, 0xC000, {0xA9, 0x01, 0x85, 0x10});  // lda #1 / sta $10, then $FF...
  Made.Vectors(0xC000, 0xC000, 0xC000);
  const Cartridge Image = Made.Read();
  const PrgLayout Layout = LayoutOf(Image.Header);
  const CartridgeAnalysis Plain = AnalyseCartridge(Image, Layout);
  EXPECT_TRUE(Plain.Bytes.Has(2, ByteFlag::Start));
  EXPECT_FALSE(Plain.Bytes.Has(4, ByteFlag::Code));
  EXPECT_EQ(Plain.Visits, 2u);

  AnalysisHints Logged;
  Logged.RanAsCode.assign(Image.Prg.size(), false);
  Logged.RanAsCode[4] = true;
  const CartridgeAnalysis Believed = AnalyseCartridge(Image, Layout, Logged);
  EXPECT_TRUE(Believed.Bytes.Has(4, ByteFlag::Start));
}

// The routine rule worked out per bank gives BeginsRoutine's answer at every offset, on random
// bytes and on runs that end a routine at exactly RoutineSteps instructions and one more.
TEST(RoutineRule, WorkedOutPerBankAnswersAsTheWalkDoes) {
  constexpr std::size_t BankSize = 4096;
  std::vector<std::uint8_t> Prg(4 * BankSize);
  std::uint32_t Seed = 2027;
  for (std::uint8_t& Each : Prg) {
    Seed = Seed * 1664525u + 1013904223u;
    Each = static_cast<std::uint8_t>(Seed >> 24);
  }
  // Bank 3: RoutineSteps - 1 NOPs and an RTS, then RoutineSteps NOPs and an RTS.
  const std::size_t Third = 3 * BankSize;
  std::fill(Prg.begin() + Third, Prg.begin() + Third + 200, 0xEA);
  Prg[Third + RoutineSteps - 1] = 0x60;
  Prg[Third + 2 * RoutineSteps] = 0x60;
  RoutineStarts Starts(Prg, BankSize);
  for (std::size_t Offset = 0; Offset < Prg.size(); ++Offset)
    ASSERT_EQ(Starts.At(Offset), BeginsRoutine(Prg, Offset, (Offset / BankSize + 1) * BankSize))
        << "offset " << Offset;
  EXPECT_TRUE(Starts.At(Third));                  // 63 NOPs and the RTS
  EXPECT_FALSE(Starts.At(Third + RoutineSteps));  // 64 NOPs before the RTS
  EXPECT_TRUE(Starts.At(Third + RoutineSteps + 1));
}

// An MMC3 cartridge of Banks banks of 8 KB whose every switchable bank is a routine of 15 calls
// and an RTS at every 46 bytes: even banks from $8000, odd ones from $A001 (a KIL at $A000), each
// calling into the other window. Reset calls $8000 (which places every even bank there), then
// $A001 (every odd one), so each call in a bank may mean any bank of the other window.
constexpr unsigned Block = 46;
Cartridge CallHeavy(std::size_t Banks) {
  CartridgeBytes Made(4, Banks * 8);
  for (std::size_t Bank = 0; Bank + 2 < Banks; ++Bank) {
    const bool Odd = Bank % 2 != 0;
    const unsigned Home = Odd ? 0xA000 : 0x8000;
    const unsigned Other = Odd ? 0x8000 : 0xA001;
    if (Odd) Made.Put(Bank * 8192, Home, Home, {0x02});
    for (unsigned At = Home + (Odd ? 1 : 0), K = 0; At + Block <= Home + 8192; At += Block) {
      for (unsigned Call = 0; Call < 15; ++Call, ++K) {
        const unsigned Target = Other + Block * (K % 100);
        Made.Put(Bank * 8192, Home, At + 3 * Call, {0x20, Lo(Target), Hi(Target)});
      }
      Made.Put(Bank * 8192, Home, At + 45, {0x60});
    }
  }
  Made.Put((Banks - 2) * 8192, 0xC000, 0xC000,
           {0x20, 0x00, 0x80, 0x20, 0x01, 0xA0, 0x4C, 0x06, 0xC0});
  Made.Vectors(0xC000, 0xC000, 0xC000);
  return Made.Read();
}

// Up to MaxWindowBanks banks a call is shown going to each of them; past that it names none,
// and the banks are entered once for all its calls: the references and the walk stay within a
// constant times the PRG, where naming every bank at every call made them grow as calls x banks.
TEST(CallsIntoAWindow, ManyBanksAreEnteredOnceAndNamedByNoCall) {
  struct Case {
    std::size_t Banks;
    bool Named;
  };
  for (const Case Each : {Case{16, true}, Case{64, false}, Case{256, false}}) {
    const Cartridge Image = CallHeavy(Each.Banks);
    const PrgLayout Layout = LayoutOf(Image.Header);
    const CartridgeAnalysis Result = AnalyseCartridge(Image, Layout);
    const std::size_t Switchable = Each.Banks - 2;
    ASSERT_EQ(Switchable / 2 <= MaxWindowBanks, Each.Named) << Each.Banks;
    // Every switchable bank's first routine is walked, as inferred.
    for (std::size_t Bank = 0; Bank < Switchable; ++Bank)
      EXPECT_TRUE(Result.Bytes.Has(Bank * 8192 + Bank % 2, ByteFlag::Start | ByteFlag::Inferred))
          << Each.Banks << " banks, bank " << Bank;
    // A call from bank 0 to $A001: each odd bank named, or none.
    std::size_t Named = 0;
    for (const Reference& Ref : Result.Bytes.References)
      if (Ref.From == 0 && Ref.Kind == ReferenceKind::Call) ++Named;
    EXPECT_EQ(Named, Each.Named ? Switchable / 2 : 0u) << Each.Banks;
    EXPECT_LE(Result.Visits, (StateChanges + 1) * Image.Prg.size()) << Each.Banks;
    if (!Each.Named) {
      EXPECT_LE(Result.Bytes.References.size(), Result.Visits) << Each.Banks;
    }
  }
}
}  // namespace
