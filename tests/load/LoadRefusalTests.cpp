// Which images the Load takes and, for the others, which message it gives: one crafted file per
// row, the rows that fail several checks naming the one that wins. The Load reads only the
// identification bytes and the two bank counts of the header; whatever else the header says
// (a trainer, NES 2.0's larger counts, a mapper) changes neither the outcome nor the message.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "HangGuard.h"
#include "LoadRefusal.h"
#include "LoadSupport.h"

namespace {

constexpr std::uintmax_t TwoGigabytes = std::uintmax_t{2} << 30;

// A well-formed image; its PRG is $FF throughout, so the trace is short.
ImageData Plain(std::uint8_t PrgCount, std::uint8_t ChrCount) {
  return InesImage(PrgCount, ChrCount).Bytes();
}

ImageData With(ImageData Bytes, std::size_t At, std::uint8_t Value) {
  Bytes.at(At) = Value;
  return Bytes;
}

ImageData Sized(ImageData Bytes, std::size_t Size) {
  Bytes.resize(Size, 0xEE);
  return Bytes;
}

// The header's trainer flag and a 512-byte trainer after the header.
ImageData WithTrainer(const ImageData& Bytes) {
  ImageData Result = With(Bytes, 6, static_cast<std::uint8_t>(Bytes[6] | 0x04));
  Result.insert(Result.begin() + InesHeaderBytes, 512, 0x55);
  return Result;
}

// An NES 2.0 header (flags 7 = $08) whose byte 9 gives the counts' high nibbles.
ImageData Nes2(ImageData Bytes, std::uint8_t Byte9) { return With(With(Bytes, 7, 0x08), 9, Byte9); }

// An old tool's name over bytes 7-15: flags 7 is then no mapper's high nibble.
ImageData Signed(ImageData Bytes) {
  const std::string Name = "DiskDude!";
  for (std::size_t At = 0; At < Name.size(); ++At)
    Bytes.at(7 + At) = static_cast<std::uint8_t>(Name[At]);
  return Bytes;
}

enum class FileKind { Bytes, Missing, Folder, Sparse };

struct LoadCase {
  const char* Name;
  ImageData Bytes;      // the file, or with Sparse its first bytes
  const char* Refusal;  // empty when the Load accepts the image
  BankChoice Bank = {};
  FileKind Kind = FileKind::Bytes;
  std::size_t Placed = 0;  // when accepted: the bank at $C000
  unsigned Mapper = 0;     // and the mapper the Load reports
};

const std::vector<LoadCase>& Cases() {
  static const std::vector<LoadCase> Table = {
      // clang-format off
      {"missing", {}, "File not found", {}, FileKind::Missing},
      {"folder", {}, "File not found", {}, FileKind::Folder},
      {"empty", {}, "File too short"},
      {"fifteen bytes with the magic", Sized(Plain(0, 0), 15), "File too short"},
      {"sixteen zero bytes", ImageData(16, 0), "Format not supported"},
      {"fourth byte $1B, wrong size too", Sized(With(Plain(1, 0), 3, 0x1B), 100), "Format not supported"},
      {"lower-case magic", With(With(With(Plain(1, 0), 0, 'n'), 1, 'e'), 2, 's'), "Format not supported"},
      {"one byte short", Sized(Plain(1, 1), 24591), "File is corrupt"},
      {"one byte after the CHR", Sized(Plain(1, 1), 24593), "File is corrupt"},
      {"a trainer", WithTrainer(Plain(1, 0)), "File is corrupt"},
      {"a trainer flag without a trainer", With(Plain(1, 0), 6, 0x04), ""},
      {"a trainer flag, no PRG bank", With(Plain(0, 0), 6, 0x04), "No PRG bank"},
      {"NES 2.0 counts, file of the low bytes' size", Nes2(Plain(1, 0), 0x11), ""},
      // clang-format on
      {"NES 2.0 counts, file of their full size",
       Nes2(Sized(Plain(1, 0), 16 + 257 * 16384 + 256 * 8192), 0x11), "File is corrupt"},
      // clang-format off
      {"NES 2.0 sizes in exponent form", Nes2(Plain(1, 0), 0xFF), ""},
      {"NES 2.0 mapper bits", With(With(Nes2(Plain(1, 0), 0), 6, 0x10), 8, 0x01), "", {}, FileKind::Bytes, 0, 257},
      {"mapper in flags 6 and 7", With(With(Plain(1, 0), 6, 0x40), 7, 0x40), "", {}, FileKind::Bytes, 0, 68},
      {"a signature over bytes 7-15", Signed(With(Plain(1, 0), 6, 0x40)), "", {}, FileKind::Bytes, 0, 4},
      {"header alone", Plain(0, 0), "No PRG bank"},
      {"CHR only", Plain(0, 1), "No PRG bank"},
      {"CHR only, one byte short", Sized(Plain(0, 1), 16 + 8191), "File is corrupt"},
      {"129 CHR banks, no PRG bank", Plain(0, 129), "Too many banks"},
      {"129 PRG banks", Plain(129, 0), "Too many banks"},
      {"129 PRG banks, one byte short", Sized(Plain(129, 0), 16 + 129 * 16384 - 1), "File is corrupt"},
      {"128 of each", Plain(128, 128), ""},
      {"bank 1 of one", Plain(1, 0), "No PRG bank 1 (the image has 1, bank 0)", {false, 1}},
      {"bank 2 of two", Plain(2, 0), "No PRG bank 2 (the image has 2, banks 0-1)", {false, 2}},
      {"bank 1, no PRG bank", Plain(0, 0), "No PRG bank", {false, 1}},
      {"bank 1, one byte after the PRG", Sized(Plain(1, 0), 16 + 16385), "File is corrupt", {false, 1}},
      {"bank 1, 129 PRG banks", Plain(129, 0), "Too many banks", {false, 1}},
      {"the last of three", Plain(3, 0), "", {true, 0}, FileKind::Bytes, 2},
      {"2 GB after a good header", Plain(1, 0), "File is corrupt", {}, FileKind::Sparse},
      {"2 GB after the largest header", InesImage::WithParts(255, 255).Bytes(), "File is corrupt", {}, FileKind::Sparse},
      {"2 GB of zeros", {}, "Format not supported", {}, FileKind::Sparse},
      // clang-format on
  };
  return Table;
}

class LoadRefusal : public FolderTest {
 protected:
  // Makes the case's file; returns its path.
  std::string Make(const LoadCase& Case) {
    const std::string Path = InFolder("case.nes");
    std::filesystem::remove_all(Path);
    switch (Case.Kind) {
      case FileKind::Missing:
        break;
      case FileKind::Folder:
        std::filesystem::create_directory(Path);
        break;
      case FileKind::Bytes:
        WriteFileBytes(Path, {Case.Bytes.begin(), Case.Bytes.end()});
        break;
      case FileKind::Sparse:
        WriteFileBytes(Path, {Case.Bytes.begin(), Case.Bytes.end()});
        std::filesystem::resize_file(Path, TwoGigabytes);
        break;
    }
    return Path;
  }
};

TEST_F(LoadRefusal, EachCraftedImageGetsItsMessageOrIsListed) {
  for (const LoadCase& Case : Cases()) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = Make(Case);
    std::filesystem::remove(Folder / "case.txt");
    std::filesystem::remove(Folder / "1.txt");
    auto Work = std::make_unique<Workspace>();
    Work->Slots.RomError = "earlier";
    LoadResult Result;
    {
      HangGuard Guard;
      Result = LoadImage(*Work, Path, "1.txt", Case.Bank);
    }
    const std::string Refusal = Case.Refusal;
    EXPECT_EQ(Result.Accepted, Refusal.empty());
    EXPECT_EQ(Result.RomError, Refusal);
    // The Load's own refusals (after LoadRom took the image) are kept as LoadRom's are.
    EXPECT_EQ(Work->Slots.RomError, Refusal.empty() ? "earlier" : Refusal);
    EXPECT_EQ(std::filesystem::exists(Folder / "case.txt"), Refusal.empty());
    EXPECT_EQ(std::filesystem::exists(Folder / "1.txt"), Refusal.empty());
    if (!Refusal.empty()) continue;
    EXPECT_EQ(Result.Bank, Case.Placed);
    EXPECT_EQ(Result.PrgCount, Case.Bytes[4]);
    EXPECT_EQ(Result.Mapper, Case.Mapper);
  }
}

}  // namespace

