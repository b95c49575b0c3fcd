// A project's fixed bank edited as a person would, by deleting an instruction or growing past
// its free bytes: the vectors stay at $FFFA, the build runs as the image does, and ld65 refuses
// a bank that grows over its vectors.

#include <gtest/gtest.h>

#include <algorithm>

#include "Board.h"
#include "BoardBus.h"
#include "CartridgeBytes.h"
#include "LoadSupport.h"
#include "Nmos6502.h"
#include "ProjectSource.h"
#include "SourceEdits.h"

namespace {
namespace fs = std::filesystem;

// The board, with every write to the PPU's and the APU's registers kept in order.
class WatchedBus : public BoardBus {
 public:
  using BoardBus::BoardBus;
  void Write(std::uint16_t At, std::uint8_t Value) override {
    if (At >= 0x2000 && At <= 0x4017) Writes.push_back(At * 0x100u + Value);
    BoardBus::Write(At, Value);
  }
  std::vector<unsigned> Writes;
};

std::vector<unsigned> RegisterWrites(unsigned Mapper, const std::string& File) {
  const std::size_t PrgStart = InesHeaderSize;
  std::vector<std::uint8_t> Prg(File.begin() + static_cast<std::ptrdiff_t>(PrgStart),
                                File.end() - static_cast<std::ptrdiff_t>(8 * 1024));
  // The undefined power-on state as $FF: an MMC1 starts with its last bank at $C000.
  WatchedBus Console(*FindBoard(Mapper), Prg, 0xFF);
  Nmos6502 Cpu(Console);
  Cpu.Reset();
  // An NMI after every 300 writes, so that it falls at the same place in both builds.
  for (int Step = 0; Step < 3000 && Cpu.Step(); ++Step)
    if (Console.Writes.size() % 300 == 299) {
      Console.Writes.push_back(0);
      Cpu.Nmi();
    }
  return Console.Writes;
}

// The same program in the last 16 KB: a nop to delete, register writes, an NMI handler after.
std::string ImageOf(unsigned Mapper) {
  CartridgeBytes Made(Mapper, Mapper == 0 ? 16 : 128);
  const std::size_t Fixed = Made.Prg.size() - 0x4000;
  Made.Put(Fixed, 0xC000, 0xC000, {0x78, 0xEA,                    // sei; nop
                                   0xA9, 0x80, 0x8D, 0x00, 0x20,  // lda #$80; sta PPUCTRL
                                   0xE8, 0x8E, 0x05, 0x20,        // loop: inx; stx PPUSCROLL
                                   0x4C, 0x07, 0xC0,              // jmp loop
                                   0xAD, 0x02, 0x20,              // nmi: lda PPUSTATUS
                                   0x8D, 0x06, 0x40, 0x40});      // sta $4006; rti
  Made.Vectors(0xC00E, 0xC000, 0xC00E);
  return Made.File();
}

class MovableProject : public FolderTest {};

TEST_F(MovableProject, DeletingAnInstructionInTheFixedBankKeepsTheVectorsAndTheRun) {
  for (const unsigned Mapper : {0u, 1u}) {
    SCOPED_TRACE(Mapper);
    const fs::path Image = Folder / ("mapper" + std::to_string(Mapper) + ".nes");
    const std::string File = ImageOf(Mapper);
    WriteFileBytes(Image, File);
    std::optional<MadeProject> Made = ProjectOf(Image);
    ASSERT_TRUE(Made);
    const std::size_t Last = Made->Layout.BankCount - 1;
    std::string& Source = Made->Source(BankFileName(Made->Layout, Last));
    const std::size_t Nop = Source.find("                nop\n");
    ASSERT_NE(Nop, std::string::npos) << Source;
    Source.erase(Nop, std::string("                nop\n").size());
    std::string Output;
    const std::string Built =
        BuildFiles(Made->Files, Folder / ("edited" + Image.stem().string()), Output);
    ASSERT_EQ(Built.size(), File.size()) << Output;
    // The vectors where the CPU reads them, each naming its moved target; the freed byte filled.
    const std::size_t Vectors = File.size() - 8 * 1024 - 6;
    const auto Word = [&](std::size_t At) {
      return static_cast<unsigned>(static_cast<std::uint8_t>(Built[At])) |
             static_cast<unsigned>(static_cast<std::uint8_t>(Built[At + 1])) << 8;
    };
    EXPECT_EQ(Word(Vectors), 0xC00Du);
    EXPECT_EQ(Word(Vectors + 2), 0xC000u);
    EXPECT_EQ(Word(Vectors + 4), 0xC00Du);
    EXPECT_EQ(static_cast<std::uint8_t>(Built[Vectors - 1]), 0xFF);
    const std::vector<unsigned> Before = RegisterWrites(Mapper, File);
    EXPECT_GT(Before.size(), 1000u);
    EXPECT_NE(std::find_if(Before.begin(), Before.end(),
                           [](unsigned Write) { return Write >> 8 == 0x4006; }),
              Before.end());  // the NMI handler ran
    EXPECT_EQ(RegisterWrites(Mapper, Built), Before);
  }
}

TEST_F(MovableProject, LdRefusesABankThatGrowsOverItsVectors) {
  const fs::path Image = Folder / "grown.nes";
  WriteFileBytes(Image, ImageOf(0));
  std::optional<MadeProject> Made = ProjectOf(Image);
  ASSERT_TRUE(Made);
  const BankEnding& Ending = Made->Files.Endings.front();
  ASSERT_TRUE(Ending.VectorsApart);
  ASSERT_EQ(Ending.Fill, std::optional<std::uint8_t>(0xFF));
  std::string& Source = Made->Source("prg00.s");
  const std::string Rti = "rti\n";
  const std::size_t At = Source.find(Rti);
  ASSERT_NE(At, std::string::npos);
  std::string Output;
  // As many bytes as are free still build; one more is refused.
  std::string Fits = Source;
  Fits.insert(At + Rti.size(), "        .res " + std::to_string(Ending.Free) + ", $EA\n");
  std::swap(Source, Fits);
  EXPECT_FALSE(BuildFiles(Made->Files, Folder / "fits", Output).empty()) << Output;
  std::swap(Source, Fits);
  Source.insert(At + Rti.size(), "        .res " + std::to_string(Ending.Free + 1) + ", $EA\n");
  EXPECT_TRUE(BuildFiles(Made->Files, Folder / "over", Output).empty());
  EXPECT_NE(Output.find("PRG00_VECTORS"), std::string::npos) << Output;
}
// An MMC1 program whose every bank carries the same reset stub at its last 16 bytes, as boards
// that power on with any bank need; the reset vector enters the fixed bank's copy, or (Stub
// false) the main code directly, so that nothing enters the copies.
std::string StubImage(bool Stub) {
  CartridgeBytes Made(1, 128);
  const std::size_t Banks = Made.Prg.size() / 0x4000;
  for (std::size_t Bank = 0; Bank < Banks; ++Bank) {
    const unsigned Home = Bank + 1 == Banks ? 0xC000 : 0x8000;
    Made.Put(Bank * 0x4000, Home, Home + 0x3FF0,
             {0x78, 0xA2, 0xFF, 0x9A, 0x8E, 0xF2, 0xFF,  // sei; ldx #$FF; txs; stx $FFF2
              0x4C, 0x00, 0xC0,                          // jmp $C000
              0x00, 0xC0, 0xF0, 0xBF, 0x00, 0xC0});      // the bank's own vectors
  }
  Made.Put(Made.Prg.size() - 0x4000, 0xC000, 0xC000, {0xE8, 0x8E, 0x05, 0x20, 0x4C, 0x00, 0xC0});
  Made.Vectors(0xC000, Stub ? 0xFFF0 : 0xC000, 0xC000);
  return Made.File();
}

TEST_F(MovableProject, CodeEveryBankHoldsAtOneAddressStaysThereAfterAnEdit) {
  const fs::path Image = Folder / "stub.nes";
  const std::string File = StubImage(true);
  WriteFileBytes(Image, File);
  std::optional<MadeProject> Made = ProjectOf(Image);
  ASSERT_TRUE(Made);
  const std::string Link = Made->Source("link.cfg");
  EXPECT_NE(Link.find("    PRG00_BFF0: load = PRG00, type = ro, start = $BFF0;\n"),
            std::string::npos)
      << Link;
  EXPECT_NE(Link.find("    PRG07_FFF0: load = PRG07, type = ro, start = $FFF0;\n"),
            std::string::npos);
  // A byte inserted at bank 0's start: its stub is still where the CPU finds it.
  std::string& Source = Made->Source("prg00.s");
  const std::string Segment = ".segment \"PRG00\"\n";
  Source.insert(Source.find(Segment) + Segment.size(), "        nop\n");
  std::string Output;
  const std::string Built = BuildFiles(Made->Files, Folder / "edited", Output);
  ASSERT_EQ(Built.size(), File.size()) << Output;
  const auto Stub = [](const std::string& Bytes) {
    return Bytes.substr(InesHeaderSize + 0x3FF0, 16);
  };
  EXPECT_EQ(Stub(Built), Stub(File));
  EXPECT_EQ(static_cast<std::uint8_t>(Built[InesHeaderSize]), 0xEA);

  // The same bytes that nothing enters are data like any other.
  WriteFileBytes(Image, StubImage(false));
  std::optional<MadeProject> Plain = ProjectOf(Image);
  ASSERT_TRUE(Plain);
  EXPECT_EQ(Plain->Source("link.cfg").find("_BFF0"), std::string::npos);
}
}  // namespace

