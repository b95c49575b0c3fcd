// The table of boards: per mapper, the registers that switch PRG, how their values choose the
// bank of each window, and the power-on state, from the NESdev wiki's mapper pages. CHR, IRQ,
// mirroring and sound registers are left out: no PRG window depends on them.
//
// Where boards sold under one iNES number differ (with or without bus conflicts, address lines
// wired differently), the row takes what all of them do: LatchMaybeConflict, or every wiring's
// address decoded. Where the hardware leaves a register undefined at power-on, it is unknown.

#include "Board.h"

namespace {
constexpr std::uint16_t AllModes = 0xFFFF;
constexpr BankBits NoBits{0, 0, 0, 0};

constexpr BoardRegister Reg(const char* Name, WriteKind Kind, CpuAddress First, CpuAddress Last,
                            std::uint8_t Slot, CpuAddress Mask = 0, CpuAddress Match = 0) {
  return {Name, Kind, First, Last, Mask, Match, Slot};
}
// A latch decoded over all of $8000-$FFFF.
constexpr BoardRegister RomLatch(const char* Name, WriteKind Kind, std::uint8_t Slot) {
  return Reg(Name, Kind, 0x8000, 0xFFFF, Slot);
}

// A window holding the bank ((slot >> Shift) & Mask).
constexpr WindowRule Switched(std::uint16_t Modes, CpuAddress Base, std::uint8_t Kb,
                              std::uint8_t Slot, std::uint8_t Mask, std::uint8_t Shift = 0) {
  return {Modes, Base, Kb, BankFrom::Slots, 0, {BankBits{Slot, Shift, Mask, 0}, NoBits}, NoSlot};
}
// A window fixed to the FromEnd-th bank from the end (1: the last).
constexpr WindowRule Fixed(std::uint16_t Modes, CpuAddress Base, std::uint8_t Kb,
                           std::uint8_t FromEnd) {
  return {Modes, Base, Kb, BankFrom::FromEnd, FromEnd, {NoBits, NoBits}, NoSlot};
}
// A window fixed to the first bank.
constexpr WindowRule First(std::uint16_t Modes, CpuAddress Base, std::uint8_t Kb) {
  return {Modes, Base, Kb, BankFrom::Slots, 0, {NoBits, NoBits}, NoSlot};
}

constexpr ModeSelector OneMode{NoSlot, 0, 0};
constexpr SerialResetRule NoSerial{NoSlot, 0};

constexpr BoardSlots Known(std::uint8_t Slot, std::uint8_t Value) {
  BoardSlots Slots{};
  Slots[Slot] = Value;
  return Slots;
}

// The slots of the simplest rows: one bank register; and where a select register keeps its value.
constexpr std::uint8_t Bank = 0, Select = 4;

// --- One latch: the bank of one window, the rest fixed or the whole 32 KB switched.
constexpr WindowRule Nrom[] = {Fixed(AllModes, 0x8000, 32, 1)};
constexpr WindowRule Uxrom[] = {Switched(AllModes, 0x8000, 16, Bank, 0xFF),
                                Fixed(AllModes, 0xC000, 16, 1)};
constexpr WindowRule Whole32[] = {Switched(AllModes, 0x8000, 32, Bank, 0xFF)};
constexpr WindowRule Gxrom[] = {Switched(AllModes, 0x8000, 32, Bank, 0x03, 4)};
constexpr WindowRule Nina03[] = {Switched(AllModes, 0x8000, 32, Bank, 0x01, 3)};
constexpr WindowRule Jaleco140[] = {Switched(AllModes, 0x8000, 32, Bank, 0x03, 4)};
constexpr WindowRule Low16High4[] = {Switched(AllModes, 0x8000, 16, Bank, 0x0F, 4),
                                     Fixed(AllModes, 0xC000, 16, 1)};
constexpr WindowRule Low16High3[] = {Switched(AllModes, 0x8000, 16, Bank, 0x07, 4),
                                     Fixed(AllModes, 0xC000, 16, 1)};
constexpr WindowRule Un1rom[] = {Switched(AllModes, 0x8000, 16, Bank, 0x07, 2),
                                 Fixed(AllModes, 0xC000, 16, 1)};
constexpr WindowRule Low16[] = {Switched(AllModes, 0x8000, 16, Bank, 0x0F),
                                Fixed(AllModes, 0xC000, 16, 1)};
constexpr WindowRule UnromReversed[] = {First(AllModes, 0x8000, 16),
                                        Switched(AllModes, 0xC000, 16, Bank, 0x07)};
constexpr WindowRule Mmc2[] = {Switched(AllModes, 0x8000, 8, Bank, 0x0F),
                               Fixed(AllModes, 0xA000, 8, 3), Fixed(AllModes, 0xC000, 8, 2),
                               Fixed(AllModes, 0xE000, 8, 1)};

constexpr BoardRegister UxromRegisters[] = {
    RomLatch("UXROM_BANK", WriteKind::LatchMaybeConflict, Bank)};
constexpr BoardRegister ConflictLatch[] = {RomLatch("BANK", WriteKind::LatchBusConflict, Bank)};
constexpr BoardRegister MaybeConflictLatch[] = {
    RomLatch("BANK", WriteKind::LatchMaybeConflict, Bank)};
// BNROM's latch has bus conflicts; NINA-001, under the same number, takes the bank at $7FFD.
constexpr BoardRegister BnromRegisters[] = {
    Reg("NINA001_PRG", WriteKind::Latch, 0x7FFD, 0x7FFD, Bank),
    RomLatch("BNROM_BANK", WriteKind::LatchBusConflict, Bank)};
constexpr BoardRegister CamericaRegisters[] = {
    Reg("CAMERICA_BANK", WriteKind::Latch, 0xC000, 0xFFFF, Bank)};
constexpr BoardRegister Mmc2Registers[] = {Reg("MMC2_PRG", WriteKind::Latch, 0xA000, 0xAFFF, Bank)};
constexpr BoardRegister Nina03Registers[] = {
    Reg("NINA03_BANK", WriteKind::Latch, 0x4100, 0x5FFF, Bank, 0xE100, 0x4100)};
constexpr BoardRegister Jaleco140Registers[] = {
    Reg("JF14_BANK", WriteKind::Latch, 0x6000, 0x7FFF, Bank)};
constexpr BoardRegister GtromRegisters[] = {
    Reg("GTROM_BANK", WriteKind::Latch, 0x5000, 0x5FFF, Bank),
    Reg("GTROM_BANK", WriteKind::Latch, 0x7000, 0x7FFF, Bank)};
constexpr BoardRegister Sunsoft3Registers[] = {
    Reg("SUNSOFT3_PRG", WriteKind::Latch, 0xF800, 0xFFFF, Bank)};
constexpr BoardRegister HighNibbleRegisters[] = {
    Reg("PRG", WriteKind::Latch, 0xF000, 0xFFFF, Bank)};
// Bandai FCG-1/2 decode $6000-$7FFF, the LZ93D50 $8000-$FFFF; the PRG register is $xxx8.
constexpr BoardRegister BandaiRegisters[] = {
    Reg("FCG_PRG", WriteKind::Latch, 0x6000, 0xFFFF, Bank, 0x000F, 0x0008)};

// --- MMC1: five serial writes; the control register's bits 2-3 choose among 32 KB switching,
// the first bank fixed under a switched $C000, and a switched $8000 under the last bank. On
// 512 KB boards bit 4 of CHR bank 0 chooses the 256 KB half, fixed banks included. No revision
// defines the mode or the bank at power-on.
namespace Mmc1 {
constexpr std::uint8_t Control = 0, Chr0 = 1, Chr1 = 2, Prg = 3;
constexpr BankBits Half16{Chr0, 4, 0x01, 4};
constexpr BankBits Half32{Chr0, 4, 0x01, 3};
constexpr WindowRule Windows[] = {
    // clang-format off
    {0b0011, 0x8000, 32, BankFrom::Slots, 0, {BankBits{Prg, 1, 0x07, 0}, Half32}, NoSlot},
    {0b0100, 0x8000, 16, BankFrom::Slots, 0, {NoBits, Half16}, NoSlot},
    {0b0100, 0xC000, 16, BankFrom::Slots, 0, {BankBits{Prg, 0, 0x0F, 0}, Half16}, NoSlot},
    {0b1000, 0x8000, 16, BankFrom::Slots, 0, {BankBits{Prg, 0, 0x0F, 0}, Half16}, NoSlot},
    {0b1000, 0xC000, 16, BankFrom::Slots, 0x0F, {NoBits, Half16}, NoSlot},
    // clang-format on
};
constexpr BoardRegister Registers[] = {
    Reg("MMC1_CONTROL", WriteKind::SerialShift, 0x8000, 0x9FFF, Control),
    Reg("MMC1_CHR0", WriteKind::SerialShift, 0xA000, 0xBFFF, Chr0),
    Reg("MMC1_CHR1", WriteKind::SerialShift, 0xC000, 0xDFFF, Chr1),
    Reg("MMC1_PRG", WriteKind::SerialShift, 0xE000, 0xFFFF, Prg),
};
}  // namespace Mmc1

// --- A bank-select register chooses which bank register the bank-data register fills.
// MMC3 and its kin: R6 at $8000 and the second-last bank at $C000, or the other way round by
// bit 6 of the selection; R7 at $A000; the last bank at $E000.
namespace Mmc3 {
constexpr std::uint8_t R6 = 0, R7 = 1, Rf = 2;
constexpr WindowRule Windows[] = {
    Switched(0b01, 0x8000, 8, R6, 0x3F),     Fixed(0b10, 0x8000, 8, 2),
    Switched(AllModes, 0xA000, 8, R7, 0x3F), Fixed(0b01, 0xC000, 8, 2),
    Switched(0b10, 0xC000, 8, R6, 0x3F),     Fixed(AllModes, 0xE000, 8, 1),
};
constexpr SelectTarget Selects[] = {{0x07, 6, R6}, {0x07, 7, R7}};
constexpr ModeSelector Mode{Select, 6, 0x01};
constexpr BoardRegister Registers[] = {
    Reg("MMC3_BANK_SELECT", WriteKind::Select, 0x8000, 0x9FFF, Select, 0xE001, 0x8000),
    Reg("MMC3_BANK_DATA", WriteKind::Data, 0x8000, 0x9FFF, Select, 0xE001, 0x8001),
};
// Namco 108 and its variants: the same pair, without modes.
constexpr WindowRule FixedModeWindows[] = {
    Switched(AllModes, 0x8000, 8, R6, 0x0F), Switched(AllModes, 0xA000, 8, R7, 0x0F),
    Fixed(AllModes, 0xC000, 8, 2), Fixed(AllModes, 0xE000, 8, 1)};
// RAMBO-1: a third register, R15, where MMC3 fixes the second-last bank; bit 6 moves all three.
constexpr WindowRule RamboWindows[] = {
    Switched(0b01, 0x8000, 8, R6, 0xFF), Switched(0b01, 0xA000, 8, R7, 0xFF),
    Switched(0b01, 0xC000, 8, Rf, 0xFF), Switched(0b10, 0x8000, 8, Rf, 0xFF),
    Switched(0b10, 0xA000, 8, R6, 0xFF), Switched(0b10, 0xC000, 8, R7, 0xFF),
    Fixed(AllModes, 0xE000, 8, 1),
};
constexpr SelectTarget RamboSelects[] = {{0x0F, 6, R6}, {0x0F, 7, R7}, {0x0F, 15, Rf}};
}  // namespace Mmc3

// --- MMC5: $5100 chooses one 32 KB bank, two of 16 KB, 16+8+8 or four of 8 KB; bit 7 of the
// registers for $8000-$DFFF chooses ROM (1) or RAM. $5117 is $FF at power-on.
namespace Mmc5 {
constexpr std::uint8_t Mode = 0, P4 = 1, P5 = 2, P6 = 3, P7 = 4;
constexpr WindowRule Rom(std::uint16_t Modes, CpuAddress Base, std::uint8_t Kb, std::uint8_t Slot,
                         std::uint8_t RomBit) {
  const std::uint8_t Shift = Kb == 32 ? 2 : Kb == 16 ? 1 : 0;
  return {Modes, Base,
          Kb,    BankFrom::Slots,
          0,     {BankBits{Slot, Shift, static_cast<std::uint8_t>(0x7F >> Shift), 0}, NoBits},
          RomBit};
}
constexpr WindowRule Windows[] = {
    Rom(0b0001, 0x8000, 32, P7, NoSlot), Rom(0b0010, 0x8000, 16, P5, P5),
    Rom(0b0010, 0xC000, 16, P7, NoSlot), Rom(0b0100, 0x8000, 16, P5, P5),
    Rom(0b0100, 0xC000, 8, P6, P6),      Rom(0b0100, 0xE000, 8, P7, NoSlot),
    Rom(0b1000, 0x8000, 8, P4, P4),      Rom(0b1000, 0xA000, 8, P5, P5),
    Rom(0b1000, 0xC000, 8, P6, P6),      Rom(0b1000, 0xE000, 8, P7, NoSlot),
};
constexpr BoardRegister Registers[] = {
    Reg("MMC5_PRG_MODE", WriteKind::Latch, 0x5100, 0x5100, Mode),
    Reg("MMC5_PRG_BANK0", WriteKind::Latch, 0x5114, 0x5114, P4),
    Reg("MMC5_PRG_BANK1", WriteKind::Latch, 0x5115, 0x5115, P5),
    Reg("MMC5_PRG_BANK2", WriteKind::Latch, 0x5116, 0x5116, P6),
    Reg("MMC5_PRG_BANK3", WriteKind::Latch, 0x5117, 0x5117, P7),
};
}  // namespace Mmc5

// --- Sunsoft FME-7: a command ($8000) and its parameter ($A000); commands 9-B bank $8000,
// $A000 and $C000.
namespace Fme7 {
constexpr std::uint8_t P9 = 0, Pa = 1, Pb = 2;
constexpr WindowRule Windows[] = {
    Switched(AllModes, 0x8000, 8, P9, 0x3F), Switched(AllModes, 0xA000, 8, Pa, 0x3F),
    Switched(AllModes, 0xC000, 8, Pb, 0x3F), Fixed(AllModes, 0xE000, 8, 1)};
constexpr SelectTarget Selects[] = {{0x0F, 0x9, P9}, {0x0F, 0xA, Pa}, {0x0F, 0xB, Pb}};
constexpr BoardRegister Registers[] = {
    Reg("FME7_COMMAND", WriteKind::Select, 0x8000, 0x9FFF, Select),
    Reg("FME7_PARAMETER", WriteKind::Data, 0xA000, 0xBFFF, Select),
};
}  // namespace Fme7

// --- Action 53: a register number at $5000, its value at $8000-$FFFF. The mode ($80) holds
// the bank mode (bits 2-3: 32 KB, 32 KB, fixed bottom half at $8000, fixed top half at $C000)
// and the game's size (bits 4-5: 32, 64, 128, 256 KB); the inner bank ($01) replaces the low
// bits of the outer bank ($81) within that size. The rows are made per mode, 16 of them.
namespace Action53 {
constexpr std::uint8_t Inner = 0, ModeReg = 1, Outer = 2;
// A 16 KB window in mode Mode (bank mode | size << 2): outer bank * 2 with the size's low bits
// from the inner bank (or from the window's place, in 32 KB modes); the fixed half keeps them.
constexpr WindowRule Window(unsigned Mode, CpuAddress Base) {
  const unsigned BankMode = Mode & 3, Size = Mode >> 2;
  const auto Low = static_cast<std::uint8_t>((2u << Size) - 1);  // 16 KB banks inside the game
  const bool Upper = Base == 0xC000;
  const auto Modes = static_cast<std::uint16_t>(1u << Mode);
  const BankBits OuterHigh{Outer, 0, static_cast<std::uint8_t>(~(Low >> 1)), 1};
  if (BankMode < 2)
    return {Modes,
            Base,
            16,
            BankFrom::Slots,
            static_cast<std::uint8_t>(Upper),
            {OuterHigh, BankBits{Inner, 0, static_cast<std::uint8_t>(Low >> 1), 1}},
            NoSlot};
  if ((BankMode == 2) != Upper)  // the fixed half: the outer bank's own
    return {Modes,
            Base,
            16,
            BankFrom::Slots,
            static_cast<std::uint8_t>(Upper),
            {BankBits{Outer, 0, 0xFF, 1}, NoBits},
            NoSlot};
  return {Modes,
          Base,
          16,
          BankFrom::Slots,
          0,
          {BankBits{Outer, 0, static_cast<std::uint8_t>(0xFF & ~(Low >> 1)), 1},
           BankBits{Inner, 0, Low, 0}},
          NoSlot};
}
constexpr std::array<WindowRule, 32> MakeWindows() {
  std::array<WindowRule, 32> Rules{};
  for (unsigned Mode = 0; Mode < 16; ++Mode) {
    Rules[2 * Mode] = Window(Mode, 0x8000);
    Rules[2 * Mode + 1] = Window(Mode, 0xC000);
  }
  return Rules;
}
constexpr std::array<WindowRule, 32> Windows = MakeWindows();
constexpr SelectTarget Selects[] = {
    {0x81, 0x01, Inner}, {0x81, 0x80, ModeReg}, {0x81, 0x81, Outer}, {0x81, 0x00, NoSlot}};
constexpr ModeSelector Mode{ModeReg, 2, 0x0F};
constexpr BoardRegister Registers[] = {
    Reg("A53_SELECT", WriteKind::Select, 0x5000, 0x5FFF, Select),
    Reg("A53_VALUE", WriteKind::Data, 0x8000, 0xFFFF, Select),
};
}  // namespace Action53

// --- Konami VRC2/4: $8000 and $A000 bank 8 KB; on VRC4 bit 1 of register 2 of $9000 ($9002
// as numbered on the wiki, on another pair of address lines per board) swaps $8000 with the
// fixed second-last bank at $C000. VRC6 switches 16 KB at $8000 and 8 KB at $C000. VRC1 three
// 8 KB windows, VRC7 likewise through $8000, $8010 (or $8008) and $9000.
namespace Vrc {
constexpr std::uint8_t P0 = 0, P1 = 1, P2 = 2, Swap = 3;
constexpr WindowRule Vrc4Windows[] = {
    Switched(0b01, 0x8000, 8, P0, 0x1F),     Fixed(0b10, 0x8000, 8, 2),
    Switched(AllModes, 0xA000, 8, P1, 0x1F), Fixed(0b01, 0xC000, 8, 2),
    Switched(0b10, 0xC000, 8, P0, 0x1F),     Fixed(AllModes, 0xE000, 8, 1),
};
constexpr ModeSelector Vrc4Mode{Swap, 1, 0x01};
constexpr WindowRule Vrc2Windows[] = {Switched(AllModes, 0x8000, 8, P0, 0x0F),
                                      Switched(AllModes, 0xA000, 8, P1, 0x0F),
                                      Fixed(AllModes, 0xC000, 8, 2), Fixed(AllModes, 0xE000, 8, 1)};
constexpr WindowRule ThreeWindows[] = {
    Switched(AllModes, 0x8000, 8, P0, 0x3F), Switched(AllModes, 0xA000, 8, P1, 0x3F),
    Switched(AllModes, 0xC000, 8, P2, 0x3F), Fixed(AllModes, 0xE000, 8, 1)};
constexpr WindowRule Vrc6Windows[] = {Switched(AllModes, 0x8000, 16, P0, 0x0F),
                                      Switched(AllModes, 0xC000, 8, P1, 0x1F),
                                      Fixed(AllModes, 0xE000, 8, 1)};
// Mapper 21: VRC4a (A1, A2) and VRC4c (A6, A7); 23: VRC4f (A0, A1) and VRC4e (A2, A3);
// 25: VRC4b (A1, A0) and VRC4d (A3, A2). Register 2 is where the second line is high.
constexpr BoardRegister Vrc4Registers21[] = {
    Reg("VRC_PRG0", WriteKind::Latch, 0x8000, 0x8FFF, P0),
    Reg("VRC_PRG1", WriteKind::Latch, 0xA000, 0xAFFF, P1),
    Reg("VRC4_SWAP", WriteKind::Latch, 0x9000, 0x9FFF, Swap, 0xF004, 0x9004),
    Reg("VRC4_SWAP", WriteKind::Latch, 0x9000, 0x9FFF, Swap, 0xF080, 0x9080)};
constexpr BoardRegister Vrc4Registers23[] = {
    Reg("VRC_PRG0", WriteKind::Latch, 0x8000, 0x8FFF, P0),
    Reg("VRC_PRG1", WriteKind::Latch, 0xA000, 0xAFFF, P1),
    Reg("VRC4_SWAP", WriteKind::Latch, 0x9000, 0x9FFF, Swap, 0xF002, 0x9002),
    Reg("VRC4_SWAP", WriteKind::Latch, 0x9000, 0x9FFF, Swap, 0xF008, 0x9008)};
constexpr BoardRegister Vrc4Registers25[] = {
    Reg("VRC_PRG0", WriteKind::Latch, 0x8000, 0x8FFF, P0),
    Reg("VRC_PRG1", WriteKind::Latch, 0xA000, 0xAFFF, P1),
    Reg("VRC4_SWAP", WriteKind::Latch, 0x9000, 0x9FFF, Swap, 0xF001, 0x9001),
    Reg("VRC4_SWAP", WriteKind::Latch, 0x9000, 0x9FFF, Swap, 0xF004, 0x9004)};
constexpr BoardRegister Vrc2Registers[] = {Reg("VRC_PRG0", WriteKind::Latch, 0x8000, 0x8FFF, P0),
                                           Reg("VRC_PRG1", WriteKind::Latch, 0xA000, 0xAFFF, P1)};
constexpr BoardRegister Vrc6Registers[] = {Reg("VRC6_PRG16", WriteKind::Latch, 0x8000, 0x8FFF, P0),
                                           Reg("VRC6_PRG8", WriteKind::Latch, 0xC000, 0xCFFF, P1)};
constexpr BoardRegister Vrc1Registers[] = {Reg("VRC1_PRG0", WriteKind::Latch, 0x8000, 0x8FFF, P0),
                                           Reg("VRC1_PRG1", WriteKind::Latch, 0xA000, 0xAFFF, P1),
                                           Reg("VRC1_PRG2", WriteKind::Latch, 0xC000, 0xCFFF, P2)};
// VRC7a decodes A4, VRC7b A3: $8000 with both low is bank 0, any other $8xxx bank 1.
constexpr BoardRegister Vrc7Registers[] = {
    Reg("VRC7_PRG0", WriteKind::Latch, 0x8000, 0x8FFF, P0, 0x0018, 0x0000),
    Reg("VRC7_PRG1", WriteKind::Latch, 0x8000, 0x8FFF, P1),
    Reg("VRC7_PRG2", WriteKind::Latch, 0x9000, 0x9FFF, P2, 0x0018, 0x0000)};
}  // namespace Vrc

// --- Other boards with one register per window.
namespace Direct {
constexpr std::uint8_t P0 = 0, P1 = 1, P2 = 2, Mode = 3;
// Irem G-101: bit 1 of $9000 swaps $8000 with the fixed second-last bank at $C000.
constexpr WindowRule G101Windows[] = {
    Switched(0b01, 0x8000, 8, P0, 0x1F),     Fixed(0b10, 0x8000, 8, 2),
    Switched(AllModes, 0xA000, 8, P1, 0x1F), Fixed(0b01, 0xC000, 8, 2),
    Switched(0b10, 0xC000, 8, P0, 0x1F),     Fixed(AllModes, 0xE000, 8, 1),
};
constexpr BoardRegister G101Registers[] = {Reg("G101_PRG0", WriteKind::Latch, 0x8000, 0x8FFF, P0),
                                           Reg("G101_MODE", WriteKind::Latch, 0x9000, 0x9FFF, Mode),
                                           Reg("G101_PRG1", WriteKind::Latch, 0xA000, 0xAFFF, P1)};
constexpr WindowRule TwoWindows[] = {Switched(AllModes, 0x8000, 8, P0, 0x3F),
                                     Switched(AllModes, 0xA000, 8, P1, 0x3F),
                                     Fixed(AllModes, 0xC000, 8, 2), Fixed(AllModes, 0xE000, 8, 1)};
// Taito TC0190 and TC0690: $8000 and $8001 (bits 0-5; the TC0190's bit 6 is mirroring).
constexpr BoardRegister TaitoRegisters[] = {
    Reg("TAITO_PRG0", WriteKind::Latch, 0x8000, 0xBFFF, P0, 0xE003, 0x8000),
    Reg("TAITO_PRG1", WriteKind::Latch, 0x8000, 0xBFFF, P1, 0xE003, 0x8001)};
// Namco 163 and 175/340: $E000, $E800 and $F000 bank $8000, $A000 and $C000.
constexpr BoardRegister NamcoRegisters[] = {
    Reg("NAMCO_PRG0", WriteKind::Latch, 0xE000, 0xE7FF, P0),
    Reg("NAMCO_PRG1", WriteKind::Latch, 0xE800, 0xEFFF, P1),
    Reg("NAMCO_PRG2", WriteKind::Latch, 0xF000, 0xF7FF, P2)};
// Irem H3001: bit 7 of $9000 swaps $8000 with the fixed second-last bank at $C000, as on the
// G-101; $8000 and $A000 power on holding banks 0 and 1, which its games rely on.
constexpr WindowRule H3001Windows[] = {
    Switched(0b01, 0x8000, 8, P0, 0x3F),     Fixed(0b10, 0x8000, 8, 2),
    Switched(AllModes, 0xA000, 8, P1, 0x3F), Fixed(0b01, 0xC000, 8, 2),
    Switched(0b10, 0xC000, 8, P0, 0x3F),     Fixed(AllModes, 0xE000, 8, 1),
};
constexpr BoardRegister H3001Registers[] = {
    Reg("H3001_PRG0", WriteKind::Latch, 0x8000, 0x8FFF, P0),
    Reg("H3001_MODE", WriteKind::Latch, 0x9000, 0x9000, Mode),
    Reg("H3001_PRG1", WriteKind::Latch, 0xA000, 0xAFFF, P1)};
constexpr BoardSlots H3001PowerOn = [] {
  BoardSlots Slots{};
  Slots[P0] = 0;
  Slots[P1] = 1;
  return Slots;
}();
}  // namespace Direct

// --- Jaleco SS88006: each 8 KB bank number written as two nibbles, low at $x000/$x002, high at
// $x001/$x003.
namespace Jaleco18 {
constexpr std::uint8_t Lo0 = 0, Hi0 = 1, Lo1 = 2, Hi1 = 3, Lo2 = 4, Hi2 = 5;
constexpr WindowRule Nibbles(CpuAddress Base, std::uint8_t Lo, std::uint8_t Hi) {
  return {AllModes,        Base, 8,
          BankFrom::Slots, 0,    {BankBits{Lo, 0, 0x0F, 0}, BankBits{Hi, 0, 0x0F, 4}},
          NoSlot};
}
constexpr WindowRule Windows[] = {Nibbles(0x8000, Lo0, Hi0), Nibbles(0xA000, Lo1, Hi1),
                                  Nibbles(0xC000, Lo2, Hi2), Fixed(AllModes, 0xE000, 8, 1)};
constexpr BoardRegister Registers[] = {
    Reg("SS88006_PRG0_LO", WriteKind::Latch, 0x8000, 0x8FFF, Lo0, 0x0003, 0),
    Reg("SS88006_PRG0_HI", WriteKind::Latch, 0x8000, 0x8FFF, Hi0, 0x0003, 1),
    Reg("SS88006_PRG1_LO", WriteKind::Latch, 0x8000, 0x8FFF, Lo1, 0x0003, 2),
    Reg("SS88006_PRG1_HI", WriteKind::Latch, 0x8000, 0x8FFF, Hi1, 0x0003, 3),
    Reg("SS88006_PRG2_LO", WriteKind::Latch, 0x9000, 0x9FFF, Lo2, 0x0003, 0),
    Reg("SS88006_PRG2_HI", WriteKind::Latch, 0x9000, 0x9FFF, Hi2, 0x0003, 1),
};
}  // namespace Jaleco18

// --- Camerica Quattro: $8000-$BFFF holds the 64 KB block (bits 3-4), $C000-$FFFF the bank in
// it at $8000; $C000 holds the block's last bank.
namespace Quattro {
constexpr std::uint8_t Block = 0, Inner = 1;
constexpr BankBits BlockBits{Block, 3, 0x03, 2};
constexpr WindowRule Windows[] = {
    {AllModes, 0x8000, 16, BankFrom::Slots, 0, {BlockBits, BankBits{Inner, 0, 0x03, 0}}, NoSlot},
    {AllModes, 0xC000, 16, BankFrom::Slots, 3, {BlockBits, NoBits}, NoSlot},
};
constexpr BoardRegister Registers[] = {
    Reg("QUATTRO_BLOCK", WriteKind::Latch, 0x8000, 0xBFFF, Block),
    Reg("QUATTRO_BANK", WriteKind::Latch, 0xC000, 0xFFFF, Inner)};
}  // namespace Quattro

constexpr std::span<const BoardRegister> None{};
constexpr std::span<const SelectTarget> NoSelects{};

// number, name, registers, select table, mode, windows, serial reset, power-on slots.
constexpr BoardRow Rows[] = {
    // clang-format off
    {0, "NROM", None, NoSelects, OneMode, Nrom, NoSerial, {}},
    {1, "MMC1", Mmc1::Registers, NoSelects, {Mmc1::Control, 2, 0x03}, Mmc1::Windows, {Mmc1::Control, 0x0C}, {}},
    {2, "UxROM", UxromRegisters, NoSelects, OneMode, Uxrom, NoSerial, {}},
    {3, "CNROM", None, NoSelects, OneMode, Nrom, NoSerial, {}},
    {4, "MMC3", Mmc3::Registers, Mmc3::Selects, Mmc3::Mode, Mmc3::Windows, NoSerial, {}},
    {5, "MMC5", Mmc5::Registers, NoSelects, {Mmc5::Mode, 0, 0x03}, Mmc5::Windows, NoSerial, Known(Mmc5::P7, 0xFF)},
    {7, "AxROM", MaybeConflictLatch, NoSelects, OneMode, Whole32, NoSerial, {}},
    {9, "MMC2", Mmc2Registers, NoSelects, OneMode, Mmc2, NoSerial, {}},
    {10, "MMC4", Mmc2Registers, NoSelects, OneMode, Low16, NoSerial, {}},
    {11, "Color Dreams", MaybeConflictLatch, NoSelects, OneMode, Whole32, NoSerial, {}},
    {13, "CPROM", None, NoSelects, OneMode, Nrom, NoSerial, {}},
    {16, "Bandai FCG", BandaiRegisters, NoSelects, OneMode, Low16, NoSerial, {}},
    {18, "Jaleco SS88006", Jaleco18::Registers, NoSelects, OneMode, Jaleco18::Windows, NoSerial, {}},
    {19, "Namco 163", Direct::NamcoRegisters, NoSelects, OneMode, Vrc::ThreeWindows, NoSerial, {}},
    {21, "VRC4a/VRC4c", Vrc::Vrc4Registers21, NoSelects, Vrc::Vrc4Mode, Vrc::Vrc4Windows, NoSerial, {}},
    {22, "VRC2a", Vrc::Vrc2Registers, NoSelects, OneMode, Vrc::Vrc2Windows, NoSerial, {}},
    {23, "VRC2b/VRC4e/VRC4f", Vrc::Vrc4Registers23, NoSelects, Vrc::Vrc4Mode, Vrc::Vrc4Windows, NoSerial, {}},
    {24, "VRC6a", Vrc::Vrc6Registers, NoSelects, OneMode, Vrc::Vrc6Windows, NoSerial, {}},
    {25, "VRC2c/VRC4b/VRC4d", Vrc::Vrc4Registers25, NoSelects, Vrc::Vrc4Mode, Vrc::Vrc4Windows, NoSerial, {}},
    {26, "VRC6b", Vrc::Vrc6Registers, NoSelects, OneMode, Vrc::Vrc6Windows, NoSerial, {}},
    {28, "Action 53", Action53::Registers, Action53::Selects, Action53::Mode, Action53::Windows, NoSerial, {}},
    {30, "UNROM 512", MaybeConflictLatch, NoSelects, OneMode, Uxrom, NoSerial, {}},
    {32, "Irem G-101", Direct::G101Registers, NoSelects, {Direct::Mode, 1, 0x01}, Direct::G101Windows, NoSerial, {}},
    {33, "Taito TC0190", Direct::TaitoRegisters, NoSelects, OneMode, Direct::TwoWindows, NoSerial, {}},
    {34, "BNROM/NINA-001", BnromRegisters, NoSelects, OneMode, Whole32, NoSerial, {}},
    {48, "Taito TC0690", Direct::TaitoRegisters, NoSelects, OneMode, Direct::TwoWindows, NoSerial, {}},
    {64, "RAMBO-1", Mmc3::Registers, Mmc3::RamboSelects, Mmc3::Mode, Mmc3::RamboWindows, NoSerial, {}},
    {65, "Irem H3001", Direct::H3001Registers, NoSelects, {Direct::Mode, 7, 0x01}, Direct::H3001Windows, NoSerial, Direct::H3001PowerOn},
    {66, "GxROM", ConflictLatch, NoSelects, OneMode, Gxrom, NoSerial, {}},
    {67, "Sunsoft-3", Sunsoft3Registers, NoSelects, OneMode, Low16, NoSerial, {}},
    {68, "Sunsoft-4", HighNibbleRegisters, NoSelects, OneMode, Low16, NoSerial, {}},
    {69, "Sunsoft FME-7", Fme7::Registers, Fme7::Selects, OneMode, Fme7::Windows, NoSerial, {}},
    {70, "Bandai 74161", MaybeConflictLatch, NoSelects, OneMode, Low16High4, NoSerial, {}},
    {71, "Camerica", CamericaRegisters, NoSelects, OneMode, Low16, NoSerial, {}},
    {73, "VRC3", HighNibbleRegisters, NoSelects, OneMode, Low16, NoSerial, {}},
    {75, "VRC1", Vrc::Vrc1Registers, NoSelects, OneMode, Vrc::ThreeWindows, NoSerial, {}},
    {76, "Namco 3446", Mmc3::Registers, Mmc3::Selects, OneMode, Mmc3::FixedModeWindows, NoSerial, {}},
    {78, "Irem 74HC161/32", MaybeConflictLatch, NoSelects, OneMode, Low16, NoSerial, {}},
    {79, "NINA-03/06", Nina03Registers, NoSelects, OneMode, Nina03, NoSerial, {}},
    {85, "VRC7", Vrc::Vrc7Registers, NoSelects, OneMode, Vrc::ThreeWindows, NoSerial, {}},
    {87, "Jaleco J87", None, NoSelects, OneMode, Nrom, NoSerial, {}},
    {88, "Namco 118", Mmc3::Registers, Mmc3::Selects, OneMode, Mmc3::FixedModeWindows, NoSerial, {}},
    {89, "Sunsoft-2 on Sunsoft-3", MaybeConflictLatch, NoSelects, OneMode, Low16High3, NoSerial, {}},
    {93, "Sunsoft-2", MaybeConflictLatch, NoSelects, OneMode, Low16High3, NoSerial, {}},
    {94, "UN1ROM", ConflictLatch, NoSelects, OneMode, Un1rom, NoSerial, {}},
    {111, "GTROM", GtromRegisters, NoSelects, OneMode, Whole32, NoSerial, {}},
    {118, "TxSROM", Mmc3::Registers, Mmc3::Selects, Mmc3::Mode, Mmc3::Windows, NoSerial, {}},
    {119, "TQROM", Mmc3::Registers, Mmc3::Selects, Mmc3::Mode, Mmc3::Windows, NoSerial, {}},
    {140, "Jaleco JF-11/14", Jaleco140Registers, NoSelects, OneMode, Jaleco140, NoSerial, {}},
    {152, "Bandai 74161 one-screen", MaybeConflictLatch, NoSelects, OneMode, Low16High3, NoSerial, {}},
    {180, "UNROM reversed", MaybeConflictLatch, NoSelects, OneMode, UnromReversed, NoSerial, {}},
    {184, "Sunsoft-1", None, NoSelects, OneMode, Nrom, NoSerial, {}},
    {185, "CNROM with protection", None, NoSelects, OneMode, Nrom, NoSerial, {}},
    {206, "Namco 108", Mmc3::Registers, Mmc3::Selects, OneMode, Mmc3::FixedModeWindows, NoSerial, {}},
    {210, "Namco 175/340", Direct::NamcoRegisters, NoSelects, OneMode, Vrc::ThreeWindows, NoSerial, {}},
    {232, "Camerica Quattro", Quattro::Registers, NoSelects, OneMode, Quattro::Windows, NoSerial, {}},
    // clang-format on
};
}  // namespace

std::span<const BoardRow> BoardTable() { return Rows; }
