// The names of a project: as many equal names as a label file may give (the time grows with
// their number, not with its square), and names with no ASCII letter, each spelled by its code
// points. Run: NesdisBench --benchmark_filter=UniqueNames

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Ca65Names.h"

namespace {

void EqualNames(benchmark::State& State) {
  const auto Count = static_cast<std::uint32_t>(State.range(0));
  LabelTable Table;
  for (std::uint32_t Address = 0; Address < Count; ++Address)
    Table.push_back({LabelSpace::Prg, Address, 1, "Loop", ""});
  for (auto _ : State) benchmark::DoNotOptimize(UniqueCa65Names(Table));
  State.SetComplexityN(State.range(0));
}
BENCHMARK(EqualNames)
    ->Name("UniqueNames/Equal")
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Katakana names of three characters, all different: none may collide with another.
void JapaneseNames(benchmark::State& State) {
  const auto Count = static_cast<std::uint32_t>(State.range(0));
  LabelTable Table;
  for (std::uint32_t Address = 0; Address < Count; ++Address) {
    std::string Name;
    for (std::uint32_t Digit = Address, Index = 0; Index < 3; ++Index, Digit /= 90) {
      const std::uint32_t Code = 0x30A1 + Digit % 90;  // U+30A1-U+30FA
      Name += static_cast<char>(0xE0 | (Code >> 12));
      Name += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
      Name += static_cast<char>(0x80 | (Code & 0x3F));
    }
    Table.push_back({LabelSpace::Prg, Address, 1, Name, ""});
  }
  for (auto _ : State) benchmark::DoNotOptimize(UniqueCa65Names(Table));
  State.SetComplexityN(State.range(0));
}
BENCHMARK(JapaneseNames)
    ->Name("UniqueNames/Japanese")
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
