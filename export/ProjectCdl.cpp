/*
 * Turns the analysis's roles into log bytes: one with both code and data roles becomes 0x03, and
 * the CHR part stays zero.
 */
#include "Project.h"

std::string CodeDataLog(const CartridgeAnalysis& Analysis, std::size_t ChrSize) {
  constexpr char Code = 0x01;
  constexpr char Data = 0x02;
  std::string Log(Analysis.Roles.size() + ChrSize, '\0');
  for (std::size_t Offset = 0; Offset < Analysis.Roles.size(); ++Offset) {
    const std::uint8_t Roles = Analysis.Roles[Offset];
    if (Roles & (Role::CodeStart | Role::CodeInside)) Log[Offset] |= Code;
    if (Roles & Role::DataRead) Log[Offset] |= Data;
  }
  return Log;
}