namespace {
// An MMC1 program whose 16 banks all carry the same 40 small routines at the same places, each
// followed by a byte of the bank's own, which the fixed bank's reset calls in turn: 640 copies
// at fixed addresses, more than one ca65 module takes segments.
std::string ManyCopiesImage() {
  CartridgeBytes Made(1, 256);
  constexpr std::size_t Routines = 40;
  constexpr std::size_t Stride = 9;
  const std::size_t Banks = Made.Prg.size() / 0x4000;
  for (std::size_t Bank = 0; Bank < Banks; ++Bank)
    for (std::size_t Each = 0; Each < Routines; ++Each) {
      const std::size_t At = Bank * 0x4000 + 0x100 + Each * Stride;
      const auto Index = static_cast<std::uint8_t>(Each);
      const std::uint8_t Routine[Stride] = {0xA9,
                                            Index,
                                            0x8D,
                                            Index,
                                            0x03,  // lda #i; sta $03ii
                                            0xEA,
                                            0xEA,
                                            0x60,  // nop; nop; rts
                                            static_cast<std::uint8_t>(Bank)};
      std::copy(std::begin(Routine), std::end(Routine),
                Made.Prg.begin() + static_cast<std::ptrdiff_t>(At));
    }
  std::size_t At = Made.Prg.size() - 0x4000;
  for (std::size_t Each = 0; Each < Routines; ++Each) {  // jsr $C100 + 9 * i
    const unsigned Target = 0xC100 + static_cast<unsigned>(Each * Stride);
    for (const std::uint8_t Byte : {std::uint8_t{0x20}, Lo(Target), Hi(Target)})
      Made.Prg[At++] = Byte;
  }
  const unsigned Loop = 0xC000 + static_cast<unsigned>(Routines * 3);
  for (const std::uint8_t Byte : {std::uint8_t{0x4C}, Lo(Loop), Hi(Loop)}) Made.Prg[At++] = Byte;
  Made.Vectors(Loop, 0xC000, Loop);
  return Made.File();
}
}  // namespace

TEST_F(MovableProject, ManyCopiesAtFixedPlacesStillBuild) {
  const fs::path Image = Folder / "copies.nes";
  const std::string File = ManyCopiesImage();
  WriteFileBytes(Image, File);
  std::optional<MadeProject> Made = ProjectOf(Image);
  ASSERT_TRUE(Made);
  const std::string Link = Made->Source("link.cfg");
  std::size_t Segments = 0;
  for (std::size_t At = Link.find("load = "); At != std::string::npos;
       At = Link.find("load = ", At + 1))
    ++Segments;
  EXPECT_LE(Segments, 250u) << Link;  // what ca65 takes in one module
  EXPECT_NE(Link.find("PRG00_8100: load = PRG00"), std::string::npos) << Link;
  std::string Output;
  EXPECT_EQ(BuildFiles(Made->Files, Folder / "built", Output), File) << Output;
}
