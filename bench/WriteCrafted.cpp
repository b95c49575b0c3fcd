// Writes the crafted cartridges (CraftedImages.h) of every benchmark size as NAME.nes into a
// folder, for bench/cost.sh and for trying --project by hand.
// Usage: NesdisCraftedImages FOLDER

#include <cstdio>
#include <fstream>

#include "CraftedImages.h"

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", Arguments[0]);
    return 2;
  }
  for (const CraftedKind Kind : {CraftedKind::TableHeavy, CraftedKind::CallHeavy,
                                 CraftedKind::CopyHeavy, CraftedKind::StoreHeavy})
    for (const std::size_t Size : CraftedSizes) {
      const std::vector<std::uint8_t> Image = CraftedCartridge(Kind, Size);
      const std::string Path = std::string(Arguments[1]) + "/" + CraftedName(Kind, Size) + ".nes";
      std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
      Out.write(reinterpret_cast<const char*>(Image.data()),
                static_cast<std::streamsize>(Image.size()));
      if (!Out) {
        std::fprintf(stderr, "cannot write %s\n", Path.c_str());
        return 1;
      }
      std::printf("%s\n", Path.c_str());
    }
  return 0;
}
