// Data after a call: the routines that take the bytes after their JSR (a message up to its
// zero, a fixed count, a count first) and jump engines, classified from their instructions,
// and the walk that goes on past the data; proved by running the fixture on the test 6502.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "CartridgeAnalysis.h"
#include "CartridgeBytes.h"
#include "InlineData.h"
#include "LoadSupport.h"
#include "Nmos6502.h"
#include "NromBus.h"

namespace {
using Kind = InlineRule::Kind;

// The board, noting every ROM address the CPU reads.
class NotingBus : public NromBus {
 public:
  using NromBus::NromBus;
  std::uint8_t Read(std::uint16_t At) override {
    if (At >= RomStart) Reads.insert(At);
    return NromBus::Read(At);
  }
  std::set<unsigned> Reads;
};

TEST(InlineData, EveryInstructionTheFixtureRunsIsCodeAndEveryByteItsRoutinesReadIsData) {
  Cartridge Image;
  std::string Error;
  ASSERT_TRUE(LoadCartridge(FixtureImage("InlineData"), Image, Error)) << Error;
  const PrgLayout Layout = LayoutOf(Image.Header);
  const CartridgeAnalysis Analysis = AnalyseCartridge(Image, Layout);
  const ByteMap& Map = Analysis.Bytes;

  NotingBus Board(Image.Prg);
  Nmos6502 Cpu(Board);
  Cpu.Reset();
  std::set<unsigned> Fetched;  // the opcode and the two bytes after it, which the CPU reads
                               // whatever the instruction's length
  std::set<unsigned> Ran;
  for (int Step = 0; Step < 2000; ++Step) {
    const unsigned At = Cpu.Registers.PC;
    const std::size_t Offset = (At - RomStart) % Image.Prg.size();
    ASSERT_GE(At, RomStart);
    ASSERT_TRUE(Map.Has(Offset, ByteFlag::Start)) << "not code at $" << std::hex << At;
    Ran.insert(At);
    for (unsigned Each = 0; Each < 3; ++Each) Fetched.insert(At + Each);
    Cpu.Step();
  }
  ASSERT_EQ(Cpu.Registers.PC, 0xC02F) << "the program ends in its idle loop";
  EXPECT_EQ(Board.Ram[0x0300], 1);  // each of the jump engine's three entries ran
  EXPECT_EQ(Board.Ram[0x0301], 2);
  EXPECT_EQ(Board.Ram[0x0302], 3);
  std::size_t DataRead = 0;
  for (const unsigned At : Board.Reads) {
    const std::size_t Offset = (At - RomStart) % Image.Prg.size();
    if (Fetched.contains(At) || Map.Has(Offset, ByteFlag::AtVectors)) continue;
    EXPECT_TRUE(Map.Has(Offset, ByteFlag::DataRead)) << std::hex << At;
    EXPECT_FALSE(Map.Has(Offset, ByteFlag::Code)) << std::hex << At;
    EXPECT_EQ(Map.Roles[Offset], ByteRole::Data) << std::hex << At;
    ++DataRead;
  }
  // The message and its zero, the empty message, two arguments, a count and three, the two
  // bytes of each entry the engine took.
  EXPECT_EQ(DataRead, 13u + 1 + 2 + 4 + 6);

  ASSERT_EQ(Map.AfterCalls.size(), 5u);
  const std::vector<std::pair<CallData::Shape, std::size_t>> Found{
      {Map.AfterCalls[0].Is, Map.AfterCalls[0].Length},
      {Map.AfterCalls[1].Is, Map.AfterCalls[1].Length},
      {Map.AfterCalls[2].Is, Map.AfterCalls[2].Length},
      {Map.AfterCalls[3].Is, Map.AfterCalls[3].Length},
      {Map.AfterCalls[4].Is, Map.AfterCalls[4].Length}};
  const std::vector<std::pair<CallData::Shape, std::size_t>> Expected{
      {CallData::Shape::Message, 13},
      {CallData::Shape::Message, 1},
      {CallData::Shape::Arguments, 2},
      {CallData::Shape::Arguments, 4},
      {CallData::Shape::Table, 6}};
  EXPECT_EQ(Found, Expected);
  EXPECT_EQ(Map.AfterCalls[4].Entries, (std::vector<std::size_t>{0xB5, 0xBB, 0xC1}));
  for (const CallData& After : Map.AfterCalls) {  // the code after each is labelled
    if (After.Is != CallData::Shape::Table) {
      EXPECT_TRUE(Map.Has(After.Offset + After.Length, ByteFlag::Entry));
      EXPECT_TRUE(Map.Has(After.Offset + After.Length, ByteFlag::Start));
    }
  }
}

// Routines at $8000 as bytes, with the routines they call after them.
struct RoutineCase {
  const char* Name;
  std::vector<std::uint8_t> Bytes;
  InlineRule Expected;
};

// clang-format off
const RoutineCase RoutineCases[] = {
    // sta temp / pla / sta ptr / pla / sta ptr+1 / jsr Bump / jsr Print / lda temp / jmp (ptr) /
    // (filler);
    // Print: ldy #0 / beq Test / Loop: jsr Bump / Test: lda (ptr),y / bne Loop / rts;
    // Bump: inc ptr / bne Done / inc ptr+1 / Done: rts
    {"a message printed by a routine it calls, left through the pointer",
     {0x85, 0x20, 0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0x20, 0x22, 0x80, 0x20, 0x16, 0x80,
      0xA5, 0x20, 0x6C, 0x10, 0x00, 0xEA, 0xEA, 0xEA,
      0xA0, 0x00, 0xF0, 0x03, 0x20, 0x22, 0x80, 0xB1, 0x10, 0xD0, 0xF9, 0x60,
      0xE6, 0x10, 0xD0, 0x02, 0xE6, 0x11, 0x60},
     {Kind::ZeroTerminated, 0}},
    // pla / sta ptr / pla / sta ptr+1 / lda ptr / clc / adc #3 / sta ptr / lda ptr+1 / adc #0 /
    // pha / lda ptr / pha / rts: three bytes, RTS adding the fourth
    {"three arguments skipped by adding to the pushed address",
     {0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0xA5, 0x10, 0x18, 0x69, 0x03, 0x85, 0x10, 0xA5, 0x11,
      0x69, 0x00, 0x48, 0xA5, 0x10, 0x48, 0x60},
     {Kind::FixedCount, 3}},
    // lda #1 / rts
    {"an ordinary routine", {0xA9, 0x01, 0x60}, {Kind::None, 0}},
    // pla / pla / rts: returns to its caller's caller
    {"a routine that drops its return address", {0x68, 0x68, 0x60}, {Kind::None, 0}},
    // pla / sta ptr / pla / sta ptr+1 / lda ptr+1 / pha / lda ptr / pha / rts
    {"a routine that pulls its return address and pushes it back unread",
     {0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0xA5, 0x11, 0x48, 0xA5, 0x10, 0x48, 0x60},
     {Kind::None, 0}},
    // pla / sta ptr / pla / sta ptr+1 / ldy #1 / lda (ptr),y / sta $0200 / rts: reads an argument,
    // then returns past its caller's caller
    {"a routine that reads through its return address and goes elsewhere",
     {0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0xA0, 0x01, 0xB1, 0x10, 0x8D, 0x00, 0x02, 0x60},
     {Kind::Undecided, 0}},
    // pla / sta ptr / pla / sta ptr+1 / ldy #1 / lda (ptr),y / and #$0F / tay / lda (ptr),y /
    // sta temp / jmp (temp): a length rule the classifier does not know
    {"a routine that jumps by a rule of its own",
     {0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0xA0, 0x01, 0xB1, 0x10, 0x29, 0x0F, 0xA8, 0xB1, 0x10,
      0x85, 0x20, 0x6C, 0x20, 0x00},
     {Kind::Undecided, 0}},
    // tsx / lda $0101,x / sta ptr / lda $0102,x / sta ptr+1 / ldy #1 / lda (ptr),y / sta $0200 /
    // lda $0101,x / clc / adc #2 / sta $0101,x / bcc + / inc $0102,x / +: rts
    {"two arguments skipped by adding to the address left on the stack",
     {0xBA, 0xBD, 0x01, 0x01, 0x85, 0x10, 0xBD, 0x02, 0x01, 0x85, 0x11, 0xA0, 0x01, 0xB1, 0x10,
      0x8D, 0x00, 0x02, 0xBD, 0x01, 0x01, 0x18, 0x69, 0x02, 0x9D, 0x01, 0x01, 0x90, 0x03, 0xFE,
      0x02, 0x01, 0x60},
     {Kind::FixedCount, 2}},
    // pha / tsx / lda $0102,x / sta ptr / lda $0103,x / sta ptr+1 / ldy #1 / lda (ptr),y /
    // beq + / iny / +: pla / rts: the slots one further for the byte pushed
    {"a message read through the address on the stack, under a pushed byte",
     {0x48, 0xBA, 0xBD, 0x02, 0x01, 0x85, 0x10, 0xBD, 0x03, 0x01, 0x85, 0x11, 0xA0, 0x01, 0xB1,
      0x10, 0xF0, 0x01, 0xC8, 0x68, 0x60},
     {Kind::ZeroTerminated, 0}},
    // pha / tsx / lda $0101,x / sta ptr / lda $0102,x / sta ptr+1 / ldy #1 / lda (ptr),y / rts:
    // $0101,x is the byte it pushed
    {"a routine that reads what it pushed, not its return address",
     {0x48, 0xBA, 0xBD, 0x01, 0x01, 0x85, 0x10, 0xBD, 0x02, 0x01, 0x85, 0x11, 0xA0, 0x01, 0xB1,
      0x10, 0x68, 0x60},
     {Kind::None, 0}},
    // asl a / tay / pla / sta ptr / pla / sta ptr+1 / iny / iny / lda (ptr),y / pha / dey /
    // lda (ptr),y / pha / rts: the entry A picks, less one, pushed and entered
    {"a jump engine that enters its entry by rts",
     {0x0A, 0xA8, 0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0xC8, 0xC8, 0xB1, 0x10, 0x48, 0x88, 0xB1,
      0x10, 0x48, 0x60},
     {Kind::JumpEngine, 0, true}},
    // the same without the asl: one byte read and pushed twice is no index into words
    {"a routine that pushes bytes it read, not a table's entry",
     {0xA8, 0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0xC8, 0xC8, 0xB1, 0x10, 0x48, 0x88, 0xB1, 0x10,
      0x48, 0x60},
     {Kind::Undecided, 0}},
    // pla / tax / pla: the return address is not kept in a pointer
    {"a routine that pulls into registers", {0x68, 0xAA, 0x68, 0xA8, 0x60}, {Kind::None, 0}},
};
// clang-format on

TEST(InlineData, RoutinesAreClassifiedByWhatTheyDoWithTheirReturnAddress) {
  for (const RoutineCase& Case : RoutineCases) {
    SCOPED_TRACE(Case.Name);
    const RomByte Rom = [&](unsigned At) -> std::optional<std::uint8_t> {
      if (At < 0x8000 || At - 0x8000 >= Case.Bytes.size()) return std::nullopt;
      return Case.Bytes[At - 0x8000];
    };
    EXPECT_EQ(ClassifyRoutine(Rom, 0x8000), Case.Expected);
  }
}

TEST(InlineData, TheDataAfterACallEndsInsideItsBankOrTheWalkStops) {
  const std::vector<std::uint8_t> Message{'H', 'I', 0, 0xEA};
  const std::vector<std::uint8_t> NoZero{'H', 'I'};
  const std::vector<std::uint8_t> Counted{2, 1, 2, 0xEA};
  const std::vector<std::uint8_t> CountTooLong{9, 1};
  struct Case {
    InlineRule Rule;
    const std::vector<std::uint8_t>* After;
    std::optional<std::size_t> Expected;
  };
  const Case Cases[] = {
      {{Kind::None, 0}, &NoZero, 0},
      {{Kind::ZeroTerminated, 0}, &Message, 3},
      {{Kind::ZeroTerminated, 0}, &NoZero, std::nullopt},
      {{Kind::FixedCount, 2}, &NoZero, 2},
      {{Kind::FixedCount, 3}, &NoZero, std::nullopt},
      {{Kind::CountFirst, 0}, &Counted, 3},
      {{Kind::CountFirst, 0}, &CountTooLong, std::nullopt},
      {{Kind::Undecided, 0}, &Message, std::nullopt},
      {{Kind::JumpEngine, 0}, &Message, std::nullopt},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(static_cast<int>(Each.Rule.Is));
    EXPECT_EQ(DataAfterCall(Each.Rule, *Each.After), Each.Expected);
  }
  const std::vector<std::uint8_t> Long(InlineDataMaximum + 1, 'A');
  EXPECT_EQ(DataAfterCall({Kind::ZeroTerminated, 0}, Long), std::nullopt);
}

// Where the rule is not known, what follows the call is not walked: read as code it would be
// lda #$01 / rts, and the routine may skip any part of it.
TEST(InlineData, AfterACallWhoseRuleIsUndecidedNothingIsCode) {
  CartridgeBytes Made(0, 16, 0xFF);
  Made.Put(0, 0xC000, 0xC000, {0x20, Lo(0xC010), Hi(0xC010), 0xA9, 0x01, 0x60});
  Made.Put(0, 0xC000, 0xC010, {0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0xA0, 0x01, 0xB1, 0x10,
                               0x29, 0x0F, 0xA8, 0xB1, 0x10, 0x85, 0x20, 0x6C, 0x20, 0x00});
  Made.Vectors(0xC000, 0xC000, 0xC000);
  const Cartridge Image = Made.Read();
  const CartridgeAnalysis Analysis = AnalyseCartridge(Image, LayoutOf(Image.Header));
  EXPECT_TRUE(Analysis.Bytes.Has(0x0010, ByteFlag::Start));
  for (std::size_t Offset = 3; Offset < 6; ++Offset)
    EXPECT_FALSE(Analysis.Bytes.Has(Offset, ByteFlag::Code)) << Offset;
  EXPECT_TRUE(Analysis.Bytes.AfterCalls.empty());
}
}  // namespace

