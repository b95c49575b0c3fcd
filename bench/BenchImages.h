#pragma once
// The program banks the benchmarks load: one plausible program and the images that are hardest
// for the tracer. All are built from code, the same bytes on every run.

#include <cstdint>
#include <string>
#include <vector>

#include "CPU6502.h"
#include "NES.h"

struct BenchImage {
  std::string Name;
  std::string Purpose;  // what the image does to the tracer
  PrgBank Bank;
};

// A generated program of a few hundred blocks: subroutines, loops, branches around code, data
// tables between the routines, RTS/RTI/JMP endings. The same seed gives the same bank.
PrgBank RealisticBank(std::uint64_t Seed = 0x6502);

// Every image the benchmarks know, the realistic one first.
const std::vector<BenchImage>& BenchImages();
const BenchImage& FindBenchImage(const std::string& Name);  // throws std::out_of_range

// The bytes of a plain iNES file holding one PRG bank and no CHR bank.
std::vector<std::uint8_t> InesFile(const PrgBank& Bank);
void WriteInesFile(const std::string& Path, const PrgBank& Bank);
