// Code copied from ROM to RAM and run there: each shape of copy loop is found, with its length
// and where it runs, and every instruction the test 6502 runs, in ROM or in RAM, is code in the
// analysis at the PRG byte it came from. A copy nothing enters, and a loop that stores what is
// not ROM, leave the bytes as they were.

#include <gtest/gtest.h>

#include "Board.h"
#include "BoardBus.h"
#include "CartridgeAnalysis.h"
#include "Nmos6502.h"
#include "OpcodeMap.h"
#include "RamCode.h"
#include "RamCodeImages.h"

namespace {
constexpr std::size_t SourceOffset = RamCodeSource - 0x8000;

// The PRG byte the CPU runs at At: ROM as laid, RAM where a run of the map puts it.
std::optional<std::size_t> RunsFrom(const CartridgeAnalysis& Analysis, unsigned At) {
  if (At >= 0x8000) return At - 0x8000;
  for (const RamRun& Run : Analysis.Bytes.RunsInRam)
    if (At >= Run.RunAt && At - Run.RunAt < Run.Length) return Run.Offset + (At - Run.RunAt);
  return std::nullopt;
}

// Runs the program; the instructions it ran in RAM, or a message naming the first it ran that
// the analysis does not show as code. It ends where it runs RAM that no copy holds.
struct Ran {
  std::size_t InRam = 0;
  std::string Wrong;
};
Ran RunChecked(const RamCodeImage& Image, const CartridgeAnalysis& Analysis) {
  BoardBus Console(*FindBoard(0), Image.Bytes.Prg);
  Nmos6502 Cpu(Console);
  Cpu.Reset();
  Ran Report;
  for (int Step = 0; Step < 5000 && !Cpu.Halted; ++Step) {
    const unsigned At = Cpu.Registers.PC;
    const std::optional<std::size_t> Offset = RunsFrom(Analysis, At);
    if (!Offset) break;
    if (!Analysis.Bytes.Has(*Offset, ByteFlag::Start)) {
      Report.Wrong = "not code at $" + std::to_string(At) + " after " + std::to_string(Step);
      break;
    }
    if (At < 0x8000) ++Report.InRam;
    Cpu.Step();
  }
  return Report;
}

TEST(RamCode, EachCopyLoopIsFoundAndWhatRunsInRamIsCodeThere) {
  for (const RamCodeImage& Image : RamCodeImages()) {
    SCOPED_TRACE(Image.Name);
    const Cartridge Cart = Image.Bytes.Read();
    const CartridgeAnalysis Analysis = AnalyseCartridge(Cart, LayoutOf(Cart.Header));
    const std::vector<RamRun>& Runs = Analysis.Bytes.RunsInRam;
    const bool Copies = Image.Entered && Image.Copied != 0;
    ASSERT_EQ(Runs.size(), Copies ? 1u : 0u);
    const Ran Report = RunChecked(Image, Analysis);
    EXPECT_EQ(Report.Wrong, "");
    if (!Copies) {
      // Nothing runs there in the analysis: the routine's bytes stay data.
      EXPECT_FALSE(Analysis.Bytes.Has(SourceOffset, ByteFlag::Code));
      EXPECT_EQ(Report.InRam, 0u);
      continue;
    }
    EXPECT_EQ(Runs[0].Offset, SourceOffset);
    // The routine the copy calls at its ROM address ($D100) runs there: a longer copy's run in
    // RAM ends before it.
    EXPECT_EQ(Runs[0].Length, std::min<std::size_t>(Image.Copied, 0x100));
    EXPECT_EQ(Runs[0].RunAt, Image.RunAt);
    EXPECT_EQ(Runs[0].LoadAt, RamCodeSource);
    EXPECT_GT(Report.InRam, 20u);  // the routine's loop ran five times in RAM
    // The routine's data, jumped over inside the copy, is not code; its return is.
    for (std::size_t Each = 0; Each < 6; ++Each)
      EXPECT_FALSE(Analysis.Bytes.Has(SourceOffset + RamRoutineData + Each, ByteFlag::Code));
    EXPECT_TRUE(Analysis.Bytes.Has(SourceOffset + RamRoutineLength - 1, ByteFlag::Start));
    // The call out of RAM went to the routine in ROM, known by its ROM address.
    bool CalledOut = false;
    for (const Reference& Each : Analysis.Bytes.References)
      CalledOut |= Each.From == SourceOffset + 5 && Each.Target == 0xD100 &&
                   Each.Kind == ReferenceKind::Call;
    EXPECT_TRUE(CalledOut);
  }
}

// The NMI vector points into RAM that the reset code fills: the vector is walked once the copy
// is found, as the walk meets the vector before the loop.
TEST(RamCode, AVectorIntoRamEntersTheCopyTheResetMakes) {
  RamCodeImage Image = RamCodeImages()[4];  // the copy to $0400, never called
  Image.Bytes.Vectors(0x0400, 0xC000, 0x0400);
  const Cartridge Cart = Image.Bytes.Read();
  const CartridgeAnalysis Analysis = AnalyseCartridge(Cart, LayoutOf(Cart.Header));
  ASSERT_EQ(Analysis.Bytes.RunsInRam.size(), 1u);
  EXPECT_EQ(Analysis.Bytes.RunsInRam[0].RunAt, 0x0400u);
  for (const std::size_t Start : {0u, 2u, 5u, 8u, 9u, 11u, 13u, 0x16u})
    EXPECT_TRUE(Analysis.Bytes.Has(SourceOffset + Start, ByteFlag::Start)) << Start;
}

// The operands that give the copy's bounds, as the copy loop of each shape holds them: its
// source and destination, and the length an index is compared with.
TEST(RamCode, TheCopyLoopsOperandsThatHoldItsBoundsAreKnown) {
  using Of = RamRun::Bound::Of;
  using Part = RamRun::Bound::Part;
  struct Case {
    std::size_t Image;  // in RamCodeImages
    std::vector<RamRun::Bound> Bounds;
  };
  const std::size_t Main = 0x4000;  // $C000
  const std::vector<Case> Cases = {
      {0,
       {{Main + 2, Of::Load, Part::Word, 0},
        {Main + 5, Of::Run, Part::Word, 0},
        {Main + 9, Of::Size, Part::Low, 0}}},
      // The index starts one below the length.
      {1,
       {{Main + 0, Of::Size, Part::Low, -1},
        {Main + 2, Of::Load, Part::Word, 0},
        {Main + 5, Of::Run, Part::Word, 0}}},
      {2,
       {{Main + 0, Of::Load, Part::Low, 0},
        {Main + 4, Of::Load, Part::High, 0},
        {Main + 8, Of::Run, Part::Low, 0},
        {Main + 12, Of::Run, Part::High, 0},
        {Main + 16, Of::Size, Part::High, 0xFF}}},  // pages
      // The second pair's operands are the bounds plus a page.
      {3,
       {{Main + 2, Of::Load, Part::Word, 0},
        {Main + 5, Of::Run, Part::Word, 0},
        {Main + 8, Of::Load, Part::Word, 0x100},
        {Main + 11, Of::Run, Part::Word, 0x100}}},
      // The count names the whole copy, which runs in RAM only up to the routine in ROM at
      // $D100: it stays a number.
      {6,
       {{Main + 0, Of::Load, Part::Low, 0},
        {Main + 4, Of::Load, Part::High, 0},
        {Main + 8, Of::Run, Part::Low, 0},
        {Main + 12, Of::Run, Part::High, 0}}},
  };
  const std::vector<RamCodeImage> Images = RamCodeImages();
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Images[Each.Image].Name);
    const Cartridge Cart = Images[Each.Image].Bytes.Read();
    const CartridgeAnalysis Analysis = AnalyseCartridge(Cart, LayoutOf(Cart.Header));
    ASSERT_EQ(Analysis.Bytes.RunsInRam.size(), 1u);
    EXPECT_EQ(Analysis.Bytes.RunsInRam[0].Bounds, Each.Bounds);
  }
}

