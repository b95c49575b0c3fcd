/*
 * Keeps byte roles exclusive and answers lookups over the map's vectors. ReferencesFrom,
 * AfterCallAt and RunHolding bisect, so their vectors must already be sorted; SortReferences and
 * SortAfterCalls do that for two of them and are needed again after additions. SettleRoles runs
 * once the flags are marked and turns them into roles through the setters, whose refusals protect
 * bytes already taken.
 */
#include "ByteMap.h"

#include <algorithm>
#include <cstring>

#include "OpcodeMap.h"

bool ByteMap::SetVector(std::size_t Offset) {
  if (Offset + 2 > Size() || Roles[Offset] != ByteRole::Unknown ||
      Roles[Offset + 1] != ByteRole::Unknown)
    return false;
  Roles[Offset] = Roles[Offset + 1] = ByteRole::Vector;
  return true;
}

bool ByteMap::SetData(std::size_t Offset) {
  if (Roles[Offset] != ByteRole::Unknown && Roles[Offset] != ByteRole::Data) return false;
  Roles[Offset] = ByteRole::Data;
  return true;
}

std::size_t ByteMap::NextMarked(std::size_t From, std::uint8_t Flag) const {
  // The multiplication copies Flag into all eight bytes, so 0x02 becomes 0x0202020202020202. A hit
  // only says that one of the eight matches; the byte loop below finds which.
  const std::uint64_t Mask = 0x0101010101010101ull * Flag;
  while (From + 8 <= Size()) {
    std::uint64_t Eight;
    std::memcpy(&Eight, Flags.data() + From, sizeof Eight);
    if ((Eight & Mask) != 0) break;
    From += 8;
  }
  while (From < Size() && (Flags[From] & Flag) == 0) ++From;
  return From;
}

std::span<const Reference> ByteMap::ReferencesFrom(std::size_t From) const {
  const auto First =
      std::lower_bound(References.begin(), References.end(), From,
                       [](const Reference& Each, std::size_t Key) { return Each.From < Key; });
  auto Last = First;
  while (Last != References.end() && Last->From == From) ++Last;
  return {First, Last};
}

void ByteMap::SortReferences() {
  std::sort(References.begin(), References.end());
  References.erase(std::unique(References.begin(), References.end()), References.end());
}

void ByteMap::SortAfterCalls() {
  const auto ByOffset = [](const CallData& One, const CallData& Other) {
    return One.Offset < Other.Offset;
  };
  // The sort must be stable: unique keeps the first of equal offsets, which is then the earliest
  // finding.
  std::stable_sort(AfterCalls.begin(), AfterCalls.end(), ByOffset);
  // A call walked again finds its data again: the first finding stands.
  AfterCalls.erase(std::unique(AfterCalls.begin(), AfterCalls.end(),
                               [](const CallData& One, const CallData& Other) {
                                 return One.Offset == Other.Offset;
                               }),
                   AfterCalls.end());
}

const CallData* ByteMap::AfterCallAt(std::size_t Offset) const {
  const auto Found =
      std::lower_bound(AfterCalls.begin(), AfterCalls.end(), Offset,
                       [](const CallData& Each, std::size_t Key) { return Each.Offset < Key; });
  return Found != AfterCalls.end() && Found->Offset == Offset ? &*Found : nullptr;
}

void ByteMap::SetLabel(std::size_t Offset, ByteLabel Label) {
  if (LabelAt.empty()) LabelAt.assign(Size(), 0);
  Label.Offset = Offset;
  if (LabelAt[Offset] != 0) {
    Labels[LabelAt[Offset] - 1] = std::move(Label);
    return;
  }
  Labels.push_back(std::move(Label));
  // Taken after the push, so the stored number is index plus one and 0 stays free to mean no
  // label.
  LabelAt[Offset] = static_cast<std::uint32_t>(Labels.size());
}

void SettleRoles(ByteMap& Map, std::span<const std::uint8_t> Prg, std::size_t BankSize) {
  for (std::size_t BankStart = 0; BankStart < Map.Size(); BankStart += BankSize) {
    const std::size_t BankEnd = std::min(BankStart + BankSize, Map.Size());
    for (std::size_t Offset = Map.NextMarked(BankStart, 0xFF); Offset < BankEnd;
         Offset = Map.NextMarked(Offset, 0xFF)) {
      const std::size_t Length = InstructionLengths[Prg[Offset]];
      if (Map.Has(Offset, ByteFlag::Start) && Offset + Length <= BankEnd &&
          Map.SetInstruction(Offset, Length)) {
        // Jumping past the operands means starts hidden in them get no role: a three-byte
        // instruction at 0x10 resumes at 0x13, skipping a start at 0x11.
        Offset += Length;
        continue;
      }
      // Words are aligned from the bank's end. With five bytes left, Offset is the second half of
      // a word and must not pair with the next word's low byte.
      const bool WordStart = (BankEnd - Offset) % 2 == 0 && Offset + 1 < BankEnd;
      if (WordStart && Map.Has(Offset, ByteFlag::AtVectors) &&
          Map.Has(Offset + 1, ByteFlag::AtVectors) && Map.SetVector(Offset)) {
        Offset += 2;
        continue;
      }
      if (Map.Has(Offset, ByteFlag::DataRead)) Map.SetData(Offset);
      ++Offset;
    }
  }
}

const RamRun* ByteMap::RunHolding(std::size_t Offset) const {
  const auto After =
      std::upper_bound(RunsInRam.begin(), RunsInRam.end(), Offset,
                       [](std::size_t Key, const RamRun& Each) { return Key < Each.Offset; });
  // Runs are disjoint, so only the last one starting at or before Offset can hold it.
  if (After == RunsInRam.begin()) return nullptr;
  const RamRun& Run = *(After - 1);
  return Run.Holds(Offset) ? &Run : nullptr;
}