namespace {
// A caller of a message routine, itself called with A = 1 and A = 2, is walked in a context for
// each (and one with A unknown): in every one the walk goes on past the message, never decoding
// it ('H', 'I' would read as pha / eor #$00), and the message is found once.
TEST(InlineData, TheDataAfterACallIsSkippedInEveryContextOfItsCaller) {
  CartridgeBytes Made(0, 16, 0xFF);
  Made.Put(0, 0xC000, 0xC000,
           {0xA9, 0x01, 0x20, Lo(0xC010), Hi(0xC010), 0xA9, 0x02, 0x20, Lo(0xC010), Hi(0xC010),
            0x4C, Lo(0xC00A), Hi(0xC00A)});
  Made.Put(0, 0xC000, 0xC010, {0x20, Lo(0xC020), Hi(0xC020), 'H', 'I', 0x00, 0x60});
  // PrintString of the fixture: pulls its return address, reads up to the zero, returns past it.
  Made.Put(0, 0xC000, 0xC020, {0x68, 0x85, 0x10, 0x68, 0x85, 0x11, 0xA0, 0x01, 0xB1, 0x10, 0xF0,
                               0x06, 0x8D, 0x07, 0x20, 0xC8, 0xD0, 0xF6, 0x98, 0x18, 0x65, 0x10,
                               0x85, 0x10, 0xA5, 0x11, 0x69, 0x00, 0x48, 0xA5, 0x10, 0x48, 0x60});
  Made.Vectors(0xC000, 0xC000, 0xC000);
  const Cartridge Image = Made.Read();
  const CartridgeAnalysis Analysis = AnalyseCartridge(Image, LayoutOf(Image.Header));
  for (std::size_t Offset = 0x13; Offset < 0x16; ++Offset) {
    EXPECT_FALSE(Analysis.Bytes.Has(Offset, ByteFlag::Code)) << Offset;
    EXPECT_TRUE(Analysis.Bytes.Has(Offset, ByteFlag::DataRead)) << Offset;
  }
  EXPECT_TRUE(Analysis.Bytes.Has(0x16, ByteFlag::Start));
  EXPECT_TRUE(Analysis.Bytes.Has(0x0A, ByteFlag::Start));
  ASSERT_EQ(Analysis.Bytes.AfterCalls.size(), 1u);
  EXPECT_EQ(Analysis.Bytes.AfterCalls[0].Length, 3u);
}
}  // namespace
