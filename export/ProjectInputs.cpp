/*
 * Turns what an emulator and its user recorded into input for the cartridge analysis: a code/data
 * log into hints, and label files into one table of names. ReadLogHints reads and parses the log,
 * then passes it to HintsOfLog, which cuts each run of logged code into instructions.
 * ReadLabelFiles merges its files through a map keyed by space and address. Both readers stop at
 * the first failure and return an error text, with the hints or the table still empty.
 */
#include "ProjectInputs.h"

#include <algorithm>
#include <map>
#include <utility>

#include "CpuRows.h"
#include "InputFile.h"
#include "OpcodeMap.h"

namespace {
// An instruction after which a walk does not go on to the next one (CartridgeAnalysis.cpp says
// why each ends it): the next instruction of a run is walked only from a hint of its own.
bool EndsWalk(std::uint8_t Opcode) {
  const Flow Goes = CpuRows[Opcode].Goes;
  // A call comes back to the next instruction and a branch not taken falls through to it, so
  // neither ends the walk.
  return Goes != Flow::Continue && Goes != Flow::Call && Goes != Flow::Branch;
}

// Path, what the file is ("the label file") and why it could not be read.
std::string InputRefusal(const std::string& Path, const char* What, const InputRead& Read) {
  return Path + ": " + What + " " + InputFaultText(Read.Fault, Read.SystemError);
}
}  // namespace

AnalysisHints HintsOfLog(const PrgLog& Log, const std::vector<std::uint8_t>& Prg) {
  AnalysisHints Hints;
  const std::size_t Size = std::min(Log.Prg.size(), Prg.size());
  Hints.NeverCode.assign(Prg.size(), false);
  Hints.RanAsCode.assign(Prg.size(), false);
  if (Log.Windows.size() == Prg.size()) Hints.LogWindows = Log.Windows;
  for (std::size_t Offset = 0; Offset < Size;) {
    const std::uint8_t Bits = Log.Prg[Offset];
    if ((Bits & LogBit::Code) == 0) {
      // A byte logged as neither code nor data stays false: the log only never saw it used, and
      // the analysis may still find code there.
      Hints.NeverCode[Offset] = (Bits & LogBit::Data) != 0;
      ++Offset;
      continue;
    }
    // A run of code: its instructions one after another, as the CPU decoded them.
    std::size_t RunEnd = Offset;
    while (RunEnd < Size && (Log.Prg[RunEnd] & LogBit::Code) != 0) ++RunEnd;
    // For a run 4C 00 80 A9 01 60, the JMP at 0 starts it and the LDA at 3 follows a JMP, so both
    // go into CodeAt; the RTS at 5 is reached from the LDA and is only marked in RanAsCode.
    for (bool Starts = true; Offset < RunEnd; Offset += InstructionLengths[Prg[Offset]]) {
      if (Starts) Hints.CodeAt.push_back(Offset);
      Hints.RanAsCode[Offset] = true;
      Starts = EndsWalk(Prg[Offset]);
    }
    // The last instruction's length may carry Offset past the run; going back to its end lets the
    // bytes there be judged by their own log bits.
    Offset = RunEnd;
  }
  return Hints;
}

LogRead ReadLogHints(const std::string& Path, const std::vector<std::uint8_t>& Prg,
                     std::size_t ChrBytes) {
  LogRead Result;
  const InputRead File = ReadInputFile(Path, LargestCodeDataLog(Prg.size(), ChrBytes));
  if (File.Fault == InputFault::TooLarge) {
    Result.Error = Path + ": " + CodeDataLogSizeRefusal(File.Size, Prg.size(), ChrBytes);
    return Result;
  }
  if (File.Fault != InputFault::None) {
    Result.Error = InputRefusal(Path, "the code/data log", File);
    return Result;
  }
  const PrgLogRead Read = ReadCodeDataLog(File.Bytes, Prg.size(), ChrBytes);
  if (!Read.Error.empty()) {
    Result.Error = Path + ": " + Read.Error;
    return Result;
  }
  Result.Hints = HintsOfLog(Read.Log, Prg);
  return Result;
}

LabelsRead ReadLabelFiles(const std::vector<std::string>& Paths) {
  LabelsRead Result;
  // The space is part of the key, so equal addresses in different spaces both stay.
  std::map<std::pair<LabelSpace, std::uint32_t>, LabelEntry> Kept;
  for (const std::string& Path : Paths) {
    const LabelFileName Kind = KindOfLabelFile(Path);
    if (Kind.Kind == LabelFileKind::Unknown) {
      Result.Error = Path + ": not a label file (.mlb, <image>.N.nl or <image>.ram.nl)";
      return Result;
    }
    const InputRead File = ReadInputFile(Path, MaxLabelFileSize);
    if (File.Fault == InputFault::TooLarge) {
      Result.Error = Path + ": the label file has " + std::to_string(File.Size) +
                     " bytes, more than a label file may have (" +
                     std::to_string(MaxLabelFileSize >> 20) + " MiB)";
      return Result;
    }
    if (File.Fault != InputFault::None) {
      Result.Error = InputRefusal(Path, "the label file", File);
      return Result;
    }
    const std::string_view Text(reinterpret_cast<const char*>(File.Bytes.data()),
                                File.Bytes.size());
    const LabelTable Read = Kind.Kind == LabelFileKind::Mesen ? ReadMesenLabels(Text)
                            : Kind.Kind == LabelFileKind::FceuxRam
                                ? ReadFceuxNames(Text, RamFile)
                                : ReadFceuxNames(Text, Kind.Bank);
    for (const LabelEntry& Entry : Read) Kept[{Entry.Space, Entry.Address}] = Entry;
  }
  // The map hands the entries over sorted by space, then address, whatever the order of the files.
  for (auto& Each : Kept) Result.Table.push_back(std::move(Each.second));
  return Result;
}
