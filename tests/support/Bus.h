#pragma once
// What the CPU of the tests sees at each address: a board plugs in by deriving from Bus. Reads
// and writes are the CPU's own, one call per bus cycle that moves data (dummy cycles are not
// modelled).

#include <cstdint>

class Bus {
 public:
  virtual ~Bus() = default;
  virtual std::uint8_t Read(std::uint16_t At) = 0;
  virtual void Write(std::uint16_t At, std::uint8_t Value) = 0;
};
