// Writes the seed corpus of the fuzz targets: SeedCorpus OUTDIR [FIXTURE-FOLDER...]
// OUTDIR/FuzzLoadRom gets whole image files (edge sizes, bad identification bytes, odd
// counts), OUTDIR/FuzzLoad gets PRG banks (and pairs of banks for two Loads in a row), and
// OUTDIR/FuzzBankSource the same banks.
// OUTDIR/FuzzCartridge gets whole cartridges of several mappers, with a trainer and trailing
// bytes. Any *.nes image found in the fixture folders is added to all; missing folders are
// skipped.
// OUTDIR/FuzzCodeDataLog, FuzzMesenLabels and FuzzFceuxNames get emulator files of each
// layout and kind of line, behind the byte that chooses the image's sizes or the bank.
// OUTDIR/FuzzListingIndex gets pieces of listings as the view shows them, edited or not.
// OUTDIR/FuzzBoard gets write sequences for the board model, per family of board.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Banks.h"

namespace {

namespace Fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Bank sizes of the iNES format, without the 16-byte header. An image with one bank of each kind
// is 16 + 16384 + 8192 = 24592 bytes long, the number in several seed names below.
constexpr std::size_t PrgSize = 16384;
constexpr std::size_t ChrSize = 8192;
// Limit for fixture images copied whole into FuzzLoadRom; the seeds built here are not measured
// against it. Two PRG banks alone make 32784 bytes and fit, two PRG banks with one CHR bank make
// 40976 and do not.
constexpr std::size_t LoadRomMaxLength = 40000;

// Replaces a file of the same name. The folder must exist already, since an output stream creates
// none. An open that failed leaves the stream in a failed state, so the one test after the write
// catches it too, and the program ends with status 1 at the first such seed.
void Write(const Fs::path& FilePath, const Bytes& Content) {
  std::ofstream Out(FilePath, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Content.data()),
            static_cast<std::streamsize>(Content.size()));
  if (!Out) {
    std::fprintf(stderr, "cannot write %s\n", FilePath.string().c_str());
    std::exit(1);
  }
}

// Joins the pieces with nothing between them, so whoever reads the seed has to find the border by
// length. The arguments stay as they are, because the work is done on a copy.
Bytes Concat(const Bytes& First, const Bytes& Second) {
  Bytes Joined(First);
  Joined.insert(Joined.end(), Second.begin(), Second.end());
  return Joined;
}

// Cuts as well as pads. The four identification bytes resized to 15 get eleven bytes of 0x5A, one
// short of a full header; 24592 bytes resized to 24591 lose their last byte.
Bytes Resized(Bytes Content, std::size_t Size) {
  Content.resize(Size, 0x5A);
  return Content;
}

