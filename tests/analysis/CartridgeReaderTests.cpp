// The whole-cartridge reader: what it refuses and why, and that the parts it keeps join back
// into the file.

#include <gtest/gtest.h>

#include "CartridgeBytes.h"

namespace {
// Leaves the verdict to the caller, unlike CartridgeBytes::Read, which fails the test on a
// refusal.
bool Reads(const std::string& File, Cartridge& Image, std::string& Error) {
  return ReadCartridge({reinterpret_cast<const std::uint8_t*>(File.data()), File.size()}, Image, Error);
}

// Each case spoils one thing in an otherwise valid image of 16 KB PRG and the default 8 KB CHR, so
// the message can be tied to that one defect.
TEST(CartridgeReader, RefusesWhatCannotBeACartridge) {
  const std::string Good = CartridgeBytes(0, 16).File();
  std::string NoPrg = Good;
  NoPrg[4] = 0;
  std::string Exponent = Good;
  Exponent[7] = 0x08;  // NES 2.0
  // A low nibble of 15 here puts the NES 2.0 PRG size in exponent form.
  Exponent[9] = 0x0F;
  // The size in the last message is 16 + 16384 + 8192 = 24592; the file is cut by one byte.
  const std::pair<std::string, std::string> Cases[] = {
      {"", "File too short"},
      {Good.substr(0, 15), "File too short"},
      {"NES\x1B" + Good.substr(4), "Format not supported"},
      {NoPrg, "No PRG bank"},
      {Exponent, "NES 2.0 sizes in exponent form are not supported"},
      {Good.substr(0, Good.size() - 1),
       "File is corrupt: the header asks for 24592 bytes (16 KB PRG, 8 KB CHR), the file has 24591"},
  };
  // Image and Error are fresh for each case, so a message cannot carry over from the one before.
  for (const auto& [File, Expected] : Cases) {
    Cartridge Image;
    std::string Error;
    EXPECT_FALSE(Reads(File, Image, Error)) << Expected;
    EXPECT_EQ(Error, Expected);
  }
}

TEST(CartridgeReader, KeepsTrainerAndTrailingBytesAndTheirPartsRejoinIntoTheFile) {
  CartridgeBytes Made(4, 32, 0x11);
  // Or-ed in, because the high nibble of this byte already holds mapper 4.
  Made.Header[6] |= 0x04 | 0x02 | 0x01;  // trainer, battery, vertical
  std::string File = Made.File();
  const std::string Trainer(TrainerSize, '\x77');
  // The trainer sits between header and PRG, and its fill differs from the PRG's $11.
  File.insert(InesHeaderSize, Trainer);
  File += "tail";
  Cartridge Image;
  std::string Error;
  ASSERT_TRUE(Reads(File, Image, Error)) << Error;
  EXPECT_EQ(Image.Header.Mapper, 4u);
  EXPECT_EQ(Image.Header.Wiring, Mirroring::Vertical);
  EXPECT_TRUE(Image.Header.Battery);
  EXPECT_EQ(Image.Trainer.size(), TrainerSize);
  EXPECT_EQ(Image.Prg.size(), 32u * 1024);
  EXPECT_EQ(Image.Chr.size(), 8u * 1024);
  EXPECT_EQ(std::string(Image.Trailing.begin(), Image.Trailing.end()), "tail");
  std::string Joined(Image.HeaderBytes.begin(), Image.HeaderBytes.end());
  // The parts must be joined in file order, or the comparison fails even when each was read
  // correctly.
  for (const auto* Part : {&Image.Trainer, &Image.Prg, &Image.Chr, &Image.Trailing}) Joined.append(Part->begin(), Part->end());
  EXPECT_EQ(Joined, File);
}

// Flags 7 holds the mapper's high nibble, unless an old tool wrote its name over bytes 7-15;
// NES 2.0 adds four more bits in byte 8.
TEST(CartridgeReader, MapperNumberFromTheHeaderForms) {
  struct Case {
    std::uint8_t Flags6, Flags7, Byte8, Byte12;
    unsigned Mapper;
  };
  // Second row: $10 gives low nibble 1 and $40 high nibble 4, so $41 = 65. The third has the same
  // low nibble but expects the high one to be dropped, leaving 1.
  const Case Cases[] = {
      {0x40, 0x00, 0x00, 0x00, 4},   {0x10, 0x40, 0x00, 0x00, 65},
      {0x10, 0x44, 0x00, 'D', 1},    // "DiskDude!" in bytes 7-15
      {0x10, 0x48, 0x01, 0x00, 321}, // NES 2.0: 0x141
  };
  for (const Case& Each : Cases) {
    // Bytes 4 and 5 keep the constructor's sizes, so the file length still agrees with the header.
    CartridgeBytes Made(0, 16);
    Made.Header[6] = Each.Flags6;
    Made.Header[7] = Each.Flags7;
    Made.Header[8] = Each.Byte8;
    Made.Header[12] = Each.Byte12;
    EXPECT_EQ(Made.Read().Header.Mapper, Each.Mapper) << int(Each.Flags7);
  }
}
}  // namespace
