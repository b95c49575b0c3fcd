// The whole-cartridge reader, the layout and the cartridge analysis on arbitrary file bytes:
// a refusal is one of the reader's reasons; an accepted image's parts join back into the file;
// the layout's banks cover the PRG exactly and its windows tile $8000-$FFFF; the analysis ends
// with every byte walked at most once more than its CPU state can change, instructions whole,
// references inside ROM; the code/data log has one byte per PRG and CHR byte, and a small image's project is made.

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

namespace {
bool KnownRefusal(const std::string& Error) {
  return Error == "File too short" || Error == "Format not supported" || Error == "No PRG bank" ||
         Error == "NES 2.0 sizes in exponent form are not supported" || Error.starts_with("File is corrupt: ");
}

void CheckParts(const Cartridge& Image, std::span<const std::uint8_t> File) {
  std::vector<std::uint8_t> Joined(Image.HeaderBytes.begin(), Image.HeaderBytes.end());
  for (const auto* Part : {&Image.Trainer, &Image.Prg, &Image.Chr, &Image.Trailing})
    Joined.insert(Joined.end(), Part->begin(), Part->end());
  Require(std::equal(Joined.begin(), Joined.end(), File.begin(), File.end()), "the parts do not join into the file");
  Require(Image.Trainer.size() == (Image.Header.HasTrainer ? TrainerSize : 0), "the trainer's size");
  Require(Image.Prg.size() == Image.Header.PrgSize && Image.Chr.size() == Image.Header.ChrSize, "the banks' sizes");
}

void CheckLayout(const PrgLayout& Layout, std::size_t PrgSize) {
  Require(Layout.BankCount * Layout.BankSize == PrgSize, "the banks do not cover the PRG exactly");
  unsigned Next = RomStart;
  for (const PrgWindow& Window : Layout.Windows) {
    Require(Window.Base == Next && Window.Size == Layout.BankSize, "the windows do not tile the ROM");
    Require(!Window.FixedBank || *Window.FixedBank < Layout.BankCount, "a fixed window names no bank");
    Next += static_cast<unsigned>(Window.Size);
  }
  Require(Next == 0x10000, "the windows do not reach $FFFF");
}

void CheckAnalysis(const CartridgeAnalysis& Result, const Cartridge& Image, const PrgLayout& Layout) {
  const std::size_t Size = Image.Prg.size();
  Require(Result.Roles.size() == Size, "one role per PRG byte");
  Require(Result.Visits <= (StateChanges + 1) * Size, "a byte was walked more often than its state can change");
  for (std::size_t Offset = 0; Offset < Size; ++Offset) {
    if (!(Result.Roles[Offset] & Role::CodeStart)) continue;
    const std::size_t End = Offset + InstructionLengths[Image.Prg[Offset]];
    Require(End <= (Offset / Layout.BankSize + 1) * Layout.BankSize, "an instruction runs over its bank's end");
    for (std::size_t Inside = Offset + 1; Inside < End; ++Inside)
      Require(Result.Roles[Inside] & Role::CodeInside, "an instruction's operand is not marked");
  }
  for (const Reference& Each : Result.References) {
    Require(Each.From < Size && Each.To < Size && Each.Target >= RomStart, "a reference outside ROM");
    const std::size_t Bank = Each.To / Layout.BankSize;
    const PrgWindow& Window = Layout.WindowAt(Each.Target);
    Require(static_cast<std::size_t>(Each.Target - Window.Base) == Each.To - Bank * Layout.BankSize &&
                (Window.FixedBank ? *Window.FixedBank == Bank : Result.Homes[Bank] == Window.Base),
            "a reference's address is not where its byte runs");
  }
}
// The addresses the code builds: a bounded number of rounds; tables inside one bank, apart
// from each other and from code, each entry naming a ROM byte; immediates on instructions.
void CheckPointers(const PointerAnalysis& Analysed, const Cartridge& Image, const PrgLayout& Layout) {
  const PointerFinds& Finds = Analysed.Finds;
  const std::size_t Size = Image.Prg.size();
  Require(Finds.Rounds >= 1 && Finds.Rounds <= MaxRounds, "the rounds are not bounded");
  std::size_t Free = 0;
  for (const AddressTable& Table : Finds.Tables) {
    Require(Table.At >= Free && !Table.Targets.empty() && Table.Targets.size() == Table.Values.size(),
            "tables overlap or are empty");
    Free = Table.At + Table.Size();
    Require(Free <= Size && (Free - 1) / Layout.BankSize == Table.At / Layout.BankSize, "a table leaves its bank");
    for (const std::size_t Target : Table.Targets) Require(Target < Size, "a table entry outside ROM");
    Require(Finds.TableHolding(Table.At) == &Table && Finds.TableHolding(Free - 1) == &Table, "a table is not found");
  }
  for (std::size_t Index = 0; Index < Finds.Immediates.size(); ++Index) {
    const AddressByte& Half = Finds.Immediates[Index];
    Require(Index == 0 || Finds.Immediates[Index - 1].From < Half.From, "immediates not sorted");
    Require(Half.From < Size && (Analysed.Analysis.Roles[Half.From] & Role::CodeStart), "an immediate off code");
    Require(!Half.Known || Half.To < Size, "an immediate's address outside ROM");
    Require(Finds.ImmediateAt(Half.From) == &Half, "an immediate is not found");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::span<const std::uint8_t> File(Data, Size);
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
  CheckPointers(Analysed, Image, Layout);
  Require(CodeDataLog(Result, Image.Chr.size()).size() == Image.Prg.size() + Image.Chr.size(), "the log's size");
  // The source writer costs most of a run; on small images it is run too, for the sanitizers.
  if (Image.Prg.size() <= 32768) {
    const Project Made = MakeProject(Image, Layout, Result, "fuzz.nes", Analysed.Finds);
    Require(Made.Files.size() >= 7, "a project without its files");
  }
  return 0;
}
