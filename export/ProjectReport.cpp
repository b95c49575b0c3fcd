/*
 * Writes the text report on a finished cartridge analysis, and a one-line summary of its counts.
 * ReportAnalysis adds the sections in order: code per bank, calls and jumps not resolved, inferred
 * entries, and operands into ROM left as numbers. The helpers in between turn PRG offsets into
 * bank and address, and find the reason a target was not followed. Each section's count goes into
 * the AnalysisReport as well, and ReportSummary takes its numbers from there, so it needs a report
 * that ReportAnalysis has filled.
 */
#include "ProjectReport.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "Ca65Spelling.h"
#include "RomNumbers.h"
#include "SourceText.h"

namespace {
// The instructions that send the CPU elsewhere for good or for a call, whose target the
// analysis must tell; branches stay within their bank.
// clang-format off
constexpr struct Transfer {
  std::uint8_t Opcode;
  const char* Mnemonic;
  bool Indirect;  // the target is read from the operand's address
} Transfers[] = {
    {0x20, "jsr", false},
    {0x4C, "jmp", false},
    {0x6C, "jmp", true},
};
// clang-format on

const Transfer* TransferOf(std::uint8_t Opcode) {
  for (const Transfer& Each : Transfers)
    if (Each.Opcode == Opcode) return &Each;
  return nullptr;
}

// Holds references only, so the layout and the analysis must outlive it; ReportAnalysis makes one
// on its stack and passes it down.
struct Where {
  const PrgLayout& Layout;
  const CartridgeAnalysis& Analysis;

  // "bank 3 $C005": the bank of a PRG offset and where it runs.
  std::string Site(std::size_t Offset) const {
    // With banks of $4000 bytes, offset $C005 is bank 3 with 5 left over; a home of $C000 makes
    // that "bank 3 $C005".
    const std::size_t Bank = Offset / Layout.BankSize;
    return "bank " + std::to_string(Bank) + " " +
           Hex4(Analysis.Homes[Bank] + static_cast<unsigned>(Offset % Layout.BankSize));
  }

