#pragma once
// A last-in-first-out list of addresses waiting to be walked, with constant-time membership.

#include <vector>

#include "BlockTable.h"

class PendingList {
 public:
  bool Contains(Address At) const { return (Members[At >> 6] >> (At & 63)) & 1; }
  bool Empty() const { return Stack.empty(); }
  std::size_t Size() const { return Stack.size(); }
  Address Top() const { return Stack.back(); }  // the address Pop would take; not when empty
  void Push(Address At) {
    Stack.push_back(At);
    Members[At >> 6] |= std::uint64_t{1} << (At & 63);
  }
  // Takes the most recently pushed address; false, leaving At alone, when empty.
  bool Pop(Address& At) {
    if (Stack.empty()) return false;
    At = Stack.back();
    Stack.pop_back();
    Members[At >> 6] &= ~(std::uint64_t{1} << (At & 63));
    return true;
  }
  // One bit per address in the list; an address is never in the list twice.
  const BlockTable::AddressMap& Addresses() const { return Members; }

 private:
  std::vector<Address> Stack;
  BlockTable::AddressMap Members{};
};