// A loop that stores one ROM byte everywhere, or copies with a gap, makes no copy of a run it
// does not store whole; a copy through a pointer the code does not set is not known.
TEST(RamCode, OnlyRunsOfConsecutiveBytesAreCopies) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Loop;  // at $C000, the routine's bytes at $D000
    unsigned Store;                  // the loop's store
    std::size_t Copies;
  };
  // clang-format off
  const std::vector<Case> Cases = {
      {"one byte everywhere", {0xA2, 0x00, 0xAD, 0x00, 0xD0, 0x9D, 0x00, 0x04, 0xE8, 0xD0, 0xF7}, 0xC005, 0},
      {"every other byte", {0xA2, 0x00, 0xBD, 0x00, 0xD0, 0x9D, 0x00, 0x04, 0xE8, 0xE8, 0xD0, 0xF6}, 0xC005, 0},
      {"a pointer not set", {0xA0, 0x00, 0xB1, 0x10, 0x91, 0x12, 0xC8, 0xD0, 0xF9}, 0xC004, 0},
      {"a two-byte copy", {0xA2, 0x01, 0xBD, 0x00, 0xD0, 0x9D, 0x00, 0x04, 0xCA, 0x10, 0xF7}, 0xC005, 0},
      {"a three-byte copy", {0xA2, 0x02, 0xBD, 0x00, 0xD0, 0x9D, 0x00, 0x04, 0xCA, 0x10, 0xF7}, 0xC005, 1},
  };
  // clang-format on
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    const RamCodeImage Image = RamCodeProgram(Each.Name, Each.Loop, 0x0400, 0);
    const std::span<const std::uint8_t> Prg(Image.Bytes.Prg);
    const RomOffsetAt Rom = [](unsigned At) -> std::optional<std::size_t> {
      if (At < 0x8000) return std::nullopt;
      return At - 0x8000;
    };
    std::size_t Steps = CopyStepsMaximum;
    const CopySearch Found = CopiesFrom(Prg, 0xC000, Each.Store, Rom, Steps);
    // The pointer's bytes are not known: the store cannot tell where it writes.
    EXPECT_TRUE(Found.StoreRan);
    EXPECT_EQ(Found.Copies.size(), Each.Copies);
  }
}
}  // namespace

