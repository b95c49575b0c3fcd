#pragma once
// The NES's memory-mapped registers under the names NES programmers commonly give them; the
// ca65 source defines each once at its top and writes operands at these addresses by name.

#include <array>
#include <cstdint>

struct NesRegister {
  const char* Name;
  std::uint16_t At;
};

inline constexpr std::array<NesRegister, 30> NesRegisters{{
    // Picture processing unit
    // clang-format off
    {"PPUCTRL", 0x2000},
    {"PPUMASK", 0x2001},
    {"PPUSTATUS", 0x2002},
    {"OAMADDR", 0x2003},
    {"OAMDATA", 0x2004},
    {"PPUSCROLL", 0x2005},
    {"PPUADDR", 0x2006},
    {"PPUDATA", 0x2007},
    // Audio processing unit: two pulse channels, triangle, noise, delta modulation
    {"SQ1_VOL", 0x4000},
    {"SQ1_SWEEP", 0x4001},
    {"SQ1_LO", 0x4002},
    {"SQ1_HI", 0x4003},
    {"SQ2_VOL", 0x4004},
    {"SQ2_SWEEP", 0x4005},
    {"SQ2_LO", 0x4006},
    {"SQ2_HI", 0x4007},
    {"TRI_LINEAR", 0x4008},
    {"TRI_LO", 0x400A},
    {"TRI_HI", 0x400B},
    {"NOISE_VOL", 0x400C},
    {"NOISE_LO", 0x400E},
    {"NOISE_HI", 0x400F},
    {"DMC_FREQ", 0x4010},
    {"DMC_RAW", 0x4011},
    {"DMC_START", 0x4012},
    {"DMC_LEN", 0x4013},
    // Sprite DMA, sound channel switches, controllers
    {"OAMDMA", 0x4014},
    {"SND_CHN", 0x4015},
    {"JOY1", 0x4016},
    {"JOY2", 0x4017},
    // clang-format on
}};
