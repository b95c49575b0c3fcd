// The edit test: a project's sources are edited as a person would (16 bytes of padding before
// each bank's first code, as much filler taken from the bank's end, by ld65 where it writes
// the filler), rebuilt, and every
// operand, vector, table entry and immediate that named a ROM item must name the same item
// where it now is. Over every assembled fixture, generated cartridges of every mapper row, and
// the images of the folder named by NESDIS_EXTRA_IMAGES when it is set (real cartridges the
// repository does not hold).

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "Ca65Source.h"
#include "CartridgeBytes.h"
#include "Commands.h"
#include "LoadRoles.h"
#include "LoadSupport.h"
#include "OpcodeUse.h"
#include "ProjectSource.h"
#include "SourceEdits.h"

namespace {
namespace fs = std::filesystem;

// For every mapper row (and an unknown mapper): each bank's first half random bytes, mostly
// documented opcodes so that walks run long, its second half $FF filler.
std::vector<fs::path> GeneratedImages(const fs::path& Folder) {
  std::vector<unsigned> Mappers{99};
  for (const MapperRow* Row : MapperRows()) Mappers.push_back(Row->Number);
  std::vector<fs::path> Images;
  std::uint32_t Seed = 16;
  const auto Random = [&Seed] {
    Seed = Seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(Seed >> 24);
  };
  for (const unsigned Mapper : Mappers) {
    CartridgeBytes Made(Mapper, 64);
    const std::size_t BankSize = LayoutOf(Made.Read().Header).BankSize;
    for (std::size_t Offset = 0; Offset < Made.Prg.size(); ++Offset) {
      if (Offset % BankSize >= BankSize / 2) continue;
      do Made.Prg[Offset] = Random();
      while (IsUndocumented(Made.Prg[Offset]) && (Seed & 0xF0) != 0);
    }
    Made.Vectors(0x8000 + (Seed & 0x1FFF), 0xC000 + (Seed >> 19), 0xE123);
    Images.push_back(Folder / ("gen" + std::to_string(Mapper) + ".nes"));
    WriteFileBytes(Images.back(), Made.File());
  }
  return Images;
}

std::vector<fs::path> ImagesTried(const fs::path& Scratch) {
  std::vector<fs::path> Images = GeneratedImages(Scratch);
  std::vector<fs::path> Folders{fs::path(FixtureImage("Blank")).parent_path()};
  if (const char* Extra = std::getenv("NESDIS_EXTRA_IMAGES")) Folders.emplace_back(Extra);
  for (const fs::path& Folder : Folders)
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
      if (Entry.path().extension() == ".nes") Images.push_back(Entry.path());
  return Images;
}

struct Tally {
  std::size_t Pointing = 0;  // operands, vectors, entries and immediates naming a ROM item
  std::size_t Followed = 0;  // of them, naming the same item after the edit
  std::size_t Numbers = 0;   // operands into ROM left as numbers (with a comment why)
  std::size_t BanksEdited = 0;
  std::size_t Hidden = 0;  // instructions inside the bytes of another, not checked
  std::vector<std::string> Faults;
};

// The edited build against the original, item by item.
class Comparison {
 public:
  Comparison(const MadeProject& Made_, const std::vector<BankEdit>& Edits_,
             const std::string& Built)
      : Made(Made_), Edits(Edits_), Prg(Made_.Image.Prg) {
    const std::size_t Start = InesHeaderSize + Made.Image.Trainer.size();
    if (Built.size() >= Start + Prg.size())
      New.assign(Built.begin() + static_cast<std::ptrdiff_t>(Start),
                 Built.begin() + static_cast<std::ptrdiff_t>(Start + Prg.size()));
  }

