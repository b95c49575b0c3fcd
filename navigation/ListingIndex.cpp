#include "ListingIndex.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "LineShapes.h"

namespace {
// An item as the listing prints it with its hexadecimal digits written as "#": "LDA $####, X",
// "BNE ####", ".DB ##". Every opcode of one shape takes as many bytes as every other.
struct ItemShape {
  std::size_t Size = 0;
  bool NamesAddress = false;  // its four digits are an address in the 6502's space
  std::size_t Digits = 0;     // the "#" that stand for digits, not for themselves ("#$##": 2)
  bool Named = false;         // a name stands for its target ("BNE Loop")
};

ItemShape ShapeFacts(const LineShape& Shape) {
  return {Shape.Step, Shape.NamesAddress(), Shape.DigitCount()};
}

// The shapes the listing itself prints from, by their items.
std::unordered_map<std::string, ItemShape> MakeShapes() {
  std::unordered_map<std::string, ItemShape> Shapes;
  Shapes.emplace(DataShape.Item(), ShapeFacts(DataShape));
  for (const LineShape& Shape : InstructionShapes) Shapes.emplace(Shape.Item(), ShapeFacts(Shape));
  return Shapes;
}

const std::unordered_map<std::string, ItemShape>& Shapes() {
  static const std::unordered_map<std::string, ItemShape> Made = MakeShapes();
  return Made;
}

bool IsHexDigit(char Character) { return std::isxdigit(static_cast<unsigned char>(Character)); }

bool IsNameCharacter(char Character) {
  return std::isalnum(static_cast<unsigned char>(Character)) || Character == '_' ||
         Character == '@';
}

std::optional<Address> HexAddress(std::string_view Digits) {
  if (Digits.empty() || Digits.size() > 4 || !std::all_of(Digits.begin(), Digits.end(), IsHexDigit))
    return std::nullopt;
  return static_cast<Address>(std::stoul(std::string(Digits), nullptr, 16));
}

std::string UpperCase(std::string_view Text) {
  std::string Upper(Text);
  for (char& Character : Upper)
    Character = static_cast<char>(std::toupper(static_cast<unsigned char>(Character)));
  return Upper;
}

// One line of the listing: "C000:\tSEI", "\tLDA #$00", "\t.DB 00".
struct ReadLine {
  std::string_view Label;  // without its ":"
  std::string_view Item;
  explicit ReadLine(std::string_view Line) {
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    const std::size_t Tab = Line.find('\t');
    const std::string_view Head = Line.substr(0, Tab);
    if (!Head.empty() && Head.back() == ':') Label = Head.substr(0, Head.size() - 1);
    if (Tab != std::string_view::npos) Item = Line.substr(Tab + 1);
  }
};

// An item as the listing would print it: a user's comment after it (from ";") and the blanks
// before the comment go, and letters are upper case, so "lda #$0a ; count" still takes the two
// bytes of "LDA #$0A" and the addresses after it stay right.
std::string_view WithoutComment(std::string_view Item) {
  Item = Item.substr(0, Item.find(';'));
  while (!Item.empty() && std::isspace(static_cast<unsigned char>(Item.back())))
    Item.remove_suffix(1);
  return Item;
}

std::string ItemAsListed(std::string_view Item) { return UpperCase(WithoutComment(Item)); }

// The item's shape, and where its operand's digits start; none for text the listing never
// prints. Implied items with a letter for an operand ("ASL A") are matched as they are. Item is
// as ItemAsListed gives it.
std::optional<std::pair<ItemShape, std::size_t>> ShapeOf(std::string_view Item) {
  const auto& Known = Shapes();
  // Only a shape without digits is an item as it stands: "LDA $####" is a shape's own text,
  // its "#" no digits.
  if (const auto Plain = Known.find(std::string(Item));
      Plain != Known.end() && Plain->second.Digits == 0)
    return std::pair{Plain->second, std::string_view::npos};
  const std::size_t Blank = Item.find(' ');
  if (Blank == std::string_view::npos) return std::nullopt;
  std::string Shape(Item);
  std::size_t DigitsAt = std::string_view::npos;
  std::size_t Digits = 0;
  for (std::size_t At = Blank + 1; At < Shape.size(); ++At) {
    if (!IsHexDigit(Shape[At])) continue;
    if (DigitsAt == std::string_view::npos) DigitsAt = At;
    Shape[At] = '#';
    ++Digits;
  }
  // "JSR #010" takes the shape of "JSR C010" but is no instruction the listing prints.
  if (const auto Found = Known.find(Shape); Found != Known.end() && Found->second.Digits == Digits)
    return std::pair{Found->second, DigitsAt};
  // A name in place of a call's, a jump's or a branch's target ("BNE Loop") takes the target's
  // bytes; it is no address to follow.
  const std::string_view Name = Item.substr(Blank + 1);
  if (Name.empty() || !std::all_of(Name.begin(), Name.end(), IsNameCharacter)) return std::nullopt;
  const auto Named = Known.find(std::string(Item.substr(0, Blank + 1)) + "####");
  if (Named == Known.end()) return std::nullopt;
  return std::pair{ItemShape{Named->second.Size, false, 0, true}, DigitsAt};
}
}  // namespace

