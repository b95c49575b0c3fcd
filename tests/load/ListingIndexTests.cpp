// Finding one's way in a listing from its text alone: every line's address against the decoder's
// own walk over listings of every opcode, the line that holds an address, labels, operands
// that name an address, and the way back and forward.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Commands.h"
#include "FollowTrail.h"
#include "ListingIndex.h"
#include "ReferenceDecoder.h"

namespace {
// A bank of random bytes (every opcode many times over) with the given blocks of code.
std::unique_ptr<TraceState> RandomBank(const std::vector<std::pair<Address, Address>>& Blocks,
                                       unsigned Seed) {
  auto Cpu = std::make_unique<TraceState>();
  std::mt19937 Random(Seed);
  for (std::size_t At = BankWindowBase; At < Cpu->Memory.size(); ++At)
    Cpu->Memory[At] = static_cast<Byte>(Random());
  for (const auto& [Start, Stop] : Blocks) {
    Cpu->Blocks.Begin(Start);
    Cpu->Blocks.Close(Stop);
  }
  return Cpu;
}

// The address of each line of the listing, as the decoder steps through the items.
std::vector<Address> DecoderAddresses(const TraceState& Listed) {
  const auto Cpu = std::make_unique<TraceState>(Listed);
  std::vector<Address> Addresses;
  std::string Line;
  Cpu->PC = BankWindowBase;
  while (Cpu->PC >= BankWindowBase && Cpu->PC < ListingEnd) {
    Addresses.push_back(Cpu->PC);
    DecodeInstruction(*Cpu, DecodeMode::ListMode, Line);
  }
  return Addresses;
}

struct BankCase {
  const char* Name;
  std::vector<std::pair<Address, Address>> Blocks;
};

class ListingIndexBanks : public testing::TestWithParam<BankCase> {};

TEST_P(ListingIndexBanks, EveryLineAndEveryAddressAgreeWithTheDecoder) {
  for (unsigned Seed = 1; Seed <= 4; ++Seed) {
    const auto Cpu = RandomBank(GetParam().Blocks, Seed);
    const std::vector<Address> Expected = DecoderAddresses(*Cpu);
    const ListingIndex Index(ListingPass(*std::make_unique<TraceState>(*Cpu)));

    // The listing ends with CR LF: one empty line follows the last item.
    ASSERT_EQ(Index.LineCount(), Expected.size() + 1);
    for (std::size_t Line = 0; Line < Expected.size(); ++Line)
      ASSERT_EQ(Index.AddressOf(Line), Expected[Line]) << "line " << Line << ", seed " << Seed;
    EXPECT_EQ(Index.AddressOf(Expected.size()), std::nullopt);

    std::size_t Holder = 0;
    for (unsigned At = BankWindowBase; At < ListingEnd; ++At) {
      while (Holder + 1 < Expected.size() && Expected[Holder + 1] <= At) ++Holder;
      ASSERT_EQ(Index.LineOfAddress(static_cast<Address>(At)), Holder) << std::hex << At;
    }
    EXPECT_EQ(Index.LineOfAddress(0xBFFF), std::nullopt);
    EXPECT_EQ(Index.FirstAddress(), 0xC000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , ListingIndexBanks,
    testing::Values(BankCase{"AllData", {}}, BankCase{"AllCode", {{0xC000, 0xFFFA}}},
                    BankCase{
                        "Mixed",
                        {{0xC000, 0xC100}, {0xC0F0, 0xC180}, {0xD000, 0xD003}, {0xFFF0, 0x0000}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ListingIndex, LabelsAndEditedLinesSetTheAddressesThatFollow) {
  const ListingIndex Index(
      // clang-format off
      "\tSEI\n"        // C000
      "\tJMP C010\n"   // C001
      "\n"             // no item
      "typed notes\n"  // no item the listing prints
      "C010:\tLDA $2002, X\n"
      "Loop:\n"  // a label alone takes no byte
      "\tBNE Loop\r\n"
      "\tASL A\n"
      // clang-format on
      "\t.DB 4C\n");
  const std::vector<std::optional<Address>> Expected = {
      0xC000, 0xC001, std::nullopt, std::nullopt, 0xC010,
      0xC013, 0xC013, 0xC015,       0xC016,       std::nullopt};
  ASSERT_EQ(Index.LineCount(), Expected.size());
  for (std::size_t Line = 0; Line < Expected.size(); ++Line)
    EXPECT_EQ(Index.AddressOf(Line), Expected[Line]) << "line " << Line;
  EXPECT_EQ(Index.LineOfAddress(0xC003), 1u);            // JMP's operand
  EXPECT_EQ(Index.LineOfAddress(0xC004), std::nullopt);  // between the items
  EXPECT_EQ(Index.LineOfAddress(0xC012), 4u);
  EXPECT_EQ(Index.LineOfAddress(0xC017), std::nullopt);  // after the last
  EXPECT_EQ(Index.LineOfAddress(0xC014), 6u);            // BNE's offset
  EXPECT_EQ(ListedRange(Index), "$C000-$C016");
}

// A user's notes and retyped lines keep the margin right: a comment after an item, or an item
// typed in lower case, takes the bytes of the item the listing prints.
TEST(ListingIndex, CommentsAndCaseLeaveTheItemsBytes) {
  const ListingIndex Index(
      // clang-format off
      "\tsei\n"                        // C000
      "\tLDA #$0a ; the count\n"       // C001
      "\tsta $2000, x   ;\n"           // C003
      "Loop:\tbne loop;again\n"        // C006
      "\t; a line of its own\n"        // no item
      "\tjmp ($fffc)\n"                // C008
      // clang-format on
      "\t.db 4c ; data\n");  // C00B
  const std::vector<std::optional<Address>> Expected = {0xC000,       0xC001, 0xC003, 0xC006,
                                                        std::nullopt, 0xC008, 0xC00B, std::nullopt};
  ASSERT_EQ(Index.LineCount(), Expected.size());
  for (std::size_t Line = 0; Line < Expected.size(); ++Line)
    EXPECT_EQ(Index.AddressOf(Line), Expected[Line]) << "line " << Line;
  EXPECT_EQ(ListedRange(Index), "$C000-$C00B");
}

TEST(ListingIndex, OperandsThatNameALabel) {
  const struct {
    const char* Line;
    std::optional<std::string> Label;
  } Cases[] = {
      // clang-format off
      {"\tJSR InitPpu", "InitPpu"},      {"Loop:\tbne Loop ; wait", "Loop"},
      {"\tJMP Done", "Done"},            {"\tBEQ _next@1", "_next@1"},
      {"\tJSR C010", std::nullopt},      {"\tASL A", std::nullopt},
      {"\tRTS", std::nullopt},           {"\tLDA Table", std::nullopt},
      {"\tJSR Two Words", std::nullopt}, {"JSR InitPpu", std::nullopt},
      // clang-format on
  };
  for (const auto& Case : Cases) EXPECT_EQ(OperandLabel(Case.Line), Case.Label) << Case.Line;
}

TEST(ListingIndex, OperandsThatNameAnAddress) {
  const struct {
    const char* Line;
    std::optional<Address> Target;
  } Cases[] = {
      // clang-format off
      {"C000:\tJSR C010", 0xC010},  {"\tJMP FFF0", 0xFFF0},        {"\tBNE C007", 0xC007},
      {"\tLDA $2002", 0x2002},      {"\tSTA $0300, X", 0x0300},    {"\tLDA $C5F5, Y", 0xC5F5},
      {"\tJMP ($FFFC)", 0xFFFC},    {"\tBIT $2002", 0x2002},       {"\tLDA #$C0", std::nullopt},
      {"\tLDA <$10", std::nullopt}, {"\tLDA 10, X", std::nullopt}, {"\tLDA (10), Y", std::nullopt},
      {"\tRTS", std::nullopt},      {"\t.DB 20", std::nullopt},    {"\tASL A", std::nullopt},
      {"JSR C010", std::nullopt},   {"\tJSR C0", std::nullopt},    {"\tFOO C010", std::nullopt},
      {"\tJSR #010", std::nullopt}, {"\tLDA #$#1", std::nullopt},
      {"\tjsr c010 ; init", 0xC010}, {"\tsta $0300, x", 0x0300},
      // a shape's own placeholders are no digits: no item, no address
      {"\tSLO $####", std::nullopt}, {"\tJMP ####", std::nullopt}, {"\tlda #$##", std::nullopt},
      // clang-format on
  };
  for (const auto& Case : Cases) EXPECT_EQ(OperandTarget(Case.Line), Case.Target) << Case.Line;
}

TEST(ListingIndex, GoToTakesAnAddressOrALabel) {
  const ListingIndex Index("C000:\tSEI\n\tJSR C010\n\t.DB 00\nReset:\tRTS\n");
  using Outcome = GoToAnswer::Outcome;
  const struct {
    const char* Typed;
    Outcome Found;
    std::size_t Line;
  } Cases[] = {
      // clang-format off
      {"C000", Outcome::Line, 0},
      {"$c002", Outcome::Line, 1},
      {" c003 ", Outcome::Line, 1},
      {"reset", Outcome::Line, 3},
      {"RESET:", Outcome::Line, 3},
      {"$C004", Outcome::Line, 2},
      {"C005", Outcome::Line, 3},
      {"C006", Outcome::OutsideListing, 0},
      {"$8000", Outcome::OutsideListing, 0},
      {"Start", Outcome::NoSuchLabel, 0},
      {"$C0000", Outcome::NoSuchLabel, 0},
      {"", Outcome::NoSuchLabel, 0},
      // clang-format on
  };
  for (const auto& Case : Cases) {
    const GoToAnswer Answer = FindGoToTarget(Index, Case.Typed);
    EXPECT_EQ(Answer.Found, Case.Found) << Case.Typed;
    if (Case.Found == Outcome::Line) {
      EXPECT_EQ(Answer.Line, Case.Line) << Case.Typed;
    }
  }
  EXPECT_EQ(FindGoToTarget(Index, "$8000").Wanted, 0x8000);
}

TEST(FollowTrail, BackAndForwardRetraceTheWayAndANewStepForgetsWhatLayAhead) {
  FollowTrail Trail;
  EXPECT_EQ(Trail.Back(5), std::nullopt);
  Trail.Left(5);   // 5 -> 40
  Trail.Left(40);  // 40 -> 90
  EXPECT_EQ(Trail.Back(90), 40u);
  EXPECT_EQ(Trail.Back(40), 5u);
  EXPECT_EQ(Trail.Back(5), std::nullopt);
  EXPECT_EQ(Trail.Forward(5), 40u);
  Trail.Left(41);  // moved on from 41, having gone back to 40 and down a line
  EXPECT_EQ(Trail.Forward(7), std::nullopt);
  EXPECT_EQ(Trail.Back(7), 41u);
  EXPECT_EQ(Trail.Back(41), 5u);
}
}  // namespace
