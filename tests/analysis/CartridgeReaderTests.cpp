// The whole-cartridge reader: what it refuses and why, and that the parts it keeps join back
// into the file.

#include <gtest/gtest.h>

#include "CartridgeBytes.h"

namespace {
bool Reads(const std::string& File, Cartridge& Image, std::string& Error) {
  return ReadCartridge({reinterpret_cast<const std::uint8_t*>(File.data()), File.size()}, Image,
                       Error);
}

TEST(CartridgeReader, RefusesWhatCannotBeACartridge) {
  const std::string Good = CartridgeBytes(0, 16).File();
  std::string NoPrg = Good;
  // Byte 4 is the count of 16 KB PRG units.
  NoPrg[4] = 0;
  std::string Exponent = Good;
  Exponent[7] = 0x08;  // NES 2.0
  // A low nibble of 0xF in byte 9 selects the exponent form for the PRG size.
  Exponent[9] = 0x0F;
  std::string NoPrgExponent = Exponent;
  NoPrgExponent[4] = 0;
  std::string TrainerFlag = Good;
  TrainerFlag[6] |= 0x04;
  const std::string TooLong = Good + std::string(MaxTrailingSize + 1, '\x42');
  // The rows also fix which complaint wins when several apply: a file under 16 bytes is too short
  // even with a bad signature, a missing PRG bank is reported before the missing bytes, and the
  // exponent form before a zero in byte 4. The size asked for is 16 + 16384 + 8192 = 24592, and a
  // trainer's 512 bytes make it 25104.
  const std::pair<std::string, std::string> Cases[] = {
      // clang-format off
      {"", "File too short"},
      {Good.substr(0, 15), "File too short"},
      {"NES\x1B" + Good.substr(4), "Format not supported"},
      {"NES\x1B" + Good.substr(4, 11), "File too short"},
      {NoPrg, "No PRG bank"},
      {NoPrg.substr(0, 100), "No PRG bank"},
      {Exponent, "NES 2.0 sizes in exponent form are not supported"},
      {NoPrgExponent, "NES 2.0 sizes in exponent form are not supported"},
      // clang-format on
      {Good.substr(0, Good.size() - 1),
       "File is corrupt: the header asks for 24592 bytes (16 KB PRG, 8 KB CHR), the file has "
       "24591"},
      {Good.substr(0, 16),
       "File is corrupt: the header asks for 24592 bytes (16 KB PRG, 8 KB CHR), the file has 16"},
      {TrainerFlag,
       "File is corrupt: the header asks for 25104 bytes (16 KB PRG, 8 KB CHR, a trainer), the "
       "file has 24592"},
      {TooLong,
       "File is corrupt: the header asks for 24592 bytes (16 KB PRG, 8 KB CHR), the file has " +
           std::to_string(TooLong.size()) + ", more than 1 MB after its last bank"},
  };
  for (const auto& [File, Expected] : Cases) {
    Cartridge Image;
    std::string Error;
    EXPECT_FALSE(Reads(File, Image, Error)) << Expected;
    EXPECT_EQ(Error, Expected);
  }
}

TEST(CartridgeReader, KeepsTrainerAndTrailingBytesAndTheirPartsRejoinIntoTheFile) {
  CartridgeBytes Made(4, 32, 0x11);
  // OR keeps the 0x40 that the constructor stored here, the low nibble of mapper 4.
  Made.Header[6] |= 0x04 | 0x02 | 0x01;  // trainer, battery, vertical
  std::string File = Made.File();
  const std::string Trainer(TrainerSize, '\x77');
  // The trainer lies between the header and the PRG, so it goes in at the header's end.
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
  // The parts must be joined in file order, since the comparison below is byte for byte.
  for (const auto* Part : {&Image.Trainer, &Image.Prg, &Image.Chr, &Image.Trailing})
    Joined.append(Part->begin(), Part->end());
  EXPECT_EQ(Joined, File);
}

// Whatever the header says, the reader splits the file as far as it goes and loses no byte: the
// Load reads the same parts otherwise (only the two counts tell it where its banks are).
TEST(CartridgeReader, AnyFileSplitsIntoPartsThatJoinBackIntoIt) {
  const std::string Good = CartridgeBytes(0, 16).File();
  std::string TrainerFlag = Good;
  TrainerFlag[6] |= 0x04;
  std::string Nes2 = Good;
  Nes2[7] = 0x08;
  // The low nibble extends the PRG count and the high one the CHR count: 0x100 + 1 = 257 each.
  Nes2[9] = 0x11;  // 257 PRG and 257 CHR units
  struct Case {
    std::string File;
    bool Complete;
    std::size_t Trainer, Prg, Chr, Trailing;
  };
  // Missing bytes shorten the later parts first. Cut at 20000, the file still fills the PRG, which
  // ends at 16400, and leaves 3600 bytes of CHR. With the trainer flag set but no trainer added,
  // the first 512 PRG bytes are taken as the trainer and everything after moves up, so the CHR
  // comes out 512 short. In the NES 2.0 row the PRG asks for more than the file has and takes all
  // 24576 bytes after the header.
  const Case Cases[] = {
      // clang-format off
      {Good, true, 0, 16384, 8192, 0},
      {Good.substr(0, 16), false, 0, 0, 0, 0},
      {Good.substr(0, 20000), false, 0, 16384, 20000 - 16400, 0},
      {TrainerFlag, false, 512, 16384, 8192 - 512, 0},
      {Nes2, false, 0, 24576, 0, 0},
      {Good + std::string(MaxTrailingSize, 'T'), true, 0, 16384, 8192, MaxTrailingSize},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.File.size());
    const std::span<const std::uint8_t> Bytes(
        reinterpret_cast<const std::uint8_t*>(Each.File.data()), Each.File.size());
    const ImageRead Read = ReadImageBytes(Bytes);
    // A file cut short is no fault here; only Complete tells it from a whole one.
    ASSERT_EQ(Read.Fault, ImageFault::None);
    EXPECT_EQ(Complete(Read.Image), Each.Complete);
    EXPECT_EQ(Read.Image.Trainer.size(), Each.Trainer);
    EXPECT_EQ(Read.Image.Prg.size(), Each.Prg);
    EXPECT_EQ(Read.Image.Chr.size(), Each.Chr);
    EXPECT_EQ(Read.Image.Trailing.size(), Each.Trailing);
    EXPECT_EQ(Read.FileSize, Each.File.size());
    const std::vector<std::uint8_t> Joined = FileBytes(Read.Image);
    // With both ends given, std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(Joined.begin(), Joined.end(), Bytes.begin(), Bytes.end()));
  }
}

