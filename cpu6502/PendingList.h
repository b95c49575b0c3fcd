#pragma once
// A last-in-first-out list of addresses waiting to be walked, with constant-time membership.

#include <bitset>
#include <vector>

#include "AddressSpace.h"

class PendingList {
 public:
  bool Contains(Address address) const { return Members[address]; }
  bool Empty() const { return Stack.empty(); }
  void Push(Address address) {
    Stack.push_back(address);
    Members[address] = true;
  }
  // Takes the most recently pushed address; false, leaving address alone, when empty.
  bool Pop(Address& address) {
    if (Stack.empty()) return false;
    address = Stack.back();
    Stack.pop_back();
    Members[address] = false;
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