// Seeds for the checks on a whole image. The bank counts given to WithParts need not match the
// parts given with them, which is how a header can promise more banks than the file holds.
void WriteLoadRomSeeds(const Fs::path& Folder) {
  const BankBytes Example = SmallProgramBank();
  const BankBytes Chr(ChrSize, 0x3C);
  const Bytes Prg1Chr1 = InesImage::WithParts(1, 1, {Example, Bytes(Chr)}).Bytes();
  // Built without parts, so that what is appended below follows the header in file order: trainer,
  // PRG bank, CHR bank.
  Bytes Trainer = InesImage::WithParts(1, 1).Bytes();
  // Bit 2 of header byte 6 announces a trainer, 512 bytes between the header and the first PRG
  // bank. Flag and bytes belong together: without the flag the 0x77 bytes would count as the start
  // of the PRG bank.
  Trainer[6] = 0x04;
  Trainer.insert(Trainer.end(), 512, 0x77);
  Trainer.insert(Trainer.end(), Example.begin(), Example.end());
  Trainer.insert(Trainer.end(), Chr.begin(), Chr.end());
  Bytes OtherFlags = InesImage::WithParts(1, 0, {Example}).Bytes();
  // Fills the header after the two bank counts. Byte 6 becomes 0xF7 and byte 14 becomes 0xFF; at
  // byte 15 the sum is 0x100, which the cast turns into 0. Since 0xF7 has bit 2 set, this header
  // announces a trainer that the image does not have.
  for (std::size_t I = 6; I < 16; ++I) OtherFlags[I] = static_cast<std::uint8_t>(0xF1 + I);
  Bytes LowerCase = InesImage::WithParts(1, 0, {Example}).Bytes();
  LowerCase[0] = 'n';
  LowerCase[1] = 'e';
  LowerCase[2] = 's';
  Bytes Magic1B = InesImage::WithParts(1, 0, {Example}).Bytes();
  // Only the fourth identification byte is wrong here, by one, while the seed before has the first
  // three wrong and this one right.
  Magic1B[3] = 0x1B;

  // The first of each pair becomes the file name, so names must differ within a folder or the
  // later seed replaces the earlier.
  const std::vector<std::pair<const char*, Bytes>> Seeds = {
      // clang-format off
      {"empty", {}},
      {"magic-only-15", Resized({'N', 'E', 'S', 0x1A}, 15)},
      {"header-only-no-banks", InesImage::WithParts(0, 0).Bytes()},
      {"lower-case-magic", LowerCase},
      {"magic-1b", Magic1B},
      {"prg1-chr1-24592", Prg1Chr1},
      {"prg1-chr1-24591", Resized(Prg1Chr1, 24591)},
      {"prg1-chr1-24593", Resized(Prg1Chr1, 24593)},
      {"prg1-chr1-trainer", Trainer},
      {"prg1-other-flags", OtherFlags},
      {"prg1-nops", InesImage::WithParts(1, 0, {NopBank()}).Bytes()},
      {"prg2", InesImage::WithParts(2, 0, {Example, NopBank()}).Bytes()},
      {"chr1-only", InesImage::WithParts(0, 1, {Bytes(Chr)}).Bytes()},
      {"chr4-only", InesImage::WithParts(0, 4, {Bytes(Chr), Bytes(Chr), Bytes(Chr), Bytes(Chr)}).Bytes()},
      {"prg129-header", InesImage::WithParts(129, 0).Bytes()},
      {"prg255-chr255-header", InesImage::WithParts(255, 255).Bytes()},
      {"prg1-chr129-short", InesImage::WithParts(1, 129, {Example}).Bytes()},
      // clang-format on
  };
  for (const auto& [Name, Content] : Seeds) Write(Folder / Name, Content);
}

