#include "RamCodeImages.h"

namespace {
constexpr unsigned RomRoutine = 0xD100;
constexpr unsigned NmiHandler = 0xD200;

void PutBytes(CartridgeBytes& Made, unsigned At, const std::vector<std::uint8_t>& Bytes) {
  std::size_t Offset = At - 0x8000;
  for (const std::uint8_t Each : Bytes) Made.Prg.at(Offset++) = Each;
}
}  // namespace

std::vector<std::uint8_t> RamRoutine(unsigned R) {
  // clang-format off
  return {0xA9, 0x05,                            // lda #5
          0x8D, 0x00, 0x20,                      // R+2: sta PPUCTRL
          0x20, Lo(RomRoutine), Hi(RomRoutine),  // jsr RomRoutine
          0x38,                                  // sec
          0xE9, 0x01,                            // sbc #1
          0xD0, 0xF5,                            // bne R+2
          0x4C, Lo(R + 0x16), Hi(R + 0x16),      // jmp R+$16
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,    // data
          0x60};                                 // rts
  // clang-format on
}

RamCodeImage RamCodeProgram(const std::string& Name, const std::vector<std::uint8_t>& Copy,
                            unsigned RunAt, std::size_t Copied, bool Enter) {
  RamCodeImage Made{Name, CartridgeBytes(0, 32, 0x00), RunAt, Copied, Enter};
  std::vector<std::uint8_t> Main = Copy;
  const unsigned After = 0xC000 + static_cast<unsigned>(Main.size()) + 3;
  if (Enter)
    Main.insert(Main.end(), {0x20, Lo(RunAt), Hi(RunAt)});  // jsr RunAt
  else
    Main.insert(Main.end(), {0xEA, 0xEA, 0xEA});
  Main.insert(Main.end(), {0x4C, Lo(After), Hi(After)});  // jmp *
  PutBytes(Made.Bytes, 0xC000, Main);
  PutBytes(Made.Bytes, RamCodeSource, RamRoutine(RunAt));
  PutBytes(Made.Bytes, RomRoutine, {0x8D, 0x05, 0x20, 0x60});  // sta PPUSCROLL; rts
  PutBytes(Made.Bytes, NmiHandler, {0x40});
  Made.Bytes.Vectors(NmiHandler, 0xC000, NmiHandler);
  return Made;
}

std::vector<RamCodeImage> RamCodeImages() {
  // clang-format off
  const std::vector<std::uint8_t> Up = {
      0xA2, 0x00,              // ldx #0
      0xBD, 0x00, 0xD0,        // lda $D000,x
      0x9D, 0x00, 0x04,        // sta $0400,x
      0xE8,                    // inx
      0xE0, 0x17,              // cpx #$17
      0xD0, 0xF5};             // bne
  const std::vector<std::uint8_t> Down = {
      0xA0, 0x16,              // ldy #$16
      0xB9, 0x00, 0xD0,        // lda $D000,y
      0x99, 0x00, 0x03,        // sta $0300,y
      0x88,                    // dey
      0x10, 0xF7};             // bpl
  const std::vector<std::uint8_t> Pointers = {
      0xA9, 0x00, 0x85, 0x10,  // lda #<$D000; sta $10
      0xA9, 0xD0, 0x85, 0x11,  // lda #>$D000; sta $11
      0xA9, 0x00, 0x85, 0x12,  // lda #<$6000; sta $12
      0xA9, 0x60, 0x85, 0x13,  // lda #>$6000; sta $13
      0xA2, 0x01,              // ldx #1: pages
      0xA0, 0x00,              // ldy #0
      0xB1, 0x10,              // lda ($10),y
      0x91, 0x12,              // sta ($12),y
      0xC8,                    // iny
      0xD0, 0xF9,              // bne
      0xE6, 0x11, 0xE6, 0x13,  // inc $11; inc $13
      0xCA,                    // dex
      0xD0, 0xF2};             // bne
  const std::vector<std::uint8_t> Pairs = {
      0xA2, 0x00,              // ldx #0
      0xBD, 0x00, 0xD0,        // lda $D000,x
      0x9D, 0x00, 0x05,        // sta $0500,x
      0xBD, 0x00, 0xD1,        // lda $D100,x
      0x9D, 0x00, 0x06,        // sta $0600,x
      0xE8,                    // inx
      0xD0, 0xF1};             // bne
  const std::vector<std::uint8_t> Clears = {
      0xA9, 0x00, 0xAA,        // lda #0; tax
      0x9D, 0x00, 0x04,        // sta $0400,x
      0xE8,                    // inx
      0xD0, 0xFA};             // bne
  const std::vector<std::uint8_t> Negative = {
      0xA9, 0x00, 0x85, 0x10,  // lda #<$D000; sta $10
      0xA9, 0xD0, 0x85, 0x11,  // lda #>$D000; sta $11
      0xA9, 0x00, 0x85, 0x12,  // lda #<$0400; sta $12
      0xA9, 0x04, 0x85, 0x13,  // lda #>$0400; sta $13
      0xA0, 0x00,              // ldy #0
      0xA2, 0xE9,              // ldx #<-$117
      0xA9, 0xFE, 0x85, 0x14,  // lda #>-$117; sta $14
      0xB1, 0x10,              // lda ($10),y
      0x91, 0x12,              // sta ($12),y
      0xC8,                    // iny
      0xD0, 0x04,              // bne +4
      0xE6, 0x11, 0xE6, 0x13,  // inc $11; inc $13
      0xE8,                    // inx
      0xD0, 0xF2,              // bne
      0xE6, 0x14,              // inc $14
      0xD0, 0xEE};             // bne
  // clang-format on
  return {RamCodeProgram("an index up to the length", Up, 0x0400, 0x17),
          RamCodeProgram("an index down to zero", Down, 0x0300, 0x17),
          RamCodeProgram("a pointer into PRG RAM", Pointers, 0x6000, 0x100),
          RamCodeProgram("two pairs a pass", Pairs, 0x0500, 0x200),
          RamCodeProgram("a copy never entered", Up, 0x0400, 0x17, false),
          RamCodeProgram("a loop that clears RAM", Clears, 0x0400, 0),
          RamCodeProgram("a negative count up to zero", Negative, 0x0400, 0x117)};
}

