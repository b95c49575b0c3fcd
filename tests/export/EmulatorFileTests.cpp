// The emulators' files: code/data logs of FCEUX and Mesen, Mesen's .mlb and FCEUX's .nl label
// files, and the names ca65 can take. That ca65 really takes the names is shown in tests/cli.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Ca65Names.h"
#include "CodeDataLog.h"
#include "LabelFiles.h"
#include "Project.h"
#include "RamNames.h"

// An entry as a failing test shows it.
void PrintTo(const LabelEntry& Entry, std::ostream* Out) {
  *Out << "{space " << static_cast<int>(Entry.Space) << ", $" << std::hex << Entry.Address
       << std::dec << " (" << Entry.Length << "), \"" << Entry.Name << "\", \"" << Entry.Comment
       << "\"}";
}

namespace {

using enum LabelSpace;

std::vector<std::uint8_t> Bytes(std::size_t Size, std::uint8_t Fill = 0) {
  return std::vector<std::uint8_t>(Size, Fill);
}

std::vector<std::uint8_t> Mesen2File(std::size_t Size) {
  // Made whole at once and filled in: growing the header's vector draws a false -Warray-bounds
  // from GCC 12 at -O3.
  static constexpr std::uint8_t Head[] = {'C', 'D', 'L', 'v', '2', 0x12, 0x34, 0x56, 0x78};
  std::vector<std::uint8_t> File(std::size(Head) + Size, 0);
  std::copy(std::begin(Head), std::end(Head), File.begin());
  return File;
}

// ---- code/data logs ----

TEST(CodeDataLog, AFileIsTakenOnlyAtASizeItsMakersWriteForTheImage) {
  struct Case {
    const char* What;
    std::vector<std::uint8_t> File;
    std::size_t Prg, Chr;
    bool Taken;
    LogMaker Maker;
  };
  const Case Cases[] = {
      // clang-format off
      {"PRG alone (CHR RAM)", Bytes(32768), 32768, 0, true, LogMaker::FceuxOrMesen1},
      {"PRG alone though the image has CHR ROM", Bytes(32768), 32768, 8192, true, LogMaker::FceuxOrMesen1},
      {"PRG and CHR", Bytes(40960), 32768, 8192, true, LogMaker::FceuxOrMesen1},
      {"Mesen 2, PRG and CHR", Mesen2File(40960), 32768, 8192, true, LogMaker::Mesen2},
      {"Mesen 2, PRG alone", Mesen2File(16384), 16384, 0, true, LogMaker::Mesen2},
      {"one byte short", Bytes(32767), 32768, 0, false, {}},
      {"one byte over", Bytes(40961), 32768, 8192, false, {}},
      {"a log of another image", Bytes(16384), 32768, 8192, false, {}},
      {"Mesen 2's size without its mark", Bytes(9 + 16384), 16384, 0, false, {}},
      {"empty", Bytes(0), 16384, 0, false, {}},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    const PrgLogRead Read = ReadCodeDataLog(Each.File, Each.Prg, Each.Chr);
    EXPECT_EQ(Read.Error.empty(), Each.Taken) << Each.What << ": " << Read.Error;
    if (!Each.Taken) continue;
    EXPECT_EQ(Read.Log.Prg.size(), Each.Prg) << Each.What;
    EXPECT_EQ(Read.Log.Maker, Each.Maker) << Each.What;
  }
}

TEST(CodeDataLog, TheRefusalSaysTheSizesThatWouldDo) {
  EXPECT_EQ(ReadCodeDataLog(Bytes(100), 16384, 8192).Error,
            "the code/data log has 100 bytes, not one for this image: FCEUX and Mesen write 16384 "
            "or 24576 bytes for its 16384 bytes of PRG and 8192 of CHR, Mesen 2 16393 or 24585");
}

TEST(CodeDataLog, EachMakersBitsAreReadAsItMeantThem) {
  struct Case {
    std::uint8_t FileByte;
    std::uint8_t Fceux;  // as FCEUX or Mesen 1 wrote it
    std::uint8_t Mesen2;
  };
  using namespace LogBit;
  const Case Cases[] = {
      // clang-format off
      {0x00, 0, 0},
      {0x01, Code, Code},
      {0x02, Data, Data},
      {0x03, Code | Data, Code | Data},
      {0x0C, 0, Entry},                   // FCEUX: the window the bank sat in
      {0x11, Code | Entry, Code},         // reached by an indirect jump
      {0x20, 0, 0},                       // read indirectly: data is said by bit 1 already
      {0x42, Data | Sample, Data},        // a DMC sample in FCEUX and Mesen 1
      {0x81, Code | Entry, Code | Sample},  // Mesen 1: a subroutine; Mesen 2: a sample
      // clang-format on
  };
  for (const Case& Each : Cases) {
    const PrgLogRead Fceux = ReadCodeDataLog(Bytes(4, Each.FileByte), 4, 0);
    std::vector<std::uint8_t> Mesen = Mesen2File(4);
    std::fill(Mesen.begin() + 9, Mesen.end(), Each.FileByte);
    const PrgLogRead Mesen2 = ReadCodeDataLog(Mesen, 4, 0);
    EXPECT_EQ(Fceux.Log.Prg, Bytes(4, Each.Fceux)) << int(Each.FileByte);
    EXPECT_EQ(Mesen2.Log.Prg, Bytes(4, Each.Mesen2)) << int(Each.FileByte);
    // FCEUX's bits 2-3 are also kept as the window the byte ran in; Mesen 2 has none.
    EXPECT_EQ(Fceux.Log.Windows, Bytes(4, (Each.FileByte >> 2) & 3)) << int(Each.FileByte);
    EXPECT_TRUE(Mesen2.Log.Windows.empty());
  }
}

TEST(CodeDataLog, TheProjectsLogHasCodeAndDataBitsAndAnEmptyChrMask) {
  namespace F = ByteFlag;
  CartridgeAnalysis Analysis;
  Analysis.Bytes = ByteMap(6);
  Analysis.Bytes.Flags = {F::Code | F::Start,
                          F::Code,
                          F::DataRead,
                          F::Code | F::Start | F::DataRead | F::Entry,
                          F::AtVectors | F::DataStart,
                          0};
  const std::string File = CodeDataLog(Analysis, 3);
  EXPECT_EQ(File, std::string("\x01\x01\x02\x03\x00\x00\x00\x00\x00", 9));
  const PrgLogRead Again = ReadCodeDataLog(std::vector<std::uint8_t>(File.begin(), File.end()),
                                           Analysis.Bytes.Size(), 3);
  using namespace LogBit;
  EXPECT_EQ(Again.Log.Prg, (std::vector<std::uint8_t>{Code, Code, Data, Code | Data, 0, 0}));
}

// ---- Mesen ----

TEST(MesenLabels, EachKindOfLineIsReadAsMesenReadsIt) {
  const std::string File =
      // clang-format off
      "P:C123:Reset:the entry: with a colon\n"
      "P:0010-001F:Table\r\n"
      "R:00D7:PlayerX\r"
      "S:0010::a comment alone\n"
      "G:2000:PpuCtrl\n"
      "W:0002:Work:two\\nlines\n"
      "NesInternalRam:0300:Buffer\n"
      "P:C123:Start\n"          // named again: the last name stands
      "X:0001:Unknown\n"        // no such space
      "P:zz:BadAddress\n"
      "P:0040-0030:Backwards\n"
      "P:0050\n"                // no name field
      "P:0060::\n"              // neither name nor comment
      // clang-format on
      "\n";
  const LabelTable Expected = {
      // clang-format off
      {Prg, 0x0010, 16, "Table", ""},
      {Prg, 0xC123, 1, "Start", ""},
      {Ram, 0x00D7, 1, "PlayerX", ""},
      {Ram, 0x0300, 1, "Buffer", ""},
      {Register, 0x2000, 1, "PpuCtrl", ""},
      {SaveRam, 0x0010, 1, "", "a comment alone"},
      {WorkRam, 0x0002, 1, "Work", "two\nlines"},
      // clang-format on
  };
  EXPECT_EQ(ReadMesenLabels(File), Expected);
}

TEST(MesenLabels, AreWrittenAsMesenWritesThemAndReadBackTheSame) {
  const LabelTable Table = {
      // clang-format off
      {Prg, 0x0010, 16, "Table", ""},
      {Prg, 0x1C123, 1, "Far", "first\nsecond\n"},
      {Ram, 0x00D7, 1, "PlayerX", "x: right"},
      {Register, 0x8000, 1, "MMC1_CTRL", ""},
      {SaveRam, 0x0010, 1, "", "alone"},
      // clang-format on
  };
  const std::string File = WriteMesenLabels(Table);
  EXPECT_EQ(File,
            // clang-format off
            "P:0010-001F:Table\n"
            "P:1C123:Far:first\\nsecond\\n\n"
            "R:00D7:PlayerX:x: right\n"
            "G:8000:MMC1_CTRL\n"
            // clang-format on
            "S:0010::alone\n");
  EXPECT_EQ(ReadMesenLabels(File), Table);
}

// ---- FCEUX ----

TEST(FceuxNames, BankAndRamFilesAreReadAsFceuxReadsThem) {
  const std::string Bank1 =
      // clang-format off
      "$C000#Reset#the entry\n"
      "\\second line\n"
      "\\   \n"                    // a blank further line says nothing
      "$8010/10#Table#\n"
      "$C000#Again#\n"             // FCEUX keeps the first name of an address
      "\\not for Reset\n"
      "$C002##  comment alone  \n"
      "$0300#InRam#\n"             // below $8000: not in a bank file
      "$C004 #Bad#\n"
      "$#NoAddress#\n"
      // clang-format on
      "junk\n";
  EXPECT_EQ(ReadFceuxNames(Bank1, 1),
            (LabelTable{
                {Prg, 0x4000 + 0x0000, 1, "Reset", "the entry\nsecond line"},
                {Prg, 0x4000 + 0x0002, 1, "", "comment alone"},
                {Prg, 0x4000 + 0x0010, 16, "Table", ""},
            }));
  const std::string Ram =
      // clang-format off
      "$00D7#PlayerX#\n"
      "$08D7#Mirror#\n"   // the same byte of RAM: the first name stands
      "$2000#PpuCtrl#\n"
      "$6010#Save#\n"
      // clang-format on
      "$8000#InBank#\n";
  EXPECT_EQ(ReadFceuxNames(Ram, RamFile), (LabelTable{
                                              {LabelSpace::Ram, 0x00D7, 1, "PlayerX", ""},
                                              {Register, 0x2000, 1, "PpuCtrl", ""},
                                              {SaveRam, 0x0010, 1, "Save", ""},
                                          }));
}

TEST(FceuxNames, AreWrittenOneFilePerBankAtTheAddressTheBankRunsAt) {
  const LabelTable Table = {
      // clang-format off
      {Prg, 0x0010, 16, "Table", ""},
      {Prg, 0x7FFC, 1, "Reset", "first\n\n  second  "},
      {Ram, 0x00D7, 1, "PlayerX", ""},
      {Register, 0x2000, 1, "PpuCtrl", ""},
      {Register, 0x8000, 1, "MMC1_CTRL", ""},  // no place in FCEUX's files
      {SaveRam, 0x0010, 1, "Save", ""},
      // clang-format on
  };
  // 32 KB of PRG at $8000-$FFFF: bank 1 runs at $C000.
  const PrgPlacing Nrom32 = [](std::uint32_t Offset) { return 0x8000 + Offset; };
  const auto Files = WriteFceuxNames(Table, Nrom32);
  ASSERT_EQ(Files.size(), 3u);
  EXPECT_EQ(Files.at(0), "$8010/10#Table#\n");
  EXPECT_EQ(Files.at(1), "$FFFC#Reset#first\n\\  second\n");
  EXPECT_EQ(Files.at(RamFile), "$00D7#PlayerX#\n$2000#PpuCtrl#\n$6010#Save#\n");
  EXPECT_EQ(ReadFceuxNames(Files.at(1), 1),
            (LabelTable{{Prg, 0x7FFC, 1, "Reset", "first\n  second"}}));
}

TEST(FceuxNames, FileNamesAndWhatANameSays) {
  EXPECT_EQ(FceuxFileName("roms/game.nes", 0x1F), "roms/game.nes.1F.nl");
  EXPECT_EQ(FceuxFileName("roms/game.nes", RamFile), "roms/game.nes.ram.nl");
  struct Case {
    const char* Path;
    LabelFileKind Kind;
    std::size_t Bank;
  };
  const Case Cases[] = {
      // clang-format off
      {"game.mlb", LabelFileKind::Mesen, 0},       {"game.MLB", LabelFileKind::Mesen, 0},
      {"game.nes.ram.nl", LabelFileKind::FceuxRam, 0}, {"game.nes.0.nl", LabelFileKind::FceuxBank, 0},
      {"game.nes.1F.nl", LabelFileKind::FceuxBank, 0x1F}, {"game.nes.nl", LabelFileKind::Unknown, 0},
      {"game.nes.x.nl", LabelFileKind::Unknown, 0},  {"game.txt", LabelFileKind::Unknown, 0},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    const LabelFileName Got = KindOfLabelFile(Each.Path);
    EXPECT_EQ(Got.Kind, Each.Kind) << Each.Path;
    EXPECT_EQ(Got.Bank, Each.Bank) << Each.Path;
  }
}

// ---- ca65 names ----

TEST(Ca65Names, ANameCa65WouldRefuseIsChangedVisibly) {
  struct Case {
    const char* Wanted;
    const char* Name;
    const char* Note;
  };
  const Case Cases[] = {
      // clang-format off
      {"Reset", "Reset", ""},
      {"_under_score9", "_under_score9", ""},
      {"", "", ""},
      {"lda", "lda_", "was \"lda\""},
      {"JAM", "JAM_", "was \"JAM\""},
      {"x", "x_", "was \"x\""},
      {"Z", "Z_", "was \"Z\""},
      {"1up", "_1up", "was \"1up\""},
      {"@loop", "_loop", "was \"@loop\""},
      {"player x", "player_x", "was \"player x\""},
      {"a.b", "a_b", "was \"a.b\""},
      {"tab\there", "tab_here", "was \"tab?here\""},
      {"\xC3\xA4", "_U00E4", "was \"\xC3\xA4\""},
      // Beyond ASCII each character by its code point; a byte that is not UTF-8 as Latin-1.
      {"\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\xA0", "_U30EB_U30FC_U30E0", "was \"\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\xA0\""},
      {"smile\xF0\x9F\x98\x80", "smile_U1F600", "was \"smile\xF0\x9F\x98\x80\""},
      {"\xFF", "_U00FF", "was \"?\""},
      {"cut\xE3\x83", "cut_U00E3_U0083", "was \"cut\xE3\x83\""},
      {"\xC0\x80", "_U00C0_U0080", "was \"\xC0\x80\""},          // NUL, overlong
      {"\xED\xA0\x80", "_U00ED_U00A0_U0080", "was \"\xED\xA0\x80\""},  // a surrogate
      {"9\xC3\xA4", "_9_U00E4", "was \"9\xC3\xA4\""},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    const Ca65Naming Got = Ca65Name(Each.Wanted);
    EXPECT_EQ(Got.Name, Each.Name) << Each.Wanted;
    EXPECT_EQ(Got.Note, Each.Note) << Each.Wanted;
    EXPECT_TRUE(Got.Name.empty() || IsCa65Name(Got.Name)) << Each.Wanted;
  }
}

TEST(Ca65Names, NamesGivenTwiceOrTakenElsewhereGetANumber) {
  const LabelTable Table = {
      {Prg, 0, 1, "Loop", ""},
      {Prg, 1, 1, "Loop", ""},
      {Prg, 2, 1, "", "comment"},
      {Prg, 3, 1, "Loop", ""},
      {Prg, 4, 1, "PPUCTRL", ""},
      {Prg, 5, 1, "lda", ""},
      {Prg, 6, 1, "lda_", ""},
      // A number a later name already has is passed over; one the numbering gave is a name
      // given before.
      {Prg, 7, 1, "Loop_4", ""},
      {Prg, 8, 1, "Loop", ""},
      {Prg, 9, 1, "Loop_2", ""},
      // Names with no ASCII letter stay apart.
      {Prg, 10, 1, "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", ""},
      {Prg, 11, 1, "\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\xA0", ""},
  };
  const std::vector<Ca65Naming> Names = UniqueCa65Names(Table, {"PPUCTRL"});
  const std::vector<std::string> Expected = {
      "Loop",   "Loop_2", "",       "Loop_3",   "PPUCTRL_2",          "lda_",
      "lda__2", "Loop_4", "Loop_5", "Loop_2_2", "_U30B2_U30FC_U30E0", "_U30EB_U30FC_U30E0"};
  ASSERT_EQ(Names.size(), Expected.size());
  for (std::size_t Index = 0; Index < Names.size(); ++Index)
    EXPECT_EQ(Names[Index].Name, Expected[Index]);
  EXPECT_EQ(Names[1].Note, "was \"Loop\", a name given before");
}

// ---- RAM names ----

TEST(RamNames, ZeroPageRamAndTheUsersNamesEachDefinedOnce) {
  const LabelTable Table = {
      // clang-format off
      {Ram, 0x0300, 16, "Buffer", "sixteen\nbytes"},
      {Ram, 0x0010, 1, "lda", ""},
      {Prg, 0x0020, 1, "NotRam", ""},
      {Ram, 0x0040, 1, "ZP_41", ""},  // the name a generated one would have
      // clang-format on
  };
  RamNames Names(Table, {"PPUCTRL"});
  const std::pair<std::uint32_t, const char*> Uses[] = {
      {0x00D7, "ZP_D7"}, {0x0300, "Buffer"}, {0x0305, "Buffer+5"}, {0x0310, "RAM_0310"},
      {0x0010, "lda_"},  {0x0020, "ZP_20"},  {0x0041, "ZP_41_"},   {0x07FF, "RAM_07FF"},
      {0x0800, ""},      {0x2000, ""},       {0x00D7, "ZP_D7"},
  };
  for (const auto& [Address, Name] : Uses) EXPECT_EQ(Names.Use(Address), Name) << Address;
  EXPECT_EQ(Names.Definitions(),
            (std::vector<std::string>{
                // clang-format off
                                     "lda_        := $10  ; was \"lda\"",
                                     "ZP_20       := $20",
                                     "ZP_41_      := $41",
                                     "ZP_D7       := $D7",
                                     "Buffer      := $0300  ; sixteen bytes",
                                     "RAM_0310    := $0310",
                                     "RAM_07FF    := $07FF",
                // clang-format on
            }));
}

// An array is one name: its later bytes are the name and their distance; a user's name stands
// for its own bytes, at an array's first byte it names the array, and one that holds an array's
// first byte from before makes the array the user's.
TEST(RamNames, ArraysFromTheirFirstByte) {
  const LabelTable Table = {
      // clang-format off
      {Ram, 0x02F0, 0x20, "Table", ""},
      {Ram, 0x0400, 1, "Actors", ""},
      {Ram, 0x0405, 1, "Boss", ""},
      {Ram, 0x00F0, 1, "OamBuffer", ""},  // the sprite buffer's name taken
      // clang-format on
  };
  RamNames Names(Table);
  Names.SetArrays({{0x0040, 16}, {0x0200, 256, OamBufferName}, {0x0300, 64}, {0x0400, 16}});
  const std::pair<std::uint32_t, const char*> Uses[] = {
      // clang-format off
      {0x0041, "ZP_40+1"},     {0x004F, "ZP_40+15"},   {0x0050, "ZP_50"},
      {0x0201, "OamBuffer_+1"}, {0x02FF, "Table+15"},  {0x0305, "Table+21"},
      {0x0401, "Actors+1"},    {0x0405, "Boss"},       {0x0406, "Actors+6"},
      {0x0410, "RAM_0410"},    {0x00F0, "OamBuffer"},
      // clang-format on
  };
  for (const auto& [Address, Name] : Uses) EXPECT_EQ(Names.Use(Address), Name) << Address;
  EXPECT_EQ(Names.Definitions(),
            (std::vector<std::string>{
                // clang-format off
                                     "ZP_40       := $40",
                                     "ZP_50       := $50",
                                     "OamBuffer   := $F0",
                                     "OamBuffer_  := $0200",
                                     "Table       := $02F0",
                                     "Actors      := $0400",
                                     "Boss        := $0405",
                                     "RAM_0410    := $0410",
                // clang-format on
            }));
  const LabelTable Entries = Names.Entries();
  const auto Oam = std::find_if(Entries.begin(), Entries.end(),
                                [](const LabelEntry& Each) { return Each.Address == 0x0200; });
  ASSERT_NE(Oam, Entries.end());
  EXPECT_EQ(Oam->Length, 0xF0u);  // up to the user's Table
}

}  // namespace