// Flags 7 holds the mapper's high nibble, unless an old tool wrote its name over bytes 7-15;
// NES 2.0 adds four more bits in byte 8.
TEST(CartridgeReader, MapperNumberFromTheHeaderForms) {
  struct Case {
    std::uint8_t Flags6, Flags7, Byte8, Byte12;
    unsigned Mapper;
  };
  // Bits 2 and 3 of flags 7 tell the forms apart. 0x48 has them as binary 10, which is NES 2.0, so
  // byte 8 adds 0x100 to 0x41. 0x44 has 01 and a nonzero byte 12, so its high nibble is ignored
  // and only the 1 from flags 6 remains.
  const Case Cases[] = {
      {0x40, 0x00, 0x00, 0x00, 4},
      {0x10, 0x40, 0x00, 0x00, 65},
      {0x10, 0x44, 0x00, 'D', 1},     // "DiskDude!" in bytes 7-15
      {0x10, 0x48, 0x01, 0x00, 321},  // NES 2.0: 0x141
  };
  for (const Case& Each : Cases) {
    CartridgeBytes Made(0, 16);
    Made.Header[6] = Each.Flags6;
    Made.Header[7] = Each.Flags7;
    Made.Header[8] = Each.Byte8;
    Made.Header[12] = Each.Byte12;
    // The cast prints flags 7 as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(Made.Read().Header.Mapper, Each.Mapper) << int(Each.Flags7);
  }
}
}  // namespace