RamCodeImage RomRoutineInCopy() {
  RamCodeImage Made{"a copy that runs in RAM and jumps back into itself in ROM",
                    CartridgeBytes(0, 32, 0x00), RomRoutineRunAt, 0x100, true};
  // clang-format off
  PutBytes(Made.Bytes, 0xC000, {
      0xA2, 0x00,              // ldx #0
      0xBD, 0x00, 0xD0,        // lda $D000,x
      0x9D, 0x00, 0x06,        // sta $0600,x
      0xE8,                    // inx
      0xD0, 0xF7,              // bne
      0x4C, 0x00, 0x06});      // jmp $0600
  // As it runs at $0600, then the ROM routine at $D010.
  PutBytes(Made.Bytes, RamCodeSource, {
      0xA9, 0x05,              // lda #5
      0x8D, 0x00, 0x20,        // sta PPUCTRL
      0x20, 0x00, 0xE0,        // jsr Print
      'H', 'I', 0x00,
      0x6C, 0xF0, 0xFF,        // jmp ($FFF0)
      0x00, 0x00,
      0x20, 0x00, 0xE0,        // $D010: jsr Print
      'O', 'K', 0x00,
      0xA9, 0x00,              // lda #0
      0x8D, 0x05, 0x20,        // sta PPUSCROLL
      0x4C, 0x1B, 0xD0});      // jmp *
  PutBytes(Made.Bytes, 0xFFF0, {Lo(RomRoutineInCopyAt), Hi(RomRoutineInCopyAt)});
  // Print: sta temp / pla / sta ptr / pla / sta ptr+1 / jsr Bump / jsr Put / lda temp /
  // jmp (ptr); Put: ldy #0 / beq Test / Loop: sta PPUDATA / jsr Bump / Test: lda (ptr),y /
  // bne Loop, on into Bump past the zero; Bump: inc ptr / bne Done / inc ptr+1 / Done: rts
  PutBytes(Made.Bytes, 0xE000, {
      0x85, 0x20, 0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0x20, 0x21, 0xE0, 0x20, 0x13, 0xE0,
      0xA5, 0x20, 0x6C, 0x10, 0x00,
      0xA0, 0x00, 0xF0, 0x06, 0x8D, 0x07, 0x20, 0x20, 0x21, 0xE0, 0xB1, 0x10, 0xD0, 0xF6,
      0xE6, 0x10, 0xD0, 0x02, 0xE6, 0x11, 0x60});
  // clang-format on
  PutBytes(Made.Bytes, NmiHandler, {0x40});
  Made.Bytes.Vectors(NmiHandler, 0xC000, NmiHandler);
  return Made;
}