// These seeds are bare banks without a header. main calls this for two folders, which therefore
// get the same built seeds.
void WriteLoadSeeds(const Fs::path& Folder) {
  const BankBytes Example = SmallProgramBank();
  BankBytes NopsFromC000 = NopBank();
  SetVectors(NopsFromC000, 0xC000, 0xC000, 0xC000);
  BankBytes Zeros = FilledBank(0);
  BankBytes SelfBranches = FilledBank(0x10);  // BPL to the next instruction, all the way up
  // Clears every second byte, so that the bank becomes pairs of 0x10 and 0x00: a branch opcode and
  // a distance of zero, which leads to the instruction right after it.
  for (std::size_t Offset = 1; Offset < SelfBranches.size(); Offset += 2) SelfBranches[Offset] = 0;
  // Sixteen bytes only, so this seed is far shorter than a bank.
  const Bytes ShortProgram = {0xA9, 0x00, 0xD0, 0x04, 0xF0, 0x02, 0x20, 0x00,
                              0xC0, 0x18, 0x90, 0xF4, 0x4C, 0x00, 0x80, 0x60};

  // In the "two-loads" seeds the order of the halves matters, as the second bank is meant to be
  // loaded after the first. Each ScrambledBank call in this program has a first argument of its
  // own, 1 to 6 here and 7 to 11 in the cartridges; a new seed should take an unused one.
  const std::vector<std::pair<const char*, Bytes>> Seeds = {
      // clang-format off
      {"example", Example},
      {"short-program", ShortProgram},
      {"zeros", Zeros},
      {"nops", NopBank()},
      {"nops-from-c000", NopsFromC000},
      {"vectors-0000", VectorBank(0x0000, 0x0000, 0x0000)},
      {"vectors-bfff", VectorBank(0xBFFF, 0xBFFF, 0xBFFF)},
      {"vectors-ffff", VectorBank(0xFFFF, 0xFFFF, 0xFFFF)},
      {"vectors-mixed", VectorBank(0x0000, 0xFFFF, 0xBFFF)},
      {"branch-chain-13", BranchChainBank(13)},
      {"branch-chain-15", BranchChainBank(15)},
      {"nops-wrapping-past-the-start", NopsWrappingPastTheStartBank()},
      {"wrapped-loop", WrappedLoopBank()},
      {"self-calling", SelfCallingBank()},
      {"flag-turn", FlagTurnBank()},
      {"self-branches", SelfBranches},
      {"branch-heavy-1", ScrambledBank(1, {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0})},
      {"branch-heavy-2", ScrambledBank(2, {0x10, 0x30, 0xD0, 0xF0, 0xA9, 0x18, 0x38, 0xB8})},
      {"jumps-and-calls", ScrambledBank(3, {0x20, 0x4C, 0x60, 0x40, 0xD0, 0x6C})},
      {"scrambled", ScrambledBank(4)},
      {"two-loads-example-nops", Concat(Example, NopBank())},
      // clang-format on
      {"two-loads-flags-carried", Concat(ScrambledBank(5, {0x69, 0xA9, 0x29, 0x09, 0xB8}),
                                         ScrambledBank(6, {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0}))},
      {"two-loads-chain-wrapped", Concat(BranchChainBank(15), WrappedLoopBank())},
  };
  for (const auto& [Name, Content] : Seeds) Write(Folder / Name, Content);
}

// Limit for fixture images copied whole into FuzzCartridge. Four PRG banks and one CHR bank make
// 16 + 65536 + 8192 = 73744 bytes and still fit.
constexpr std::size_t CartridgeMaxLength = 74000;

// Whole cartridges: the reader and the analysis see every layout family.
void WriteCartridgeSeeds(const Fs::path& Folder) {
  const BankBytes Example = SmallProgramBank();
  // Puts the low four bits of the mapper number into the upper half of byte 6 and the high four
  // bits into the upper half of byte 7. Mapper 99 is 0x63, so byte 6 gains 0x30 and byte 7 becomes
  // 0x60. The flags in the lower half of byte 6 are kept, while byte 7 is overwritten whole.
  const auto WithMapper = [](Bytes Image, unsigned Mapper) {
    Image[6] = static_cast<std::uint8_t>(Image[6] | (Mapper & 0x0F) << 4);
    Image[7] = static_cast<std::uint8_t>(Mapper & 0xF0);
    return Image;
  };
  Bytes Trainer = InesImage::WithParts(1, 0, {Example}).Bytes();
  Trainer[6] = 0x04;
  // This image already holds its PRG bank, so the trainer has to be inserted behind the 16 header
  // bytes, moving the bank back by 512.
  Trainer.insert(Trainer.begin() + 16, 512, 0x77);
  Bytes Trailing = InesImage::WithParts(1, 0, {Example}).Bytes();
  // The bank counts in the header stay the same, which leaves these 100 bytes outside anything the
  // header accounts for.
  Trailing.insert(Trailing.end(), 100, 0x42);
  const std::vector<std::pair<const char*, Bytes>> Seeds = {
      // clang-format off
      {"nrom16", InesImage::WithParts(1, 0, {Example}).Bytes()},
      {"nrom32", InesImage::WithParts(2, 0, {NopBank(), Example}).Bytes()},
      {"uxrom", WithMapper(InesImage::WithParts(4, 0, {Example, ScrambledBank(7), NopBank(), Example}).Bytes(), 2)},
      {"mmc3", WithMapper(InesImage::WithParts(4, 0, {ScrambledBank(8), ScrambledBank(9), NopBank(), Example}).Bytes(), 4)},
      {"axrom", WithMapper(InesImage::WithParts(4, 0, {NopBank(), Example, ScrambledBank(10), Example}).Bytes(), 7)},
      {"unknown-mapper", WithMapper(InesImage::WithParts(2, 0, {ScrambledBank(11), Example}).Bytes(), 99)},
      {"trainer", Trainer},
      {"trailing", Trailing},
      // clang-format on
  };
  for (const auto& [Name, Content] : Seeds) Write(Folder / Name, Content);
}

