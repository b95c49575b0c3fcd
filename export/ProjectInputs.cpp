#include "ProjectInputs.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "CpuRows.h"
#include "OpcodeMap.h"

namespace {
// An instruction after which a walk does not go on to the next one (CartridgeAnalysis.cpp says
// why each ends it): the next instruction of a run is walked only from a hint of its own.
bool EndsWalk(std::uint8_t Opcode) {
  const Flow Goes = CpuRows[Opcode].Goes;
  return Goes != Flow::Continue && Goes != Flow::Call && Goes != Flow::Branch;
}

bool Slurp(const std::string& Path, std::string& Text) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return !In.bad();
}
}  // namespace

AnalysisHints HintsOfLog(const PrgLog& Log, const std::vector<std::uint8_t>& Prg) {
  AnalysisHints Hints;
  const std::size_t Size = std::min(Log.Prg.size(), Prg.size());
  Hints.NeverCode.assign(Prg.size(), false);
  Hints.RanAsCode.assign(Prg.size(), false);
  for (std::size_t Offset = 0; Offset < Size;) {
    const std::uint8_t Bits = Log.Prg[Offset];
    if ((Bits & LogBit::Code) == 0) {
      Hints.NeverCode[Offset] = (Bits & LogBit::Data) != 0;
      ++Offset;
      continue;
    }
    // A run of code: its instructions one after another, as the CPU decoded them.
    std::size_t RunEnd = Offset;
    while (RunEnd < Size && (Log.Prg[RunEnd] & LogBit::Code) != 0) ++RunEnd;
    for (bool Starts = true; Offset < RunEnd; Offset += InstructionLengths[Prg[Offset]]) {
      if (Starts) Hints.CodeAt.push_back(Offset);
      Hints.RanAsCode[Offset] = true;
      Starts = EndsWalk(Prg[Offset]);
    }
    Offset = RunEnd;
  }
  return Hints;
}

LogRead ReadLogHints(const std::string& Path, const std::vector<std::uint8_t>& Prg, std::size_t ChrBytes) {
  LogRead Result;
  std::string Text;
  if (!Slurp(Path, Text)) {
    Result.Error = Path + ": the code/data log cannot be read";
    return Result;
  }
  const std::vector<std::uint8_t> Bytes(Text.begin(), Text.end());
  const PrgLogRead Read = ReadCodeDataLog(Bytes, Prg.size(), ChrBytes);
  if (!Read.Error.empty()) {
    Result.Error = Path + ": " + Read.Error;
    return Result;
  }
  Result.Hints = HintsOfLog(Read.Log, Prg);
  return Result;
}

LabelsRead ReadLabelFiles(const std::vector<std::string>& Paths) {
  LabelsRead Result;
  std::map<std::pair<LabelSpace, std::uint32_t>, LabelEntry> Kept;
  for (const std::string& Path : Paths) {
    const LabelFileName Kind = KindOfLabelFile(Path);
    if (Kind.Kind == LabelFileKind::Unknown) {
      Result.Error = Path + ": not a label file (.mlb, <image>.N.nl or <image>.ram.nl)";
      return Result;
    }
    std::string Text;
    if (!Slurp(Path, Text)) {
      Result.Error = Path + ": the label file cannot be read";
      return Result;
    }
    const LabelTable Read = Kind.Kind == LabelFileKind::Mesen      ? ReadMesenLabels(Text)
                            : Kind.Kind == LabelFileKind::FceuxRam ? ReadFceuxNames(Text, RamFile)
                                                                   : ReadFceuxNames(Text, Kind.Bank);
    for (const LabelEntry& Entry : Read) Kept[{Entry.Space, Entry.Address}] = Entry;
  }
  for (auto& Each : Kept) Result.Table.push_back(std::move(Each.second));
  return Result;
}
