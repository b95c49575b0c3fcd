// Code that runs in RAM in a project: kept in its bank, in a segment that ld65 loads there and
// links to run at its RAM address, the copy loop naming the segment's bounds. The project
// rebuilds byte for byte, and after bytes are put before the copied code and inside it, the
// rebuilt image still runs the same on the test 6502: the copy takes the moved bytes, whole,
// to where they ran, and every label inside them keeps its RAM address.

#include <gtest/gtest.h>

#include <algorithm>

#include "Board.h"
#include "CartridgeBytes.h"
#include "FixedPlaces.h"
#include "LoadSupport.h"
#include "RamCode.h"
#include "RamCodeImages.h"
#include "RegisterWrites.h"
#include "SourceEdits.h"
#include "SourceText.h"

namespace {
namespace fs = std::filesystem;

// The writes to the PPU's and the APU's registers of the image's first steps.
std::vector<RegisterWrite> RegisterWrites(const std::string& File) {
  const std::vector<std::uint8_t> Prg(
      File.begin() + static_cast<std::ptrdiff_t>(InesHeaderSize),
      File.begin() + static_cast<std::ptrdiff_t>(InesHeaderSize + 0x8000));
  return RunRegisterWrites(*FindBoard(0), Prg, 3000, 0).Writes;
}

// Lines put into the source: before the line that opens the RAM code's segment, and before
// the line inside it that holds the routine's SEC.
void EditAround(std::string& Source) {
  const std::size_t Segment = Source.find("\n; copied to RAM");
  ASSERT_NE(Segment, std::string::npos) << Source;
  Source.insert(Segment + 1, "                .byte $EA,$EA,$EA\n");
  const std::size_t Sec = Source.find("                sec\n", Segment);
  ASSERT_NE(Sec, std::string::npos) << Source;
  Source.insert(Sec, "                nop\n                nop\n");
}

class RamCodeProject : public FolderTest {};

TEST_F(RamCodeProject, RebuildsAndRunsTheSameAfterTheCopiedCodeMoves) {
  const std::vector<RamCodeImage> Images = RamCodeImages();
  // In RAM at $0400 through an index and a compare with the length; at $0300 by an index down
  // from the length; in PRG RAM at $6000 through two pointers a page at a time; in RAM at $0500
  // by two pairs a pass; at $0400 through pointers, the length a count up to zero.
  for (const std::size_t Index : {0u, 1u, 2u, 3u, 6u}) {
    const RamCodeImage& Image = Images[Index];
    SCOPED_TRACE(Image.Name);
    const fs::path Path = Folder / ("ram" + std::to_string(Index) + ".nes");
    const std::string File = Image.Bytes.File();
    WriteFileBytes(Path, File);
    std::optional<MadeProject> Made = ProjectOf(Path);
    ASSERT_TRUE(Made);
    std::string Output;
    EXPECT_EQ(BuildFiles(Made->Files, Folder / ("as" + std::to_string(Index)), Output), File)
        << Output;
    std::string& Source = Made->Source(BankFileName(Made->Layout, 0));
    // The segment, its bounds in the copy loop, and the routine's labels at its RAM addresses.
    EXPECT_NE(Source.find(".segment \"RAMCODE0\""), std::string::npos) << Source;
    EXPECT_NE(Source.find("__RAMCODE0_LOAD__"), std::string::npos) << Source;
    EXPECT_NE(Source.find("__RAMCODE0_RUN__"), std::string::npos) << Source;
    EXPECT_NE(Source.find("jmp R0_" + HexDigits(Image.RunAt + 0x16, 4)), std::string::npos)
        << Source;
    EditAround(Source);
    const std::string Built =
        BuildFiles(Made->Files, Folder / ("ed" + std::to_string(Index)), Output);
    ASSERT_EQ(Built.size(), File.size()) << Output;
    EXPECT_NE(Built, File);
    const std::vector<RegisterWrite> Before = RegisterWrites(File);
    EXPECT_EQ(Before.size(), 10u);  // five of PPUCTRL and five of PPUSCROLL, from RAM
    EXPECT_EQ(RegisterWrites(Built), Before);
  }
}

// 16 KB of NROM, at $C000 and mirrored at $8000: the copy reads the routine through the mirror,
// where ld65's load address of the segment is not, so the loop's operand stays what it reads.
TEST_F(RamCodeProject, ACopyReadThroughAMirrorRebuilds) {
  CartridgeBytes Made(0, 16, 0x00);
  // clang-format off
  Made.Put(0, 0xC000, 0xC000, {0xA2, 0x00,         // ldx #0
                               0xBD, 0x00, 0x90,   // lda $9000,x: $D000 mirrored
                               0x9D, 0x00, 0x04,   // sta $0400,x
                               0xE8, 0xE0, 0x17,   // inx; cpx #$17
                               0xD0, 0xF5,         // bne
                               0x20, 0x00, 0x04,   // jsr $0400
                               0x4C, 0x10, 0xC0}); // jmp *
  // clang-format on
  const std::vector<std::uint8_t> Routine = RamRoutine(0x0400);
  std::copy(Routine.begin(), Routine.end(), Made.Prg.begin() + 0x1000);
  Made.Put(0, 0xC000, 0xD100, {0x8D, 0x05, 0x20, 0x60});
  Made.Vectors(0xC010, 0xC000, 0xC010);
  const fs::path Path = Folder / "mirror.nes";
  WriteFileBytes(Path, Made.File());
  std::optional<MadeProject> Project = ProjectOf(Path);
  ASSERT_TRUE(Project);
  ASSERT_EQ(Project->Analysed.Analysis.Bytes.RunsInRam.size(), 1u);
  EXPECT_EQ(Project->Analysed.Analysis.Bytes.RunsInRam[0].LoadAt, 0x9000u);
  std::string Output;
  EXPECT_EQ(BuildFiles(Project->Files, Folder / "mirror", Output), Made.File()) << Output;
}

// The routine is called in ROM before it is copied: its bytes run at their ROM address, so they
// are ROM code (each byte has one run address) and the copy runs nowhere in RAM; the project
// rebuilds.
TEST_F(RamCodeProject, RebuildsWhereTheRoutineAlsoRunsInRom) {
  // clang-format off
  const RamCodeImage Image = RamCodeProgram("called in ROM first", {
      0x20, 0x00, 0xD0,        // jsr $D000
      0xA2, 0x00,              // ldx #0
      0xBD, 0x00, 0xD0,        // lda $D000,x
      0x9D, 0x00, 0x04,        // sta $0400,x
      0xE8, 0xE0, 0x17,        // inx; cpx #$17
      0xD0, 0xF5}, 0x0400, 0x17);
  // clang-format on
  const fs::path Path = Folder / "inrom.nes";
  WriteFileBytes(Path, Image.Bytes.File());
  std::optional<MadeProject> Made = ProjectOf(Path);
  ASSERT_TRUE(Made);
  EXPECT_TRUE(Made->Analysed.Analysis.Bytes.RunsInRam.empty());
  EXPECT_TRUE(Made->Analysed.Analysis.Bytes.Has(RamCodeSource - 0x8000, ByteFlag::Start));
  std::string Output;
  EXPECT_EQ(BuildFiles(Made->Files, Folder / "inrom", Output), Image.Bytes.File()) << Output;
}

// A copy of which only the first part runs in RAM, jumping back through a ROM pointer into the
// rest, which runs in ROM: the project rebuilds, the RAM part a segment of its own.
TEST_F(RamCodeProject, RebuildsWhereACopyRunsOnInRom) {
  const RamCodeImage Image = RomRoutineInCopy();
  const fs::path Path = Folder / "inromafter.nes";
  WriteFileBytes(Path, Image.Bytes.File());
  std::optional<MadeProject> Made = ProjectOf(Path);
  ASSERT_TRUE(Made);
  ASSERT_EQ(Made->Analysed.Analysis.Bytes.RunsInRam.size(), 1u);
  std::string Output;
  EXPECT_EQ(BuildFiles(Made->Files, Folder / "inromafter", Output), Image.Bytes.File()) << Output;
}

// More copies than ca65 has segments for: the first RunsInRamMaximum run in RAM in the
// project, the others stay where their bank runs them, and the project still builds.
TEST_F(RamCodeProject, ManyCopiesStillBuild) {
  constexpr unsigned Copies = 130;
  CartridgeBytes Made(0, 32, 0x00);
  std::size_t At = 0x4000;  // $C000
  for (unsigned K = 0; K < Copies; ++K) {
    const unsigned Source = 0xD000 + 3 * K, Target = 0x0300 + 4 * K;
    const std::uint8_t Loop[] = {0xA2, 0x02,                     // ldx #2
                                 0xBD, Lo(Source), Hi(Source),   // lda Source,x
                                 0x9D, Lo(Target), Hi(Target),   // sta Target,x
                                 0xCA, 0x10,       0xF7,         // dex; bpl
                                 0x20, Lo(Target), Hi(Target)};  // jsr Target
    std::copy(std::begin(Loop), std::end(Loop), Made.Prg.begin() + static_cast<std::ptrdiff_t>(At));
    At += sizeof Loop;
    const std::uint8_t Routine[] = {0xA9, static_cast<std::uint8_t>(K), 0x60};  // lda #K; rts
    std::copy(std::begin(Routine), std::end(Routine),
              Made.Prg.begin() + static_cast<std::ptrdiff_t>(Source - 0x8000));
  }
  const unsigned Loop = 0x8000 + static_cast<unsigned>(At);
  Made.Put(0, 0x8000, Loop, {0x4C, Lo(Loop), Hi(Loop)});
  Made.Vectors(Loop, 0xC000, Loop);
  const fs::path Path = Folder / "many.nes";
  WriteFileBytes(Path, Made.File());
  std::optional<MadeProject> Project = ProjectOf(Path);
  ASSERT_TRUE(Project);
  EXPECT_EQ(Project->Analysed.Analysis.Bytes.RunsInRam.size(), RunsInRamMaximum);
  std::string Output;
  EXPECT_EQ(BuildFiles(Project->Files, Folder / "many", Output), Made.File()) << Output;
}

// Two copies of one bank run at the same RAM address: a call there enters both, and its
// comment names the bank once; the project rebuilds.
TEST_F(RamCodeProject, ACallIntoTwoCopiesOfOneBankNamesTheBankOnce) {
  CartridgeBytes Made(0, 32, 0x00);
  std::size_t At = 0x4000;  // $C000
  for (const unsigned Source : {0xD000u, 0xD100u}) {
    const std::uint8_t Loop[] = {0xA2, 0x02,                    // ldx #2
                                 0xBD, Lo(Source), Hi(Source),  // lda Source,x
                                 0x9D, 0x00,       0x06,        // sta $0600,x
                                 0xCA, 0x10,       0xF7,        // dex; bpl
                                 0x20, 0x00,       0x06};       // jsr $0600
    std::copy(std::begin(Loop), std::end(Loop), Made.Prg.begin() + static_cast<std::ptrdiff_t>(At));
    At += sizeof Loop;
    const std::uint8_t Routine[] = {0xA9, static_cast<std::uint8_t>(Source >> 8), 0x60};
    std::copy(std::begin(Routine), std::end(Routine),
              Made.Prg.begin() + static_cast<std::ptrdiff_t>(Source - 0x8000));
  }
  const unsigned Loop = 0x8000 + static_cast<unsigned>(At);
  Made.Put(0, 0x8000, Loop, {0x4C, Lo(Loop), Hi(Loop)});
  Made.Vectors(Loop, 0xC000, Loop);
  const fs::path Path = Folder / "twice.nes";
  WriteFileBytes(Path, Made.File());
  std::optional<MadeProject> Project = ProjectOf(Path);
  ASSERT_TRUE(Project);
  ASSERT_EQ(Project->Analysed.Analysis.Bytes.RunsInRam.size(), 2u);
  const std::string& Source = Project->Source("prg00.s");
  // The second call, made when both copies are known.
  const std::size_t Line = Source.find("jsr RAM_0600");
  ASSERT_NE(Line, std::string::npos) << Source;
  const std::size_t Comment = Source.find(';', Line);
  EXPECT_EQ(Source.substr(Comment, Source.find('\n', Line) - Comment), "; inferred in banks 0");
  std::string Output;
  EXPECT_EQ(BuildFiles(Project->Files, Folder / "twice", Output), Made.File()) << Output;
}

// Code found in every bank at the same places (a test image's library, reached from code in
// RAM) may have more entries than ca65 has segments for: the places kept fit beside the banks'
// own segments, the lowest offsets first, the same in every bank.
TEST(FixedPlaces, StayWithinTheSegmentsCa65Takes) {
  CartridgeBytes Made(2, 32, 0x00);
  for (std::size_t Each = 0; Each < Made.Prg.size(); ++Each)
    Made.Prg[Each] = static_cast<std::uint8_t>(Each % 0x4000 % 251);  // both banks alike
  // but for a byte of each bank's own after each entry's routine, so that no pin holds the next
  for (std::size_t Each = 15; Each < Made.Prg.size(); Each += 16)
    Made.Prg[Each] = static_cast<std::uint8_t>(0x80 + Each / 0x4000);
  const Cartridge Image = Made.Read();
  const PrgLayout Layout = LayoutOf(Image.Header);
  CartridgeAnalysis Analysis;
  Analysis.Bytes = ByteMap(Image.Prg.size());
  Analysis.Homes = Layout.Homes;
  constexpr std::size_t Entries = 300;
  for (std::size_t K = 0; K < Entries; ++K)
    Analysis.Bytes.Mark(0x4000 + 16 * K, ByteFlag::Entry | ByteFlag::Start);
  const PointerFinds Finds;
  const std::vector<std::vector<std::size_t>> Places = FixedPlaces(Image, Layout, Analysis, Finds);
  ASSERT_EQ(Places.size(), 2u);
  EXPECT_EQ(Places[0], Places[1]);
  EXPECT_GT(Places[0].size(), 50u);
  EXPECT_LE(2 * Places[0].size() + ProjectSegmentsBesidePlaces * 2, SegmentsMaximum);
  for (std::size_t K = 0; K < Places[0].size(); ++K) EXPECT_EQ(Places[0][K], 16 * K);
}

TEST_F(RamCodeProject, TheLinkConfigurationRunsTheSegmentInRam) {
  const RamCodeImage Image = RamCodeImages()[2];
  const fs::path Path = Folder / "prgram.nes";
  WriteFileBytes(Path, Image.Bytes.File());
  std::optional<MadeProject> Made = ProjectOf(Path);
  ASSERT_TRUE(Made);
  const std::string& Config = Made->Source("link.cfg");
  EXPECT_NE(Config.find("    RAMCODE0: start = $6000, size = $002000, file = \"\";\n"),
            std::string::npos)
      << Config;
  EXPECT_NE(Config.find("    RAMCODE0: load = PRG00, type = ro, run = RAMCODE0, define = yes;\n"
                        "    PRG00_D100: load = PRG00, type = ro;\n"),
            std::string::npos)
      << Config;
}
}  // namespace