ListingIndex::ListingIndex(std::string_view Text, Address First)
    : ListedFirst(First), ListedEnd(First) {
  std::size_t Next = First;  // where the next item starts unless its label says otherwise
  // As the view counts them: a text that ends with a line break has an empty line after it.
  for (std::size_t Start = 0; Start <= Text.size();) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    const ReadLine Line(Text.substr(Start, End - Start));
    Start = End + 1;

    LineFacts Facts;
    if (!Line.Label.empty()) {
      Labels.emplace_back(UpperCase(Line.Label), Lines.size());
      if (const auto Labelled = Line.Label.size() == 4 ? HexAddress(Line.Label) : std::nullopt)
        Next = *Labelled;
    }
    const auto Shape = ShapeOf(ItemAsListed(Line.Item));
    if (Shape) Facts.Size = Shape->first.Size;
    if ((Shape || !Line.Label.empty()) && Next <= 0xFFFF) {
      Facts.At = static_cast<int>(Next);
      Next += Facts.Size;
      if (Facts.Size > 0) {
        if (Items.empty()) ListedFirst = static_cast<Address>(Facts.At);
        Items.push_back(Lines.size());
        ListedEnd = Next;
      }
    }
    Lines.push_back(Facts);
  }
}

std::optional<Address> ListingIndex::AddressOf(std::size_t Line) const {
  if (Line >= Lines.size() || Lines[Line].At < 0) return std::nullopt;
  return static_cast<Address>(Lines[Line].At);
}

// Items follow each other upwards; the one that holds an address is the last to start at or
// before it, if it reaches that far.
std::optional<std::size_t> ListingIndex::LineOfAddress(Address Wanted) const {
  const auto After =
      std::upper_bound(Items.begin(), Items.end(), Wanted,
                       [this](Address Value, std::size_t Line) { return Value < Lines[Line].At; });
  if (After == Items.begin()) return std::nullopt;
  const LineFacts& Item = Lines[*std::prev(After)];
  // An edited text may go down again: the item found must still start at or before Wanted.
  if (Item.At > Wanted || static_cast<std::size_t>(Item.At) + Item.Size <= Wanted)
    return std::nullopt;
  return *std::prev(After);
}

std::optional<std::size_t> ListingIndex::LineOfLabel(std::string_view Label) const {
  const std::string Wanted = UpperCase(Label);
  for (const auto& [Name, Line] : Labels)
    if (Name == Wanted) return Line;
  return std::nullopt;
}

std::optional<Address> OperandTarget(std::string_view Line) {
  const std::string Item = ItemAsListed(ReadLine(Line).Item);
  const auto Shape = ShapeOf(Item);
  if (!Shape || !Shape->first.NamesAddress) return std::nullopt;
  return HexAddress(std::string_view(Item).substr(Shape->second, 4));
}

std::optional<std::string> OperandLabel(std::string_view Line) {
  const std::string_view Item = WithoutComment(ReadLine(Line).Item);
  const auto Shape = ShapeOf(UpperCase(Item));
  if (!Shape || !Shape->first.Named) return std::nullopt;
  return std::string(Item.substr(Item.find(' ') + 1));
}

GoToAnswer FindGoToTarget(const ListingIndex& Index, std::string_view Typed) {
  while (!Typed.empty() && std::isspace(static_cast<unsigned char>(Typed.front())))
    Typed.remove_prefix(1);
  while (!Typed.empty() && std::isspace(static_cast<unsigned char>(Typed.back())))
    Typed.remove_suffix(1);
  if (!Typed.empty() && Typed.back() == ':') Typed.remove_suffix(1);
  GoToAnswer Answer;
  if (const auto Labelled = Index.LineOfLabel(Typed)) {
    Answer.Found = GoToAnswer::Outcome::Line;
    Answer.Line = *Labelled;
    return Answer;
  }
  const std::string_view Digits = !Typed.empty() && Typed.front() == '$' ? Typed.substr(1) : Typed;
  const auto Wanted = HexAddress(Digits);
  if (!Wanted) return Answer;
  Answer.Wanted = *Wanted;
  const auto Line = Index.LineOfAddress(*Wanted);
  Answer.Found = Line ? GoToAnswer::Outcome::Line : GoToAnswer::Outcome::OutsideListing;
  Answer.Line = Line.value_or(0);
  return Answer;
}

std::string ListedRange(const ListingIndex& Index) {
  if (Index.EndAddress() == Index.FirstAddress()) return "no item";
  return "$" + HexWord(Index.FirstAddress()) + "-$" +
         HexWord(static_cast<Address>(Index.EndAddress() - 1));
}
