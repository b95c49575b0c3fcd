// Checking and loading iNES images into the bank slots.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "InesImage.h"
#include "NES.h"
#include "TempFolder.h"
#include "UnitSupport.h"

namespace {

// A byte pattern that differs from bank to bank and kind to kind, so that a bank read into the
// wrong slot, or from the wrong file offset, shows.
Byte PatternByte(bool IsChr, std::size_t Bank, std::size_t Offset) {
  // 13 is odd, so the bytes of one 256-byte page all differ, and the page term moves the next page
  // on by 7 so that pages do not repeat. 41 is odd too, so banks 0 to 255 of one kind differ at
  // every offset. At offset 0, PRG bank 0 gives 17, PRG bank 1 gives 58 and CHR bank 0 gives 128.
  return static_cast<Byte>(Offset * 13 + (Offset >> 8) * 7 + Bank * 41 + (IsChr ? 0x80 : 0x11));
}

// The 16-byte header alone.
std::vector<Byte> Header(Byte PrgCount, Byte ChrCount) {
  // The counts are written whether or not any bank follows: Header(200, 0) is 16 bytes that claim
  // 200 PRG banks.
  return InesImage::WithParts(PrgCount, ChrCount).Bytes();
}

// A well-formed image; Seed shifts the patterns so that two images differ.
std::vector<Byte> Image(Byte PrgCount, Byte ChrCount, std::size_t Seed = 0) {
  std::vector<ImageData> Banks;
  // Appends one bank in file order. Part refers into Banks and may dangle after the next
  // emplace_back, so it is used only within this call.
  const auto AddBank = [&](bool IsChr, std::size_t Bank, std::size_t Size) {
    ImageData& Part = Banks.emplace_back(Size);
    for (std::size_t Offset = 0; Offset < Size; ++Offset)
      Part[Offset] = PatternByte(IsChr, Bank + Seed, Offset);
  };
  // PRG banks come before CHR banks in the file. With Seed 5, bank 0 carries the pattern of bank
  // 5, and that is the number the slot checks must then ask for.
  for (std::size_t Bank = 0; Bank < PrgCount; ++Bank) AddBank(false, Bank, PrgBankSize);
  for (std::size_t Bank = 0; Bank < ChrCount; ++Bank) AddBank(true, Bank, ChrBankSize);
  return InesImage::WithParts(PrgCount, ChrCount, Banks).Bytes();
}

// Bank is the number of the pattern, the image's Seed plus the bank's place in the file, and not
// the slot.
PrgBank ExpectedPrg(std::size_t Bank) {
  PrgBank Expected{};
  for (std::size_t Offset = 0; Offset < PrgBankSize; ++Offset)
    Expected[Offset] = PatternByte(false, Bank, Offset);
  return Expected;
}

ChrBank ExpectedChr(std::size_t Bank) {
  ChrBank Expected{};
  for (std::size_t Offset = 0; Offset < ChrBankSize; ++Offset)
    Expected[Offset] = PatternByte(true, Bank, Offset);
  return Expected;
}

// Slot and Bank are separate because a seeded image puts pattern 5 into slot 0. The empty slot is
// reported first, since the comparison follows the pointer, and the whole bank is compared, not a
// sample.
testing::AssertionResult PrgSlotHolds(const NES& Cartridge, std::size_t Slot, std::size_t Bank) {
  if (!Cartridge.PrgBanks[Slot])
    return testing::AssertionFailure() << "PRG slot " << Slot << " is empty";
  if (*Cartridge.PrgBanks[Slot] != ExpectedPrg(Bank))
    return testing::AssertionFailure() << "PRG slot " << Slot << " does not hold bank " << Bank;
  return testing::AssertionSuccess();
}

testing::AssertionResult ChrSlotHolds(const NES& Cartridge, std::size_t Slot, std::size_t Bank) {
  if (!Cartridge.ChrBanks[Slot])
    return testing::AssertionFailure() << "CHR slot " << Slot << " is empty";
  if (*Cartridge.ChrBanks[Slot] != ExpectedChr(Bank))
    return testing::AssertionFailure() << "CHR slot " << Slot << " does not hold bank " << Bank;
  return testing::AssertionSuccess();
}

// Which buffer each slot holds, to tell "untouched" from "refilled with equal bytes".
struct SlotSnapshot {
  // Addresses that are compared and never followed, with null for an empty slot. Bytes changed
  // inside the same buffer do not show here, so tests that need the contents also call
  // PrgSlotHolds or ChrSlotHolds.
  std::array<const PrgBank*, BankSlotCount> Prg{};
  std::array<const ChrBank*, BankSlotCount> Chr{};
  bool operator==(const SlotSnapshot&) const = default;
};

SlotSnapshot Snapshot(const NES& Cartridge) {
  SlotSnapshot Slots;
  for (std::size_t Index = 0; Index < BankSlotCount; ++Index) {
    Slots.Prg[Index] = Cartridge.PrgBanks[Index].get();
    Slots.Chr[Index] = Cartridge.ChrBanks[Index].get();
  }
  return Slots;
}

// A default SlotSnapshot holds only null pointers, so equality means that no PRG or CHR slot owns
// a bank.
bool AllSlotsEmpty(const NES& Cartridge) { return Snapshot(Cartridge) == SlotSnapshot{}; }

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and a
// store nothing was loaded into. Within one test the store is kept from load to load, and many
// tests depend on what an earlier load left there.
class LoaderTests : public testing::Test {
 protected:
  std::string Write(const std::string& Name, const std::vector<Byte>& Bytes) {
    const std::string FilePath = Dir.File(Name);
    WriteBytes(FilePath, Bytes);
    return FilePath;
  }

