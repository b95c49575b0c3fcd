#pragma once
// Where each PRG bank of a cartridge can sit in the CPU's $8000-$FFFF, by mapper. The table of
// mappers is Mappers.cpp, one row per mapper; LayoutOf applies a row to an image's PRG size.
// Every board here is taken in its power-on mode: which bank a switched window holds is left
// to the code, which the cartridge analysis (analysis/) works out where it can.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Cartridge.h"

using CpuAddress = std::uint16_t;

constexpr CpuAddress RomStart = 0x8000;

// A register of the mapper, written by the CPU at any address of Start-End whose bits under
// Mask equal those of At (the address programmers write it at).
struct MapperRegister {
  const char* Name;
  CpuAddress At;
  CpuAddress Start;
  CpuAddress End;
  CpuAddress Mask;
};

// Windows: one letter per BankSize window from $8000 up: 'S' switched, '1' the last bank fixed
// there, '2' the second-last, '3' the third-last.
struct MapperRow {
  unsigned Number;
  const char* Name;
  std::size_t BankSize;
  const char* Windows;
  std::span<const MapperRegister> Registers;
};

struct PrgWindow {
  CpuAddress Base;
  std::size_t Size;
  std::optional<std::size_t> FixedBank;  // none: switched
};

struct PrgLayout {
  unsigned Mapper = 0;             // the header's number
  const MapperRow* Row = nullptr;  // the mapper's row, or the assumed one
  bool Assumed = false;            // the mapper is not in the table: the row is a guess
  std::size_t BankSize = 0;
  std::size_t BankCount = 0;
  std::vector<PrgWindow> Windows;  // covering $8000-$FFFF, in address order
  std::vector<CpuAddress> Homes;   // per bank: where it runs (the last window it is fixed in,
                                   // the first switched window otherwise)
  std::vector<bool> Fixed;         // per bank: fixed in some window at power-on

  // The window holding Address (>= $8000).
  const PrgWindow& WindowAt(CpuAddress At) const;
  // The registers the mapper decodes at Address, if any.
  const MapperRegister* RegisterAt(CpuAddress At) const;
};

// The layout of an image's PRG. A PRG smaller than the row's bank is one bank mirrored over
// the row's windows (16 KB NROM sits at $8000 and $C000); a PRG that is not a whole number of
// the row's banks gets the assumed row, as an unknown mapper does.
PrgLayout LayoutOf(const CartridgeHeader& Header);

// "mapper 4 (MMC3), 8 KB banks: switched at $8000, $A000; bank 6 fixed at $C000, bank 7 at
// $E000", with "assumed" said where it is.
std::string LayoutDescription(const PrgLayout& Layout);
