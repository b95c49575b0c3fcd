#include "Listing.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "LineShapes.h"

namespace {

// "C000:" in front of a line that starts a block.
constexpr std::size_t LabelWidth = 5;
// The most a line of the listing can take: a label and the widest shape.
constexpr std::size_t MostPerLine = LabelWidth + ShapeWidth;

constexpr std::array<std::array<char, 2>, 256> MakeHex() {
  constexpr std::string_view HexDigits = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> Hex{};
  for (std::size_t Value = 0; Value < Hex.size(); ++Value)
    Hex[Value] = {HexDigits[Value >> 4], HexDigits[Value & 0x0F]};
  return Hex;
}
constexpr std::array<std::array<char, 2>, 256> Hex = MakeHex();

// The data line of every byte value, its digits already in place: most of a bank's bytes are
// listed as data, and these lines are copied without a gap to fill.
constexpr std::array<LineShape, 256> MakeDataLines() {
  std::array<LineShape, 256> Lines{};
  for (std::size_t Value = 0; Value < Lines.size(); ++Value) {
    Lines[Value] = DataShape;
    Lines[Value].Text[DataShape.DigitsAt] = Hex[Value][0];
    Lines[Value].Text[DataShape.DigitsAt + 1u] = Hex[Value][1];
    Lines[Value].Fill = OperandDigits::None;
  }
  return Lines;
}
constinit const std::array<LineShape, 256> DataLines = MakeDataLines();

// The flag knowledge as one word (its four fields, one byte each), and an opcode's effect on it
// as fields kept and fields put, for the effects that do not depend on the operand byte.
static_assert(sizeof(FlagKnowledge) == sizeof(std::uint32_t) &&
              std::is_trivially_copyable_v<FlagKnowledge>);
struct WordEffect {
  std::uint32_t Keep = ~std::uint32_t{0};
  std::uint32_t Put = 0;
  bool NeedsOperand = false;
};

std::uint32_t AsWord(const FlagKnowledge& Flags) { return std::bit_cast<std::uint32_t>(Flags); }

// Read off ApplyFlagEffect itself: a field that stays as it was from two starts that differ in
// every field is kept; any other is put to what the effect leaves there.
WordEffect EffectOnWord(Byte Opcode) {
  const FlagEffect Effect = FlagEffectTable[Opcode];
  WordEffect Result;
  if (Effect == FlagEffect::OrImmediate || Effect == FlagEffect::AndImmediate ||
      Effect == FlagEffect::LoadImmediate) {
    Result.NeedsOperand = true;
    return Result;
  }
  FlagKnowledge FromClear;
  FlagKnowledge FromSet;
  FromSet.N = FromSet.Z = FromSet.C = FromSet.V = FlagState::Set;
  const std::uint32_t ClearBefore = AsWord(FromClear);
  const std::uint32_t SetBefore = AsWord(FromSet);
  FromClear.ApplyFlagEffect(Opcode, 0);
  FromSet.ApplyFlagEffect(Opcode, 0);
  const std::uint32_t ClearAfter = AsWord(FromClear);
  const std::uint32_t SetAfter = AsWord(FromSet);
  Result.Keep = 0;
  for (unsigned Shift = 0; Shift < 32; Shift += 8) {
    const std::uint32_t Field = std::uint32_t{0xFF} << Shift;
    if ((ClearAfter & Field) == (ClearBefore & Field) && (SetAfter & Field) == (SetBefore & Field))
      Result.Keep |= Field;
    else
      Result.Put |= ClearAfter & Field;
  }
  return Result;
}

// Made on the first pass: ApplyFlagEffect is no constant expression, so this table cannot be
// made at compile time as the shapes are.
const std::array<WordEffect, 256>& WordEffects() {
  static const std::array<WordEffect, 256> Effects = [] {
    std::array<WordEffect, 256> Made;
    for (std::size_t Opcode = 0; Opcode < Made.size(); ++Opcode)
      Made[Opcode] = EffectOnWord(static_cast<Byte>(Opcode));
    return Made;
  }();
  return Effects;
}

}  // namespace

