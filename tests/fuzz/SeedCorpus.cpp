// Writes the seed corpus of the fuzz targets: SeedCorpus OUTDIR [FIXTURE-FOLDER...]
// OUTDIR/FuzzLoadRom gets whole image files (edge sizes, bad identification bytes, odd
// counts), OUTDIR/FuzzLoad gets PRG banks (and pairs of banks for two Loads in a row),
// OUTDIR/FuzzListingIndex pieces of listings as the view shows them, edited or not.
// Any *.nes image found in the fixture folders is added to both; missing folders are skipped.

#include <algorithm>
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

constexpr std::size_t PrgSize = 16384;
constexpr std::size_t ChrSize = 8192;
constexpr std::size_t LoadRomMaxLength = 40000;

void Write(const Fs::path& FilePath, const Bytes& Content) {
  std::ofstream Out(FilePath, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Content.data()),
            static_cast<std::streamsize>(Content.size()));
  if (!Out) {
    std::fprintf(stderr, "cannot write %s\n", FilePath.string().c_str());
    std::exit(1);
  }
}

Bytes Concat(const Bytes& First, const Bytes& Second) {
  Bytes Joined(First);
  Joined.insert(Joined.end(), Second.begin(), Second.end());
  return Joined;
}

Bytes Resized(Bytes Content, std::size_t Size) {
  Content.resize(Size, 0x5A);
  return Content;
}

void WriteLoadRomSeeds(const Fs::path& Folder) {
  const BankBytes Example = SmallProgramBank();
  const BankBytes Chr(ChrSize, 0x3C);
  const Bytes Prg1Chr1 = ImageFile(1, 1, {Example, Bytes(Chr)});
  Bytes Trainer = ImageFile(1, 1);
  Trainer[6] = 0x04;
  Trainer.insert(Trainer.end(), 512, 0x77);
  Trainer.insert(Trainer.end(), Example.begin(), Example.end());
  Trainer.insert(Trainer.end(), Chr.begin(), Chr.end());
  Bytes OtherFlags = ImageFile(1, 0, {Example});
  for (std::size_t I = 6; I < 16; ++I) OtherFlags[I] = static_cast<std::uint8_t>(0xF1 + I);
  Bytes LowerCase = ImageFile(1, 0, {Example});
  LowerCase[0] = 'n';
  LowerCase[1] = 'e';
  LowerCase[2] = 's';
  Bytes Magic1B = ImageFile(1, 0, {Example});
  Magic1B[3] = 0x1B;

  const std::vector<std::pair<const char*, Bytes>> Seeds = {
      {"empty", {}},
      {"magic-only-15", Resized({'N', 'E', 'S', 0x1A}, 15)},
      {"header-only-no-banks", ImageFile(0, 0)},
      {"lower-case-magic", LowerCase},
      {"magic-1b", Magic1B},
      {"prg1-chr1-24592", Prg1Chr1},
      {"prg1-chr1-24591", Resized(Prg1Chr1, 24591)},
      {"prg1-chr1-24593", Resized(Prg1Chr1, 24593)},
      {"prg1-chr1-trainer", Trainer},
      {"prg1-other-flags", OtherFlags},
      {"prg1-nops", ImageFile(1, 0, {NopBank()})},
      {"prg2", ImageFile(2, 0, {Example, NopBank()})},
      {"chr1-only", ImageFile(0, 1, {Bytes(Chr)})},
      {"chr4-only", ImageFile(0, 4, {Bytes(Chr), Bytes(Chr), Bytes(Chr), Bytes(Chr)})},
      {"prg129-header", ImageFile(129, 0)},
      {"prg255-chr255-header", ImageFile(255, 255)},
      {"prg1-chr129-short", ImageFile(1, 129, {Example})},
  };
  for (const auto& [Name, Content] : Seeds) Write(Folder / Name, Content);
}

