// Real cartridges from the command line: choosing the PRG bank, independent runs, and the note
// when the vectors miss the listed bank.

#include <algorithm>
#include <string>
#include <vector>

#include "ExpectedOutputs.h"
#include "LoadSupport.h"
#include "ProgramRun.h"

namespace {
namespace fs = std::filesystem;

// Bank 0 of an image file's bytes.
std::string FirstBank(const std::string& Image) {
  return Image.substr(InesHeaderBytes, InesPrgBankBytes);
}

// An image holding the given PRG banks, one CHR bank, and header flags of a mapper.
std::string ImageOf(const std::vector<std::string>& Banks) {
  std::vector<ImageData> Parts;
  for (const std::string& Bank : Banks) Parts.emplace_back(Bank.begin(), Bank.end());
  Parts.emplace_back(InesChrBankBytes, 0);
  return InesImage::WithParts(static_cast<std::uint8_t>(Banks.size()), 1, Parts)
      .SetByte(6, 0x10)  // mapper 1: the loader reads the flags and does not examine them
      .Text();
}

// A bank whose three vectors are all Vector, with an RTI at $C000.
std::string BankWithVectors(unsigned Vector) {
  return FirstBank(InesImage(1, 0).Put(0xC000, {0x40}).Vectors(Vector, Vector, Vector).Text());
}

class Cartridge : public FolderTest {
 protected:
  ProgramRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Folder); }
  // Files and folders in the test's folder, sorted.
  std::vector<std::string> FilesHere() const {
    std::vector<std::string> Names;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
      Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  ProgramRun RunIn(const std::string& Sub, const std::vector<std::string>& Arguments) {
    fs::create_directories(Folder / Sub);
    return RunCli(Arguments, Folder / Sub);
  }
  std::string FileIn(const std::string& Sub, const std::string& Name) {
    return ReadFileBytes(Folder / Sub / Name);
  }
  std::string Fixture(const std::string& Name) { return ReadFileBytes(FixtureImage(Name)); }
};

// --bank lists the chosen bank exactly as a Load lists bank 0 of an image that holds only it.
TEST_F(Cartridge, AChosenBankIsListedAsAnImageHoldingOnlyThatBank) {
  const std::vector<std::string> Banks{FirstBank(Fixture("WorkedExample")),
                                       FirstBank(Fixture("Program")),
                                       FirstBank(Fixture("FlagCarry"))};
  struct Case {
    const char* Choice;
    std::size_t Bank;
  };
  for (const Case& Each : {Case{"0", 0}, Case{"1", 1}, Case{"2", 2}, Case{"last", 2}}) {
    SCOPED_TRACE(Each.Choice);
    const std::string Run = std::string("bank-") + Each.Choice;
    WriteFileBytes(Folder / (Run + ".nes"), ImageOf(Banks));
    WriteFileBytes(Folder / (Run + "-alone.nes"), ImageOf({Banks[Each.Bank]}));
    const ProgramRun Chosen = RunIn(Run, {"--bank", Each.Choice, "../" + Run + ".nes"});
    const ProgramRun Alone = RunIn(Run + "-alone", {"../" + Run + "-alone.nes"});

    EXPECT_EQ(Chosen.Status, 0);
    EXPECT_EQ(Chosen.Err, Alone.Err);
    EXPECT_EQ(ReadFileBytes(Folder / (Run + ".txt")), ReadFileBytes(Folder / (Run + "-alone.txt")));
    EXPECT_EQ(FileIn(Run, "1.txt"), FileIn(Run + "-alone", "1.txt"));
  }
  EXPECT_TRUE(SameText(ReadFileBytes(Folder / "bank-1.txt"), ProgramListing()));
}

TEST_F(Cartridge, ABankTheImageDoesNotHaveIsRefusedAndNothingIsWritten) {
  WriteFileBytes(Folder / "two.nes", ImageOf({BankWithVectors(0xC000), BankWithVectors(0xC000)}));
  CopyFixture("WorkedExample");
  struct Case {
    std::vector<std::string> Arguments;
    const char* Err;
  };
  const Case Cases[] = {
      {{"--bank", "2", "two.nes"}, "two.nes: No PRG bank 2 (the image has 2, banks 0-1)\n"},
      {{"--bank", "1", "WorkedExample.nes"},
       "WorkedExample.nes: No PRG bank 1 (the image has 1, bank 0)\n"},
      {{"--bank", "99999999999", "two.nes"},
       "two.nes: No PRG bank 99999999999 (the image has 2, banks 0-1)\n"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Each.Arguments));
    const ProgramRun Got = Run(Each.Arguments);
    EXPECT_EQ(Got.Status, 1);
    EXPECT_EQ(Got.Out, "");
    EXPECT_EQ(Got.Err, Each.Err);
    EXPECT_EQ(FilesHere(), (std::vector<std::string>{"WorkedExample.nes", "two.nes"}));
  }
}

TEST_F(Cartridge, ABankThatIsNoNumberIsAUsageError) {
  CopyFixture("WorkedExample");
  for (const char* Choice : {"-1", "first", "", "1x", "0x1"}) {
    SCOPED_TRACE(Choice);
    const ProgramRun Got = Run({"--bank", Choice, "WorkedExample.nes"});
    EXPECT_EQ(Got.Status, 2);
    EXPECT_NE(Got.Err.find("--bank"), std::string::npos) << Got.Err;
    EXPECT_EQ(FilesHere(), std::vector<std::string>{"WorkedExample.nes"});
  }
}

