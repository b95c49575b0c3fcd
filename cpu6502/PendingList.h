#pragma once
// A last-in-first-out list of addresses waiting to be walked, with constant-time membership.

#include <bitset>
#include <vector>

#include "AddressSpace.h"

class PendingList {
 public:
  bool Contains(Address At) const { return Members[At]; }
  bool Empty() const { return Stack.empty(); }
  void Push(Address At) {
    Stack.push_back(At);
    Members[At] = true;
  }
  // Takes the most recently pushed address; false, leaving address alone, when empty.
  bool Pop(Address& At) {
    if (Stack.empty()) return false;
    At = Stack.back();
    Stack.pop_back();
    Members[At] = false;
    return true;
  }
  void Clear() {
    Stack.clear();
    Members.reset();
  }

 private:
  std::vector<Address> Stack;
  std::bitset<AddressSpaceSize> Members;  // an address is never in the list twice
};