// A copy of which only the first part runs in RAM: it jumps through a ROM pointer into the
// copied bytes, which run at their ROM address. Every instruction the program runs is code at
// the address it runs at; the strings after both calls of the print routine, in RAM and in
// ROM, are data; the run in RAM ends before the first byte that runs in ROM.
TEST(RamCode, CopiedBytesEnteredAtTheirRomAddressRunInRom) {
  const RamCodeImage Image = RomRoutineInCopy();
  const Cartridge Cart = Image.Bytes.Read();
  const CartridgeAnalysis Analysis = AnalyseCartridge(Cart, LayoutOf(Cart.Header));
  ASSERT_EQ(Analysis.Bytes.RunsInRam.size(), 1u);
  const RamRun& Run = Analysis.Bytes.RunsInRam[0];
  EXPECT_EQ(Run.Offset, SourceOffset);
  EXPECT_EQ(Run.Length, RomRoutineInCopyAt - RamCodeSource);
  EXPECT_EQ(Run.RunAt, RomRoutineRunAt);
  EXPECT_TRUE(std::none_of(Run.Bounds.begin(), Run.Bounds.end(), [](const RamRun::Bound& Each) {
    return Each.Names == RamRun::Bound::Of::Size;  // the loop copies more than runs in RAM
  }));

  BoardBus Console(*FindBoard(0), Image.Bytes.Prg);
  Nmos6502 Cpu(Console);
  Cpu.Reset();
  std::size_t InRam = 0;
  bool Looped = false;
  for (int Step = 0; Step < 2000 && !Cpu.Halted && !Looped; ++Step) {
    const unsigned At = Cpu.Registers.PC;
    const std::optional<std::size_t> Offset = RunsFrom(Analysis, At);
    ASSERT_TRUE(Offset) << "ran RAM no run holds: " << At;
    ASSERT_TRUE(Analysis.Bytes.Has(*Offset, ByteFlag::Start)) << "not code: " << At;
    InRam += At < 0x8000 ? 1 : 0;
    Looped = At == RomRoutineInCopyAt + 0x0B;  // the loop on itself
    Cpu.Step();
  }
  EXPECT_TRUE(Looped);
  EXPECT_EQ(InRam, 4u);  // lda, sta, jsr, then jmp () past the string the print returns over
  for (const unsigned String : {RamCodeSource + 8, RomRoutineInCopyAt + 3})
    for (unsigned Each = String; Each < String + 3; ++Each) {
      EXPECT_FALSE(Analysis.Bytes.Has(Each - 0x8000, ByteFlag::Code)) << Each;
      EXPECT_TRUE(Analysis.Bytes.Has(Each - 0x8000, ByteFlag::DataRead)) << Each;
    }
  // The ROM routine's own jump is known at its ROM address.
  bool Jumped = false;
  for (const Reference& Each : Analysis.Bytes.References)
    Jumped |=
        Each.From == RomRoutineInCopyAt + 0x0B - 0x8000 && Each.Target == RomRoutineInCopyAt + 0x0B;
  EXPECT_TRUE(Jumped);
}

