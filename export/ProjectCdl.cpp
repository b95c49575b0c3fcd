/*
 * Fills a zeroed log for PRG and CHR, then sets bits in the PRG part alone.
 */
#include "Project.h"

std::string CodeDataLog(const CartridgeAnalysis& Analysis, std::size_t ChrSize) {
  constexpr char Code = 0x01;
  constexpr char Data = 0x02;
  const ByteMap& Bytes = Analysis.Bytes;
  std::string Log(Bytes.Size() + ChrSize, '\0');
  for (std::size_t Offset = 0; Offset < Bytes.Size(); ++Offset) {
    // Both bits may be set: 0x01 and 0x02 together give 0x03.
    if (Bytes.Has(Offset, ByteFlag::Code)) Log[Offset] |= Code;
    if (Bytes.Has(Offset, ByteFlag::DataRead)) Log[Offset] |= Data;
  }
  return Log;
}
