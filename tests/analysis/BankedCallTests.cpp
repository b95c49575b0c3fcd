// The board's registers in the cartridge analysis: stores to them change what the walk knows of
// the switched windows, a call into one goes to the bank the code put there (not inferred), a
// routine is walked for each way it is called, and the programs, run on the test support's 6502
// over the board bus, run nothing the analysis does not call code.
//
// The images are filled with RTS, so that every switchable bank begins a plausible routine
// wherever it is called: only what the board's state says keeps a call to one bank.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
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

struct Banked {
  CartridgeBytes Made;
  Cartridge Image;
  PrgLayout Layout;
  CartridgeAnalysis Result;

  explicit Banked(const CartridgeBytes& Bytes)
      : Made(Bytes), Image(Made.Read()), Layout(LayoutOf(Image.Header)) {
    Result = AnalyseCartridge(Image, Layout);
  }

  std::size_t Offset(std::size_t Bank, unsigned At) const {
    return Bank * Layout.BankSize + (At - Layout.WindowAt(static_cast<CpuAddress>(At)).Base);
  }
  bool Code(std::size_t Bank, unsigned At) const {
    return Result.Bytes.Has(Offset(Bank, At), ByteFlag::Start);
  }
  bool Inferred(std::size_t Bank, unsigned At) const {
    return Result.Bytes.Has(Offset(Bank, At), ByteFlag::Inferred);
  }
  bool Reached(std::size_t Bank, unsigned At) const {
    const std::vector<Reference>& All = Result.Bytes.References;
    return std::any_of(All.begin(), All.end(), [&](const Reference& Each) {
      return Each.To == Offset(Bank, At) && Each.Kind != ReferenceKind::Read;
    });
  }
  // The switchable banks a call or jump reached and walked at At (not the banks the walk never
  // reached that were tried there last: Guessed).
  std::vector<std::size_t> WalkedAt(unsigned At) const {
    std::vector<std::size_t> Banks;
    for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
      if (!Layout.Fixed[Bank] && Code(Bank, At) && Reached(Bank, At)) Banks.push_back(Bank);
    return Banks;
  }
  // The switchable banks no call reached that were entered at At, inferred, as a last resort.
  std::vector<std::size_t> GuessedAt(unsigned At) const {
    std::vector<std::size_t> Banks;
    for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
      if (!Layout.Fixed[Bank] && Code(Bank, At) && Inferred(Bank, At) && !Reached(Bank, At))
        Banks.push_back(Bank);
    return Banks;
  }
};

using Banks = std::vector<std::size_t>;

// The analysis found where the transfer at Offset goes (a bank the state knows, or banks the
// rule proposes): a call into a switched window it cannot tell leads where it claims nothing.
bool Resolved(const Banked& Made, std::size_t Offset) {
  const std::vector<Reference>& All = Made.Result.Bytes.References;
  return std::any_of(All.begin(), All.end(), [&](const Reference& Each) {
    return Each.From == Offset && Each.Kind != ReferenceKind::Read;
  });
}