std::string ListingPass(TraceState& Cpu) {
  const std::array<WordEffect, 256>& Effects = WordEffects();
  const auto& Bytes = Cpu.Memory;
  const BlockTable& Blocks = Cpu.Blocks;
  // Enough for one line per address from $C000, each as long as a line can be, plus the slack
  // that a whole-shape copy may write past the last line. Left uninitialised (every character
  // read back is written first) and copied out once at the end, which costs less than a string
  // of that capacity filled with zeros first.
  constexpr std::size_t Capacity = (ListingEnd - BankWindowBase) * MostPerLine + ShapeWidth;
  const auto Buffer = std::make_unique_for_overwrite<char[]>(Capacity);
  char* Out = Buffer.get();
  auto PutHex = [&](char* At, Byte Value) { std::memcpy(At, Hex[Value].data(), 2); };

  // 64 addresses that hold no block start and lie in no block are 64 data lines: the common
  // case of tables and unused space, listed without asking the block table byte by byte.
  constexpr std::size_t Group = 64;
  const auto& Starts = Blocks.StartAddresses();
  const auto& Covered = Blocks.CoveredAddresses();
  Address At = BankWindowBase;
  while (At < ListingEnd) {
    const std::size_t Word = At / Group;
    if (At % Group == 0 && At + Group <= ListingEnd && (Starts[Word] | Covered[Word]) == 0) {
      // The flag effects of data bytes, by far the most bytes of the pass, on the word form.
      std::uint32_t Flags = AsWord(Cpu.Flags);
      for (const Address GroupEnd = static_cast<Address>(At + Group); At != GroupEnd; ++At) {
        const Byte Opcode = Bytes[At];
        const WordEffect& Effect = Effects[Opcode];
        if (Effect.NeedsOperand) {
          Cpu.Flags = std::bit_cast<FlagKnowledge>(Flags);
          Cpu.Flags.ApplyFlagEffect(Opcode, Bytes[At + 1u]);
          Flags = AsWord(Cpu.Flags);
        } else {
          Flags = (Flags & Effect.Keep) | Effect.Put;
        }
        std::memcpy(Out, DataLines[Opcode].Text.data(), ShapeWidth);
        Out += DataLines[Opcode].Length;
      }
      Cpu.Flags = std::bit_cast<FlagKnowledge>(Flags);
      continue;
    }
    if (Blocks.IsBlockStart(At)) {
      PutHex(Out, static_cast<Byte>(At >> 8));
      PutHex(Out + 2, static_cast<Byte>(At & 0xFF));
      Out[4] = ':';
      Out += LabelWidth;
    }
    const Byte Opcode = Bytes[At];
    // Below $FFFA, neither the flag effect's operand nor an instruction's operand bytes wrap.
    Cpu.Flags.ApplyFlagEffect(Opcode, Bytes[At + 1u]);
    const LineShape& Shape =
        Blocks.IsInsideBlock(At) ? InstructionShapes[Opcode] : DataLines[Opcode];
    std::memcpy(Out, Shape.Text.data(), ShapeWidth);
    char* const Holes = Out + Shape.DigitsAt;
    switch (Shape.Fill) {
      case OperandDigits::None:
        break;
      case OperandDigits::OneByte:
        PutHex(Holes, Bytes[At + 1u]);
        break;
      case OperandDigits::Word:
        PutHex(Holes, Bytes[At + 2u]);
        PutHex(Holes + 2, Bytes[At + 1u]);
        break;
      case OperandDigits::Branch: {
        const Address Target = BranchTarget(At, Bytes[At + 1u]);
        PutHex(Holes, static_cast<Byte>(Target >> 8));
        PutHex(Holes + 2, static_cast<Byte>(Target & 0xFF));
        break;
      }
    }
    Out += Shape.Length;
    At = static_cast<Address>(At + Shape.Step);
  }
  Cpu.PC = At;
  return std::string(Buffer.get(), Out);
}
