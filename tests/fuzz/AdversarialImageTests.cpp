// Images whose code never ends a walk, whose vectors point at the edges of the address space,
// or whose branches would make more blocks than the table holds: each must end with its
// defined block table, 1.txt and listing, and leave the workspace fit for the next Load.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "AdversarialSupport.h"

namespace {

const std::string SmallProgramBlocks =
    "C030 C031\r\nC000 C00D\r\nC00A C00D\r\nC007 C00D\r\nC010 C014\r\nC016 C017\r\nC020 C021\r\n";

class AdversarialImage : public testing::Test {
 protected:
  LoadResult Load(Workspace& Work, const BankBytes& Bank) {
    WriteBytes(Folder.File("image.nes"), InesImage::WithParts(1, 0, {Bank}).Bytes());
    return LoadImage(Work, Folder.File("image.nes"), Folder.File("1.txt"));
  }
  std::string BlockFile() const { return ReadText(Folder.File("1.txt")); }
  std::string Listing() const { return ReadText(Folder.File("image.txt")); }

  // A workspace that has just been through an extreme image still loads an ordinary one.
  void ExpectNextLoadWorks(Workspace& Work) {
    const LoadResult Result = Load(Work, SmallProgramBank());
    ASSERT_TRUE(Result.Accepted);
    EXPECT_FALSE(Result.Trace.TableFull);
    EXPECT_EQ(Result.Trace.LoopsClosed, 0u);
    EXPECT_TRUE(SameText(BlockFile(), SmallProgramBlocks));
  }

