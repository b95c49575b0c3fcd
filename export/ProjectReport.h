#pragma once
// What the analysis of a cartridge found, bank by bank, and what it could not resolve: the
// calls and jumps whose bank or target it could not tell (each operand that stays a number in
// the source, with why), the entries it inferred, and every operand into ROM the source
// leaves as a number, with why (RomNumbers.h). That list is where a user looks for what
// to tell the tool. Written as the project's report.txt with --report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CartridgeAnalysis.h"

// The report's name in the project folder.
constexpr const char* ReportName = "report.txt";

struct AnalysisReport {
  std::string Text;               // the whole report, lines ended
  std::size_t BanksWithCode = 0;  // banks holding at least one instruction found
  std::size_t Unresolved = 0;     // calls and jumps
  std::size_t Inferred = 0;       // entries
  std::size_t RomNumbers = 0;     // operands into ROM the source leaves as numbers
};

// ImageName names the image in the report's first line.
AnalysisReport ReportAnalysis(const CartridgeAnalysis& Analysis, const PrgLayout& Layout,
                              const std::vector<std::uint8_t>& Prg, const std::string& ImageName);

// "code in 1 of 4 banks, 2 calls and jumps not resolved, 1 inferred entry": the report in short.
std::string ReportSummary(const AnalysisReport& Report, std::size_t BankCount);
