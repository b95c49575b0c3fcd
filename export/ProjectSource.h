#pragma once
// ca65 source of one PRG bank of a cartridge project, from the map of its bytes (ByteMap.h):
// instructions where their role says, .byte rows elsewhere, the vectors as .word, labels unique
// across the project. Every bank is one piece of the project's single ca65 module (main.s
// includes them), so a label of one bank is seen from every other. The single bank's source of
// a Load (Ca65Source.h) is written by the same writer (BankLines), from the map the Load's trace
// fills (LoadRoles.h).
//
// Where each decision is made (ProjectSource.cpp): which bytes get a label and its name
// (NameLabels, into the map), how an operand names a ROM address (ProjectLabels::Operand: from
// the address's own label, or from the first byte of the table holding it), which references
// an item's text takes (an instruction its operand's, a vector word the vector's: BankWriter),
// how operands at registers read (RegisterOperand: a write to a mapper register is its name,
// never a label), why an operand into ROM stays a number (RomNumberNote), and how the addresses
// the code builds read: immediates as < and > of a label (ImmediateOperand), tables of
// addresses as .word, .lobytes or .hibytes rows of labels (TableRows), and how a project's bank
// ends (BankEnding: the segments placed at their addresses, the filler left to ld65).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CartridgeAnalysis.h"
#include "CharacterTable.h"
#include "DataRows.h"
#include "LabelFiles.h"
#include "Pointers.h"
#include "RamNames.h"

// The labels of the map: every byte that is an entry or that an operand or table names (Entry,
// DataStart), and every byte a user named (PRG entries of label files). A user's name takes
// the place of the generated one, changed where ca65 cannot take it (UniqueCa65Names, never a
// register's name), with what it was in its comment; a generated name is "LC123" in a fixed
// bank, "B03_8123" in a switched one: the bank and its address (with "_" after it where a
// name the user gave, a label's or RAM's as the project's RAM names take it, is the same), so
// that every name the project defines is defined once.
void NameLabels(CartridgeAnalysis& Analysis, const PrgLayout& Layout, const LabelTable& Names = {});

// How the writers read the labels of a map that NameLabels has named.
class ProjectLabels {
 public:
  ProjectLabels(const PrgLayout& Layout, const CartridgeAnalysis& Analysis,
                const PointerFinds& Finds);

  bool Labelled(std::size_t Offset) const { return Analysis.Bytes.LabelOf(Offset) != nullptr; }
  std::string Name(std::size_t Offset) const;
  // The user's comment for the label at Offset, with what a changed name was: lines without
  // their line ends, empty when there is none.
  const std::vector<std::string>& Comment(std::size_t Offset) const;
  // The user's PRG names as ca65 takes them, for the RAM names not to take them again.
  std::vector<std::string> UserNames() const;
  // How an operand naming the CPU address Target, known to be the byte at Offset, is written:
  // the label, or the label and the distance where Target is a mirror of it or a later byte of
  // a table.
  std::string Operand(std::size_t Offset, std::uint16_t Target) const;
  // Where the byte at Offset runs.
  unsigned CpuAddressOf(std::size_t Offset) const;
  const PointerFinds& Pointers() const { return Finds; }

 private:
  const PrgLayout& Layout;
  const CartridgeAnalysis& Analysis;
  const PointerFinds& Finds;
  std::set<std::string> GivenNames;  // the user's names, as the labels have them
  std::set<std::string> KeptClear;   // those and the names of the user's RAM: no generated
                                     // label takes one of them
};

// How the lines read: where a line's instruction (or data row) and its comment begin, and what
// an operand's comment says where it names a window whose bank the source does not hold.
struct SourceForm {
  std::size_t CodeColumn = 16;  // after the longest label, "B03_8123:" and more
  std::size_t CommentColumn = 44;
  const char* UnknownBankNote = "the bank switched in here is not known";
  // Each line's CPU address and bytes in its comment ("; $C123: A9 00"), before what the
  // comment says otherwise.
  bool Addresses = false;
  // The project file's text and words, as their rows; or none.
  const HintedRows* Rows = nullptr;
  // The project's bank ends (BankEnding): the vectors in a segment of their own and the trailing
  // filler left to ld65, so that code can move. The Load's single bank is written whole.
  bool LinkerPlaced = false;
  // Which printable runs of data are strings: the project's only those that read as words.
  TextRule Text = TextRule::Printable;
};