// What the user is told beside "File is corrupt": the parts the Load does not read, or the
// sizes that do not add up; and whether the project export, which reads the parts, takes it.
TEST_F(LoadRefusal, ACorruptImageIsToldWhatItHolds) {
  const struct {
    const char* Name;
    ImageData Bytes;
    const char* Told;
    bool ProjectTakesIt;
  } Explained[] = {
      // clang-format off
      {"a trainer", WithTrainer(Plain(1, 0)), "File is corrupt: a 512-byte trainer before the PRG banks", true},
      {"one byte after the CHR", Sized(Plain(1, 1), 24593), "File is corrupt: 1 byte after the last CHR bank", true},
      {"a trainer and more", Sized(WithTrainer(Plain(1, 1)), 24592 + 512 + 40),
       "File is corrupt: a 512-byte trainer before the PRG banks and 40 bytes after the last CHR bank", true},
      {"trainer flag, 100 bytes more", Sized(With(Plain(1, 0), 6, 0x04), 16400 + 100),
       "File is corrupt: 100 bytes after the last CHR bank", false},
      {"one byte short", Sized(Plain(1, 1), 24591),
       "File is corrupt: the header's 1 PRG and 1 CHR banks take 24592 bytes with the header, the file has 24591", false},
      {"NES 2.0 counts", Nes2(Sized(Plain(1, 0), 16 + 257 * 16384), 0x01),
       "File is corrupt: the header's NES 2.0 sizes (4112 KB PRG, 0 KB CHR) go beyond its two bank counts", true},
      {"not an image", ImageData(16, 0), "Format not supported", false},
      // clang-format on
  };
  for (const auto& Case : Explained) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = InFolder("case.nes");
    WriteFileBytes(Path, {Case.Bytes.begin(), Case.Bytes.end()});
    auto Work = std::make_unique<Workspace>();
    const LoadResult Result = LoadImage(*Work, Path, InFolder("1.txt"));
    ASSERT_FALSE(Result.Accepted);
    const ExplainedRefusal Why = ExplainRefusal(Path, Result.RomError);
    EXPECT_EQ(Why.Text, Case.Told);
    EXPECT_EQ(Why.ProjectTakesIt, Case.ProjectTakesIt);
  }
}