  TempFolder Folder{"nesdis-adversarial"};
};

struct ExpectedTrace {
  const char* Name;
  BankBytes Bank;
  std::string BlockFile;
  std::size_t LoopsClosed;
  std::string Listing;
};

BankBytes NopsFromC000() {
  BankBytes Bank = NopBank();
  SetVectors(Bank, 0xC000, 0xC000, 0xC000);
  return Bank;
}

TEST_F(AdversarialImage, WalksThatNeverEndAreClosedWhereTheyComeBack) {
  const std::vector<ExpectedTrace> Cases = {
      // From $EAEA round through $FFFF, the zeros below $C000 and up to $EAEA again: the
      // block ends where it began and so covers nothing, for the IRQ walk and the NMI/RESET one.
      {"NopsEverywhere", NopBank(), Repeated("EAEA EAEA\r\n", 2), 2,
       DataLines(NopBank(), 0xC000, {0xEAEA})},
      // The vectors decode as CPY #$00, which makes N, Z and C Unknown: the first lap comes
      // back to $C000 with other knowledge and goes on, and the second lap meets the first at
      // $FFFD. The NMI/RESET walk starts with the Unknowns and comes back to $C000 itself.
      {"NopsWithVectorsAtC000", NopsFromC000(), "C000 FFFD\r\nC000 C000\r\n", 2,
       "C000:\tNOP\r\n" + Repeated("\tNOP\r\n", 0xFFFA - 0xC001)},
      // The IRQ walk lands on $0002 after $FFFF and comes back to its start, $FFEA. The
      // NMI/RESET walk starts below the bank at $0000 and, a lap later, lands on $0002 again,
      // the first address it meets twice: the block covers $0000 and $0001.
      {"NopsWrappingPastTheStart", NopsWrappingPastTheStartBank(), "FFEA FFEA\r\n0000 0002\r\n", 2,
       DataLines(NopsWrappingPastTheStartBank(), 0xC000, {0xFFEA})},
  };
  for (const ExpectedTrace& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Work = MakeWorkspace();
    const LoadResult Result = Load(*Work, Case.Bank);
    ASSERT_TRUE(Result.Accepted);
    EXPECT_EQ(Result.Trace.LoopsClosed, Case.LoopsClosed);
    EXPECT_FALSE(Result.Trace.TableFull);
    EXPECT_TRUE(SameText(BlockFile(), Case.BlockFile));
    EXPECT_TRUE(SameText(Listing(), Case.Listing));
    ExpectNextLoadWorks(*Work);
  }
}

TEST_F(AdversarialImage, VectorsAtTheEdgesOfTheAddressSpace) {
  // An RTS at $C000 and zeros elsewhere. A walk from $FFFF decodes its own vector byte $FF as
  // a three-byte ISC that reads $0000 and $0001, then runs through the zeros to the RTS.
  const BankBytes Low = VectorBank(0x0000, 0xFFFF, 0xFFFF);
  const BankBytes High = VectorBank(0xFFFF, 0xFFFF, 0x0000);
  const BankBytes BelowBank = VectorBank(0xBFFF, 0xBFFF, 0xBFFF);
  const std::vector<ExpectedTrace> Cases = {
      {"NmiAt0000", Low, "FFFF C001\r\nFFFF C001\r\n0000 C001\r\n", 0,
       "\tRTS\r\n" + DataLines(Low, 0xC001)},
      {"IrqAt0000", High, "0000 C001\r\nFFFF C001\r\n", 0, "\tRTS\r\n" + DataLines(High, 0xC001)},
      {"AllAtBFFF", BelowBank, "BFFF C001\r\nBFFF C001\r\n", 0,
       "\tRTS\r\n" + DataLines(BelowBank, 0xC001)},
  };
  for (const ExpectedTrace& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Work = MakeWorkspace();
    const LoadResult Result = Load(*Work, Case.Bank);
    ASSERT_TRUE(Result.Accepted);
    EXPECT_EQ(Result.Trace.LoopsClosed, Case.LoopsClosed);
    EXPECT_TRUE(SameText(BlockFile(), Case.BlockFile));
    EXPECT_TRUE(SameText(Listing(), Case.Listing));
    EXPECT_EQ(Work->Trace.PC, 0xFFFA);
  }
}

// The starts of the branch chain's blocks, in the order the pending lists hand them out, up
// to a full table: every walk from a BMI of the chain puts back each later target that is not
// pending. The first BMI's address, NMI and RESET both, waits in the subroutine entries until
// the branch targets run out. Also tells whether anything was still pending at the end.
std::vector<std::uint16_t> BranchChainStarts(std::size_t Length, bool& LeftPending) {
  std::vector<std::uint16_t> Branches;
  std::vector<std::uint16_t> Subroutines{ChainFirst};
  std::set<std::uint16_t> Held{ChainFirst};
  std::vector<std::uint16_t> Starts;
  auto Walk = [&](std::uint16_t Start) {
    Starts.push_back(Start);
    for (std::uint16_t Bmi = ChainFirst; Bmi < ChainFirst + 2 * Length; Bmi += 2) {
      const auto Target = static_cast<std::uint16_t>(Bmi + 2);
      if (Bmi >= Start && !Held.count(Target)) {
        Branches.push_back(Target);
        Held.insert(Target);
      }
    }
  };
  Walk(ChainFirst);
  while (Starts.size() < BlockCapacity) {
    std::vector<std::uint16_t>& From = Branches.empty() ? Subroutines : Branches;
    if (From.empty()) break;
    const std::uint16_t Next = From.back();
    From.pop_back();
    Held.erase(Next);
    Walk(Next);
  }
  LeftPending = !Branches.empty() || !Subroutines.empty();
  return Starts;
}

TEST_F(AdversarialImage, BranchChainsFillTheBlockTable) {
  // 15 BMIs would make 32768 blocks: the trace stops at 16384 with targets pending. 13 make
  // 8192 blocks twice over, exactly 16384, and the table is full with nothing left to walk.
  for (const std::size_t Length : {15u, 13u}) {
    SCOPED_TRACE(Length);
    auto Work = MakeWorkspace();
    const BankBytes Bank = BranchChainBank(Length);
    const LoadResult Result = Load(*Work, Bank);
    ASSERT_TRUE(Result.Accepted);
    bool LeftPending = false;
    const std::vector<std::uint16_t> Starts = BranchChainStarts(Length, LeftPending);
    ASSERT_EQ(Starts.size(), BlockCapacity);
    EXPECT_EQ(LeftPending, Length == 15);
    EXPECT_EQ(Result.Trace.TableFull, LeftPending);
    EXPECT_EQ(Result.Trace.LoopsClosed, 0u);
    EXPECT_EQ(Result.BlockCount, BlockCapacity);
    std::string Blocks;
    for (const std::uint16_t Start : Starts) Blocks += HexWord(Start) + " C001\r\n";
    EXPECT_TRUE(SameText(BlockFile(), Blocks));
    // Every block ran past $FFFF and covers nothing: all of $C000-$FFF9 is data, labelled
    // where a block started (not every BMI's target is reached before the table is full).
    EXPECT_TRUE(SameText(Listing(), DataLines(Bank, 0xC000, {Starts.begin(), Starts.end()})));
    ExpectNextLoadWorks(*Work);
  }
}

TEST_F(AdversarialImage, WrappedBlockWhoseTargetKeepsComingBackFillsTheTable) {
  auto Work = MakeWorkspace();
  const BankBytes Bank = WrappedLoopBank();
  const LoadResult Result = Load(*Work, Bank);
  ASSERT_TRUE(Result.Accepted);
  EXPECT_TRUE(Result.Trace.TableFull);
  EXPECT_EQ(Result.Trace.LoopsClosed, 0u);
  EXPECT_EQ(Result.BlockCount, BlockCapacity);
  EXPECT_TRUE(SameText(BlockFile(), Repeated(HexWord(WrappedStart) + " C001\r\n", BlockCapacity)));
  EXPECT_TRUE(SameText(Listing(), DataLines(Bank, 0xC000, {WrappedStart})));
  ExpectNextLoadWorks(*Work);
}

TEST_F(AdversarialImage, SelfCallingSubroutineTakesTurnsWithItsBranchTarget) {
  // The IRQ walk finds $FFEA already pending as NMI/RESET and adds only $FFFC. After that,
  // every walk from $FFEA puts back $FFFC and then $FFEA, and the branch target goes first.
  auto Work = MakeWorkspace();
  const BankBytes Bank = SelfCallingBank();
  const LoadResult Result = Load(*Work, Bank);
  ASSERT_TRUE(Result.Accepted);
  EXPECT_TRUE(Result.Trace.TableFull);
  EXPECT_EQ(Result.Trace.LoopsClosed, 0u);
  EXPECT_TRUE(SameText(BlockFile(), Repeated("FFEA C001\r\nFFFC C001\r\n", BlockCapacity / 2)));
  EXPECT_TRUE(SameText(Listing(), DataLines(Bank, 0xC000, {SelfCallStart})));
  ExpectNextLoadWorks(*Work);
}

TEST_F(AdversarialImage, WalkBackToItsOwnStartWithOtherFlagsIsWalkedAgain) {
  // The first walk from $FF7A puts back $FF7A and covers nothing, yet it leaves N Set: walked
  // again, the BMI is taken and the block ends after it. The target is then covered, and last
  // the NMI/RESET entry repeats the IRQ block.
  auto Work = MakeWorkspace();
  const BankBytes Bank = FlagTurnBank();
  const LoadResult Result = Load(*Work, Bank);
  ASSERT_TRUE(Result.Accepted);
  EXPECT_FALSE(Result.Trace.TableFull);
  EXPECT_EQ(Result.Trace.LoopsClosed, 0u);
  EXPECT_TRUE(
      SameText(BlockFile(), "EAEA EAEF\r\nFF7A C001\r\nFF7A FF7C\r\nFF7A FF7C\r\nEAEA EAEF\r\n"));
  EXPECT_TRUE(SameText(Listing(), DataLineRange(Bank, 0xC000, 0xEAEA) +
                                      "EAEA:\tLDA #$00\r\n\tJMP FF7A\r\n" +
                                      DataLineRange(Bank, 0xEAEF, FlagTurnStart) +
                                      "FF7A:\tBMI FF7A\r\n" + DataLineRange(Bank, 0xFF7C, 0xFFFA)));
  ExpectNextLoadWorks(*Work);
}

}  // namespace