  Tally Run() {
    if (New.size() != Prg.size()) {
      Count.Faults.push_back("the edited build has no PRG of the image's size");
      return Count;
    }
    for (const BankEdit& Edit : Edits) Count.BanksEdited += Edit.Fits;
    // The instructions the source writes: one found inside another (code that jumps into an
    // operand) is bytes of the other, which no label can keep.
    const auto& Flags = Made.Analysed.Analysis.Bytes.Flags;
    const std::size_t BankSize = Made.Layout.BankSize;
    for (std::size_t Offset = 0; Offset < Prg.size();) {
      const std::size_t Length = InstructionLengths[Prg[Offset]];
      if (!(Flags[Offset] & ByteFlag::Start) || Offset % BankSize + Length > BankSize) {
        ++Offset;
        continue;
      }
      Instruction(Offset);
      for (std::size_t Inside = Offset + 1; Inside < Offset + Length; ++Inside)
        if (Flags[Inside] & ByteFlag::Start) ++Count.Hidden;
      Offset += Length;
    }
    // A vector into a switched window whose bank was inferred among several stays a number, and
    // one that code runs through is written as that code.
    const auto& References = Made.Analysed.Analysis.Bytes.References;
    for (auto Each = References.begin(); Each != References.end(); ++Each) {
      const auto IsCode = [&](std::size_t At) {
        return (Flags[At] & (ByteFlag::Start | ByteFlag::Code)) != 0;
      };
      if (Each->Kind != ReferenceKind::Vector || IsCode(Each->From) || IsCode(Each->From + 1))
        continue;
      const bool Alone =
          (Each == References.begin() || std::prev(Each)->From != Each->From) &&
          (std::next(Each) == References.end() || std::next(Each)->From != Each->From);
      if (Alone) Word(Each->From, Each->Target + Delta(Each->To), "vector");
    }
    for (const AddressTable& Table : Made.Analysed.Finds.Tables) Entries(Table);
    for (const AddressByte& Half : Made.Analysed.Finds.Immediates)
      if (Half.Known) {
        const unsigned Value = Half.Value + Delta(Half.To);
        Expect(Half.From + 1, 1, Half.High ? Value >> 8 : Value & 0xFF, "immediate");
      }
    return Count;
  }

 private:
  std::size_t Moved(std::size_t Offset) const {
    const std::size_t Size = Made.Layout.BankSize;
    return Offset / Size * Size + Edits[Offset / Size].Moved(Offset % Size);
  }
  unsigned Delta(std::size_t To) const { return static_cast<unsigned>(Moved(To) - To); }
  unsigned Read(const std::vector<std::uint8_t>& Bytes, std::size_t At, std::size_t Size) const {
    return Size == 1 ? Bytes[At]
                     : static_cast<unsigned>(Bytes[At]) | static_cast<unsigned>(Bytes[At + 1]) << 8;
  }

  // The bytes at Offset, now at Moved(Offset), must hold Value.
  void Expect(std::size_t Offset, std::size_t Size, unsigned Value, const char* What) {
    ++Count.Pointing;
    const unsigned Now = Read(New, Moved(Offset), Size);
    if (Now == (Value & (Size == 1 ? 0xFFu : 0xFFFFu))) {
      ++Count.Followed;
      return;
    }
    if (Count.Faults.size() < 10)
      Count.Faults.push_back(std::string(What) + " at PRG offset " + std::to_string(Offset) +
                             " holds " + std::to_string(Now) + ", expected " +
                             std::to_string(Value));
  }
  void Word(std::size_t Offset, unsigned Value, const char* What) {
    Expect(Offset, 2, Value, What);
  }