// The routine runs in ROM as well as in RAM, called at its ROM address before or after the copy
// and its call in RAM: each byte has one run address, its ROM address, whichever the walk meets
// first (where it walked the copy in RAM first, the analysis is made again knowing that).
TEST(RamCode, ARoutineCalledInRomIsRomCodeWhateverTheOrder) {
  // clang-format off
  const std::vector<std::uint8_t> CopyLoop = {
      0xA2, 0x00,              // ldx #0
      0xBD, 0x00, 0xD0,        // lda $D000,x
      0x9D, 0x00, 0x04,        // sta $0400,x
      0xE8, 0xE0, 0x17,        // inx; cpx #$17
      0xD0, 0xF5};             // bne
  // clang-format on
  const std::vector<std::uint8_t> InRom = {0x20, 0x00, 0xD0};  // jsr $D000
  const std::vector<std::uint8_t> InRam = {0x20, 0x00, 0x04};  // jsr $0400
  std::vector<std::uint8_t> RomFirst = InRom, RamFirst = CopyLoop;
  RomFirst.insert(RomFirst.end(), CopyLoop.begin(), CopyLoop.end());
  RomFirst.insert(RomFirst.end(), InRam.begin(), InRam.end());
  RamFirst.insert(RamFirst.end(), InRam.begin(), InRam.end());
  RamFirst.insert(RamFirst.end(), InRom.begin(), InRom.end());
  for (const RamCodeImage& Image :
       {RamCodeProgram("called in ROM first", RomFirst, 0x0400, 0x17, false),
        RamCodeProgram("called in RAM first", RamFirst, 0x0400, 0x17, false)}) {
    SCOPED_TRACE(Image.Name);
    const Cartridge Cart = Image.Bytes.Read();
    const CartridgeAnalysis Analysis = AnalyseCartridge(Cart, LayoutOf(Cart.Header));
    EXPECT_TRUE(Analysis.Bytes.RunsInRam.empty());
    // Walked at $D000: its first instructions and the call to the ROM routine.
    for (const std::size_t Start : {0u, 2u, 5u, 8u, 9u, 11u, 13u})
      EXPECT_TRUE(Analysis.Bytes.Has(SourceOffset + Start, ByteFlag::Start)) << Start;
    for (const Reference& Each : Analysis.Bytes.References)
      EXPECT_FALSE(Each.To >= SourceOffset && Each.To < SourceOffset + 0x17 && Each.Target < 0x8000)
          << "a reference into the routine at its RAM address from " << Each.From;
  }
}

// UxROM: the fixed bank and the switched bank 0 each copy a routine of their own to $0600 and
// call it. A call into RAM enters the copies its own bank made; the fixed bank's call, made
// before bank 0's copy is known, enters its own.
TEST(RamCode, ACallIntoRamEntersTheCopiesItsOwnBankMade) {
  CartridgeBytes Made(2, 32, 0x00);
  const auto CopyAndCall = [&](std::size_t Bank, unsigned Home, unsigned At, unsigned Source) {
    // clang-format off
    Made.Put(Bank, Home, At, {
        0xA2, 0x02,                    // ldx #2
        0xBD, Lo(Source), Hi(Source),  // lda Source,x
        0x9D, 0x00, 0x06,              // sta $0600,x
        0xCA, 0x10, 0xF7,              // dex; bpl
        0x20, 0x00, 0x06});            // jsr $0600
    // clang-format on
    Made.Put(Bank, Home, Source, {0xA9, Lo(Source >> 8), 0x60});  // lda #; rts
  };
  CopyAndCall(0x4000, 0xC000, 0xC000, 0xD000);
  // clang-format off
  Made.Put(0x4000, 0xC000, 0xC00E, {
      0xA9, 0x00, 0x8D, 0x00, 0x80,  // lda #0; sta $8000: bank 0 there
      0x20, 0x00, 0x80,              // jsr $8000
      0x4C, 0x16, 0xC0});            // jmp *
  // clang-format on
  CopyAndCall(0, 0x8000, 0x8000, 0x9000);
  Made.Put(0, 0x8000, 0x800E, {0x60});  // rts
  Made.Vectors(0xC016, 0xC000, 0xC016);
  const Cartridge Cart = Made.Read();
  const CartridgeAnalysis Analysis = AnalyseCartridge(Cart, LayoutOf(Cart.Header));
  ASSERT_EQ(Analysis.Bytes.RunsInRam.size(), 2u);
  struct Call {
    std::size_t From, Into;  // the JSR's PRG offset, the copy's
  };
  for (const Call Each : {Call{0x400B, 0x5000}, Call{0x000B, 0x1000}}) {
    std::vector<std::size_t> Entered;
    for (const Reference& Made_ : Analysis.Bytes.References)
      if (Made_.From == Each.From) Entered.push_back(Made_.To);
    EXPECT_EQ(Entered, std::vector<std::size_t>{Each.Into}) << Each.From;
  }
}
