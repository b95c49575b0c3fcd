/*
 * Scans the PRG for opcodes with a 16-bit operand in ROM and lists those that get neither a label
 * nor a register's name. RomNumbersOf drops the operands that have a name, then settles one reason
 * for each that is left. RomNumberName turns that reason into text from the table, whose length is
 * checked at compile time.
 */
#include "RomNumbers.h"

#include "Ca65Spelling.h"
#include "OpcodeUse.h"

namespace {
// clang-format off
constexpr struct {
  RomNumberWhy Why;
  const char* Name;
} Reasons[] = {
    {RomNumberWhy::BankNotKnown,    "bank not known"},
    {RomNumberWhy::PlacedElsewhere, "bank placed at another window"},
    {RomNumberWhy::SeveralBanks,    "several banks inferred"},
    {RomNumberWhy::WriteToRom,      "write to ROM"},
    {RomNumberWhy::NotFollowed,     "not followed"},
};
// clang-format on
static_assert(std::size(Reasons) == RomNumberReasons);

bool TakesAddress(OperandForm Form) {
  return Form == OperandForm::Absolute || Form == OperandForm::AbsoluteX ||
         Form == OperandForm::AbsoluteY || Form == OperandForm::Indirect ||
         Form == OperandForm::JumpTarget;
}
}  // namespace

const char* RomNumberName(RomNumberWhy Why) {
  for (const auto& Each : Reasons)
    if (Each.Why == Why) return Each.Name;
  return "";
}

std::vector<RomNumber> RomNumbersOf(const PrgLayout& Layout, const CartridgeAnalysis& Analysis,
                                    const std::vector<std::uint8_t>& Prg) {
  std::vector<RomNumber> Found;
  const ByteMap& Map = Analysis.Bytes;
  // Both operand bytes must lie inside the map and the image; adding 2 to Offset, rather than
  // taking it from a size, cannot wrap for an image under two bytes.
  for (std::size_t Offset = 0; Offset + 2 < Map.Size() && Offset + 2 < Prg.size(); ++Offset) {
    if (Map.Roles[Offset] != ByteRole::Opcode) continue;
    const Byte Opcode = Prg[Offset];
    const std::optional<Spelling> Spelled = Ca65Spelling(Opcode);
    if (!Spelled || !TakesAddress(Spelled->Form)) continue;
    const unsigned Value = WordOf(Prg, Offset + 1, Offset + 2);
    if (Value < RomStart) continue;
    const MemoryUse Use = MemoryUseOf(Opcode);
    // Whatever is neither a plain read nor no access counts as a write.
    const bool Writes = Use != MemoryUse::Read && Use != MemoryUse::None;
    if (Writes && Layout.RegisterAt(static_cast<CpuAddress>(Value)) != nullptr) continue;
    std::size_t Named = 0;
    for (const Reference& Each : Map.ReferencesFrom(Offset))
      if (Each.OfOperand()) ++Named;
    // Exactly one reference gives a label; none or several leave the number.
    if (Named == 1) continue;
    // NotFollowed stands when no test below matches.
    RomNumber Number{Offset, Value, RomNumberWhy::NotFollowed};
    const RomPlace Where = SeenFrom(Layout, Analysis.Homes, Offset / Layout.BankSize, Value);
    // A write names no label whatever its bank: the board has no register there.
    if (Writes)
      Number.Why = RomNumberWhy::WriteToRom;
    else if (Named > 1)
      Number.Why = RomNumberWhy::SeveralBanks;
    else if (ElsewhereAt(Analysis, Offset) != nullptr)
      Number.Why = RomNumberWhy::PlacedElsewhere;
    else if (Where.Is == RomPlace::Kind::Ambiguous)
      Number.Why = RomNumberWhy::BankNotKnown;
    Found.push_back(Number);
  }
  return Found;
}
