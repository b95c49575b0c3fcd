// Each way the code names a ROM address reads as a label in the project's source, and each
// shape of jump table is found, written as rows of labels, with its targets traced as code.
// The fixture (tests/fixtures/Pointers.s) holds one of each.

#include <gtest/gtest.h>

#include <regex>

#include "CartridgeBytes.h"
#include "InesImage.h"
#include "LoadSupport.h"
#include "SourceEdits.h"

namespace {
class PointerFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Made = ProjectOf(FixtureImage("Pointers")); }
  static std::optional<MadeProject> Made;
};
std::optional<MadeProject> PointerFixture::Made;

TEST_F(PointerFixture, EveryReferenceFormIsALabel) {
  ASSERT_TRUE(Made);
  const std::string Source = Made->Source("prg00.s");
  struct Case {
    const char* Form;
    const char* Line;  // a regular expression for one whole line
  };
  const Case Cases[] = {
      // clang-format off
      {"absolute", R"(Reset:\s+lda LC[0-9A-F]{3})"},
      {"indexed", R"(\s+lda LC[0-9A-F]{3},x)"},
      {"indexed, the table's second byte", R"(\s+lda LC[0-9A-F]{3}\+1,x)"},
      {"indirect", R"(LC[0-9A-F]{3}:\s+jmp \(LC[0-9A-F]{3}\))"},
      {"the immediate pair, low", R"(\s+lda #<LC[0-9A-F]{3})"},
      {"the immediate pair, high", R"(\s+lda #>LC[0-9A-F]{3})"},
      {"the RTS trick, high", R"(\s+lda #>\(LC[0-9A-F]{3}-1\))"},
      {"the RTS trick, low", R"(\s+lda #<\(LC[0-9A-F]{3}-1\))"},
      {"a word jump table", R"(LC[0-9A-F]{3}:\s+\.word LC[0-9A-F]{3}\s+; jump table)"},
      {"split tables, low bytes", R"(LC[0-9A-F]{3}:\s+\.lobytes LC[0-9A-F]{3}\s+; jump table)"},
      {"split tables, high bytes", R"(LC[0-9A-F]{3}:\s+\.hibytes LC[0-9A-F]{3}\s+; jump table)"},
      {"an RTS-trick table", R"(LC[0-9A-F]{3}:\s+\.word LC[0-9A-F]{3}-1\s+; jump table: pushed, entered by rts)"},
      {"the pointer of jmp (T)", R"(LC[0-9A-F]{3}:\s+\.word LC[0-9A-F]{3}\s+; jump table)"},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Form);
    EXPECT_TRUE(std::regex_search(Source, std::regex(std::string("(^|\n)") + Each.Line + "\n")))
        << Source;
  }
  EXPECT_EQ(ScanRomNumbers(Source).Bare, 0u);
}

// Shape, length (by the rule that ends each one) and that every target is code found.
TEST_F(PointerFixture, EachTableShapeIsFoundWithItsTargetsTraced) {
  ASSERT_TRUE(Made);
  using Shape = AddressTable::Shape;
  struct Case {
    const char* Table;
    Shape Form;
    bool Rts;
    std::size_t Entries;
  };
  const Case Cases[] = {
      // clang-format off
      {"words, ended by the next label", Shape::Words, false, 2},
      {"low bytes, by the count of cpx #3", Shape::Low, false, 3},
      {"high bytes, likewise", Shape::High, false, 3},
      {"pushed words, by an entry outside ROM", Shape::Words, true, 2},
      {"the pointer of jmp (T), one entry", Shape::Words, false, 1},
      // clang-format on
  };
  const auto& Tables = Made->Analysed.Finds.Tables;
  ASSERT_EQ(Tables.size(), std::size(Cases));
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Table);
    const auto Found = std::find_if(Tables.begin(), Tables.end(), [&](const AddressTable& Table) {
      return Table.Form == Each.Form && Table.Rts == Each.Rts &&
             Table.Targets.size() == Each.Entries;
    });
    ASSERT_NE(Found, Tables.end());
    EXPECT_TRUE(Found->Code);
    for (const std::size_t Target : Found->Targets)
      EXPECT_NE(Made->Analysed.Analysis.Bytes.Flags[Target] & ByteFlag::Start, 0);
  }
  EXPECT_GT(Made->Analysed.Finds.Rounds, 1);
  EXPECT_LE(Made->Analysed.Finds.Rounds, MaxRounds);
}