// Adds no terminating zero. A literal passed here would end at its first zero byte, because it
// becomes a std::string on the way.
Bytes Text(const std::string& Characters) { return Bytes(Characters.begin(), Characters.end()); }

// The first byte chooses the sizes of the image (see FuzzCodeDataLog.cpp); the log follows.
void WriteCodeDataLogSeeds(const Fs::path& Folder) {
  Bytes Mixed;
  // The factor is odd, so the 96 values, taken modulo 256, all differ: index 8 gives 232 and index
  // 9 gives 261 - 256 = 5.
  for (int Index = 0; Index < 96; ++Index) Mixed.push_back(static_cast<std::uint8_t>(Index * 29));
  Bytes Mesen2 = Text("CDLv2");
  // This layout has nine bytes, the five characters and the four added next, before the 64 bytes
  // taken from Mixed.
  Mesen2.insert(Mesen2.end(), {0x78, 0x56, 0x34, 0x12});
  Mesen2.insert(Mesen2.end(), Mixed.begin(), Mixed.begin() + 64);
  // Three seeds carry the same 96 bytes and differ only in the first one, so they show what the
  // choice of image changes. The braces around 0x00 make a vector of one zero byte: "empty" is a
  // choice with no log behind it.
  const std::vector<std::pair<const char*, Bytes>> Seeds = {
      // clang-format off
      {"prg-alone", Concat({0x00}, Mixed)},
      {"prg-and-chr", Concat({0x01}, Mixed)},
      {"mesen2", Concat({0x02}, Mesen2)},
      {"another-image", Concat({0x03}, Mixed)},
      {"empty", {0x00}},
      // clang-format on
  };
  for (const auto& [Name, Content] : Seeds) Write(Folder / Name, Content);
}

void WriteMesenLabelSeeds(const Fs::path& Folder) {
  const std::vector<std::pair<const char*, std::string>> Seeds = {
      {"every-space",
       "P:C123:Reset:the entry: with a colon\nand a second line\n"
       "P:0010-001F:Table\r\nR:00D7:PlayerX\rS:0010::a comment alone\nG:2000:PpuCtrl\n"
       "W:0002:Work:two\\nlines\nNesPrgRom:0100:Mesen2\nNesInternalRam:0300:Buffer\n"},
      {"names-ca65-refuses",
       "P:0000:lda\nP:0001:1up\nP:0002:@local\nP:0003:a b\nP:0004:x\nP:0005:lda\n"},
      {"broken-lines", "X:1:a\nP:zz:b\nP:0040-0030:c\nP:0050\nP:0060::\n:::\nP:1-2-3:d\n"},
  };
  for (const auto& [Name, Content] : Seeds) Write(Folder / Name, Text(Content));
}

// The first byte is the bank of the file, 0xFF for the RAM file.
void WriteFceuxNameSeeds(const Fs::path& Folder) {
  const std::vector<std::pair<const char*, Bytes>> Seeds = {
      {"bank-1",
       Concat({0x01}, Text("$C000#Reset#the entry\n\\second line\n\\   \n$8010/10#Table#\n"
                           "$C000#Again#\n$C002##  comment alone  \n$0300#InRam#\n$#x#\n"))},
      {"ram", Concat({0xFF}, Text("$00D7#PlayerX#\n$08D7#Mirror#\n$2000#PpuCtrl#\n$6010#Save#\n"
                                  "$8000#InBank#\n$0010#lda#\n"))},
  };
  for (const auto& [Name, Content] : Seeds) Write(Folder / Name, Content);
}

