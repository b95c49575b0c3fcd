/*
 * Works out how a cartridge's PRG ROM appears in the CPU's address space from $8000 up, using a
 * fixed table of boards. LayoutOf picks the row for the header's mapper, cuts the PRG into banks
 * and turns the row's window string into windows, each either switched or holding a fixed bank. It
 * also gives each bank a home address. WindowAt, RegisterAt and LayoutDescription then answer from
 * the finished layout, whose Row points into the static tables here and so needs no owner.
 */
#include "Mappers.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {
constexpr std::size_t K = 1024;

// The registers, per board; several boards decode one bank register over all of ROM.
constexpr MapperRegister Mmc1Registers[] = {
    // clang-format off
    {"MMC1_CONTROL", 0x8000, 0x8000, 0x9FFF, 0xE000},
    {"MMC1_CHR0", 0xA000, 0xA000, 0xBFFF, 0xE000},
    {"MMC1_CHR1", 0xC000, 0xC000, 0xDFFF, 0xE000},
    {"MMC1_PRG", 0xE000, 0xE000, 0xFFFF, 0xE000},
    // clang-format on
};
// A mask of 0 makes the address comparison in RegisterAt hold for any address, so the range alone
// decides.
constexpr MapperRegister UxromRegisters[] = {{"UXROM_BANK", 0x8000, 0x8000, 0xFFFF, 0}};
constexpr MapperRegister CnromRegisters[] = {{"CNROM_CHR", 0x8000, 0x8000, 0xFFFF, 0}};
// Mask $E001 keeps the top three bits and bit 0, so registers sharing a range are told apart by
// even and odd addresses: $9FFE is MMC3_BANK_SELECT, $9FFF is MMC3_BANK_DATA.
constexpr MapperRegister Mmc3Registers[] = {
    // clang-format off
    {"MMC3_BANK_SELECT", 0x8000, 0x8000, 0x9FFF, 0xE001},
    {"MMC3_BANK_DATA", 0x8001, 0x8000, 0x9FFF, 0xE001},
    {"MMC3_MIRRORING", 0xA000, 0xA000, 0xBFFF, 0xE001},
    {"MMC3_PRG_RAM", 0xA001, 0xA000, 0xBFFF, 0xE001},
    {"MMC3_IRQ_LATCH", 0xC000, 0xC000, 0xDFFF, 0xE001},
    {"MMC3_IRQ_RELOAD", 0xC001, 0xC000, 0xDFFF, 0xE001},
    {"MMC3_IRQ_DISABLE", 0xE000, 0xE000, 0xFFFF, 0xE001},
    {"MMC3_IRQ_ENABLE", 0xE001, 0xE000, 0xFFFF, 0xE001},
    // clang-format on
};
constexpr MapperRegister Mmc5Registers[] = {
    // clang-format off
    {"MMC5_PRG_MODE", 0x5100, 0x5100, 0x5100, 0xFFFF},
    {"MMC5_PRG_RAM_BANK", 0x5113, 0x5113, 0x5113, 0xFFFF},
    {"MMC5_PRG_BANK0", 0x5114, 0x5114, 0x5114, 0xFFFF},
    {"MMC5_PRG_BANK1", 0x5115, 0x5115, 0x5115, 0xFFFF},
    {"MMC5_PRG_BANK2", 0x5116, 0x5116, 0x5116, 0xFFFF},
    {"MMC5_PRG_BANK3", 0x5117, 0x5117, 0x5117, 0xFFFF},
    // clang-format on
};
constexpr MapperRegister Mmc2Registers[] = {
    // clang-format off
    {"MMC2_PRG", 0xA000, 0xA000, 0xAFFF, 0xF000},
    {"MMC2_CHR_FD0", 0xB000, 0xB000, 0xBFFF, 0xF000},
    {"MMC2_CHR_FE0", 0xC000, 0xC000, 0xCFFF, 0xF000},
    {"MMC2_CHR_FD1", 0xD000, 0xD000, 0xDFFF, 0xF000},
    {"MMC2_CHR_FE1", 0xE000, 0xE000, 0xEFFF, 0xF000},
    {"MMC2_MIRRORING", 0xF000, 0xF000, 0xFFFF, 0xF000},
    // clang-format on
};
constexpr MapperRegister AxromRegisters[] = {{"AXROM_BANK", 0x8000, 0x8000, 0xFFFF, 0}};
constexpr MapperRegister ColorDreamsRegisters[] = {
    {"COLOR_DREAMS_BANK", 0x8000, 0x8000, 0xFFFF, 0}};