  void Instruction(std::size_t Offset) {
    const Byte Opcode = Prg[Offset];
    if (New[Moved(Offset)] != Opcode) {
      Count.Faults.push_back("the instruction at PRG offset " + std::to_string(Offset) +
                             " is gone");
      return;
    }
    const auto& References = Made.Analysed.Analysis.Bytes.References;
    const Reference First{Offset, 0, 0, ReferenceKind::Call, false};
    std::vector<const Reference*> Found;
    for (auto Each = std::lower_bound(References.begin(), References.end(), First);
         Each != References.end() && Each->From == Offset; ++Each)
      if (Each->Kind != ReferenceKind::Through && Each->Kind != ReferenceKind::Vector)
        Found.push_back(&*Each);
    const OperandForm Form = FormOf(Opcode);
    if (Found.size() == 1 && Form == OperandForm::Relative) {
      const std::size_t Bank = Offset / Made.Layout.BankSize;
      const auto CpuOf = [&](std::size_t At) {
        return Made.Analysed.Analysis.Homes[Bank] +
               static_cast<unsigned>(At % Made.Layout.BankSize);
      };
      const unsigned Now =
          (CpuOf(Moved(Offset)) + 2 +
           static_cast<unsigned>(static_cast<std::int8_t>(New[Moved(Offset) + 1]))) &
          0xFFFF;
      ++Count.Pointing;
      if (Now == ((Found.front()->Target + Delta(Found.front()->To)) & 0xFFFF))
        ++Count.Followed;
      else
        Count.Faults.push_back("branch at PRG offset " + std::to_string(Offset));
    } else if (Found.size() == 1) {
      Word(Offset + 1, Found.front()->Target + Delta(Found.front()->To), "operand");
    } else if (InstructionLengths[Opcode] == 3 && Form != OperandForm::JumpTarget) {
      const unsigned Value = Read(Prg, Offset + 1, 2);
      if (Value >= RomStart && Read(New, Moved(Offset) + 1, 2) == Value) ++Count.Numbers;
    }
  }

  void Entries(const AddressTable& Table) {
    const std::size_t Stride = Table.Stride();
    for (std::size_t Entry = 0; Entry < Table.Targets.size(); ++Entry) {
      // An entry whose bank is not known stays a number.
      const std::size_t Target = Table.Targets[Entry];
      const unsigned Value =
          Table.Values[Entry] + (Target == AddressTable::Unknown ? 0 : Delta(Target));
      const std::size_t At = Table.At + Entry * Stride;
      if (Table.Form == AddressTable::Shape::Words || Table.Form == AddressTable::Shape::Records)
        Word(At, Value, "table entry");
      else
        Expect(At, 1, Table.Form == AddressTable::Shape::Low ? Value & 0xFF : Value >> 8,
               "table entry");
    }
  }