  // Why an address the code at Offset names leads nowhere the analysis can follow; empty
  // when it is ROM of a known bank.
  std::string WhyNot(std::size_t Offset, unsigned Target) const {
    // What an address means depends on the bank the code runs in, so the lookup starts from the
    // bank of Offset and not from the target alone.
    const RomPlace Place = SeenFrom(Layout, Analysis.Homes, Offset / Layout.BankSize, Target);
    if (Place.Is == RomPlace::Kind::Ambiguous) return "the bank switched in here is not known";
    if (Place.Is == RomPlace::Kind::NotRom)
      return "no ROM at " + Hex4(Target) + ": code run from RAM is not in the image";
    return "";
  }
};

// Through selects the references made by way of a pointer, which is how an indirect jump counts as
// followed; without it only direct calls and jumps count.
bool HasReference(const ByteMap& Map, std::size_t Offset, bool Through) {
  for (const Reference& Each : Map.ReferencesFrom(Offset))
    if (Through ? Each.Kind == ReferenceKind::Through
                : Each.Kind == ReferenceKind::Call || Each.Kind == ReferenceKind::Jump)
      return true;
  return false;
}

// "jsr $8000: the bank switched in here is not known", or empty for a call or jump the
// analysis followed.
std::string Unresolved(const Where& At, const std::vector<std::uint8_t>& Prg, std::size_t Offset,
                       const Transfer& Kind) {
  const ByteMap& Map = At.Analysis.Bytes;
  const unsigned Operand = WordOf(Prg, Offset + 1, Offset + 2);
  const std::string Written = std::string(Kind.Mnemonic) + " " +
                              (Kind.Indirect ? "(" + Hex4(Operand) + ")" : Hex4(Operand));
  // One recorded reference is enough to call the instruction resolved, so this comes before any
  // search for a reason.
  if (HasReference(Map, Offset, Kind.Indirect)) return "";
  const std::string Why = At.WhyNot(Offset, Operand);
  // An empty Why means the target is ROM of a known bank and yet no reference was recorded, hence
  // the plain "not followed".
  if (!Kind.Indirect) return Written + ": " + (Why.empty() ? "not followed" : Why);
  // For an indirect jump the operand is where the pointer lies, not where the code goes. A pointer
  // in RAM therefore gets its own wording, since WhyNot would speak of code run from RAM.
  const RomPlace Pointer =
      SeenFrom(At.Layout, At.Analysis.Homes, Offset / At.Layout.BankSize, Operand);
  switch (Pointer.Is) {
    case RomPlace::Kind::NotRom:
      return Written + ": the address is read from RAM or a register, not from the image";
    case RomPlace::Kind::Ambiguous:
      // Why cannot be empty here: WhyNot looked up the same operand from the same bank and found
      // it ambiguous too.
      return Written + ": the address is read from ROM where " + Why;
    case RomPlace::Kind::Rom:
      break;
  }
  return Written + ": the address read there is not followed";
}

// "27.7%"; a share too small to show so is "under 0.1%", never "0.0%".
std::string Percent(std::size_t Part, std::size_t Whole) {
  const double Share =
      Whole == 0 ? 0.0 : 100.0 * static_cast<double>(Part) / static_cast<double>(Whole);
  // Below 0.05 the format would round to "0.0%". In a bank of 16384 bytes, 8 bytes of code are
  // 0.049% and give "under 0.1%", while 9 are 0.055% and give "0.1%".
  if (Part > 0 && Share < 0.05) return "under 0.1%";
  char Text[16];
  std::snprintf(Text, sizeof Text, "%.1f%%", Share);
  return Text;
}

std::string Count(std::size_t Number, const char* One, const char* More) {
  return std::to_string(Number) + " " + (Number == 1 ? One : More);
}

// "lda $A123,y", as the source writes the instruction with its operand a number.
std::string Written(const std::vector<std::uint8_t>& Prg, const RomNumber& Number) {
  // The result is dereferenced without a test, so Number.Offset must be the opcode of an
  // instruction that Ca65Spelling can spell.
  const Spelling Spelled = *Ca65Spelling(Prg[Number.Offset]);
  const std::string Value = Hex4(Number.Value);
  const std::string Operand = Spelled.Form == OperandForm::AbsoluteX   ? Value + ",x"
                              : Spelled.Form == OperandForm::AbsoluteY ? Value + ",y"
                              : Spelled.Form == OperandForm::Indirect  ? "(" + Value + ")"
                                                                       : Value;
  return Lower(Spelled.Mnemonic) + " " + Operand;
}

// Every operand into ROM the source leaves as a number, tallied by reason, then one line each.
std::string RomNumberLines(const Where& At, const std::vector<std::uint8_t>& Prg,
                           std::size_t& Total) {
  const std::vector<RomNumber> Numbers = RomNumbersOf(At.Layout, At.Analysis, Prg);
  Total = Numbers.size();
  // Indexed by the value of the reason, so each RomNumberWhy must be below RomNumberReasons.
  std::array<std::size_t, RomNumberReasons> ByReason{};
  std::string Lines;
  for (const RomNumber& Each : Numbers) {
    ++ByReason[static_cast<std::size_t>(Each.Why)];
    Lines +=
        "  " + At.Site(Each.Offset) + ": " + Written(Prg, Each) + ": " + RomNumberName(Each.Why);
    // Where the analysis has placed the operand in another bank, the line also names that bank and
    // its home address.
    if (const PlacedElsewhere* Other = ElsewhereAt(At.Analysis, Each.Offset))
      Lines += " (bank " + std::to_string(Other->Bank) + " at " +
               Hex4(At.Analysis.Homes[Other->Bank]) + ")";
    Lines += "\n";
  }
  // The total and the tally come before the single lines in the text but are known only after the
  // loop, which is why Lines is built apart and added last.
  std::string Out = "\nOperands into ROM left as numbers: " + std::to_string(Total) + "\n";
  for (std::size_t Why = 0; Why < RomNumberReasons; ++Why)
    if (ByReason[Why] != 0)
      Out += "  " + std::string(RomNumberName(static_cast<RomNumberWhy>(Why))) + ": " +
             std::to_string(ByReason[Why]) + "\n";
  return Out + Lines;
}
}  // namespace