constexpr MapperRegister BnromRegisters[] = {{"BNROM_BANK", 0x8000, 0x8000, 0xFFFF, 0}};
constexpr MapperRegister GxromRegisters[] = {{"GXROM_BANK", 0x8000, 0x8000, 0xFFFF, 0}};
// The first register is named at $9000 but answers from $8000 on; $A000-$BFFF belongs to neither.
constexpr MapperRegister CamericaRegisters[] = {
    {"CAMERICA_MIRRORING", 0x9000, 0x8000, 0x9FFF, 0},
    {"CAMERICA_BANK", 0xC000, 0xC000, 0xFFFF, 0},
};
constexpr MapperRegister Namco108Registers[] = {
    {"N108_BANK_SELECT", 0x8000, 0x8000, 0x9FFF, 0xE001},
    {"N108_BANK_DATA", 0x8001, 0x8000, 0x9FFF, 0xE001},
};

// number, name, PRG bank size, windows from $8000 up (S switched, 1 last bank, 2 second-last,
// 3 third-last), registers.
constexpr MapperRow Rows[] = {
    // clang-format off
    {0, "NROM", 32 * K, "1", {}},
    {1, "MMC1", 16 * K, "S1", Mmc1Registers},
    {2, "UxROM", 16 * K, "S1", UxromRegisters},
    {3, "CNROM", 32 * K, "1", CnromRegisters},
    {4, "MMC3", 8 * K, "SS21", Mmc3Registers},
    {5, "MMC5", 8 * K, "SSS1", Mmc5Registers},
    {7, "AxROM", 32 * K, "S", AxromRegisters},
    {9, "MMC2", 8 * K, "S321", Mmc2Registers},
    {11, "Color Dreams", 32 * K, "S", ColorDreamsRegisters},
    {13, "CPROM", 32 * K, "1", {}},
    {34, "BNROM", 32 * K, "S", BnromRegisters},
    {66, "GxROM", 32 * K, "S", GxromRegisters},
    {71, "Camerica", 16 * K, "S1", CamericaRegisters},
    {87, "Jaleco J87", 32 * K, "1", {}},
    {185, "CNROM with protection", 32 * K, "1", CnromRegisters},
    {206, "Namco 108", 8 * K, "SS21", Namco108Registers},
    // clang-format on
};

// What an unknown mapper is taken to be: the commonest wiring of bank-switched boards.
constexpr MapperRow AssumedRow{0, "unknown", 16 * K, "S1", {}};

// Returns null for a mapper without a row, which LayoutOf must test before it uses the bank size.
const MapperRow* FindRow(unsigned Number) {
  for (const MapperRow& Row : Rows)
    if (Row.Number == Number) return &Row;
  return nullptr;
}

std::string Hex4(unsigned Value) {
  // A dollar sign, four digits and the terminator take 6 of the 8 bytes; the mask keeps it to four
  // digits.
  std::array<char, 8> Text{};
  std::snprintf(Text.data(), Text.size(), "$%04X", Value & 0xFFFFu);
  return Text.data();
}
}  // namespace

const PrgWindow& PrgLayout::WindowAt(CpuAddress At) const {
  // Compares the offset into the window with its size, which avoids an end address: that of the
  // last window is $10000, one past what 16 bits hold.
  for (const PrgWindow& Window : Windows)
    if (At >= Window.Base && static_cast<std::size_t>(At - Window.Base) < Window.Size)
      return Window;
  // An address in no window, such as one below $8000, gets the last window. Windows must not be
  // empty; LayoutOf adds at least one.
  return Windows.back();
}

const MapperRegister* PrgLayout::RegisterAt(CpuAddress At) const {
  // Both tests are needed: $9FFF lies in the range of MMC3_BANK_SELECT too, but masked with $E001
  // it is $8001, which matches only MMC3_BANK_DATA. Rows without registers, the assumed one
  // included, give null.
  for (const MapperRegister& Register : Row->Registers)
    if (At >= Register.Start && At <= Register.End &&
        (At & Register.Mask) == (Register.At & Register.Mask))
      return &Register;
  return nullptr;
}