  const MadeProject& Made;
  const std::vector<BankEdit>& Edits;
  const std::vector<std::uint8_t>& Prg;
  std::vector<std::uint8_t> New;
  Tally Count;
};

class EditedProject : public FolderTest {};

TEST_F(EditedProject, EveryReferenceFollowsItsItemAfterPaddingIsInserted) {
  for (const fs::path& Image : ImagesTried(Folder)) {
    SCOPED_TRACE(Image.string());
    std::optional<MadeProject> Made = ProjectOf(Image);
    if (!Made) continue;  // a fixture the cartridge reader refuses on purpose
    std::string Output;
    ASSERT_EQ(BuildFiles(Made->Files, Folder / (Image.stem().string() + "-as-is"), Output),
              ReadFileBytes(Image))
        << Output;
    std::vector<BankEdit> Edits;
    for (std::size_t Bank = 0; Bank < Made->Layout.BankCount; ++Bank) {
      std::string& Source = Made->Source(BankFileName(Made->Layout, Bank));
      Edits.push_back(EditBank(Source, Made->Layout.BankSize, Made->Files.Endings[Bank]));
      Source = Edits.back().Source;
    }
    const std::string Built =
        BuildFiles(Made->Files, Folder / (Image.stem().string() + "-edited"), Output);
    ASSERT_FALSE(Built.empty()) << Output;
    const Tally Count = Comparison(*Made, Edits, Built).Run();
    EXPECT_EQ(Count.Followed, Count.Pointing);
    EXPECT_TRUE(Count.Faults.empty()) << Count.Faults.front();
    std::cout << Image.filename().string() << ": " << Count.BanksEdited << " of "
              << Made->Layout.BankCount << " banks edited; " << Count.Followed << " of "
              << Count.Pointing << " references into ROM follow their item; " << Count.Numbers
              << " operands into ROM stay numbers; " << Count.Hidden
              << " instructions inside others\n";
  }
}

// The single bank's source (nesdis-cli --ca65) comes from the same writer, over the Load's
// trace of the image's last bank: the same edit of it, rebuilt by cl65, keeps every reference
// on its item, and no operand is a bare number in ROM.
TEST_F(EditedProject, TheLoadsBankSourceFollowsItsItemsToo) {
  for (const fs::path& Image : ImagesTried(Folder)) {
    SCOPED_TRACE(Image.string());
    const fs::path Copy = Folder / ("load-" + Image.filename().string());
    fs::copy_file(Image, Copy, fs::copy_options::overwrite_existing);
    const auto Work = std::make_unique<Workspace>();
    const LoadResult Result =
        LoadImage(*Work, Copy.string(), (Folder / "1.txt").string(), {.Last = true});
    if (!Result.Accepted) continue;
    std::string Source = Ca65Source(Work->Trace, {Copy.filename().string(), Result.Bank,
                                                  Result.PrgCount, Result.Mapper, "bank.s"});
    std::erase(Source, '\r');
    const RomNumbers Numbers = ScanRomNumbers(Source);
    EXPECT_EQ(Numbers.Bare, 0u) << Numbers.BareLines.front();

    LoadedBank Bank = LoadedBankOf(Work->Trace, Result.Mapper, Result.PrgCount);
    const MadeProject Made{std::move(Bank.Image),
                           std::move(Bank.Layout),
                           {std::move(Bank.Analysis), std::move(Bank.Finds)},
                           {}};
    std::string Output;
    const std::string AsIs = BuildBank(Source, Folder / (Image.stem().string() + "-bank"), Output);
    ASSERT_EQ(AsIs, std::string(Made.Image.Prg.begin(), Made.Image.Prg.end())) << Output;
    const std::vector<BankEdit> Edits{EditBank(Source, Made.Layout.BankSize)};
    const std::string Built =
        BuildBank(Edits.front().Source, Folder / (Image.stem().string() + "-bank-edited"), Output);
    ASSERT_FALSE(Built.empty()) << Output;
    const Tally Count = Comparison(Made, Edits, std::string(InesHeaderSize, '\0') + Built).Run();
    EXPECT_EQ(Count.Followed, Count.Pointing);
    EXPECT_TRUE(Count.Faults.empty()) << Count.Faults.front();
    std::cout << Image.filename().string() << " (bank " << Result.Bank
              << " at $C000): " << (Edits.front().Fits ? "edited; " : "not edited; ")
              << Count.Followed << " of " << Count.Pointing
              << " references into ROM follow their item; " << Numbers.Explained
              << " explained numbers in ROM\n";
  }
}

// No instruction operand in any bank's source is a number inside a ROM window unless a
// comment on its line says why.
TEST_F(EditedProject, NoOperandIsABareNumberInRom) {
  for (const fs::path& Image : ImagesTried(Folder)) {
    SCOPED_TRACE(Image.string());
    const std::optional<MadeProject> Made = ProjectOf(Image);
    if (!Made) continue;
    RomNumbers All;
    for (const ProjectFile& File : Made->Files.Files) {
      if (File.Name.rfind("prg", 0) != 0) continue;
      const RomNumbers Found = ScanRomNumbers(File.Bytes);
      All.Explained += Found.Explained;
      All.Bare += Found.Bare;
      All.BareLines.insert(All.BareLines.end(), Found.BareLines.begin(), Found.BareLines.end());
    }
    EXPECT_EQ(All.Bare, 0u) << All.BareLines.front();
    std::cout << Image.filename().string() << ": " << All.Bare << " bare and " << All.Explained
              << " explained numbers in ROM\n";
  }
}
}  // namespace