// Reads through buffer iterators, which skip no white space. A file that cannot be opened comes
// back as an empty vector.
Bytes ReadFile(const Fs::path& FilePath) {
  std::ifstream In(FilePath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void AddFixtureImages(const Fs::path& FixtureFolder, const Fs::path& Out) {
  // With an error code to fill, is_directory answers false for a missing folder instead of
  // throwing.
  std::error_code Missing;
  if (!Fs::is_directory(FixtureFolder, Missing)) return;
  std::vector<Fs::path> Images;
  for (const auto& Entry : Fs::recursive_directory_iterator(FixtureFolder))
    if (Entry.is_regular_file() && Entry.path().extension() == ".nes")
      Images.push_back(Entry.path());
  // A directory is walked in no set order. Sorting fixes the order of writing, and so also which
  // image stays when two in different subfolders share a name: the one whose path sorts last.
  std::sort(Images.begin(), Images.end());
  for (const Fs::path& ImagePath : Images) {
    const Bytes Image = ReadFile(ImagePath);
    // The prefix keeps fixtures from replacing seeds built above, none of which begins with it.
    const std::string Name = "fixture-" + ImagePath.stem().string();
    if (Image.size() <= LoadRomMaxLength) Write(Out / "FuzzLoadRom" / Name, Image);
    if (Image.size() <= CartridgeMaxLength) Write(Out / "FuzzCartridge" / Name, Image);
    // An image too long for both limits can still give its first bank. The length test comes first
    // because it also covers reading byte 4, the number of PRG banks; with a count of zero, the
    // bytes after the header are no PRG bank.
    if (Image.size() >= 16 + PrgSize && Image[4] > 0)
      for (const char* Target : {"FuzzLoad", "FuzzBankSource"})
        Write(Out / Target / Name, Bytes(Image.begin() + 16, Image.begin() + 16 + PrgSize));
  }
}

// Every operand form, labels by address and by name, data, and lines a user typed.
void WriteListingSeeds(const Fs::path& Out) {
  const std::pair<const char*, std::string_view> Seeds[] = {
      {"program",
       "C000:\tSEI\n\tLDX #$FF\n\tTXS\n\tJSR C010\nC007:\tDEX\n\tBNE C007\n"
       "C00A:\tJMP C00A\n\t.DB 00\n\t.DB 00\n\t.DB 00\nC010:\tLDA #$00\n"
       "\tBEQ C016\n\t.DB EA\n\t.DB EA\nC016:\tRTS\n"},
      {"forms",
       "\tLDA <$10\n\tLDA 10, X\n\tLDX 10, Y\n\tLDA (10, X)\n\tLDA (10), Y\n"
       "\tLDA $2002\n\tSTA $0300, X\n\tLDA $C5F5, Y\n\tJMP ($FFFC)\n\tASL A\n"
       "\tKIL\n\tTOP $1234, X\n\tDOP #$12\r\n"},
      {"edited", "Reset:\n\tBNE Reset\nFFF8:\tJSR C000\n\n; a note\nC000:\tNOP\n\tLDXx #$12\n"},
  };
  for (const auto& [Name, Text] : Seeds) Write(Out / Name, Bytes(Text.begin(), Text.end()));
}

// Per board family, writes as its programs make them: a latch, MMC1's reset and five serial
// writes, MMC3's select and data, MMC5's mode and banks, FME-7's command and parameter, Action
// 53's register number and value; the record is address (low, high), value, ROM byte, flags.
void WriteBoardSeeds(const Fs::path& Folder) {
  using Record = std::array<std::uint8_t, 5>;
  const auto Seed = [](std::uint8_t Row, std::uint8_t Size, std::initializer_list<Record> Records) {
    Bytes Input{Row, Size};
    for (const Record& Each : Records) Input.insert(Input.end(), Each.begin(), Each.end());
    return Input;
  };
  // Rows by their place in the board table: 0 NROM, 1 MMC1, 2 UxROM, 4 MMC3, 5 MMC5, 20 Action 53,
  // 24 BNROM, 31 FME-7.
  const std::vector<std::pair<const char*, Bytes>> Seeds = {
      // clang-format off
      {"nrom", Seed(0, 1, {})},
      {"uxrom-latch", Seed(2, 7, {{0x03, 0xFE, 3, 3, 0}, {0x00, 0x80, 5, 1, 0}, {0x00, 0xC0, 0, 0, 1}})},
      {"mmc1-serial", Seed(1, 15, {{0x00, 0x80, 0x80, 0, 0}, {0x00, 0xE0, 1, 0, 0}, {0x00, 0xE0, 1, 0, 0},
                                   {0x00, 0xE0, 0, 0, 0}, {0x00, 0xE0, 0, 0, 0}, {0x00, 0xE0, 0, 0, 0},
                                   {0x00, 0x80, 0, 0, 1}})},
      {"mmc3-select", Seed(4, 3, {{0x00, 0x80, 6, 0, 0}, {0x01, 0x80, 2, 0, 0}, {0x00, 0x80, 0x47, 0, 0},
                                  {0x01, 0x80, 3, 0, 0}, {0x00, 0x80, 0, 0, 1}, {0x01, 0x80, 1, 0, 0}})},
      {"mmc5-modes", Seed(5, 7, {{0x00, 0x51, 3, 0, 0}, {0x14, 0x51, 0x82, 0, 0}, {0x16, 0x51, 0x04, 0, 0},
                                 {0x00, 0x51, 1, 0, 0}})},
      {"action53", Seed(20, 15, {{0x00, 0x50, 0x80, 0, 0}, {0x00, 0x80, 0x3C, 0, 0}, {0x00, 0x50, 0x81, 0, 0},
                                 {0x00, 0x80, 7, 0, 0}, {0x00, 0x50, 0x01, 0, 0}, {0x00, 0xC0, 2, 0, 0}})},
      {"bnrom-conflict", Seed(24, 7, {{0x00, 0x80, 0, 0, 2}, {0x01, 0xFE, 3, 1, 0}, {0xFD, 0x7F, 2, 0, 0}})},
      {"fme7", Seed(31, 15, {{0x00, 0x80, 9, 0, 0}, {0x00, 0xA0, 4, 0, 0}, {0x00, 0x80, 0x0B, 0, 0},
                             {0x00, 0xA0, 0, 0, 1}})},
      // clang-format on
  };
  for (const auto& [Name, Input] : Seeds) Write(Folder / Name, Input);
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount < 2) {
    std::fprintf(stderr, "usage: SeedCorpus OUTDIR [FIXTURE-FOLDER...]\n");
    return 2;
  }
  const Fs::path Out = Arguments[1];
  // Written afresh each time, so that a seed dropped from this list does not linger.
  for (const char* Target :
       {"FuzzLoadRom", "FuzzLoad", "FuzzBankSource", "FuzzCartridge", "FuzzListingIndex",
        "FuzzCodeDataLog", "FuzzMesenLabels", "FuzzFceuxNames", "FuzzBoard"}) {
    Fs::remove_all(Out / Target);
    Fs::create_directories(Out / Target);
  }
  WriteLoadRomSeeds(Out / "FuzzLoadRom");
  WriteLoadSeeds(Out / "FuzzLoad");
  WriteLoadSeeds(Out / "FuzzBankSource");
  WriteCartridgeSeeds(Out / "FuzzCartridge");
  WriteCodeDataLogSeeds(Out / "FuzzCodeDataLog");
  WriteMesenLabelSeeds(Out / "FuzzMesenLabels");
  WriteFceuxNameSeeds(Out / "FuzzFceuxNames");
  WriteListingSeeds(Out / "FuzzListingIndex");
  WriteBoardSeeds(Out / "FuzzBoard");
  for (int Index = 2; Index < ArgumentCount; ++Index) AddFixtureImages(Arguments[Index], Out);
  return 0;
}
