#pragma once
// Where the code builds addresses out of bytes, so that the source can write those bytes as
// labels: immediates stored as the two halves of a pointer (lda #<T / sta ptr / lda #>T /
// sta ptr+1), the RTS trick (lda #>(T-1) / pha / lda #<(T-1) / pha / rts), and tables of
// addresses (.word tables read by lda T,x / lda T+1,x, split low/high tables, RTS-trick tables,
// the pointer of jmp (T), far calls' rows of an address and a bank byte). Targets that are
// jumped to become entries of the cartridge analysis, which is run again until no new entry
// turns up (AnalyseWithPointers).
//
// Where each decision is made (Pointers.cpp): what a straight line of code keeps track of and
// when it forgets (Finder::Step: registers, RAM bytes and pushes holding an immediate or a
// table byte, forgotten at every entry, call and unknown write); when two stored bytes are an
// address (Finder::PairAt); how long a table is (Finder::Measure: the rule is stated there);
// how many rounds (MaxRounds); which bank an entry into a switched window goes to
// (Finder::Plausible: the bank the walk reached from the dispatch, which it follows with the
// board's state there through AnalysisHints::TableJumps, or for a far call's table the bank
// byte read beside the address with the same index, a table byte handed to a call or stored
// over ROM on the same line). Its cost on any input: a round is one analysis (each PRG byte
// walked at most StateChanges + 1 times, CartridgeAnalysis.h) and one finder's pass over the
// code found, each distinct table it reads measured over at most 256 entries with a constant
// cost each (RoutineStarts, and CouldRun's answer once per address), only the tables kept
// holding their entries; only entries into a switched window are followed from a dispatch, so
// the walk's work there grows with them alone; at most MaxRounds
// rounds, so time and memory stay within a constant times the PRG size. Which bank an address names
// is the analysis's own rule (SeenFrom, CartridgeAnalysis.h): a switched window is known only from
// the bank in it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CartridgeAnalysis.h"

// An immediate operand that is one half of an address the code builds.
struct AddressByte {
  std::size_t From = 0;     // PRG offset of the instruction
  std::size_t To = 0;       // PRG offset of the byte the address names (Known only)
  std::uint16_t Value = 0;  // the address the two bytes hold (the target minus Bias)
  bool High = false;        // the high byte (>), else the low byte (<)
  bool Rts = false;         // the RTS trick: the bytes hold the target minus one
  bool Known = true;        // the bank of the address is known; else the number stays
};

struct AddressTable {
  // Words: .word rows; Low, High: the halves of a split table; Records: a word and the bank
  // byte of a far call's table (a trampoline maps the bank and enters the address).
  enum class Shape : std::uint8_t { Words, Low, High, Records };
  std::size_t At = 0;  // PRG offset of the first entry
  Shape Form = Shape::Words;
  bool Rts = false;                   // entries hold the target minus one
  bool Code = false;                  // its targets are jumped to: entries of the analysis
  std::vector<std::size_t> Targets;   // PRG offset of each entry's target, or Unknown
  std::vector<std::uint16_t> Values;  // each entry's address as stored (target minus Bias)
  // An entry into a switched window whose bank neither the board's state at the dispatch nor
  // the routine rule tells apart: its number stays.
  static constexpr std::size_t Unknown = static_cast<std::size_t>(-1);
  std::size_t Stride() const { return Form == Shape::Records ? 3 : Form == Shape::Words ? 2 : 1; }
  std::size_t Size() const { return Targets.size() * Stride(); }
};

struct PointerFinds {
  std::vector<AddressByte> Immediates;  // sorted by From
  std::vector<AddressTable> Tables;     // sorted by At, none overlapping
  std::vector<std::size_t> Entries;     // PRG offsets the code jumps to through them, sorted
  // Entries into a switched window, followed from their dispatch by the walk, sorted.
  std::vector<AnalysisHints::TableJump> TableJumps;
  int Rounds = 0;                       // analyses run

  const AddressByte* ImmediateAt(std::size_t From) const;
  // The table whose bytes hold Offset, if any.
  const AddressTable* TableHolding(std::size_t Offset) const;
};

// The pointers, immediates and tables the code of an analysis shows.
PointerFinds FindPointers(const Cartridge& Image, const PrgLayout& Layout,
                          const CartridgeAnalysis& Analysis);

// What a source needs from the finds, in the map of the bytes: a label at every address a
// table or immediate names (DataStart where it is no entry), none inside a table (its later
// bytes are named from its first), and a table's bytes read as data, their role Data.
void MarkPointerTargets(CartridgeAnalysis& Analysis, const PointerFinds& Finds);

struct PointerAnalysis {
  CartridgeAnalysis Analysis;  // with the targets of tables and immediates marked
  PointerFinds Finds;
};

// The cartridge analysis with every jumped-to table entry and built address fed back as
// AnalysisHints::CodeAt, again until nothing new turns up (at most MaxRounds analyses). Its
// map's flags then also mark every data address a table or immediate names (DataStart), and no
// longer mark reads of a table's later bytes (lda T+1,x is written from T's label).
constexpr int MaxRounds = 8;
PointerAnalysis AnalyseWithPointers(const Cartridge& Image, const PrgLayout& Layout,
                                    const AnalysisHints& Hints = {});
