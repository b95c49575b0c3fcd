#include "EntryImages.h"

namespace {
constexpr std::size_t K = 1024;

// NMI, RESET, IRQ at a PRG offset.
void VectorsAt(CartridgeBytes& Made, std::size_t Offset, std::initializer_list<unsigned> Words) {
  for (const unsigned Word : Words) {
    Made.Prg.at(Offset++) = Lo(Word);
    Made.Prg.at(Offset++) = Hi(Word);
  }
}

// A program at Home of the bank at BankOffset: a call to a routine of its own, a loop, the
// routine, and an RTI for the NMI and IRQ; its vectors at the bank's end.
void Program(CartridgeBytes& Made, std::size_t BankOffset, std::size_t BankSize, unsigned Home,
             std::uint8_t Mark) {
  Made.Put(BankOffset, Home, Home,
           {0x78,                                                           // sei
            0xA9, Mark,                                                     // lda #Mark
            0x20, Lo(Home + 0x10), Hi(Home + 0x10),                         // jsr routine
            0x4C, Lo(Home + 3), Hi(Home + 3)});                             // jmp back to the call
  Made.Put(BankOffset, Home, Home + 0x10, {0x8D, 0x00, 0x03, 0xE8, 0x60});  // sta $0300, inx, rts
  Made.Put(BankOffset, Home, Home + 0x20, {0x40});                          // rti
  VectorsAt(Made, BankOffset + BankSize - 6, {Home + 0x20, Home, Home + 0x20});
}
}  // namespace

std::vector<EntryImage> EntryImages() {
  std::vector<EntryImage> Images;

  // MMC1, 64 KB: banks 0 and 1 are tests at $C000; bank 2 is a game's bank at $8000, called
  // from the last bank, whose vectors point at a stub that resets the mapper and jumps to the
  // last bank's reset; bank 3, the last, calls into bank 2's window.
  {
    CartridgeBytes Made(1, 64);
    for (std::size_t Bank = 0; Bank < 2; ++Bank)
      Program(Made, Bank * 16 * K, 16 * K, 0xC000, static_cast<std::uint8_t>(Bank));
    // Bank 1's reset copies a trampoline to RAM and jumps there, as test shells do.
    Made.Put(16 * K, 0xC000, 0xC030,
             {0xA2, 0x00,          // ldx #0
              0xBD, 0x00, 0xC1,    // lda $C100,x
              0x9D, 0x00, 0x07,    // sta $0700,x
              0xE8,                // inx
              0xD0, 0xF7,          // bne lda
              0x4C, 0x00, 0x07});  // jmp $0700
    VectorsAt(Made, 2 * 16 * K - 6, {0xC020, 0xC030, 0xC020});
    Made.Put(2 * 16 * K, 0x8000, 0x8000,
             {0xA2, 0x00,        // ldx #0
              0xBD, 0x40, 0x80,  // lda $8040,x
              0x9D, 0x00, 0x04,  // sta $0400,x
              0xE8,              // inx
              0xE0, 0x10,        // cpx #16
              0xD0, 0xF5,        // bne lda
              0xA9, 0x3F,        // lda #$3F
              0x8D, 0x06, 0x20,  // sta $2006
              0x60});            // rts
    Made.Put(2 * 16 * K, 0x8000, 0xBFF0,
             {0x78, 0xA9, 0x80, 0x8D, 0x00, 0x80, 0x4C, 0x00, 0xC0});  // sei; reset; jmp $C000
    VectorsAt(Made, 3 * 16 * K - 6, {0xFFF0, 0xFFF0, 0xFFF0});         // the stub, seen at $C000
    Made.Put(3 * 16 * K, 0xC000, 0xC000,
             {0x78, 0x20, 0x00, 0x80, 0x4C, 0x01, 0xC0, 0x40});  // sei; jsr $8000; jmp; rti
    Made.Vectors(0xC007, 0xC000, 0xC007);
    Images.push_back({"mmc1-multi",
                      Made,
                      {{0, 0xC000, {0xC000, 0xC003, 0xC010, 0xC020}},
                       {1, 0xC000, {0xC030, 0xC032, 0xC035, 0xC039, 0xC03B, 0xC020}},
                       {2, 0x8000, {0x8000, 0x8002, 0x800D, 0x8012}},
                       {3, 0xC000, {0xC000, 0xC001, 0xC007}}}});
  }

  // AxROM with 16 KB of PRG: the 32 KB window holds it twice, the program runs at $C000.
  {
    CartridgeBytes Made(7, 16);
    Program(Made, 0, 16 * K, 0xC000, 7);
    Images.push_back({"axrom-16k", Made, {{0, 0xC000, {0xC000, 0xC003, 0xC010, 0xC020}}}});
  }

  // BNROM with 128 KB: four 32 KB banks, each with its own program and vectors.
  {
    CartridgeBytes Made(34, 128);
    EntryImage Image{"bnrom-4", Made, {}};
    for (std::size_t Bank = 0; Bank < 4; ++Bank) {
      const unsigned Home = 0x8000 + static_cast<unsigned>(Bank) * 0x1000;
      Program(Image.Bytes, Bank * 32 * K + (Home - 0x8000), 32 * K - (Home - 0x8000), Home,
              static_cast<std::uint8_t>(Bank));
      Image.Expected.push_back({Bank, 0x8000, {Home, Home + 3, Home + 0x10, Home + 0x20}});
    }
    Images.push_back(Image);
  }
  return Images;
}
