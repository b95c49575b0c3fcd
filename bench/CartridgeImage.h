#pragma once
// The largest cartridge the benchmarks analyse: 512 KB of PRG in 64 MMC3 banks of 8 KB, each
// 16 KB pair a generated program (RealisticBank) with its own vectors, and a fixed bank whose
// reset calls into both switched windows, so that every pair's first bank is an inferred entry.

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> Mmc3LikeCartridge();
