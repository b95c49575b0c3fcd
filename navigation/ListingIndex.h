#pragma once
// Finding one's way in a listing as the view shows it: the address of each line, the line of an
// address or a label, and the address an operand names. Read from the text alone, so it holds
// for a listing the user has edited as well as for a fresh one.
//
// Where things are decided:
//  - what a line is (an optional "C000:" label, a TAB, then an item, in any case, perhaps with
//    a comment after ";"): ReadLine and ItemAsListed;
//  - how many bytes an item takes and whether its operand names an address: the line shapes the
//    listing prints from (LineShapes.h), looked up by item (ShapeOf), so every opcode the
//    listing can print is known;
//  - which line holds an address: the last item that starts at or before it (LineOfAddress).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AddressSpace.h"

class ListingIndex {
 public:
  // Text is the view's text, lines separated by LF (a CR before it is ignored); a line break at
  // its end is followed by an empty line, as in the view. The first line
  // without a label of its own starts at First, as the Load's listing starts at $C000.
  explicit ListingIndex(std::string_view Text, Address First = BankWindowBase);

  std::size_t LineCount() const { return Lines.size(); }

  // The address of the item on Line; none for a line that holds neither an item nor a label.
  std::optional<Address> AddressOf(std::size_t Line) const;

  // The line of the item that holds Address (an instruction's operand bytes belong to it);
  // none when no item of the listing holds it.
  std::optional<std::size_t> LineOfAddress(Address Wanted) const;

  // The line that carries Label ("C010", "Reset"), ignoring case; none when no line does.
  std::optional<std::size_t> LineOfLabel(std::string_view Label) const;

  // The lowest address listed and the one after the last item, for messages.
  Address FirstAddress() const { return ListedFirst; }
  std::size_t EndAddress() const { return ListedEnd; }

 private:
  struct LineFacts {
    int At = -1;           // the item's address, -1 when the line has none
    std::size_t Size = 0;  // the bytes the item takes, 0 for a label alone or another line
  };
  std::vector<LineFacts> Lines;
  std::vector<std::size_t> Items;  // the lines that hold an item, in the order of the text
  std::vector<std::pair<std::string, std::size_t>> Labels;  // upper-case label, its line
  Address ListedFirst = BankWindowBase;
  std::size_t ListedEnd = BankWindowBase;
};

// The address that the item on a line names as its operand, for a call, a jump, a branch or an
// absolute operand (plain, indexed or indirect); none for any other line.
std::optional<Address> OperandTarget(std::string_view Line);

// The label that the item on a line names as a call's, a jump's or a branch's target
// ("JSR InitPpu" gives "InitPpu"; ListingIndex::LineOfLabel finds it in any case); none for any
// other line.
std::optional<std::string> OperandLabel(std::string_view Line);

// What the user typed to go to: an address ("C5F5", "$C5F5"), or else a label.
struct GoToAnswer {
  enum class Outcome { Line, OutsideListing, NoSuchLabel } Found = Outcome::NoSuchLabel;
  std::size_t Line = 0;  // when Found is Line
  Address Wanted = 0;    // when Found is OutsideListing
};
GoToAnswer FindGoToTarget(const ListingIndex& Index, std::string_view Typed);

// "$C000-$FFF9", the range an index lists, for messages.
std::string ListedRange(const ListingIndex& Index);