// Runs the image from RESET over its board for at most Steps instructions: every instruction
// the CPU runs from ROM must be code in the analysis. As in the NROM runs, a run ends where the
// CPU leaves what the code alone tells: it runs from RAM, returns to somewhere no JSR it ran
// pushed, returns from an interrupt, breaks, jumps through a pointer in RAM, reads a bank the
// board model cannot tell, switches the bank it runs in, reaches an instruction that runs
// over its bank's end, or calls or jumps where the analysis could not tell (Resolved).
std::string RunOnBoard(const Banked& Made, std::size_t Steps, std::size_t* Ran = nullptr) {
  BoardBus Bus(*FindBoard(Made.Layout.Mapper), Made.Made.Prg);
  Nmos6502 Cpu(Bus);
  Cpu.Reset();
  std::vector<std::uint16_t> Returns;
  std::size_t Count = 0;
  for (std::size_t Step = 0; Step < Steps && !Cpu.Halted; ++Step) {
    const std::uint16_t At = Cpu.Registers.PC;
    const std::optional<std::size_t> Offset = PrgOffsetAt(Bus.State(), At);
    if (At < RomStart || !Offset) break;
    const std::uint8_t Opcode = Made.Made.Prg[*Offset];
    const std::size_t Into = *Offset % Made.Layout.BankSize;
    if (Into + InstructionLengths[Opcode] > Made.Layout.BankSize) break;  // not walked as code
    if (!Made.Result.Bytes.Has(*Offset, ByteFlag::Start)) {
      char Where[80];
      std::snprintf(Where, sizeof Where, "$%04X (PRG $%05zX, opcode $%02X) after %zu steps", At,
                    *Offset, Opcode, Step);
      return std::string("not code at ") + Where;
    }
    const Flow Goes = CpuRows[Opcode].Goes;
    const bool ThroughRam =
        Goes == Flow::JumpIndirect && Bus.Read(static_cast<std::uint16_t>(At + 2)) < 0x80;
    if (Goes == Flow::Break || Goes == Flow::ReturnFromInterrupt || ThroughRam) break;
    Cpu.Step();
    ++Count;
    // The analysis takes code to go on in the bank it runs in; a store that switches that
    // bank under it is where the run leaves what the analysis claims.
    if (Bus.ReadUnknownBank() || PrgOffsetAt(Bus.State(), At) != Offset) break;
    if ((Goes == Flow::Call || Goes == Flow::Jump) && !Resolved(Made, *Offset)) break;
    if (Goes == Flow::Call) Returns.push_back(static_cast<std::uint16_t>(At + 3));
    if (Goes == Flow::Return) {
      if (Returns.empty() || Returns.back() != Cpu.Registers.PC) break;
      Returns.pop_back();
    }
  }
  if (Ran) *Ran = Count;
  return "";
}

// UxROM, 128 KB: bank 7 fixed at $C000. SetBank at $C100 stores A over a table of 0-7 at $C200
// (the latch has bus conflicts: the stored value is ANDed with the ROM byte under it).
CartridgeBytes Uxrom(std::initializer_list<std::uint8_t> Main) {
  CartridgeBytes Made(2, 128, Rts);
  Made.Put(0x1C000, 0xC000, 0xC000, Main)
      .Put(0x1C000, 0xC000, 0xC100, {0xAA, 0x9D, 0x00, 0xC2, 0x60})  // tax / sta $C200,x / rts
      .Vectors(0xC000, 0xC000, 0xC000);
  for (unsigned Bank = 0; Bank < 8; ++Bank)
    Made.Prg[0x1C200 + Bank] = static_cast<std::uint8_t>(Bank);
  return Made;
}

TEST(BankedCalls, UxromSetBankThenACallReachesThatBankOnly) {
  const Banked Made(Uxrom({0xA9, 0x02, 0x20, 0x00, 0xC1,  // lda #2 / jsr SetBank
                           0x20, 0x00, 0x80,              // jsr $8000
                           0x4C, 0x08, 0xC0}));           // jmp *
  EXPECT_EQ(Made.WalkedAt(0x8000), Banks{2});
  EXPECT_FALSE(Made.Inferred(2, 0x8000));
  EXPECT_TRUE(Made.Code(7, 0xC008));  // after the call: the routine returned
  EXPECT_EQ(RunOnBoard(Made, 100), "");
}

