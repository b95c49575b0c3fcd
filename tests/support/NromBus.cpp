/*
 * Decodes each address by range, first match first, so each test in Read needs only an upper
 * bound.
 */
#include "NromBus.h"

#include <utility>

NromBus::NromBus(std::vector<std::uint8_t> Prg_) : Prg(std::move(Prg_)) {}

std::uint8_t NromBus::Read(std::uint16_t At) {
  if (At < 0x2000) return Ram[At & 0x7FF];
  if (At < 0x4000) return (At & 7) == 2 ? 0x80 : 0;
  if (At < 0x6000) return 0;
  if (At < 0x8000) return WorkRam[At - 0x6000];
  // A 16 KB image mirrors here: $C000 gives offset $4000, which wraps to 0.
  return Prg[(At - 0x8000u) % Prg.size()];
}

void NromBus::Write(std::uint16_t At, std::uint8_t Value) {
  if (At < 0x2000)
    Ram[At & 0x7FF] = Value;
  else if (At >= 0x6000 && At < 0x8000)
    WorkRam[At - 0x6000] = Value;
}