// A user's label inside a table stands on its entry's row (or is defined from the row where it
// names an entry's second byte): the table keeps its rows of labels, and the project rebuilds.
TEST_F(PointerFixture, AUsersLabelInsideATableStandsOnItsRow) {
  ASSERT_TRUE(Made);
  const auto& Tables = Made->Analysed.Finds.Tables;
  const auto Words = std::find_if(Tables.begin(), Tables.end(), [](const AddressTable& Table) {
    return Table.Form == AddressTable::Shape::Words && !Table.Rts && Table.Targets.size() == 2;
  });
  ASSERT_NE(Words, Tables.end());
  const auto At = static_cast<std::uint32_t>(Words->At);
  const LabelTable Names{{LabelSpace::Prg, At + 1, 1, "HalfWay", ""},
                         {LabelSpace::Prg, At + 2, 1, "SecondEntry", "the second handler"}};
  Project Files = MakeProject(Made->Image, Made->Layout, Made->Analysed.Analysis, "pointers.nes",
                              Made->Analysed.Finds, Names);
  const std::string Source =
      std::find_if(Files.Files.begin(), Files.Files.end(), [](const ProjectFile& File) {
        return File.Name == "prg00.s";
      })->Bytes;
  EXPECT_TRUE(std::regex_search(
      Source,
      std::regex(R"(\nHalfWay := \* \+ 1\nLC[0-9A-F]{3}:\s+\.word LC[0-9A-F]{3}\s+; jump table\n)"
                 R"(; the second handler\nSecondEntry:\s+\.word LC[0-9A-F]{3}\n)")))
      << Source;
  TempFolder Folder;
  std::string Output;
  EXPECT_EQ(BuildFiles(Files, Folder.Path() / "named", Output),
            ReadFileBytes(FixtureImage("Pointers")))
      << Output;
}

// Two variables set side by side are not an address: the pair must be one run of loads and
// stores, and the code must read through it as a pointer, or copy it into one that it reads
// through.
TEST(PointerPairs, ImmediatesStoredApartOrNeverReadThroughStayNumbers) {
  struct Case {
    const char* Why;
    std::vector<std::uint8_t> Code;  // at $C000, NMI, RESET and IRQ all there
    std::size_t Halves;              // immediates written as < and >
  };
  const Case Cases[] = {
      // clang-format off
      {"a pointer read through", {0xA9, 0x00, 0x85, 0x10, 0xA9, 0xC0, 0x85, 0x11, 0xB1, 0x10, 0x60}, 2},
      {"with ldx and ldy", {0xA2, 0x00, 0xA0, 0xC0, 0x86, 0x10, 0x84, 0x11, 0xB1, 0x10, 0x60}, 2},
      {"high byte first", {0xA9, 0xC0, 0x85, 0x11, 0xA9, 0x00, 0x85, 0x10, 0xB1, 0x10, 0x60}, 2},
      {"never read through", {0xA9, 0x00, 0x85, 0x10, 0xA9, 0xC0, 0x85, 0x11, 0x60}, 0},
      {"something else between", {0xA9, 0x00, 0x85, 0x10, 0x24, 0x12, 0xA9, 0xC0, 0x85, 0x11, 0xB1, 0x10, 0x60}, 0},
      {"across a page ($FF, $00)", {0xA9, 0x00, 0x85, 0xFF, 0xA9, 0xC0, 0x85, 0x00, 0xB1, 0xFF, 0x60}, 0},
      // Kept in RAM and copied into the pointer read through: lda #<M / sta $0301 / lda #>M /
      // sta $0302, then lda $0301 / sta $10 / lda $0302 / sta $11 / lda ($10),y.
      {"copied into the pointer", {0xA9, 0x00, 0x8D, 0x01, 0x03, 0xA9, 0xC0, 0x8D, 0x02, 0x03,
                                   0xAD, 0x01, 0x03, 0x85, 0x10, 0xAD, 0x02, 0x03, 0x85, 0x11,
                                   0xB1, 0x10, 0x60}, 2},
      {"copied, but not into a pointer", {0xA9, 0x00, 0x8D, 0x01, 0x03, 0xA9, 0xC0, 0x8D, 0x02, 0x03,
                                          0xAD, 0x01, 0x03, 0x85, 0x20, 0xAD, 0x02, 0x03, 0x85, 0x21,
                                          0xB1, 0x10, 0x60}, 0},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Why);
    Cartridge Image;
    std::string Error;
    const std::string Bytes =
        InesImage(1, 1).Put(0xC000, Each.Code).Vectors(0xC000, 0xC000, 0xC000).Text();
    ASSERT_TRUE(ReadCartridge({reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()},
                              Image, Error));
    const PrgLayout Layout = LayoutOf(Image.Header);
    EXPECT_EQ(AnalyseWithPointers(Image, Layout).Finds.Immediates.size(), Each.Halves);
  }
}
}  // namespace