// One routine called with two banks in A is walked in two contexts; a routine that writes no
// board register leaves the bank as its caller had it.
TEST(BankedCalls, EachCallOfARoutineKnowsItsOwnBank) {
  const Banked Made(Uxrom({0xA9, 0x02, 0x20, 0x00, 0xC1,  // lda #2 / jsr SetBank
                           0x20, 0x00, 0x80,              // jsr $8000
                           0xA9, 0x05, 0x20, 0x00, 0xC1,  // lda #5 / jsr SetBank
                           0x20, 0x80, 0xC0,              // jsr Other: lda #3 / rts
                           0x20, 0x40, 0x80,              // jsr $8040
                           0x4C, 0x13, 0xC0}));           // jmp *
  CartridgeBytes Bytes = Made.Made;
  Bytes.Put(0x1C000, 0xC000, 0xC080, {0xA9, 0x03, 0x60});
  const Banked Again(Bytes);
  EXPECT_EQ(Again.WalkedAt(0x8000), Banks{2});
  EXPECT_EQ(Again.WalkedAt(0x8040), Banks{5});
  EXPECT_EQ(RunOnBoard(Again, 100), "");
}

// Past ContextsPerRoutine ways in, a routine's further calls share one joined context: they
// know no bank after it, so their calls are inferred, but none is lost. 256 KB: 15 banks at
// $8000, SetBank called with banks 0 to 13 in turn, each followed by a call to $8000 + 8 * bank.
TEST(BankedCalls, PastTheBoundTheContextsAreJoinedAndNothingIsLost) {
  CartridgeBytes Bytes(2, 256, Rts);
  std::size_t At = 0x3C000;
  for (std::uint8_t Bank = 0; Bank < 14; ++Bank) {
    const unsigned Call = 0x8000u + 8u * Bank;
    for (const std::uint8_t Byte :
         {std::uint8_t{0xA9}, Bank, std::uint8_t{0x20}, std::uint8_t{0x00}, std::uint8_t{0xC1},
          std::uint8_t{0x20}, Lo(Call), Hi(Call)})
      Bytes.Prg[At++] = Byte;
  }
  Bytes
      .Put(0x3C000, 0xC000, 0xC100, {0xAA, 0x9D, 0x00, 0xC2, 0x60})  // tax / sta $C200,x / rts
      .Vectors(0xC000, 0xC000, 0xC000);
  for (unsigned Bank = 0; Bank < 16; ++Bank)
    Bytes.Prg[0x3C200 + Bank] = static_cast<std::uint8_t>(Bank);
  Bytes.Prg[At] = 0x4C;  // jmp *
  Bytes.Prg[At + 1] = Lo(static_cast<unsigned>(At - 0x3C000 + 0xC000));
  Bytes.Prg[At + 2] = Hi(static_cast<unsigned>(At - 0x3C000 + 0xC000));
  const Banked Made(Bytes);
  // Each call finds the bank before it mapped, so it makes two contexts of SetBank: its own,
  // and that bank with A unknown.
  const std::size_t Precise = ContextsPerRoutine / 2;
  for (std::size_t Bank = 0; Bank < 14; ++Bank) {
    const unsigned Call = 0x8000u + 8u * static_cast<unsigned>(Bank);
    EXPECT_TRUE(Made.Code(Bank, Call)) << Bank;
    EXPECT_EQ(Made.Inferred(Bank, Call), Bank >= Precise) << Bank;
    if (Bank < Precise) {
      EXPECT_EQ(Made.WalkedAt(Call), Banks{Bank}) << Bank;
    }
  }
  EXPECT_EQ(RunOnBoard(Made, 200), "");
}

// After a call the board is as the routine returns it, but nothing of the CPU is kept: code the
// walk does not see may come back after the call (a test ROM pushes an address, jumps to RAM
// and returns there with RTI, into a loop whose counter the caller set before its calls).
TEST(BankedCalls, NothingOfTheCpuIsKeptAcrossACall) {
  CartridgeBytes Bytes(0, 32, 0xFF);
  Bytes
      .Put(0, 0x8000, 0x8000,
           {0xA2, 0x00,         // ldx #0
            0x20, 0x20, 0x80,   // jsr $8020: rts
            0xE0, 0x15,         // cpx #$15
            0xF0, 0x03,         // beq $800C
            0x4C, 0x09, 0x80,   // jmp *
            0xE8,               // inx
            0x4C, 0x09, 0x80})  // jmp $8009
      .Put(0, 0x8000, 0x8020, {0x60})
      .Vectors(0x8020, 0x8000, 0x8020);
  const Banked Made(Bytes);
  EXPECT_TRUE(Made.Code(0, 0x800C));
}

