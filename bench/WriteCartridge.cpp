// Writes the benchmarks' largest cartridge (512 KB, MMC3-like) to a file, for callgrind.sh and
// for trying --project by hand.
// Usage: NesdisCartridgeImage FILE

#include <cstdio>
#include <fstream>

#include "CartridgeImage.h"

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", Arguments[0]);
    return 2;
  }
  const std::vector<std::uint8_t> Image = Mmc3LikeCartridge();
  std::ofstream Out(Arguments[1], std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Image.data()),
            static_cast<std::streamsize>(Image.size()));
  return Out ? 0 : 1;
}
