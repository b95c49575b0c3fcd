#include "CartridgeImage.h"

#include "BenchImages.h"

std::vector<std::uint8_t> Mmc3LikeCartridge() {
  constexpr std::size_t Pairs = 32;  // of 8 KB banks: 512 KB
  std::vector<std::uint8_t> Image{
      'N', 'E', 'S', 0x1A, static_cast<std::uint8_t>(Pairs), 0, 0x40, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t Pair = 0; Pair < Pairs; ++Pair) {
    const PrgBank Bank = RealisticBank(0x6502 + Pair);
    Image.insert(Image.end(), Bank.begin(), Bank.end());
  }
  // The fixed pair's IRQ handler becomes JSR $8000, JSR $A000, RTI, in the bytes just below
  // the vectors.
  const std::size_t Handler = Image.size() - 6 - 8;
  const std::uint8_t Calls[] = {0x20, 0x00, 0x80, 0x20, 0x00, 0xA0, 0x40};
  for (std::size_t Index = 0; Index < sizeof Calls; ++Index) Image[Handler + Index] = Calls[Index];
  Image[Image.size() - 2] = 0xF2;
  Image[Image.size() - 1] = 0xFF;
  return Image;
}