// Where the state does not tell, the plausible-routine rule still proposes banks, inferred: an
// unknown value stored, or a known one over a switched window's unknown ROM byte.
TEST(BankedCalls, WhereTheStateDoesNotTellTheBanksAreInferred) {
  const struct {
    const char* What;
    std::vector<std::uint8_t> Store;  // then jsr $8000
  } Cases[] = {
      {"an unknown value", {0xAD, 0x00, 0x03, 0x8D, 0x00, 0xC2}},    // lda $0300 / sta $C200
      {"over the switched window", {0xA9, 0x02, 0x8D, 0x00, 0x80}},  // lda #2 / sta $8000
  };
  for (const auto& Case : Cases) {
    CartridgeBytes Bytes(2, 128, Rts);
    std::vector<std::uint8_t> Main = Case.Store;
    Main.insert(Main.end(), {0x20, 0x00, 0x80, 0x4C, 0x00, 0xC0});
    for (std::size_t Index = 0; Index < Main.size(); ++Index)
      Bytes.Prg[0x1C000 + Index] = Main[Index];
    Bytes.Vectors(0xC000, 0xC000, 0xC000);
    const Banked Made(Bytes);
    EXPECT_EQ(Made.WalkedAt(0x8000), (Banks{0, 1, 2, 3, 4, 5, 6})) << Case.What;
    EXPECT_TRUE(Made.Inferred(3, 0x8000)) << Case.What;
  }
}

// A bank the walk never reaches (a far call reads the bank and the address from a table and
// enters with RTS) is tried, last, where the cartridge's calls go into its window, whatever bank
// the state knew there: inferred, and walked on from there. A bank with code is not guessed
// into, though its bytes begin a routine there, nor a bank whose bytes there do not. Banks
// filled with $FF (an undocumented opcode) begin no routine.
TEST(BankedCalls, ABankNoCallReachesIsTriedLastWhereTheCallsGo) {
  CartridgeBytes Bytes(2, 128, 0xFF);
  Bytes
      .Put(0x1C000, 0xC000, 0xC000, {0xA9, 0x04, 0x20, 0x00, 0xC1,        // lda #4 / jsr SetBank
                                     0x20, 0x00, 0x80,                    // jsr $8000: bank 4
                                     0xA9, 0x05, 0x20, 0x00, 0xC1,        // lda #5 / jsr SetBank
                                     0x20, 0x40, 0x80,                    // jsr $8040: bank 5
                                     0xAE, 0x00, 0x03,                    // ldx $0300
                                     0xBD, 0x10, 0xC2,                    // lda FarBanks,x
                                     0x20, 0x00, 0xC1,                    // jsr SetBank
                                     0xB5, 0x01, 0x48, 0xB5, 0x02, 0x48,  // push $01,x $02,x
                                     0x60,                                // rts: not known
                                     0x40})                               // the handlers: rti
      .Put(0x1C000, 0xC000, 0xC100, {0xAA, 0x9D, 0x00, 0xC2, 0x60})       // SetBank
      .Put(0x1C000, 0xC000, 0xC210, {0x02})                               // FarBanks
      .Put(0x10000, 0x8000, 0x8000, {0x60})
      .Put(0x14000, 0x8000, 0x8000, {0x60})
      .Put(0x14000, 0x8000, 0x8040, {0x60})
      .Put(0x08000, 0x8000, 0x8000, {0x20, 0x10, 0x80, 0x60})  // jsr $8010 / rts
      .Put(0x08000, 0x8000, 0x8010, {0xA9, 0x01, 0x60})        // lda #1 / rts
      .Vectors(0xC020, 0xC000, 0xC020);
  for (unsigned Bank = 0; Bank < 8; ++Bank)
    Bytes.Prg[0x1C200 + Bank] = static_cast<std::uint8_t>(Bank);
  const Banked Made(Bytes);
  EXPECT_EQ(Made.WalkedAt(0x8000), Banks{4});
  EXPECT_FALSE(Made.Inferred(4, 0x8000));
  EXPECT_EQ(Made.GuessedAt(0x8000), Banks{2});
  EXPECT_TRUE(Made.Code(2, 0x8010));  // walked on from the guess
  EXPECT_FALSE(Made.Code(5, 0x8000));
  EXPECT_EQ(Made.GuessedAt(0x8040), Banks{});
}