// Header.PrgSize must not be 0, since the bank size taken from it is a divisor below;
// CartridgeRefusal turns such images away.
PrgLayout LayoutOf(const CartridgeHeader& Header) {
  PrgLayout Layout;
  Layout.Mapper = Header.Mapper;
  Layout.Row = FindRow(Header.Mapper);
  // A known mapper is also dropped when its PRG is no whole number of banks: 48 KB on mapper 0
  // leaves 16 KB over, and is laid out as three 16 KB banks of the assumed row. Layout.Mapper
  // keeps the header's number.
  if (!Layout.Row ||
      (Header.PrgSize > Layout.Row->BankSize && Header.PrgSize % Layout.Row->BankSize != 0)) {
    Layout.Row = &AssumedRow;
    Layout.Assumed = true;
  }
  const MapperRow& Row = *Layout.Row;
  // A PRG smaller than one of the row's banks fills each window with copies of itself.
  Layout.BankSize = std::min(Row.BankSize, Header.PrgSize);
  Layout.BankCount = Header.PrgSize / Layout.BankSize;
  Layout.Homes.assign(Layout.BankCount, 0);
  Layout.Fixed.assign(Layout.BankCount, false);
  // NROM with 16 KB has one 16 KB bank for a 32 KB window, so 2 copies, at $8000 and $C000. With a
  // full-sized bank this is 1.
  const std::size_t Copies = Row.BankSize / Layout.BankSize;
  std::optional<CpuAddress> FirstSwitched;
  for (std::size_t Index = 0; Row.Windows[Index] != '\0'; ++Index) {
    for (std::size_t Copy = 0; Copy < Copies; ++Copy) {
      const auto Base =
          static_cast<CpuAddress>(RomStart + (Index * Copies + Copy) * Layout.BankSize);
      const char Kind = Row.Windows[Index];
      PrgWindow Window{Base, Layout.BankSize, std::nullopt};
      const auto FromEnd = static_cast<std::size_t>(Kind - '0');
      // The count from the end must not exceed the banks there are, or the subtraction would wrap:
      // MMC2 with 16 KB has 2 banks and no third-last, so that window stays without a fixed bank.
      if (Kind != 'S' && FromEnd <= Layout.BankCount) {
        // MMC3 with 128 KB has 16 banks, so '2' puts bank 14 at $C000 and '1' puts bank 15 at
        // $E000.
        Window.FixedBank = Layout.BankCount - FromEnd;
        // A bank shown in several windows keeps the last one as its home: the single bank of a 16
        // KB NROM ends up at $C000.
        Layout.Homes[*Window.FixedBank] = Base;
        Layout.Fixed[*Window.FixedBank] = true;
      } else if (!FirstSwitched) {
        FirstSwitched = Base;
      }
      Layout.Windows.push_back(Window);
    }
  }
  // Runs after all windows are known, since only then is it settled which banks are fixed. A row
  // with no switched window falls back to RomStart: of the two banks of a 64 KB NROM, bank 0 gets
  // it.
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
    if (!Layout.Fixed[Bank]) Layout.Homes[Bank] = FirstSwitched.value_or(RomStart);
  return Layout;
}

// Built piece by piece with +=: std::string("literal") + text draws a false -Wrestrict from GCC 12
// at -O3.
std::string LayoutDescription(const PrgLayout& Layout) {
  // UxROM with 128 KB reads "mapper 2 (UxROM) with 8 PRG banks of 16 KB: $8000 switched, $C000
  // bank 7".
  std::string Text = "mapper ";
  Text += std::to_string(Layout.Mapper);
  Text += " (";
  Text += Layout.Assumed ? "not in the table" : Layout.Row->Name;
  Text += ") with ";
  Text += std::to_string(Layout.BankCount);
  Text += Layout.BankCount == 1 ? " PRG bank of " : " PRG banks of ";
  Text += std::to_string(Layout.BankSize / K);
  Text += " KB:";
  for (const PrgWindow& Window : Layout.Windows) {
    Text += " ";
    Text += Hex4(Window.Base);
    if (Window.FixedBank) {
      Text += " bank ";
      Text += std::to_string(*Window.FixedBank);
    } else {
      Text += " switched";
    }
    // Comparing addresses finds the last window, which works because the loop variable is a
    // reference into Windows and not a copy.
    if (&Window != &Layout.Windows.back()) Text += ",";
  }
  if (Layout.Assumed) Text += " (assumed: the commonest wiring of bank-switched boards)";
  return Text;
}
