#pragma once
// Cartridges built to make the cartridge analysis work hard, of any PRG size (a multiple of
// 32 KB), so that the benchmarks can show how its time and memory grow with the PRG:
// - TableHeavy: UxROM; every 16 KB bank 640 dispatch routines, each jumping through a long
//   table of addresses (lda T,x / sta ptr / lda T+1,x / sta ptr+1 / jmp (ptr), and the RTS
//   trick's split tables) to the routines after it, so that every round of the table finder
//   measures long tables and finds more; the fixed bank calls $8000, where every switchable bank
//   begins a routine.
// - CallHeavy: MMC3; every 8 KB bank thousands of jsr into the other switched window, at
//   addresses where every bank placed there begins a routine.
// - CopyHeavy: UxROM; every 16 KB bank 400 loops that each copy 8 KB of it into PRG RAM, and
//   the code in PRG RAM called, so that the copy loops' share of the analysis is spent.
// - StoreHeavy: UxROM; every 16 KB bank over a thousand pairs of stores of an address to one
//   zero-page pointer, each followed by a call of a routine that jumps through it.
// The same size gives the same bytes. Each is a whole NES 2.0 file (16-byte header, no CHR).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class CraftedKind { TableHeavy, CallHeavy, CopyHeavy, StoreHeavy };

std::vector<std::uint8_t> CraftedCartridge(CraftedKind Kind, std::size_t PrgBytes);
std::string CraftedName(CraftedKind Kind, std::size_t PrgBytes);  // as "TableHeavy2M"

// The sizes the benchmarks and bench/cost.sh build: 512 KB, 2 MB and 8 MB.
inline constexpr std::size_t CraftedSizes[] = {512 * 1024, 2 * 1024 * 1024, 8 * 1024 * 1024};