namespace {
// Seen from the fixed bank of a UxROM board, $8000-$BFFF holds whichever bank the code switched
// in: an operand or a built address there stays a number, and its comment says why.
TEST(UnknownBanks, AddressesInASwitchedWindowSeenFromOutsideStayNumbersWithAComment) {
  CartridgeBytes Made(2, 64);
  Made.Put(3 * 0x4000, 0xC000, 0xC000,
           {0xBD, 0x23, 0x81,                    // lda $8123,x
            0xA9, 0x23, 0x85, 0x10, 0xA9, 0x81,  // lda #$23 / sta $10 / lda #$81
            0x85, 0x11, 0xB1, 0x10, 0x60});      // sta $11 / lda ($10),y / rts
  Made.Vectors(0xC000, 0xC000, 0xC000);
  const Cartridge Image = Made.Read();
  const PrgLayout Layout = LayoutOf(Image.Header);
  const PointerAnalysis Analysed = AnalyseWithPointers(Image, Layout);
  const Project Files = MakeProject(Image, Layout, Analysed.Analysis, "uxrom.nes", Analysed.Finds);
  const auto Fixed = std::find_if(Files.Files.begin(), Files.Files.end(),
                                  [](const ProjectFile& File) { return File.Name == "prg03.s"; });
  ASSERT_NE(Fixed, Files.Files.end());
  for (const char* Line :
       {"lda $8123,x                 ; the bank switched in here is not known",
        "lda #$23                    ; low byte of $8123: the bank switched in here is not known",
        "lda #$81                    ; high byte of $8123: the bank switched in here is not known"})
    EXPECT_NE(Fixed->Bytes.find(Line), std::string::npos) << Line << "\n"
                                                          << Fixed->Bytes.substr(0, 600);
  EXPECT_EQ(ScanRomNumbers(Fixed->Bytes).Bare, 0u);
}
}  // namespace

namespace {
// The main code stores a table's entry to a pointer in RAM and the NMI handler jumps through
// it: the table's entries are code, though the load and the jump are in different routines.
TEST(PointerPairs, ATableEntryStoredWhereAHandlerJumpsIsCode) {
  // clang-format off
  const std::vector<std::uint8_t> Main = {
      0xA2, 0x02,              // ldx #2
      0xBD, 0x00, 0xC1,        // lda Handlers,x
      0x85, 0x0A,              // sta $0A
      0xBD, 0x01, 0xC1,        // lda Handlers+1,x
      0x85, 0x0B,              // sta $0B
      0x4C, 0x0C, 0xC0,        // jmp *
      0x6C, 0x0A, 0x00};       // nmi: jmp ($000A)
  // clang-format on
  const std::string Bytes = InesImage(1, 1)
                                .Put(0xC000, Main)
                                .Put(0xC100, {0x10, 0xC1, 0x20, 0xC1})  // Handlers
                                .Put(0xC110, {0xE6, 0x10, 0x40})        // inc $10; rti
                                .Put(0xC120, {0xC6, 0x10, 0x40})        // dec $10; rti
                                .Vectors(0xC00F, 0xC000, 0xC00F)
                                .Text();
  Cartridge Image;
  std::string Error;
  ASSERT_TRUE(ReadCartridge({reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()},
                            Image, Error));
  const PointerAnalysis Made = AnalyseWithPointers(Image, LayoutOf(Image.Header));
  for (const std::size_t Handler : {0x0110u, 0x0120u})
    EXPECT_TRUE(Made.Analysis.Bytes.Has(Handler, ByteFlag::Code)) << Handler;
  EXPECT_TRUE(Made.Analysis.Bytes.Has(0x0100, ByteFlag::DataRead));
}
}  // namespace
