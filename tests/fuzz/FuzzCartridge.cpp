// The whole-cartridge reader, the layout and the cartridge analysis on arbitrary file bytes:
// whatever the header says, the one parser's parts join back into the file (the Load takes its
// banks from them); a refusal is one of the project's reasons; an accepted image is complete;
// the layout's banks cover the PRG exactly and its windows tile $8000-$FFFF; the analysis ends
// within its bound of instructions walked (VisitBound), instructions whole,
// references inside ROM or into the code it copies to RAM, that code inside RAM, the roles of the
// map of the bytes agreeing with its flags; the code/data log has one byte per PRG and CHR byte,
// and a small image's project is made.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "CartridgeAnalysis.h"
#include "CpuState.h"
#include "FuzzSupport.h"
#include "OpcodeUse.h"
#include "Pointers.h"
#include "Project.h"
#include "RamCode.h"

namespace {
bool KnownRefusal(const std::string& Error) {
  return Error == "File too short" || Error == "Format not supported" || Error == "No PRG bank" ||
         Error == "NES 2.0 sizes in exponent form are not supported" ||
         Error.starts_with("File is corrupt: ");
}

void CheckParts(const Cartridge& Image, std::span<const std::uint8_t> File) {
  std::vector<std::uint8_t> Joined(Image.HeaderBytes.begin(), Image.HeaderBytes.end());
  for (const auto* Part : {&Image.Trainer, &Image.Prg, &Image.Chr, &Image.Trailing})
    Joined.insert(Joined.end(), Part->begin(), Part->end());
  Require(std::equal(Joined.begin(), Joined.end(), File.begin(), File.end()),
          "the parts do not join into the file");
  Require(Image.Trainer.size() == (Image.Header.HasTrainer ? TrainerSize : 0),
          "the trainer's size");
  Require(Image.Prg.size() == Image.Header.PrgSize && Image.Chr.size() == Image.Header.ChrSize,
          "the banks' sizes");
}

void CheckLayout(const PrgLayout& Layout, std::size_t PrgSize) {
  Require(Layout.BankCount * Layout.BankSize == PrgSize, "the banks do not cover the PRG exactly");
  unsigned Next = RomStart;
  for (const PrgWindow& Window : Layout.Windows) {
    Require(Window.Base == Next && Window.Size == Layout.BankSize,
            "the windows do not tile the ROM");
    Require(!Window.FixedBank || *Window.FixedBank < Layout.BankCount,
            "a fixed window names no bank");
    Next += static_cast<unsigned>(Window.Size);
  }
  Require(Next == 0x10000, "the windows do not reach $FFFF");
}

void CheckAnalysis(const CartridgeAnalysis& Result, const Cartridge& Image,
                   const PrgLayout& Layout) {
  const std::size_t Size = Image.Prg.size();
  Require(Result.Bytes.Flags.size() == Size, "one role per PRG byte");
  Require(Result.Visits <= VisitBound(Size),
          "more instructions walked than the states and contexts allow");
  // Each instruction walked, and each vector, names at most MaxWindowBanks banks of a switched
  // window and one byte more (a pointer, a read): the references grow with the walk, not with
  // the walk times the banks.
  Require(Result.Bytes.References.size() <=
              (MaxWindowBanks + 1) * (Result.Visits + 3 * Layout.BankCount),
          "more references than the walk can make");
  for (std::size_t Offset = 0; Offset < Size; ++Offset) {
    if (!(Result.Bytes.Flags[Offset] & ByteFlag::Start)) continue;
    const std::size_t End = Offset + InstructionLengths[Image.Prg[Offset]];
    const std::size_t BankEnd = (Offset / Layout.BankSize + 1) * Layout.BankSize;
    Require(End <= BankEnd, "an instruction runs over its bank's end");
    Require(!IsFiller(Image.Prg, Offset, BankEnd), "an instruction decoded in filler");
    for (std::size_t Inside = Offset + 1; Inside < End; ++Inside)
      Require(Result.Bytes.Flags[Inside] & ByteFlag::Code,
              "an instruction's operand is not marked");
  }
  // Code copied to RAM: runs in one bank each, in order and apart, wholly in RAM.
  for (std::size_t Index = 0; Index < Result.Bytes.RunsInRam.size(); ++Index) {
    const RamRun& Run = Result.Bytes.RunsInRam[Index];
    Require(Run.Length >= 1 && Run.Offset + Run.Length <= Size &&
                Run.Offset / Layout.BankSize == (Run.Offset + Run.Length - 1) / Layout.BankSize,
            "code in RAM out of its bank");
    Require(RunsInRam(Run.RunAt) && RunsInRam(Run.RunAt + static_cast<unsigned>(Run.Length) - 1u),
            "code in RAM that runs outside RAM");
    Require(Index == 0 || Result.Bytes.RunsInRam[Index - 1].Offset +
                                  Result.Bytes.RunsInRam[Index - 1].Length <=
                              Run.Offset,
            "runs of code in RAM out of order or overlapping");
  }
  for (const Reference& Each : Result.Bytes.References) {
    Require(Each.From < Size && Each.To < Size, "a reference outside the PRG");
    if (Each.Target < RomStart) {
      const RamRun* Run = Result.Bytes.RunHolding(Each.To);
      Require(Run != nullptr && Each.Target == Run->RunAt + (Each.To - Run->Offset),
              "a reference into RAM where no copy runs");
      continue;
    }
    const std::size_t Bank = Each.To / Layout.BankSize;
    const std::size_t Into = Each.To - Bank * Layout.BankSize;
    const PrgWindow& Window = Layout.WindowAt(Each.Target);
    const bool AtHome = Each.Target >= Result.Homes[Bank] &&
                        static_cast<std::size_t>(Each.Target - Result.Homes[Bank]) == Into;
    const bool InFixedWindow = Window.FixedBank && *Window.FixedBank == Bank &&
                               static_cast<std::size_t>(Each.Target - Window.Base) == Into;
    Require(AtHome || InFixedWindow, "a reference's address is not where its byte runs");
  }
  // The data after each call: once per call, in its bank, read as data; a jump engine's table a
  // word per entry, each entry a walked instruction.
  std::size_t Previous = 0;
  for (const CallData& After : Result.Bytes.AfterCalls) {
    Require(After.Offset >= 3 && (Previous == 0 || After.Offset > Previous),
            "the data after calls is not one per call, in order");
    Previous = After.Offset;
    Require(After.Length >= 1 && After.Offset + After.Length <=
                                     (After.Offset / Layout.BankSize + 1) * Layout.BankSize,
            "the data after a call runs over its bank's end");
    for (std::size_t Each = After.Offset; Each < After.Offset + After.Length; ++Each)
      Require(Result.Bytes.Has(Each, ByteFlag::DataRead), "the data after a call is not data");
    Require(After.Is != CallData::Shape::Message || Image.Prg[After.Offset + After.Length - 1] == 0,
            "a message after a call does not end at its zero");
    Require(After.Is == CallData::Shape::Table ? After.Entries.size() * 2 == After.Length
                                               : After.Entries.empty(),
            "a jump engine's table and its entries disagree");
    for (const std::size_t Entry : After.Entries)
      Require(Entry < Size && Result.Bytes.Has(Entry, ByteFlag::Entry),
              "a jump engine's entry is not walked");
  }
}
// The map's roles agree with its flags: an instruction's role only where the walk found one
// start, its later bytes its operand, in its bank; a found start left out only where an earlier
// item holds its byte; vector words whole, at the vectors; data only on bytes read as data.
void CheckMap(const ByteMap& Map, const Cartridge& Image, const PrgLayout& Layout) {
  Require(Map.Size() == Image.Prg.size() && Map.Flags.size() == Map.Size(),
          "one record per PRG byte");
  for (std::size_t Offset = 0; Offset < Map.Size();) {
    const ByteRole Role = Map.Roles[Offset];
    const std::size_t BankEnd = (Offset / Layout.BankSize + 1) * Layout.BankSize;
    if (Map.Has(Offset, ByteFlag::Start) && Role != ByteRole::Opcode)
      Require(Role == ByteRole::Operand || Role == ByteRole::Vector,
              "a found instruction left out on a free byte");
    if (Role == ByteRole::Opcode) {
      const std::size_t End = Offset + InstructionLengths[Image.Prg[Offset]];
      Require(Map.Has(Offset, ByteFlag::Start) && End <= BankEnd,
              "an instruction the walk did not find");
      for (std::size_t Inside = Offset + 1; Inside < End; ++Inside)
        Require(Map.Roles[Inside] == ByteRole::Operand && Map.Has(Inside, ByteFlag::Code),
                "an operand byte's role");
      Offset = End;
    } else if (Role == ByteRole::Vector) {
      Require(Offset + 1 < BankEnd && Map.Roles[Offset + 1] == ByteRole::Vector &&
                  Map.Has(Offset, ByteFlag::AtVectors) && Map.Has(Offset + 1, ByteFlag::AtVectors),
              "a vector word not whole or not at the vectors");
      Offset += 2;
    } else {
      Require(Role != ByteRole::Operand, "an operand byte without its instruction");
      Require(Role != ByteRole::Data || Map.Has(Offset, ByteFlag::DataRead), "data never read");
      ++Offset;
    }
  }
}

// The addresses the code builds: a bounded number of rounds; tables inside one bank, apart
// from each other and from code, each entry naming a ROM byte; immediates on instructions.
void CheckPointers(const PointerAnalysis& Analysed, const Cartridge& Image,
                   const PrgLayout& Layout) {
  const PointerFinds& Finds = Analysed.Finds;
  const std::size_t Size = Image.Prg.size();
  Require(Finds.Rounds >= 1 && Finds.Rounds <= MaxRounds, "the rounds are not bounded");
  std::size_t Free = 0;
  for (const AddressTable& Table : Finds.Tables) {
    Require(
        Table.At >= Free && !Table.Targets.empty() && Table.Targets.size() == Table.Values.size(),
        "tables overlap or are empty");
    Free = Table.At + Table.Size();
    Require(Free <= Size && (Free - 1) / Layout.BankSize == Table.At / Layout.BankSize,
            "a table leaves its bank");
    for (const std::size_t Target : Table.Targets)
      Require(Target < Size || Target == AddressTable::Unknown, "a table entry outside ROM");
    Require(Finds.TableHolding(Table.At) == &Table && Finds.TableHolding(Free - 1) == &Table,
            "a table is not found");
  }
  // Entries followed from their dispatch: each from an RTS or JMP (ind) the walk found.
  for (std::size_t Index = 0; Index < Finds.TableJumps.size(); ++Index) {
    const AnalysisHints::TableJump& Jump = Finds.TableJumps[Index];
    Require(Index == 0 || Finds.TableJumps[Index - 1] < Jump, "table jumps not sorted");
    Require(Jump.From < Size && (Analysed.Analysis.Bytes.Flags[Jump.From] & ByteFlag::Start) &&
                (Image.Prg[Jump.From] == 0x60 || Image.Prg[Jump.From] == 0x6C),
            "a table jump not from a dispatch");
  }
  for (std::size_t Index = 0; Index < Finds.Immediates.size(); ++Index) {
    const AddressByte& Half = Finds.Immediates[Index];
    Require(Index == 0 || Finds.Immediates[Index - 1].From < Half.From, "immediates not sorted");
    Require(Half.From < Size && (Analysed.Analysis.Bytes.Flags[Half.From] & ByteFlag::Start),
            "an immediate off code");
    Require(!Half.Known || Half.To < Size, "an immediate's address outside ROM");
    Require(Finds.ImmediateAt(Half.From) == &Half, "an immediate is not found");
  }
}

// The parser loses no byte of a file it could read, complete or not.
void CheckSplit(std::span<const std::uint8_t> File) {
  const ImageRead Read = ReadImageBytes(File);
  if (Read.Fault != ImageFault::None) {
    Require(Read.Fault == ImageFault::TooShort || Read.Fault == ImageFault::NotInes ||
                Read.Fault == ImageFault::TooLarge,
            "bytes in memory failed as only a file can");
    return;
  }
  const std::vector<std::uint8_t> Joined = FileBytes(Read.Image);
  Require(std::equal(Joined.begin(), Joined.end(), File.begin(), File.end()),
          "the split parts do not join into the file");
  Require(Read.FileSize == File.size(), "the file's size");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::span<const std::uint8_t> File(Data, Size);
  CheckSplit(File);
  Cartridge Image;
  std::string Error;
  if (!ReadCartridge(File, Image, Error)) {
    Require(KnownRefusal(Error), "a refusal without one of the reader's reasons");
    return 0;
  }
  CheckParts(Image, File);
  const PrgLayout Layout = LayoutOf(Image.Header);
  CheckLayout(Layout, Image.Prg.size());
  const PointerAnalysis Analysed = AnalyseWithPointers(Image, Layout);
  const CartridgeAnalysis& Result = Analysed.Analysis;
  CheckAnalysis(Result, Image, Layout);
  CheckMap(Result.Bytes, Image, Layout);
  CheckPointers(Analysed, Image, Layout);
  Require(CodeDataLog(Result, Image.Chr.size()).size() == Image.Prg.size() + Image.Chr.size(),
          "the log's size");
  // The source writer costs most of a run; on small images it is run too, for the sanitizers.
  if (Image.Prg.size() <= 32768) {
    const Project Made = MakeProject(Image, Layout, Result, "fuzz.nes", Analysed.Finds);
    Require(Made.Files.size() >= 7, "a project without its files");
  }
  return 0;
}