  TempFolder Dir{"nesdis-core"};
  std::unique_ptr<NES> Cartridge = std::make_unique<NES>();
  RomHeader Record;
};

// The baseline for the tests that expect empty slots after a refusal: they show something only if
// the slots start out empty.
TEST_F(LoaderTests, FreshStoreHasEmptySlotsAndNoError) {
  EXPECT_TRUE(AllSlotsEmpty(*Cartridge));
  EXPECT_EQ(Cartridge->RomError, "");
}

// Name is both the file name and the label of a failure, so it must be unique and fit for a path.
// Error is compared as exact text.
struct RefusalCase {
  const char* Name;
  std::vector<Byte> Bytes;
  const char* Error;
};

// Takes the image by value, so calls can be nested to change several bytes. At must lie inside the
// image, as nothing checks it.
std::vector<Byte> WithByte(std::vector<Byte> Bytes, std::size_t At, Byte Value) {
  Bytes[At] = Value;
  return Bytes;
}

// Cuts the image at Size, or pads it with 0xEE up to there.
std::vector<Byte> Resized(std::vector<Byte> Bytes, std::size_t Size) {
  Bytes.resize(Size, 0xEE);
  return Bytes;
}

// Needs a full 16-byte header. The 512 bytes go between the header and the banks, so the file is
// 512 longer than its counts say: 25104 instead of 24592 for one bank of each kind.
std::vector<Byte> WithTrainer(const std::vector<Byte>& Bytes) {
  std::vector<Byte> Result(Bytes.begin(), Bytes.begin() + 16);
  Result[6] |= 0x04;  // the format's trainer flag
  Result.insert(Result.end(), 512, 0x55);
  Result.insert(Result.end(), Bytes.begin() + 16, Bytes.end());
  return Result;
}

// Each refusal, in the order of the checks: a file that fails two checks names the first.
const std::vector<RefusalCase>& RefusalCases() {
  // The pairs of faults pin the order: length, magic, size, number of banks. Fifteen bytes of
  // wrong magic are too short, and 100 bytes with wrong magic are an unsupported format. 200 or
  // 255 banks in a file of the wrong size are corrupt, not too many. For the 16-bit case, 255 *
  // 24576 = 6266880 leaves 40960 modulo 65536, so the file has 40976 bytes, just what a size sum
  // kept in 16 bits would expect.
  static const std::vector<RefusalCase> Cases = {
      // clang-format off
      {"EmptyFile", {}, "File too short"},
      {"FifteenZeroBytes", std::vector<Byte>(15, 0), "File too short"},
      {"FifteenBytesWithMagic", Resized(Header(0, 0), 15), "File too short"},
      {"FifteenBytesOfWrongMagic", Resized({'n', 'e', 's', 0x1A}, 15), "File too short"},
      // clang-format on
      {"LowerCaseMagic", WithByte(WithByte(WithByte(Image(1, 1), 0, 'n'), 1, 'e'), 2, 's'),
       "Format not supported"},
      {"FourthByte1B", WithByte(Image(1, 1), 3, 0x1B), "Format not supported"},
      {"FirstByteOnly", WithByte(Image(1, 0), 0, 0x4F), "Format not supported"},
      {"WrongMagicAndWrongSize", WithByte(Resized(Image(1, 1), 100), 1, 0x00),
       "Format not supported"},
      // clang-format off
      {"OneByteShort", Resized(Image(1, 1), 24591), "File is corrupt"},
      {"OneByteTooMany", Resized(Image(1, 1), 24593), "File is corrupt"},
      {"Trainer", WithTrainer(Image(1, 1)), "File is corrupt"},
      {"HeaderOnlyButCountsSayMore", Header(200, 0), "File is corrupt"},
      // clang-format on
      {"CountsWouldWrapIn16Bits", Resized(Header(255, 255), 16 + (255 * 24576) % 65536),
       "File is corrupt"},
      {"ChrMissing", Resized(Image(1, 2), 16 + 16384 + 8192), "File is corrupt"},
  };
  return Cases;
}

TEST_F(LoaderTests, RefusalsNameTheFirstFailedCheckAndChangeNoSlot) {
  // Fills PRG slots 0 and 1 and CHR slot 0, so that a refusal which cleared or replaced a bank
  // would show.
  ASSERT_TRUE(Cartridge->LoadRom(Write("good.nes", Image(2, 1)), Record));
  const SlotSnapshot Before = Snapshot(*Cartridge);

  for (const RefusalCase& Case : RefusalCases()) {
    // Many neighbouring cases expect the same text, so without this a message left by the case
    // before could pass for a new one.
    Cartridge->RomError = "";
    EXPECT_FALSE(Cartridge->LoadRom(Write(std::string(Case.Name) + ".nes", Case.Bytes), Record))
        << Case.Name;
    EXPECT_EQ(Cartridge->RomError, Case.Error) << Case.Name;
    EXPECT_TRUE(Snapshot(*Cartridge) == Before) << Case.Name;
  }
  // The snapshots compare only addresses; this shows that the bytes behind them have survived all
  // the refusals too.
  EXPECT_TRUE(PrgSlotHolds(*Cartridge, 0, 0));
  EXPECT_TRUE(PrgSlotHolds(*Cartridge, 1, 1));
  EXPECT_TRUE(ChrSlotHolds(*Cartridge, 0, 0));
}

// The same cases with nothing loaded before. They share one store, so a bank let in by one case
// would also fail those after it.
TEST_F(LoaderTests, RefusalsOfAFreshStoreLeaveEverySlotEmpty) {
  for (const RefusalCase& Case : RefusalCases()) {
    EXPECT_FALSE(Cartridge->LoadRom(Write(std::string(Case.Name) + ".nes", Case.Bytes), Record))
        << Case.Name;
    EXPECT_EQ(Cartridge->RomError, Case.Error) << Case.Name;
    EXPECT_TRUE(AllSlotsEmpty(*Cartridge)) << Case.Name;
  }
}

TEST_F(LoaderTests, MissingFileOrFolderIsNotFound) {
  const std::string Paths[] = {
      Dir.File("missing.nes"),
      Dir.Path().string(),
      Dir.File("no-such-folder/game.nes"),
      "",
  };
  for (const std::string& FilePath : Paths) {
    // All these paths expect the same text, so it has to be set anew by each load.
    Cartridge->RomError = "";
    EXPECT_FALSE(Cartridge->LoadRom(FilePath, Record)) << FilePath;
    EXPECT_EQ(Cartridge->RomError, "File not found") << FilePath;
  }
  EXPECT_TRUE(AllSlotsEmpty(*Cartridge));

  // A folder is refused even when its name looks like an image.
  std::filesystem::create_directory(Dir.File("folder.nes"));
  EXPECT_FALSE(Cartridge->LoadRom(Dir.File("folder.nes"), Record));
  EXPECT_EQ(Cartridge->RomError, "File not found");
}

// A FIFO would hold the Load until something wrote to it, and a device is no image either: both
// are refused at once, as files that cannot be opened. A hang ends the test by the alarm.
TEST_F(LoaderTests, AnythingButARegularFileIsRefusedAtOnce) {
  ASSERT_TRUE(Cartridge->LoadRom(Write("first.nes", Image(1, 0)), Record));
  const SlotSnapshot Before = Snapshot(*Cartridge);
  const std::string Fifo = Dir.File("fifo.nes");
  // Fatal on failure: a path that does not exist gives the same "File not found", so without the
  // FIFO the loop would pass and prove nothing.
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(Fifo, Dir.File("link-to-fifo.nes"));

  // The link shows that the kind of its target counts. /dev/null would read as an empty file and
  // /dev/zero would never end, if they were opened and read.
  for (const std::string& FilePath :
       {Fifo, Dir.File("link-to-fifo.nes"), std::string("/dev/null"), std::string("/dev/zero")}) {
    Cartridge->RomError = "";
    // SIGALRM is left at its default action, which ends the whole test program and not just this
    // test. alarm(0) below cancels it, or it would go off in a later test.
    alarm(10);
    EXPECT_FALSE(Cartridge->LoadRom(FilePath, Record)) << FilePath;
    alarm(0);
    EXPECT_EQ(Cartridge->RomError, "File not found") << FilePath;
  }
  EXPECT_TRUE(Snapshot(*Cartridge) == Before);
  // The refusal must leave the FIFO itself in place, neither removed nor replaced by a file.
  EXPECT_TRUE(std::filesystem::is_fifo(Fifo));
}

TEST_F(LoaderTests, ExactSizeIsAcceptedAndBanksLandInTheirSlots) {
  const std::vector<Byte> Bytes = Image(2, 3);
  // 57360 bytes. Checks the helper first, so that a wrongly built image is not taken for a fault
  // of the load.
  ASSERT_EQ(Bytes.size(), 16u + 2 * 16384 + 3 * 8192);
  ASSERT_TRUE(Cartridge->LoadRom(Write("game.nes", Bytes), Record));
  EXPECT_EQ(Cartridge->RomError, "");

  for (std::size_t Bank = 0; Bank < 2; ++Bank) EXPECT_TRUE(PrgSlotHolds(*Cartridge, Bank, Bank));
  for (std::size_t Bank = 0; Bank < 3; ++Bank) EXPECT_TRUE(ChrSlotHolds(*Cartridge, Bank, Bank));
  // Slots past the image's counts stay null, from 2 on for PRG and from 3 on for CHR.
  for (std::size_t Slot = 2; Slot < BankSlotCount; ++Slot)
    EXPECT_FALSE(Cartridge->PrgBanks[Slot]) << Slot;
  for (std::size_t Slot = 3; Slot < BankSlotCount; ++Slot)
    EXPECT_FALSE(Cartridge->ChrBanks[Slot]) << Slot;

  // PRG bank 0 begins at file offset 16 and ends at 16399.
  ASSERT_TRUE(Cartridge->PrgBanks[0]);
  // Compared with the file's own bytes instead of PatternByte, so this holds even if the helpers
  // were wrong in the same way twice. The last byte is at 16 + 16384 - 1 = 16399.
  EXPECT_EQ((*Cartridge->PrgBanks[0])[0], Bytes[16]);
  EXPECT_EQ((*Cartridge->PrgBanks[0])[PrgBankSize - 1], Bytes[16399]);
}

// 16 + 16384 + 8192 = 24592, the one size accepted for these counts: the refusal cases cover 24591
// and 24593.
TEST_F(LoaderTests, OnePrgAndOneChrBankAtExactly24592Bytes) {
  const std::vector<Byte> Bytes = Image(1, 1);
  ASSERT_EQ(Bytes.size(), 24592u);
  ASSERT_TRUE(Cartridge->LoadRom(Write("one.nes", Bytes), Record));
  EXPECT_TRUE(PrgSlotHolds(*Cartridge, 0, 0));
  EXPECT_TRUE(ChrSlotHolds(*Cartridge, 0, 0));
  EXPECT_FALSE(Cartridge->PrgBanks[1]);
  EXPECT_FALSE(Cartridge->ChrBanks[1]);
}

TEST_F(LoaderTests, HeaderRecordReceivesTheSixteenHeaderBytes) {
  std::vector<Byte> Bytes = Image(1, 2);
  // Bytes 6 to 15 become 0xA6 to 0xAF, all different, so a shifted or swapped copy shows. Flags[0]
  // is file byte 6. The counts in bytes 4 and 5 stay as they were.
  for (std::size_t At = 6; At < 16; ++At) Bytes[At] = static_cast<Byte>(0xA0 + At);
  ASSERT_TRUE(Cartridge->LoadRom(Write("header.nes", Bytes), Record));

  const std::array<std::uint8_t, 4> Magic{0x4E, 0x45, 0x53, 0x1A};
  EXPECT_EQ(Record.Magic, Magic);
  EXPECT_EQ(Record.PrgCount, 1);
  EXPECT_EQ(Record.ChrCount, 2);
  for (std::size_t At = 0; At < Record.Flags.size(); ++At)
    EXPECT_EQ(Record.Flags[At], 0xA6 + At) << At;
}

TEST_F(LoaderTests, HeaderBytesSixToFifteenHaveNoInfluence) {
  const std::vector<std::vector<Byte>> Fillers = {
      // clang-format off
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // trainer flag, without a trainer
      {0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0x12, 0x34, 'D', 'i', 's', 'k', 'D', 'u', 'd', 'e'},
      // clang-format on
  };
  for (const std::vector<Byte>& Filler : Fillers) {
    // A new store for each filler: a successful load keeps an older message, so the empty RomError
    // below could not be expected after the refusal that ends the previous round.
    const auto Fresh = std::make_unique<NES>();
    std::vector<Byte> Bytes = Image(1, 1);
    std::copy(Filler.begin(), Filler.end(), Bytes.begin() + 6);
    EXPECT_TRUE(Fresh->LoadRom(Write("filler.nes", Bytes), Record)) << int(Filler[0]);
    EXPECT_TRUE(PrgSlotHolds(*Fresh, 0, 0));
    EXPECT_EQ(Fresh->RomError, "");

    // The same filler in a file of the wrong size changes nothing about the refusal either.
    Bytes.push_back(0);
    // The banks are now followed by one byte too many, 24593 in all, and the trainer flag does not
    // make up for a wrong size.
    EXPECT_FALSE(Fresh->LoadRom(Write("filler-long.nes", Bytes), Record));
    EXPECT_EQ(Fresh->RomError, "File is corrupt");
  }
}

TEST_F(LoaderTests, HeaderOnlyImageIsAcceptedAndChangesNoSlot) {
  // With both counts zero the expected size is just the 16 header bytes, so this file passes the
  // size check.
  std::vector<Byte> Bytes = Header(0, 0);
  for (std::size_t At = 6; At < 16; ++At) Bytes[At] = 0x5A;
  const std::string FilePath = Write("empty.nes", Bytes);

  EXPECT_TRUE(Cartridge->LoadRom(FilePath, Record));
  EXPECT_TRUE(AllSlotsEmpty(*Cartridge));
  EXPECT_EQ(Record.PrgCount, 0);

  ASSERT_TRUE(Cartridge->LoadRom(Write("game.nes", Image(2, 2)), Record));
  const SlotSnapshot Before = Snapshot(*Cartridge);
  // Now over a filled store: an image without banks succeeds, but empties nothing.
  EXPECT_TRUE(Cartridge->LoadRom(FilePath, Record));
  EXPECT_TRUE(Snapshot(*Cartridge) == Before);
  EXPECT_TRUE(PrgSlotHolds(*Cartridge, 1, 1));
}

TEST_F(LoaderTests, SmallerImageLeavesTheEarlierUpperBanks) {
  ASSERT_TRUE(Cartridge->LoadRom(Write("big.nes", Image(2, 2, 0)), Record));
  // Seed 5 gives the small image patterns found nowhere in the first one, so slot 0 shows which
  // image it came from.
  ASSERT_TRUE(Cartridge->LoadRom(Write("small.nes", Image(1, 1, 5)), Record));

  EXPECT_TRUE(PrgSlotHolds(*Cartridge, 0, 5));  // the second image's bank
  EXPECT_TRUE(ChrSlotHolds(*Cartridge, 0, 5));
  // A load replaces only as many slots as the image has banks, so filled slots do not tell how
  // many banks the latest image has.
  EXPECT_TRUE(PrgSlotHolds(*Cartridge, 1, 1));  // still the first image's second bank
  EXPECT_TRUE(ChrSlotHolds(*Cartridge, 1, 1));
  EXPECT_FALSE(Cartridge->PrgBanks[2]);
}

// RomError is written by refusals and not cleared by success, so a caller must go by the result of
// LoadRom and not by the text. A later refusal does replace it.
TEST_F(LoaderTests, SuccessKeepsTheMessageOfAnEarlierRefusal) {
  EXPECT_FALSE(Cartridge->LoadRom(Dir.File("missing.nes"), Record));
  EXPECT_TRUE(Cartridge->LoadRom(Write("good.nes", Image(1, 0)), Record));
  EXPECT_EQ(Cartridge->RomError, "File not found");

  EXPECT_FALSE(Cartridge->LoadRom(Write("short.nes", {0x4E}), Record));
  EXPECT_TRUE(Cartridge->LoadRom(Write("good.nes", Image(1, 0)), Record));
  EXPECT_EQ(Cartridge->RomError, "File too short");
}

TEST_F(LoaderTests, MoreThan128BanksAreRefusedWithoutTouchingASlot) {
  ASSERT_TRUE(Cartridge->LoadRom(Write("good.nes", Image(1, 1)), Record));
  const SlotSnapshot Before = Snapshot(*Cartridge);

  struct TooMany {
    Byte Prg;
    Byte Chr;
  };
  // PRG over the limit, CHR over the limit, and CHR over it beside a valid PRG count. In the last
  // case the one PRG bank must not be placed before the CHR count is checked.
  for (const TooMany Counts : {TooMany{129, 0}, TooMany{0, 129}, TooMany{1, 255}}) {
    std::vector<Byte> Bytes = Header(Counts.Prg, Counts.Chr);
    // The size matches the counts exactly, 2113552 bytes for 129 PRG banks, so the size check
    // passes and only the number of banks is left to refuse.
    Bytes.resize(16 + std::size_t{Counts.Prg} * PrgBankSize + std::size_t{Counts.Chr} * ChrBankSize,
                 0x77);
    EXPECT_FALSE(Cartridge->LoadRom(Write("many.nes", Bytes), Record)) << int(Counts.Prg);
    EXPECT_EQ(Cartridge->RomError, "Too many banks") << int(Counts.Prg) << " " << int(Counts.Chr);
    EXPECT_TRUE(Snapshot(*Cartridge) == Before);
  }
  EXPECT_TRUE(PrgSlotHolds(*Cartridge, 0, 0));
}

// The limit itself is allowed. The 128 written here has to stay equal to BankSlotCount: with more
// slots the loop would find empty ones, and with fewer the load would be refused.
TEST_F(LoaderTests, ExactlyTheSlotCountFillsEverySlot) {
  ASSERT_TRUE(Cartridge->LoadRom(Write("full.nes", Image(128, 128)), Record));
  for (std::size_t Slot = 0; Slot < BankSlotCount; ++Slot) {
    EXPECT_TRUE(PrgSlotHolds(*Cartridge, Slot, Slot));
    EXPECT_TRUE(ChrSlotHolds(*Cartridge, Slot, Slot));
  }
}

TEST_F(LoaderTests, PlacedBankShowsAtC000AndNothingBelow) {
  const std::vector<Byte> Bytes = Image(2, 0);
  ASSERT_TRUE(Cartridge->LoadRom(Write("game.nes", Bytes), Record));
  ASSERT_TRUE(Cartridge->PrgBanks[0]);
  const auto Cpu = MakeCpu();
  // The 16384 bytes of the bank cover $C000 to $FFFF, so offset 0 shows at the first address and
  // offset 0x3FFF at the last.
  Cpu->PlaceBank(*Cartridge->PrgBanks[0]);
  EXPECT_EQ(Cpu->ReadByte(0xC000), Bytes[16]);
  EXPECT_EQ(Cpu->ReadByte(0xFFFF), Bytes[16399]);
  // ASSERT stops at the first wrong byte, where EXPECT could print up to 49152 failures.
  for (int At = 0; At < 0xC000; ++At) ASSERT_EQ(Cpu->ReadByte(static_cast<Address>(At)), 0) << At;
}

}  // namespace
