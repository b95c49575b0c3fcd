#pragma once
// The listing line of each opcode, and of a data byte, as a shape: the line's text with a gap of
// '#' where the operand's digits go ("\tLDA $####, X\r\n"), how many bytes the item takes and
// which digits fill the gap. Made at compile time from the opcode rows (OpcodeRows.h): a row's
// text and operand form are all its line needs. The listing pass (tracer/Listing.cpp) copies a
// shape and fills its gap; the window's index (navigation/ListingIndex.cpp) reads a line back by
// the shape of its item.

#include <array>
#include <cstddef>
#include <string_view>

#include "Operands.h"

// What fills a shape's gap.
enum class OperandDigits : Byte {
  None,
  OneByte,  // the operand byte: two digits
  Word,     // the little-endian operand word, high byte first: four digits
  Branch,   // the branch target, from the offset byte: four digits
};

// Wide enough for the longest line, "\tLDA ($##), Y\r\n" (15 characters), so that a line is
// copied whole as one fixed-size move.
constexpr std::size_t ShapeWidth = 16;

struct LineShape {
  std::array<char, ShapeWidth> Text{};  // a TAB, the item, CR LF; the characters past Length
                                        // are zero
  Byte Length = 0;                      // characters of the line, line end included
  Byte DigitsAt = 0;                    // where the gap starts in Text
  OperandDigits Fill = OperandDigits::None;
  Byte Step = 1;  // bytes the item takes

  // The item as the view shows it, gap included: "LDA $####, X", ".DB ##", "ASL A".
  constexpr std::string_view Item() const {
    return {Text.data() + 1, static_cast<std::size_t>(Length - 3)};
  }
  constexpr std::size_t DigitCount() const {
    return Fill == OperandDigits::None ? 0 : Fill == OperandDigits::OneByte ? 2 : 4;
  }
  // Whether the digits are an address of the 6502's space: a word operand or a branch target.
  constexpr bool NamesAddress() const { return DigitCount() == 4; }
};

// A TAB, Text, Before, the gap of Fill's digits, After, CR LF. A line too long for the shape
// stops the compilation.
constexpr LineShape MakeShape(std::string_view Text, std::string_view Before, OperandDigits Fill,
                              std::string_view After, int Step) {
  LineShape Shape;
  std::size_t Length = 0;
  const auto Put = [&](std::string_view Part) {
    for (const char Character : Part) Shape.Text.at(Length++) = Character;
  };
  Put("\t");
  Put(Text);
  Put(Before);
  Shape.Fill = Fill;
  Shape.DigitsAt = static_cast<Byte>(Length);
  for (std::size_t Digit = 0; Digit < Shape.DigitCount(); ++Digit) Put("#");
  Put(After);
  Put("\r\n");
  Shape.Length = static_cast<Byte>(Length);
  Shape.Step = static_cast<Byte>(Step);
  return Shape;
}

// Indexed by opcode: the line of the instruction, as the listing prints it inside a code block.
// Made from the rows in LineShapes.cpp.
extern const std::array<LineShape, 256> InstructionShapes;
// A byte outside the code blocks: "\t.DB ##\r\n", one byte. In the open, so that the listing
// can make its 256 data lines from it at compile time.
inline constexpr LineShape DataShape = MakeShape(".DB ", "", OperandDigits::OneByte, "", 1);