// A latch with bus conflicts stores the value ANDed with the ROM byte it is written over; the
// UxROM boards differ, so their latch is known only where the AND changes nothing.
TEST(BankedCalls, ABusConflictLatchTakesTheRomByteUnderTheStore) {
  const struct {
    std::uint8_t Value, Under;
    Banks Walked;  // at $8000
  } Cases[] = {
      {0x02, 0xFF, {2}},
      {0x03, 0x03, {3}},
      {0x03, 0x01, {0, 1, 2, 3, 4, 5, 6}},  // 1 or 3: not known, so inferred
      {0x00, 0x5A, {0}},
  };
  for (const auto& Case : Cases) {
    CartridgeBytes Bytes(2, 128, Rts);
    Bytes
        .Put(0x1C000, 0xC000, 0xC000,
             {0xA9, Case.Value, 0x8D, 0xFF, 0xC0,   // lda #Value / sta $C0FF
              0x20, 0x00, 0x80, 0x4C, 0x08, 0xC0})  // jsr $8000 / jmp *
        .Vectors(0xC000, 0xC000, 0xC000);
    Bytes.Prg[0x1C0FF] = Case.Under;
    const Banked Made(Bytes);
    EXPECT_EQ(Made.WalkedAt(0x8000), Case.Walked) << +Case.Value << " over " << +Case.Under;
  }
}

// MMC1: a reset write sets the mode with $8000 switched, then five serial writes of bit 0 to
// $E000 fill the PRG register; in a routine, called with the bank in A.
TEST(BankedCalls, Mmc1FiveSerialWritesThenACall) {
  CartridgeBytes Bytes(1, 256, Rts);
  Bytes
      .Put(0x3C000, 0xC000, 0xC000,
           {0xA9, 0x80, 0x8D, 0x00, 0x80,  // lda #$80 / sta $8000: reset, $8000 switched
            0xA9, 0x06, 0x20, 0x00, 0xC1,  // lda #6 / jsr SetPrg
            0x20, 0x00, 0x80,              // jsr $8000
            0x4C, 0x0D, 0xC0})             // jmp *
      .Put(0x3C000, 0xC000, 0xC100,
           {0x8D, 0x00, 0xE0, 0x4A, 0x8D, 0x00, 0xE0, 0x4A, 0x8D, 0x00, 0xE0, 0x4A,  // sta / lsr a
            0x8D, 0x00, 0xE0, 0x4A, 0x8D, 0x00, 0xE0, 0x60})
      .Vectors(0xC000, 0xC000, 0xC000);
  const Banked Made(Bytes);
  EXPECT_EQ(Made.WalkedAt(0x8000), Banks{6});
  EXPECT_FALSE(Made.Inferred(6, 0x8000));
  EXPECT_EQ(RunOnBoard(Made, 200), "");
}

