#pragma once
// Names for the console RAM that instructions use, so that the source says ZP_D7 rather than
// $D7: the user's name where the label table has one, otherwise ZP_xx in the zero page and
// RAM_xxxx in the rest of the 2 KB. Each is defined once, before the code, as
// "ZP_D7 := $D7": ca65 then picks zero page addressing for it by itself, and an instruction
// whose bytes say absolute writes "a:ZP_D7".
//
// Only $0000-$07FF is named. The mirrors at $0800-$1FFF keep their numbers: a name there
// would have to be the RAM's own name plus $0800, which reads worse than the number.
//
// An array the code shows (RamArrays.h) is one name: its later bytes are the name and their
// distance ("ZP_40+3", "OamBuffer+1"), the name its first byte's (the user's, where one stands
// there). A user's name inside an array names its own bytes; the array's other bytes keep the
// array's name (the emulators' files give the array as far as the user's name).
//
// Where each decision is made:
//   - the generated names: the table of regions in RamNames.cpp
//   - which of the user's names apply and how they become ca65 names: RamNames's constructor
//   - which arrays there are: RamArrays.cpp; how they meet the user's names: SetArrays

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Ca65Names.h"
#include "LabelFiles.h"
#include "RamArrays.h"

class RamNames {
 public:
  // Names taken elsewhere in the source (the registers') are not given again.
  explicit RamNames(const LabelTable& Table = {}, const std::vector<std::string>& Taken = {});

  // The arrays whose bytes are named from their first, before any Use.
  void SetArrays(const std::vector<RamArray>& Found);

  // The operand for Address ("ZP_D7", "Buffer+5"), and the definition it needs is kept;
  // empty when Address is not named.
  std::string Use(std::uint32_t Address);

  // One line per name used, in address order: "ZP_D7       := $D7", with the user's comment.
  std::vector<std::string> Definitions() const;

  // The names used, as label entries of RAM (for the emulators' label files).
  LabelTable Entries() const;
  // The user's names, used or not, as label entries of RAM.
  LabelTable UserEntries() const;

 private:
  struct Named {
    std::string Name;
    std::uint32_t Length = 1;
    std::string Comment;
  };
  const Named* Find(std::uint32_t Address, std::uint32_t& Start) const;

  std::map<std::uint32_t, Named> UserNames;    // by first address
  std::map<std::uint32_t, Named> Generated;    // made on first use
  std::map<std::uint32_t, RamArray> Arrays;    // by first address
  std::map<std::uint32_t, const Named*> Used;  // by first address
  std::vector<std::string> TakenNames;
};
