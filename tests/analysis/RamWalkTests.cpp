// RAM and the stack in the cartridge analysis's walk: the RTS-form dispatch, a far-call
// trampoline that takes its bank and address from zero page (UxROM and MMC1), compiled C's
// callax, a state machine whose next state is stored in one place and jumped through from the
// NMI, and stores the walk cannot resolve to one byte, which must forget what they may hit.
// Each program runs on the test support's 6502 over its board, the NMI taken where the program
// has one, through every jump through RAM and every RTS: each instruction it runs from ROM must
// be code in the analysis.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Board.h"
#include "BoardBus.h"
#include "CartridgeAnalysis.h"
#include "CartridgeBytes.h"
#include "CpuRows.h"
#include "Nmos6502.h"
#include "OpcodeMap.h"

namespace {
constexpr std::uint8_t Rts = 0x60;

struct Walked {
  CartridgeBytes Made;
  Cartridge Image;
  PrgLayout Layout;
  CartridgeAnalysis Result;

  explicit Walked(const CartridgeBytes& Bytes)
      : Made(Bytes), Image(Made.Read()), Layout(LayoutOf(Image.Header)) {
    Result = AnalyseCartridge(Image, Layout);
  }
  std::size_t Offset(std::size_t Bank, unsigned At) const {
    return Bank * Layout.BankSize + (At - Layout.WindowAt(static_cast<CpuAddress>(At)).Base);
  }
  bool Code(std::size_t Bank, unsigned At) const {
    return Result.Bytes.Has(Offset(Bank, At), ByteFlag::Start);
  }
  // In the fixed bank (the last), or the one bank of NROM.
  bool Code(unsigned At) const { return Code(Layout.BankCount - 1, At); }
  // The switchable banks walked at At.
  std::vector<std::size_t> WalkedAt(unsigned At) const {
    std::vector<std::size_t> Banks;
    for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
      if (!Layout.Fixed[Bank] && Code(Bank, At)) Banks.push_back(Bank);
    return Banks;
  }
};

using Banks = std::vector<std::size_t>;

// Runs from RESET for Steps instructions, an NMI every NmiEvery (0: none): what the CPU runs
// from ROM must be code. The run ends where the CPU leaves ROM or reads a bank the board model
// cannot tell.
std::string RunThrough(const Walked& Made, std::size_t Steps, std::size_t NmiEvery = 0,
                       std::size_t* Ran = nullptr) {
  BoardBus Bus(*FindBoard(Made.Layout.Mapper), Made.Made.Prg);
  Nmos6502 Cpu(Bus);
  Cpu.Reset();
  std::size_t Count = 0;
  for (std::size_t Step = 0; Step < Steps && !Cpu.Halted; ++Step) {
    if (NmiEvery != 0 && Step % NmiEvery == NmiEvery - 1) Cpu.Nmi();
    const std::uint16_t At = Cpu.Registers.PC;
    const std::optional<std::size_t> Offset = PrgOffsetAt(Bus.State(), At);
    if (At < RomStart || !Offset || Bus.ReadUnknownBank()) break;
    if (!Made.Result.Bytes.Has(*Offset, ByteFlag::Start)) {
      char Where[64];
      std::snprintf(Where, sizeof Where, "$%04X (PRG $%05zX) after %zu steps", At, *Offset, Step);
      return std::string("not code at ") + Where;
    }
    Cpu.Step();
    ++Count;
  }
  if (Ran) *Ran = Count;
  return "";
}

// UxROM, 128 KB, filled with RTS so that every switchable bank begins a routine wherever it is
// entered: only the state keeps a jump to one bank. FarCall at $C100 maps the bank in $1A (a
// latch with bus conflicts: stored over a table of 0-7 at $C200) and jumps through $001C.
CartridgeBytes UxromFarCalls() {
  CartridgeBytes Made(2, 128, Rts);
  Made.Put(0x1C000, 0xC000, 0xC000,
           {0xA9, 0x06, 0x85, 0x1A, 0xA9, 0xCC, 0x85, 0x1C,  // bank 6, $A3CC
            0xA9, 0xA3, 0x85, 0x1D, 0x20, 0x00, 0xC1,        //   jsr FarCall
            0xA9, 0x02, 0x85, 0x1A, 0xA9, 0x00, 0x85, 0x1C,  // bank 2, $8100
            0xA9, 0x81, 0x85, 0x1D, 0x20, 0x00, 0xC1,        //   jsr FarCall
            0x4C, 0x1E, 0xC0})                               // jmp *
      .Put(0x1C000, 0xC000, 0xC100,
           {0xA5, 0x1A, 0xA8, 0x99, 0x00, 0xC2,   // lda $1A / tay / sta $C200,y
            0x6C, 0x1C, 0x00})                    // jmp ($001C)
      .Put(0x18000, 0x8000, 0xA3CC, {0xE8, Rts})  // bank 6: inx / rts
      .Put(0x08000, 0x8000, 0x8100, {0xC8, Rts})  // bank 2: iny / rts
      .Vectors(0xC000, 0xC000, 0xC000);
  for (unsigned Bank = 0; Bank < 8; ++Bank)
    Made.Prg[0x1C200 + Bank] = static_cast<std::uint8_t>(Bank);
  return Made;
}

TEST(RamWalk, AFarCallGoesToTheBankAndAddressItsCallerStored) {
  const Walked Uxrom(UxromFarCalls());
  EXPECT_EQ(Uxrom.WalkedAt(0xA3CC), Banks{6});
  EXPECT_EQ(Uxrom.WalkedAt(0x8100), Banks{2});
  EXPECT_TRUE(Uxrom.Code(0xC00F));  // the walk goes on after each call
  EXPECT_TRUE(Uxrom.Code(0xC01E));
  EXPECT_EQ(RunThrough(Uxrom, 200), "");

  // MMC1: reset the shift register, then FarCall writes the bank in five serial writes.
  CartridgeBytes Bytes(1, 256, Rts);
  Bytes
      .Put(0x3C000, 0xC000, 0xC000,
           {0xA9, 0x80, 0x8D, 0x00, 0x80,                    // lda #$80 / sta $8000
            0xA9, 0x06, 0x85, 0x1A, 0xA9, 0xCC, 0x85, 0x1C,  // bank 6, $A3CC
            0xA9, 0xA3, 0x85, 0x1D, 0x20, 0x00, 0xC1,        //   jsr FarCall
            0x4C, 0x14, 0xC0})                               // jmp *
      .Put(0x3C000, 0xC000, 0xC100,
           {0xA5, 0x1A,                                                              // lda $1A
            0x8D, 0x00, 0xE0, 0x4A, 0x8D, 0x00, 0xE0, 0x4A, 0x8D, 0x00, 0xE0, 0x4A,  // sta / lsr
            0x8D, 0x00, 0xE0, 0x4A, 0x8D, 0x00, 0xE0,                                //
            0x6C, 0x1C, 0x00})                                                       // jmp ($1C)
      .Put(0x18000, 0x8000, 0xA3CC, {0xE8, Rts})
      .Vectors(0xC000, 0xC000, 0xC000);
  const Walked Mmc1(Bytes);
  EXPECT_EQ(Mmc1.WalkedAt(0xA3CC), Banks{6});
  EXPECT_TRUE(Mmc1.Code(0xC014));
  EXPECT_EQ(RunThrough(Mmc1, 200), "");
}

// lda #>(T-1) / pha / lda #<(T-1) / pha / rts goes to T: in NROM, and on UxROM in the bank the
// state knows is in the switched window.
TEST(RamWalk, RtsToTwoPushedBytesGoesToTheWordPlusOne) {
  CartridgeBytes Nrom(0, 32, 0xFF);
  Nrom.Put(0, 0x8000, 0xC000, {0xA9, 0xC1, 0x48, 0xA9, 0xFF, 0x48, Rts})  // to $C200
      .Put(0, 0x8000, 0xC200, {0xE8, 0x4C, 0x01, 0xC2})                   // inx / jmp *
      .Vectors(0xC000, 0xC000, 0xC000);
  const Walked Flat(Nrom);
  EXPECT_TRUE(Flat.Code(0xC200));
  EXPECT_TRUE(Flat.Code(0xC201));
  EXPECT_EQ(RunThrough(Flat, 100), "");

  CartridgeBytes Banked = UxromFarCalls();
  Banked.Put(0x1C000, 0xC000, 0xC000,
             {0xA9, 0x03, 0xA8, 0x99, 0x00, 0xC2,         // bank 3
              0xA9, 0x80, 0x48, 0xA9, 0x3F, 0x48, Rts});  // to $8040
  const Walked Uxrom(Banked);
  EXPECT_EQ(Uxrom.WalkedAt(0x8040), Banks{3});
  EXPECT_EQ(RunThrough(Uxrom, 100), "");
}

// cc65's callax: lda #<fn / ldx #>fn / jsr callax, where callax stores A and X to a pointer and
// jumps through it. Each call is its own way into callax, so each function is found.
TEST(RamWalk, CallaxGoesToEachFunctionItsCallersName) {
  CartridgeBytes Bytes(0, 32, 0xFF);
  Bytes
      .Put(0, 0x8000, 0xC000,
           {0xA9, 0x00, 0xA2, 0xC2, 0x20, 0x00, 0xC1,  // lda #<$C200 / ldx #>$C200 / jsr callax
            0xA9, 0x80, 0xA2, 0xC2, 0x20, 0x00, 0xC1,  // $C280
            0x4C, 0x0E, 0xC0})                         // jmp *
      .Put(0, 0x8000, 0xC100, {0x85, 0x10, 0x86, 0x11, 0x6C, 0x10, 0x00})  // sta / stx / jmp
      .Put(0, 0x8000, 0xC200, {0xE8, Rts})
      .Put(0, 0x8000, 0xC280, {0xC8, Rts})
      .Vectors(0xC000, 0xC000, 0xC000);
  const Walked Made(Bytes);
  EXPECT_TRUE(Made.Code(0xC200));
  EXPECT_TRUE(Made.Code(0xC280));
  EXPECT_TRUE(Made.Code(0xC00E));
  EXPECT_EQ(RunThrough(Made, 100), "");
}

// The reset code stores the first state's address; the NMI handler jumps through it, and each
// state stores the next: none is known where the handler jumps, all are found from the stores.
TEST(RamWalk, AStateMachineJumpedThroughFromTheNmiFindsEveryState) {
  CartridgeBytes Bytes(0, 32, 0xFF);
  Bytes
      .Put(0, 0x8000, 0xC000,
           {0xA9, 0x00, 0x85, 0x20, 0xA9, 0xC2, 0x85, 0x21,  // next = $C200
            0x4C, 0x08, 0xC0})                               // jmp *
      .Put(0, 0x8000, 0xC020, {0x6C, 0x20, 0x00})            // the NMI: jmp ($0020)
      .Put(0, 0x8000, 0xC200,
           {0xA2, 0xC2, 0x86, 0x21, 0xA2, 0x80, 0x86, 0x20, 0x40})  // next = $C280 / rti
      .Put(0, 0x8000, 0xC280,
           {0xA9, 0x00, 0x85, 0x20, 0xA9, 0xC2, 0x85, 0x21, 0xE8, 0x40})  // next = $C200 / rti
      .Vectors(0xC020, 0xC000, 0xC000);
  const Walked Made(Bytes);
  EXPECT_TRUE(Made.Code(0xC200));
  EXPECT_TRUE(Made.Code(0xC280));
  std::size_t Ran = 0;
  EXPECT_EQ(RunThrough(Made, 300, 10, &Ran), "");
  EXPECT_GT(Ran, 250u);
}

// $0310 is 0, then a store the walk cannot resolve to one byte may set it to 1 (it does, at
// run time): a branch on it must not be decided by the stale 0, or the code it guards is lost;
// nor may a far call go by a stale bank.
TEST(RamWalk, AStoreOfUnknownReachForgetsWhatItMayHit) {
  const struct {
    const char* What;
    std::vector<std::uint8_t> Store;  // with X and Y $10, unknown to the walk, and A 1
  } Cases[] = {
      {"sta $0300,x", {0x9D, 0x00, 0x03}},
      {"sta $0300,y", {0x99, 0x00, 0x03}},
      {"sta ($12),y through a known pointer",
       {0xA9, 0x03, 0x85, 0x13, 0xA9, 0x00, 0x85, 0x12, 0xA9, 0x01, 0x91, 0x12}},
      {"sta ($12),y through an unknown pointer",
       {0x86, 0x12, 0xA9, 0x03, 0x85, 0x13, 0xA9, 0x01, 0xA0, 0x00, 0x91, 0x12}},
      {"inc $0300,x", {0xFE, 0x00, 0x03}},
  };
  for (const auto& Case : Cases) {
    std::vector<std::uint8_t> Code = {0xA9, 0x00, 0x8D, 0x10, 0x03,  // lda #0 / sta $0310
                                      0xA2, 0x00, 0xE8, 0xE0, 0x10, 0xD0, 0xFB,  // X = $10
                                      0x8A, 0xA8, 0xA9, 0x01};                   // Y = X, A = 1
    Code.insert(Code.end(), Case.Store.begin(), Case.Store.end());
    const unsigned Hidden = 0xC100;
    const std::vector<std::uint8_t> Check = {0xAD, 0x10,          0x03,
                                             0xC9, 0x01,  // lda $0310 / cmp #1
                                             0xD0, 0x03,  // bne +3
                                             0x4C, Hidden & 0xFF, Hidden >> 8};
    Code.insert(Code.end(), Check.begin(), Check.end());
    const unsigned Loop = 0xC000 + static_cast<unsigned>(Code.size());
    Code.insert(Code.end(),
                {0x4C, static_cast<std::uint8_t>(Loop), static_cast<std::uint8_t>(Loop >> 8)});
    CartridgeBytes Bytes(0, 32, 0xFF);
    std::copy(Code.begin(), Code.end(), Bytes.Prg.begin() + 0x4000);
    Bytes.Put(0, 0x8000, Hidden, {0xE8, 0x4C, 0x01, 0xC1}).Vectors(0xC000, 0xC000, 0xC000);
    const Walked Made(Bytes);
    EXPECT_TRUE(Made.Code(Hidden)) << Case.What;
    EXPECT_EQ(RunThrough(Made, 200), "") << Case.What;
  }

  // A far call whose bank byte a store through an unknown index changes to 2: the walk must
  // not go to bank 6 alone.
  CartridgeBytes Banked = UxromFarCalls();
  Banked
      .Put(0x1C000, 0xC000, 0xC000, {0xA9, 0x06, 0x85, 0x1A,                          // bank 6
                                     0xA9, 0xCC, 0x85, 0x1C, 0xA9, 0xA3, 0x85, 0x1D,  // $A3CC
                                     0xA2, 0x00, 0xE8, 0xE0, 0x1A, 0xD0, 0xFB,        // X = $1A
                                     0xA9, 0x02, 0x95, 0x00,               // lda #2 / sta $00,x
                                     0x20, 0x00, 0xC1, 0x4C, 0x1A, 0xC0})  // jsr FarCall / jmp *
      .Put(0x08000, 0x8000, 0xA3CC, {0xC8, 0x4C, 0xCD, 0xA3});             // bank 2: iny / jmp *
  const Walked Uxrom(Banked);
  EXPECT_TRUE(Uxrom.Code(2, 0xA3CD));
  EXPECT_EQ(RunThrough(Uxrom, 200), "");
}
// Random programs of snippets that store to RAM, load from it, index with what they loaded or
// with a loop's count, push and pull, test RAM and skip an instruction on it, jump through RAM
// words and RTS to pushed ones, and call routines and callax: what runs is code.
TEST(RamWalk, RandomProgramsThatKeepStateInRamRunOnlyCode) {
  std::uint32_t Seed = 1977;
  const auto Next = [&] {
    Seed = Seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(Seed >> 24);
  };
  const auto Var = [&] { return static_cast<std::uint8_t>(0x10 + Next() % 8); };
  const auto Value = [&] {
    const std::uint8_t Pick = Next();
    return Pick % 4 == 0 ? std::uint8_t{0} : Pick % 4 == 1 ? std::uint8_t{1} : Next();
  };
  const auto Lo = [](unsigned Address) { return static_cast<std::uint8_t>(Address); };
  const auto Hi = [](unsigned Address) { return static_cast<std::uint8_t>(Address >> 8); };
  constexpr unsigned Subs = 0xF000, Callax = 0xF100, Functions = 0xF200, Rti = 0xF300;
  std::size_t Ran = 0;
  for (int Program = 0; Program < 150; ++Program) {
    CartridgeBytes Bytes(0, 32, 0xFF);
    std::vector<std::uint8_t> Code;
    const auto Emit = [&](std::initializer_list<std::uint8_t> Part) {
      Code.insert(Code.end(), Part.begin(), Part.end());
    };
    for (int Snippet = 0; Snippet < 40; ++Snippet) {
      const unsigned Here = 0x8000 + static_cast<unsigned>(Code.size());
      const unsigned Kind = Next() % 20u;  // tests of RAM and loop-indexed stores more often
      switch (Kind < 14 ? Kind : Kind < 18 ? 6 : 13) {
        case 0:
          Emit({0xA9, Value(), 0x85, Var()});  // lda #v / sta zp
          break;
        case 1:
          Emit({0xA2, Value(), 0x86, Var()});  // ldx #v / stx zp
          break;
        case 2:
          Emit({0xA5, Var(), 0x85, Var()});  // lda zp / sta zp
          break;
        case 3:
          Emit({0xA6, Var(), 0xA9, Value(), 0x95, Var()});  // ldx zp / lda #v / sta zp,x
          break;
        case 4:
          Emit({0xA4, Var(), 0xA9, Value(), 0x99, 0x00, 0x03});  // ldy zp / lda #v / sta $300,y
          break;
        case 5:
          Emit({Next() % 2 ? std::uint8_t{0xE6} : std::uint8_t{0xC6}, Var()});  // inc / dec zp
          break;
        case 6:  // lda zp / cmp #v / beq +3 / sta $0400
          Emit({0xA5, Var(), 0xC9, Value(), 0xF0, 0x03, 0x8D, 0x00, 0x04});
          break;
        case 7: {  // the next snippet's address to $20/$21 in either order, then jmp ($0020)
          const unsigned To = Here + 11;
          if (Next() % 2)
            Emit({0xA9, Lo(To), 0x85, 0x20, 0xA2, Hi(To), 0x86, 0x21, 0x6C, 0x20, 0x00});
          else
            Emit({0xA0, Hi(To), 0x84, 0x21, 0xA9, Lo(To), 0x85, 0x20, 0x6C, 0x20, 0x00});
          break;
        }
        case 8: {  // RTS to the next snippet
          const unsigned To = Here + 7 - 1;
          Emit({0xA9, Hi(To), 0x48, 0xA9, Lo(To), 0x48, Rts});
          break;
        }
        case 9:  // lda #v / pha / lda zp / pla / sta zp
          Emit({0xA9, Value(), 0x48, 0xA5, Var(), 0x68, 0x85, Var()});
          break;
        case 10: {
          const unsigned Sub = Subs + 0x10u * (Next() % 3);
          Emit({0x20, Lo(Sub), Hi(Sub)});
          break;
        }
        case 11: {  // lda #<F / ldx #>F / jsr Callax
          const unsigned Function = Functions + 0x80u * (Next() % 2);
          Emit({0xA9, Lo(Function), 0xA2, Hi(Function), 0x20, Lo(Callax), Hi(Callax)});
          break;
        }
        case 12:  // a pointer into RAM from two variables, and a store through it
          Emit({0xA5, Var(), 0x85, 0x30, 0xA5, Var(), 0x29, 0x07, 0x85, 0x31, 0xA4, Var(), 0xA9,
                Value(), 0x91, 0x30});
          break;
        case 13:  // X from a loop (known to the CPU, not to the walk), then sta $10,x
          Emit({0xA2, 0x00, 0xE8, 0xE0, static_cast<std::uint8_t>(1 + Next() % 7), 0xD0, 0xFB, 0xA9,
                Value(), 0x95, 0x10});
          break;
      }
    }
    const unsigned End = 0x8000 + static_cast<unsigned>(Code.size());
    Emit({0x4C, Lo(End), Hi(End)});
    std::copy(Code.begin(), Code.end(), Bytes.Prg.begin());
    Bytes
        .Put(0, 0x8000, Subs, {0xA9, Value(), 0x85, Var(), Rts})  // store
        .Put(0, 0x8000, Subs + 0x10, {0xE6, Var(), Rts})          // inc
        .Put(0, 0x8000, Subs + 0x20, {0xA6, Var(), 0xA9, Value(), 0x9D, 0x00, 0x03, Rts})
        .Put(0, 0x8000, Callax, {0x85, 0x22, 0x86, 0x23, 0x6C, 0x22, 0x00})
        .Put(0, 0x8000, Functions, {0xE8, Rts})
        .Put(0, 0x8000, Functions + 0x80, {0xA5, Var(), 0x85, Var(), Rts})
        .Put(0, 0x8000, Rti, {0x40})
        .Vectors(Rti, 0x8000, Rti);
    const Walked Made(Bytes);
    std::size_t Steps = 0;
    EXPECT_EQ(RunThrough(Made, 3000, 0, &Steps), "") << "program " << Program;
    Ran += Steps;
  }
  EXPECT_GT(Ran, 100000u);
}
}  // namespace

namespace {
// A routine in the last bytes of the PRG: the RAM bytes it reads near its entry are looked for
// up to the bank's end and no further (the sanitizer build reads past the PRG otherwise).
TEST(RamWalk, ARoutineAtThePrgsEndIsReadNoFurther) {
  CartridgeBytes Bytes(0, 16, 0xFF);
  Bytes
      .Put(0, 0xC000, 0xC000, {0x20, 0xFE, 0xFF, 0x4C, 0x03, 0xC0})  // jsr $FFFE / jmp *
      .Vectors(0xC000, 0xC000, 0xEAEA);                              // $FFFE: nop / nop
  const Walked Made(Bytes);
  EXPECT_TRUE(Made.Code(0xFFFF));
}
}  // namespace
