/*
 * Gives the unit tests flag states and bytes as text, a fixed set of starting flag states, and a
 * way to write a file.
 */
#include "UnitSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {
const char* StateName(FlagState State) {
  switch (State) {
    case FlagState::Clear:
      return "Clear";
    case FlagState::Set:
      return "Set";
    case FlagState::Unknown:
      return "Unknown";
  }
  // Reached only by a value outside the three names, so a corrupt state still prints.
  return "Invalid";
}
}  // namespace

std::string FlagText(const FlagKnowledge& Flags) {
  return std::string("N=") + StateName(Flags.N) + " Z=" + StateName(Flags.Z) +
         " C=" + StateName(Flags.C) + " V=" + StateName(Flags.V);
}

const std::vector<FlagKnowledge>& StartingFlagStates() {
  using enum FlagState;
  // Each flag takes each of its three values in exactly two of the six rows.
  static const std::vector<FlagKnowledge> States = {
      MakeFlags(Clear, Clear, Clear, Clear),         MakeFlags(Set, Set, Set, Set),
      MakeFlags(Unknown, Unknown, Unknown, Unknown), MakeFlags(Set, Clear, Unknown, Set),
      MakeFlags(Unknown, Set, Clear, Unknown),       MakeFlags(Clear, Unknown, Set, Clear),
  };
  return States;
}

std::string Hex2(int Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "%02X", static_cast<unsigned>(Value));
  return Text;
}

void WriteBytes(const std::string& FilePath, const std::vector<Byte>& Bytes) {
  std::ofstream Out(FilePath, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()),
            static_cast<std::streamsize>(Bytes.size()));
  // A failed open leaves the stream failed and the write does not clear that, so one test covers
  // both.
  if (!Out) throw std::runtime_error("cannot write " + FilePath);
}