AnalysisReport ReportAnalysis(const CartridgeAnalysis& Analysis, const PrgLayout& Layout,
                              const std::vector<std::uint8_t>& Prg, const std::string& ImageName) {
  AnalysisReport Report;
  const ByteMap& Map = Analysis.Bytes;
  const Where At{Layout, Analysis};
  std::string& Out = Report.Text;
  Out = ImageName + ": " + LayoutDescription(Layout) + "\n\nCode found, per bank:\n";
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
    std::size_t Code = 0;
    // Counts every byte flagged as code, operands as well as opcodes, so the share is one of bytes
    // and not of instructions.
    for (std::size_t Offset = Bank * Layout.BankSize; Offset < (Bank + 1) * Layout.BankSize;
         ++Offset)
      if (Map.Has(Offset, ByteFlag::Code)) ++Code;
    if (Code > 0) ++Report.BanksWithCode;
    Out += "  bank " + std::to_string(Bank) + " at " + Hex4(Analysis.Homes[Bank]) +
           (Layout.Fixed[Bank] ? " (fixed): " : " (switched): ") + std::to_string(Code) + " of " +
           std::to_string(Layout.BankSize) + " bytes (" + Percent(Code, Layout.BankSize) + ")\n";
  }

  std::string Lines;
  for (std::size_t Offset = 0; Offset < Map.Size(); ++Offset) {
    const Transfer* Kind = TransferOf(Prg[Offset]);
    // The role has to be tested as well: a $20 or $4C may just as well be data or part of an
    // operand. Prg is read at each offset of the map, so it must be at least as long.
    if (Map.Roles[Offset] != ByteRole::Opcode || Kind == nullptr) continue;
    const std::string Why = Unresolved(At, Prg, Offset, *Kind);
    if (Why.empty()) continue;
    ++Report.Unresolved;
    Lines += "  " + At.Site(Offset) + ": " + Why + "\n";
  }
  Out += "\nCalls and jumps not resolved: " + std::to_string(Report.Unresolved) + "\n" + Lines;

  // Each inferred entry with the calls and jumps that reach it.
  std::map<std::size_t, std::set<std::size_t>> Entries;
  // Grouping by target makes several calls to one routine a single entry, and the sets drop a
  // repeated source. Report.Inferred thus counts places entered, not references.
  for (const Reference& Each : Map.References)
    if (Each.Inferred) Entries[Each.To].insert(Each.From);
  Report.Inferred = Entries.size();
  Out += "\nInferred entries: " + std::to_string(Report.Inferred) +
         "\n  (called or jumped to from another bank into a switched window; the bank is the one\n"
         "  whose bytes there begin a routine, which the code does not prove)\n";
  for (const auto& [Entry, From] : Entries) {
    Out += "  " + At.Site(Entry) + ", from";
    for (const std::size_t Each : From)
      Out += " " + At.Site(Each) + (Each == *From.rbegin() ? "" : ",");
    Out += "\n";
  }
  Out += RomNumberLines(At, Prg, Report.RomNumbers);
  return Report;
}

// Three banks with code out of 8, one unresolved jump and two inferred entries read "code in 3 of
// 8 banks, 1 call or jump not resolved, 2 inferred entries". The number of ROM operands is left to
// the full report.
std::string ReportSummary(const AnalysisReport& Report, std::size_t BankCount) {
  return "code in " + std::to_string(Report.BanksWithCode) + " of " +
         Count(BankCount, "bank", "banks") + ", " +
         Count(Report.Unresolved, "call or jump", "calls and jumps") + " not resolved, " +
         Count(Report.Inferred, "inferred entry", "inferred entries");
}