// How a bank's source ends, for its ld65 memory area and segments. The vectors stand apart
// where all six bytes at $FFFA-$FFFF of a bank that runs there are the three words (not where
// an instruction runs into them): inserting or deleting code before them then leaves them
// where the CPU reads them, and ld65 refuses a bank that grows over them. A run of filler
// that ends the bank's code and data (before the vectors, or at the bank's end) is not
// written (unless a label stands on it): ld65 fills the memory area with its byte up to the
// next segment, so an edit that
// frees bytes is filled and one that overflows is refused.
// A segment after the bank's own: placed at its CPU address (a fixed place, the vectors), or
// following the one before it, as code that runs in RAM (Run: its memory area there, from RunAt
// with RunRoom bytes to the end of that RAM) and the bank's bytes after it.
struct PlacedSegment {
  std::string Name;
  unsigned At = 0;
  bool Fixed = true;
  std::string Run;
  unsigned RunAt = 0;
  std::size_t RunRoom = 0;
};

struct BankEnding {
  bool VectorsApart = false;
  // The segments after the bank's own, in order: the fixed places (FixedPlaces.h), the code that
  // runs in RAM and what follows it, then the vectors'.
  std::vector<PlacedSegment> Placed;
  std::optional<std::uint8_t> Fill;  // the trailing filler's byte, where one was left out
  std::size_t FreeFrom = 0;          // where in the bank the filler began, or the body ended
  std::size_t Free = 0;              // the filler's bytes: what the bank may grow by
  bool NamesBanks = false;           // a row names a label's bank (.bank), as link.cfg must say
};

struct WrittenBank {
  std::string Text;
  BankEnding Ending;
};

// The bank's source text, lines ending in LF, and how it ends (LinkerPlaced).
// Ram names the RAM the bank's instructions use, across the project (its definitions go into
// one file that main.s includes before the banks).
WrittenBank ProjectBankSource(const Cartridge& Image, const PrgLayout& Layout,
                              const CartridgeAnalysis& Analysis, const ProjectLabels& Labels,
                              std::size_t Bank, RamNames& Ram, bool Addresses = false,
                              const std::vector<std::size_t>& FixedPlaces = {},
                              const HintedRows* Rows = nullptr);

// The bank's lines alone, as ProjectBankSource writes them after its head: labels,
// instructions, tables, data rows and vectors.
std::string BankLines(const Cartridge& Image, const PrgLayout& Layout,
                      const CartridgeAnalysis& Analysis, const ProjectLabels& Labels,
                      std::size_t Bank, RamNames& Ram, const SourceForm& Form);

// The vectors' targets named Reset, Nmi and Irq (VectorNames), where no user's name stands:
// those of the last bank that holds vectors, the bank a fixed window keeps there (or, where
// every bank may be there, the last, as the project's summary says). Where two vectors share a
// target it takes the first name of Reset, Nmi, Irq: an IRQ vector that reuses the reset or
// NMI handler is the common unused one. A name a user gave elsewhere gets "_" after it. Returns
// per vector, in the order NMI, RESET, IRQ, how its target reads: the name, or the word's
// address where its bank is not known.
std::vector<std::string> NameVectorTargets(const Cartridge& Image, const PrgLayout& Layout,
                                           CartridgeAnalysis& Analysis);

// The segment (and ld65 memory area) of a bank: "PRG00".
std::string BankSegment(const PrgLayout& Layout, std::size_t Bank);
// The segment of a bank's vectors, at $FFFA in its memory area: "PRG00_VECTORS".
std::string VectorSegment(const PrgLayout& Layout, std::size_t Bank);
// The segment of the bytes that run in RAM, the map's Index-th run (ByteMap::RunsInRam):
// "RAMCODE0", with its memory area of the same name; ld65 defines its bounds, named by
// RamBound: "__RAMCODE0_LOAD__", "__RAMCODE0_RUN__", "__RAMCODE0_SIZE__".
std::string RamSegment(std::size_t Index);
std::string RamBound(std::size_t Index, RamRun::Bound::Of Which);
// The bank's file: "prg00.s".
std::string BankFileName(const PrgLayout& Layout, std::size_t Bank);