void WriteLoadSeeds(const Fs::path& Folder) {
  const BankBytes Example = SmallProgramBank();
  BankBytes NopsFromC000 = NopBank();
  SetVectors(NopsFromC000, 0xC000, 0xC000, 0xC000);
  BankBytes Zeros = FilledBank(0);
  BankBytes SelfBranches = FilledBank(0x10);  // BPL to the next instruction, all the way up
  for (std::size_t Offset = 1; Offset < SelfBranches.size(); Offset += 2) SelfBranches[Offset] = 0;
  const Bytes ShortProgram = {0xA9, 0x00, 0xD0, 0x04, 0xF0, 0x02, 0x20, 0x00,
                              0xC0, 0x18, 0x90, 0xF4, 0x4C, 0x00, 0x80, 0x60};

  const std::vector<std::pair<const char*, Bytes>> Seeds = {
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
      {"two-loads-flags-carried", Concat(ScrambledBank(5, {0x69, 0xA9, 0x29, 0x09, 0xB8}),
                                         ScrambledBank(6, {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0}))},
      {"two-loads-chain-wrapped", Concat(BranchChainBank(15), WrappedLoopBank())},
  };
  for (const auto& [Name, Content] : Seeds) Write(Folder / Name, Content);
}

Bytes ReadFile(const Fs::path& FilePath) {
  std::ifstream In(FilePath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void AddFixtureImages(const Fs::path& FixtureFolder, const Fs::path& Out) {
  std::error_code Missing;
  if (!Fs::is_directory(FixtureFolder, Missing)) return;
  std::vector<Fs::path> Images;
  for (const auto& Entry : Fs::recursive_directory_iterator(FixtureFolder))
    if (Entry.is_regular_file() && Entry.path().extension() == ".nes")
      Images.push_back(Entry.path());
  std::sort(Images.begin(), Images.end());
  for (const Fs::path& ImagePath : Images) {
    const Bytes Image = ReadFile(ImagePath);
    const std::string Name = "fixture-" + ImagePath.stem().string();
    if (Image.size() <= LoadRomMaxLength) Write(Out / "FuzzLoadRom" / Name, Image);
    if (Image.size() >= 16 + PrgSize && Image[4] > 0)
      Write(Out / "FuzzLoad" / Name, Bytes(Image.begin() + 16, Image.begin() + 16 + PrgSize));
  }
}

// Every operand form, labels by address and by name, data, and lines a user typed.
void WriteListingSeeds(const Fs::path& Out) {
  const std::pair<const char*, std::string_view> Seeds[] = {
      {"program", "C000:\tSEI\n\tLDX #$FF\n\tTXS\n\tJSR C010\nC007:\tDEX\n\tBNE C007\n"
                  "C00A:\tJMP C00A\n\t.DB 00\n\t.DB 00\n\t.DB 00\nC010:\tLDA #$00\n"
                  "\tBEQ C016\n\t.DB EA\n\t.DB EA\nC016:\tRTS\n"},
      {"forms", "\tLDA <$10\n\tLDA 10, X\n\tLDX 10, Y\n\tLDA (10, X)\n\tLDA (10), Y\n"
                "\tLDA $2002\n\tSTA $0300, X\n\tLDA $C5F5, Y\n\tJMP ($FFFC)\n\tASL A\n"
                "\tKIL\n\tTOP $1234, X\n\tDOP #$12\r\n"},
      {"edited", "Reset:\n\tBNE Reset\nFFF8:\tJSR C000\n\n; a note\nC000:\tNOP\n\tLDXx #$12\n"},
  };
  for (const auto& [Name, Text] : Seeds) Write(Out / Name, Bytes(Text.begin(), Text.end()));
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount < 2) {
    std::fprintf(stderr, "usage: SeedCorpus OUTDIR [FIXTURE-FOLDER...]\n");
    return 2;
  }
  const Fs::path Out = Arguments[1];
  // Written afresh each time, so that a seed dropped from this list does not linger.
  for (const char* Target : {"FuzzLoadRom", "FuzzLoad", "FuzzListingIndex"}) {
    Fs::remove_all(Out / Target);
    Fs::create_directories(Out / Target);
  }
  WriteLoadRomSeeds(Out / "FuzzLoadRom");
  WriteLoadSeeds(Out / "FuzzLoad");
  WriteListingSeeds(Out / "FuzzListingIndex");
  for (int Index = 2; Index < ArgumentCount; ++Index) AddFixtureImages(Arguments[Index], Out);
  return 0;
}