// MMC3: the bank-select register chooses R6 or R7, the bank-data register fills it. R6 is at
// $8000 with bit 6 of the selection clear; with it set $8000 holds the second-last bank, so a
// call there reaches no switched bank. R7 is at $A000 either way.
TEST(BankedCalls, Mmc3SelectAndDataByTheModeBit) {
  const struct {
    std::uint8_t Select, Bank;
    unsigned Call;
    Banks Walked;
  } Cases[] = {
      {0x06, 5, 0x8000, {5}},
      {0x07, 9, 0xA000, {9}},
      {0x47, 9, 0xA000, {9}},
      {0x46, 5, 0x8000, {}},
  };
  for (const auto& Case : Cases) {
    CartridgeBytes Bytes(4, 128, Rts);  // sixteen 8 KB banks: 14 and 15 fixed
    Bytes
        .Put(0x1E000, 0xE000, 0xE000,
             {0xA9, Case.Select, 0x8D, 0x00, 0x80,  // lda #Select / sta $8000
              0xA9, Case.Bank, 0x8D, 0x01, 0x80,    // lda #Bank / sta $8001
              0x20, Lo(Case.Call), Hi(Case.Call),   // jsr Call
              0x4C, 0x0D, 0xE0})                    // jmp *
        .Vectors(0xE000, 0xE000, 0xE000);
    const Banked Made(Bytes);
    EXPECT_EQ(Made.WalkedAt(Case.Call), Case.Walked) << std::hex << +Case.Select;
    EXPECT_EQ(RunOnBoard(Made, 100), "") << std::hex << +Case.Select;
  }
}

// An interrupt handler that stores to the board's register may run between any two
// instructions of the main code: the main code's bank is not known, and the banks the rule
// proposes are walked, inferred.
TEST(BankedCalls, AHandlerThatBanksMakesTheMainCodesBankUnknown) {
  CartridgeBytes Bytes = Uxrom({0xA9, 0x02, 0x20, 0x00, 0xC1,  // lda #2 / jsr SetBank
                                0x20, 0x00, 0x80,              // jsr $8000
                                0x4C, 0x08, 0xC0});            // jmp *
  Bytes
      .Put(0x1C000, 0xC000, 0xC080, {0xA9, 0x04, 0x20, 0x00, 0xC1, 0x40})  // lda #4 / jsr / rti
      .Vectors(0xC080, 0xC000, 0xC000);
  const Banked Made(Bytes);
  EXPECT_EQ(Made.WalkedAt(0x8000), (Banks{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(Made.Inferred(2, 0x8000));
}

// Random programs in a UxROM's fixed bank, with bank switches through the conflict table
// sprinkled in: what runs is code.
TEST(BankedCalls, RandomUxromProgramsRunOnlyCode) {
  std::uint32_t Seed = 2027;
  const auto Next = [&] {
    Seed = Seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(Seed >> 24);
  };
  std::size_t Ran = 0;
  for (int Program = 0; Program < 150; ++Program) {
    CartridgeBytes Bytes(2, 64, 0x00);
    for (std::uint8_t& Each : Bytes.Prg) {
      Each = Next();
      if (CpuRows[Each].Goes == Flow::Halt || CpuRows[Each].Goes == Flow::Break) Each = 0xEA;
    }
    for (std::size_t At = 0xC000; At + 8 < 0xFF00; At += 0x40u + Next() % 0x40u) {
      const std::uint8_t Bank = Next() & 3;  // lda #Bank / sta $FF00+Bank / jsr $8000+r
      Bytes.Put(0xC000, 0xC000, static_cast<unsigned>(At),
                {0xA9, Bank, 0x8D, Bank, 0xFF, 0x20, Next(),
                 static_cast<std::uint8_t>(0x80 | (Next() & 0x3F))});
    }
    for (unsigned Bank = 0; Bank < 4; ++Bank)
      Bytes.Prg[0xFF00 + Bank] = static_cast<std::uint8_t>(Bank);
    Bytes.Vectors(0xC000, 0xC000, 0xC000);
    const Banked Made(Bytes);
    std::size_t Steps = 0;
    EXPECT_EQ(RunOnBoard(Made, 5000, &Steps), "") << "program " << Program;
    Ran += Steps;
  }
  EXPECT_GT(Ran, 1000u);
}
}  // namespace
