// Writes every benchmark image as NAME.nes into a folder, for trying them with the command
// line, the window, callgrind or another disassembler.
// Usage: NesdisImages FOLDER

#include <cstdio>
#include <exception>

#include "BenchImages.h"

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", Arguments[0]);
    return 2;
  }
  try {
    for (const BenchImage& Image : BenchImages()) {
      WriteInesFile(std::string(Arguments[1]) + "/" + Image.Name + ".nes", Image.Bank);
      std::printf("%-16s %s\n", Image.Name.c_str(), Image.Purpose.c_str());
    }
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
    return 1;
  }
  return 0;
}
