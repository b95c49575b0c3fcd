#include "Listing.h"

#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "OpcodeMap.h"

namespace {

// Every line is copied whole from its shape, then its digits are filled in. A shape is wide
// enough for the longest line ("\tLDA ($34), Y\r\n" is 15 characters), so each copy is one
// fixed-size move and no line is ever measured.
constexpr std::size_t ShapeWidth = 16;
// "C000:" in front of a line that starts a block.
constexpr std::size_t LabelWidth = 5;
// The most a line of the listing can take: a label and the widest shape.
constexpr std::size_t MostPerLine = LabelWidth + ShapeWidth;

enum class Digits : Byte {
  None,
  Byte,    // the operand byte: two digits
  Word,    // the little-endian operand word: four digits
  Branch,  // the branch target, from the offset byte: four digits
};

struct LineShape {
  std::array<char, ShapeWidth> Text{};
  Byte Length = 0;     // characters of the line, line end included
  Byte DigitsAt = 0;   // where the operand's digits go
  Digits Fill = Digits::None;
  Byte Step = 1;       // bytes the item takes
};

Digits DigitsOf(OperandForm Form) {
  switch (Form) {
    case OperandForm::Implied:
      return Digits::None;
    case OperandForm::Relative:
      return Digits::Branch;
    default:
      return OperandLength(Form) == 2 ? Digits::Word : Digits::Byte;
  }
}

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

struct Shapes {
  std::array<LineShape, 256> Instruction;
  std::array<LineShape, 256> Data;  // ".DB " and the byte, digits already in place
  std::array<std::array<char, 2>, 256> Hex;
  std::array<WordEffect, 256> Effects;

  // A TAB, the texts of Parts with a gap of Fill's digits after the first GapAfter of them,
  // then CR LF.
  static LineShape Make(std::initializer_list<std::string_view> Parts, std::size_t GapAfter,
                        Digits Fill, int Step) {
    LineShape Shape;
    std::size_t Length = 0;
    auto Put = [&](std::string_view Text) {
      Text.copy(Shape.Text.data() + Length, Text.size());
      Length += Text.size();
    };
    Put("\t");
    std::size_t Index = 0;
    for (const std::string_view Part : Parts) {
      if (Index++ == GapAfter) {
        Shape.DigitsAt = static_cast<Byte>(Length);
        Length += Fill == Digits::None ? 0 : Fill == Digits::Byte ? 2 : 4;
      }
      Put(Part);
    }
    Put("\r\n");
    Shape.Length = static_cast<Byte>(Length);
    Shape.Fill = Fill;
    Shape.Step = static_cast<Byte>(Step);
    return Shape;
  }

  Shapes() {
    constexpr std::string_view HexDigits = "0123456789ABCDEF";
    for (std::size_t Value = 0; Value < 256; ++Value)
      Hex[Value] = {HexDigits[Value >> 4], HexDigits[Value & 0x0F]};
    for (std::size_t Value = 0; Value < 256; ++Value) {
      const auto Opcode = static_cast<Byte>(Value);
      Effects[Value] = EffectOnWord(Opcode);
      const OpcodeEntry& Entry = OpcodeMap[Opcode];
      const bool Group1 = Entry.Kind == EntryKind::Group1;
      const OperandForm Form = Group1 ? Group1Forms[Opcode & 0x1F] : Entry.Form;
      const std::string_view Mnemonic = Group1 ? Group1Mnemonics[Opcode >> 5] : Entry.Text;
      const OperandDecoration& Around = OperandDecorations[static_cast<std::size_t>(Form)];
      Instruction[Value] = Make({Mnemonic, Around.Before, Around.After}, 2, DigitsOf(Form),
                                InstructionLength(Opcode));
      Data[Value] = Make({".DB ", {Hex[Value].data(), 2}}, 2, Digits::None, 1);
    }
  }
};

const Shapes& LineShapes() {
  static const Shapes Prepared;
  return Prepared;
}

}  // namespace

std::string ListingPass(CPU6502& Cpu) {
  const Shapes& Lookup = LineShapes();
  const auto& Bytes = Cpu.Memory;
  const BlockTable& Blocks = Cpu.Blocks;
  // Enough for one line per address from $C000, each as long as a line can be, plus the slack
  // that a whole-shape copy may write past the last line. Left uninitialised (every character
  // read back is written first) and copied out once at the end, which costs less than a string
  // of that capacity filled with zeros first.
  constexpr std::size_t Capacity = (ListingEnd - BankWindowBase) * MostPerLine + ShapeWidth;
  const auto Buffer = std::make_unique_for_overwrite<char[]>(Capacity);
  char* Out = Buffer.get();
  auto PutHex = [&](char* At, Byte Value) { std::memcpy(At, Lookup.Hex[Value].data(), 2); };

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
        const WordEffect& Effect = Lookup.Effects[Opcode];
        if (Effect.NeedsOperand) {
          Cpu.Flags = std::bit_cast<FlagKnowledge>(Flags);
          Cpu.Flags.ApplyFlagEffect(Opcode, Bytes[At + 1u]);
          Flags = AsWord(Cpu.Flags);
        } else {
          Flags = (Flags & Effect.Keep) | Effect.Put;
        }
        std::memcpy(Out, Lookup.Data[Opcode].Text.data(), ShapeWidth);
        Out += Lookup.Data[Opcode].Length;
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
        Blocks.IsInsideBlock(At) ? Lookup.Instruction[Opcode] : Lookup.Data[Opcode];
    std::memcpy(Out, Shape.Text.data(), ShapeWidth);
    char* const Holes = Out + Shape.DigitsAt;
    switch (Shape.Fill) {
      case Digits::None:
        break;
      case Digits::Byte:
        PutHex(Holes, Bytes[At + 1u]);
        break;
      case Digits::Word:
        PutHex(Holes, Bytes[At + 2u]);
        PutHex(Holes + 2, Bytes[At + 1u]);
        break;
      case Digits::Branch: {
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
