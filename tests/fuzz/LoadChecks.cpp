/*
 * Compares the two text files of a Load with the block table and memory they were made from.
 * CheckBlockFile reads 1.txt as fixed-size records. CheckListing walks the listing and the address
 * space in step: Coverage, built from the block records, says whether a label is due and whether
 * the line must be code or data, and CheckOperand compares an instruction's text with its bytes.
 * The address moves on by the item's size, so one wrong line cannot be made good by a later one.
 */
#include "LoadChecks.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "OpcodeMap.h"

namespace {

constexpr Address ListedBefore = 0xFFFA;
// A label such as "C000:" and its TAB take 6 characters, which leaves 12 for the longest body, as
// in "LDA $C5F5, Y".
constexpr std::size_t LongestLine = 18;

bool IsUpperHex(char Digit) {
  return (Digit >= '0' && Digit <= '9') || (Digit >= 'A' && Digit <= 'F');
}

// Which addresses start a completed block and which lie inside one, worked out from the
// records themselves rather than from the table's own answers.
struct Coverage {
  std::vector<bool> Starts = std::vector<bool>(AddressSpaceSize);
  std::vector<bool> Inside = std::vector<bool>(AddressSpaceSize);

  explicit Coverage(const BlockTable& Blocks) {
    // Marks where coverage rises and falls, then sums once, so overlapping blocks cost no extra
    // passes. Blocks C000-C002 and C001-C004 give running depths 1, 2, 1, 1, 0 from C000 on: C000
    // to C003 are inside, and Stop itself is not. A block whose Stop is not above its Start marks
    // a start but covers nothing.
    std::vector<int> Depth(AddressSpaceSize + 1);
    for (std::size_t I = 0; I < Blocks.BlockCount(); ++I) {
      const CodeBlock& Block = Blocks[I];
      Starts[Block.Start] = true;
      if (Block.Start < Block.Stop) {
        ++Depth[Block.Start];
        --Depth[Block.Stop];
      }
    }
    int Running = 0;
    for (std::size_t At = 0; At < AddressSpaceSize; ++At) {
      Running += Depth[At];
      Inside[At] = Running > 0;
    }
  }
};

// The operand of an instruction line must show the bytes it was decoded from.
void CheckOperand(const TraceState& Cpu, Address At, std::string_view Body) {
  Require(
      Body.size() >= 3 && std::all_of(Body.begin(), Body.begin() + 3,
                                      [](char Letter) { return Letter >= 'A' && Letter <= 'Z'; }),
      "an instruction line does not begin with a mnemonic");
  const Byte Opcode = Cpu.ReadByte(At);
  const Byte First = Cpu.ReadByte(static_cast<Address>(At + 1));
  const Byte Second = Cpu.ReadByte(static_cast<Address>(At + 2));
  switch (InstructionLength(Opcode)) {
    case 1:
      // A bare register letter is still allowed, as in "ASL A".
      Require(Body.find_first_of("$#(") == std::string_view::npos,
              "a one-byte instruction shows an operand");
      break;
    case 2: {
      // A branch counts from the instruction after it: at $C008 with operand 0xFD (-3) the target
      // is $C00A - 3 = $C007.
      const auto Target = static_cast<Address>(At + 2 + static_cast<signed char>(First));
      // Either form passes, since the length does not tell a branch from other two-byte
      // instructions. The search starts behind the mnemonic because its letters can be hex digits:
      // "ADC" contains "AD".
      Require(Body.find(HexByte(First), 3) != std::string_view::npos ||
                  Body.find(HexWord(Target), 3) != std::string_view::npos,
              "a two-byte instruction does not show its operand byte or branch target");
      break;
    }
    default:
      Require(Body.find(HexWord(static_cast<Address>(First | Second << 8)), 3) !=
                  std::string_view::npos,
              "a three-byte instruction does not show its operand word");
      break;
  }
}

}  // namespace

void CheckBlockFile(const BlockTable& Blocks, const std::string& Text) {
  constexpr std::size_t LineSize = 11;
  // Four digits, a space, four digits, CR and LF make 11. Checking the total first keeps every
  // fixed offset below within the text.
  Require(Text.size() == Blocks.BlockCount() * LineSize,
          "1.txt does not hold one 9-character line with CR LF per block");
  for (std::size_t I = 0; I < Blocks.BlockCount(); ++I) {
    const std::string_view Line(Text.data() + I * LineSize, LineSize);
    for (const std::size_t Digit : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u})
      Require(IsUpperHex(Line[Digit]), "1.txt holds a character that is not an upper-case digit");
    Require(Line[4] == ' ' && Line[9] == '\r' && Line[10] == '\n', "a 1.txt line is malformed");
    Require(Line.substr(0, 4) == HexWord(Blocks[I].Start) &&
                Line.substr(5, 4) == HexWord(Blocks[I].Stop),
            "a 1.txt line differs from its block's Start and Stop");
  }
}

Address CheckListing(const TraceState& Cpu, const std::string& Text, FlagKnowledge& Flags) {
  const Coverage Known(Cpu.Blocks);
  std::size_t Position = 0;
  Address At = BankWindowBase;
  while (At < ListedBefore) {
    const std::size_t LineEnd = Text.find("\r\n", Position);
    Require(LineEnd != std::string::npos, "the listing ends before the pass reached $FFFA");
    const std::string_view Line(Text.data() + Position, LineEnd - Position);
    Position = LineEnd + 2;
    Require(Line.size() <= LongestLine, "a listing line is longer than 18 characters");
    Require(std::all_of(Line.begin(), Line.end(),
                        [](char Each) { return Each == '\t' || (Each >= ' ' && Each <= '~'); }),
            "a listing line holds a character other than printable ASCII and TAB");

    const std::string Prefix = Known.Starts[At] ? HexWord(At) + ":\t" : std::string("\t");
    Require(Line.substr(0, Prefix.size()) == Prefix, Known.Starts[At]
                                                         ? "a block start has no label"
                                                         : "a line has a label off a block start");
    const std::string_view Body = Line.substr(Prefix.size());
    const Byte Opcode = Cpu.ReadByte(At);
    // Applied to data bytes as well as instructions, and in listing order, since the caller gets
    // the resulting Flags.
    Flags.ApplyFlagEffect(Opcode, Cpu.ReadByte(static_cast<Address>(At + 1)));
    if (Known.Inside[At]) {
      Require(Body.substr(0, 4) != ".DB ", "an address inside a block is listed as data");
      CheckOperand(Cpu, At, Body);
      // Steps over the operand bytes, so a block that starts inside this instruction gets no line
      // and no label is asked for.
      At = static_cast<Address>(At + InstructionLength(Opcode));
    } else {
      Require(Body == ".DB " + HexByte(Opcode),
              "an address outside every block is not a data byte");
      ++At;
    }
  }
  Require(Position == Text.size(), "the listing goes on after the pass reached $FFFA");
  // Can lie past $FFFA: a three-byte instruction at $FFF9 ends the pass at $FFFC.
  return At;
}