// Without --fresh FlagCarry is traced with what the worked example left; with it, each image
// gives what a run of its own gives.
TEST_F(Cartridge, FreshListsEachImageAsARunOfItsOwnWould) {
  const std::vector<std::string> Names{"WorkedExample", "FlagCarry", "Program", "TwoBanks"};
  std::vector<std::string> Images;
  for (const std::string& Name : Names) {
    Images.push_back("../" + Name + ".nes");
    CopyFixture(Name);
  }
  std::vector<std::string> FreshArguments{"--fresh"};
  FreshArguments.insert(FreshArguments.end(), Images.begin(), Images.end());
  const ProgramRun Fresh = RunIn("fresh", FreshArguments);
  ASSERT_EQ(Fresh.Status, 0) << Fresh.Err;
  const std::string FreshBlockFile = FileIn("fresh", "1.txt");
  std::vector<std::string> FreshListings;
  for (const std::string& Name : Names)
    FreshListings.push_back(ReadFileBytes(Folder / (Name + ".txt")));

  std::string SeparateOut;
  for (std::size_t Index = 0; Index < Names.size(); ++Index) {
    SCOPED_TRACE(Names[Index]);
    const ProgramRun Alone = RunIn("alone", {Images[Index]});
    SeparateOut += Alone.Out;
    EXPECT_EQ(FreshListings[Index], ReadFileBytes(Folder / (Names[Index] + ".txt")));
  }
  EXPECT_EQ(Fresh.Out, SeparateOut + "4 images: 4 listed, 0 refused, 0 failed\n");
  EXPECT_EQ(FreshBlockFile, FileIn("alone", "1.txt"));
  EXPECT_TRUE(SameText(FreshListings[1], FlagCarryListing(true)));
}

// The note names the three vectors when none of them points into $C000-$FFF9, and suggests
// the bank that most likely holds them; the files are those of a Load without the note.
TEST_F(Cartridge, TheVectorsNoteTellsWhenNoVectorPointsIntoTheListedBank) {
  const std::string Good = FirstBank(Fixture("WorkedExample"));
  WriteFileBytes(Folder / "two.nes", ImageOf({BankWithVectors(0xFFFF), Good}));
  WriteFileBytes(Folder / "lastbad.nes", ImageOf({Good, BankWithVectors(0x8000)}));
  WriteFileBytes(Folder / "edge.nes", ImageOf({BankWithVectors(0xFFFA)}));
  WriteFileBytes(Folder / "inside.nes", ImageOf({BankWithVectors(0xFFF9)}));
  WriteFileBytes(Folder / "low.nes", ImageOf({BankWithVectors(0xC000)}));
  WriteFileBytes(Folder / "mixed.nes",
                 ImageOf({FirstBank(InesImage(1, 0).Vectors(0x0000, 0xFFFF, 0xC123).Text())}));
  struct Case {
    std::vector<std::string> Arguments;
    const char* Err;
  };
  const Case Cases[] = {
      {{"two.nes"},
       "two.nes: note: the vectors point outside $C000-$FFF9 of PRG bank 0 (NMI $FFFF, RESET "
       "$FFFF, IRQ $FFFF), so the trace found little or no code; the image has 2 PRG banks, and "
       "on most cartridges the last one holds the vectors: try nesdis-cli --bank last\n"},
      // clang-format off
      {{"--bank", "last", "two.nes"}, ""},
      {{"--bank", "last", "lastbad.nes"},
       "lastbad.nes: note: the vectors point outside $C000-$FFF9 of PRG bank 1 (NMI $8000, "
       "RESET $8000, IRQ $8000), so the trace found little or no code; another of the image's 2 "
       // clang-format on
       "PRG banks may hold them: nesdis-cli --bank N lists bank N\n"},
      {{"edge.nes"},
       "edge.nes: note: the vectors point outside $C000-$FFF9 of PRG bank 0 (NMI $FFFA, RESET "
       "$FFFA, IRQ $FFFA), so the trace found little or no code\n"},
      // clang-format off
      {{"inside.nes"}, ""},
      {{"low.nes"}, ""},
      {{"mixed.nes"}, ""},
      {{"-q", "two.nes"}, ""},
      // clang-format on
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Each.Arguments));
    const std::string Image = Each.Arguments.back();
    const ProgramRun Got = Run(Each.Arguments);
    EXPECT_EQ(Got.Status, 0);
    // Warnings of a cut trace come first; the note is the last line.
    const std::size_t NoteAt = Got.Err.find(Image + ": note:");
    EXPECT_EQ(NoteAt == std::string::npos ? std::string() : Got.Err.substr(NoteAt), Each.Err);
  }

  // The files do not change with the note: the same as without it, in a run of their own.
  const ProgramRun Quiet = RunIn("quiet", {"-q", "../two.nes"});
  const std::string QuietListing = ReadFileBytes(Folder / "two.txt");
  const ProgramRun Noted = RunIn("noted", {"../two.nes"});
  EXPECT_EQ(ReadFileBytes(Folder / "two.txt"), QuietListing);
  EXPECT_EQ(FileIn("quiet", "1.txt"), FileIn("noted", "1.txt"));
}

}  // namespace
