#pragma once
// The cartridge analysis: which bytes of every PRG bank the console runs as code, and what
// each instruction refers to, with the banks placed as the layout (nes/Mappers.h) wires them.
//
// Where each decision is made, all in CartridgeAnalysis.cpp unless said:
// - entry points: the vectors of every bank that can sit at $FFFA, the hints' entries, then
//   every call, jump and branch target, and the target of JMP (ind) through a pointer in ROM;
// - where each bank runs (AnalyseCartridge): the layout's home, except a switched bank that the
//   board (nes/Board.h) can put at the vectors, whose reset code runs there (ResetRunsHere: no
//   stub that resets the mapper and leaves) and whose vectors find more of its code there
//   than calls find in its home, as in a multi-test image or 16 KB mirrored in a 32 KB window;
//   and with more than one switched window, the window the walk's board state showed the bank
//   in most (PlaceBanksInto, BankWindows.h);
// - which bank an address names: the bank itself for its own window, the fixed bank for a
//   fixed window; a call or jump into a switched window goes to the bank the board's state
//   (nes/Board.h, as the code's stores to the board's registers left it) says is there, and
//   only where the state does not tell to the banks that begin a plausible routine there
//   (RoutineRule.cpp), as an inferred entry, unless a hint names the bank; past MaxWindowBanks
//   such banks the call names none of them and they are entered once for every call there
//   (JoinedEntries);
// - code copied to RAM (RamCode.h): where a copy loop is run (FindCopies) and which copies a
//   transfer into RAM enters (RamTargets); every other transfer below $8000 ends the walk;
// - what ends a walk (Step), that a walk ends where it leaves ROM, and what it does not decode
//   (Decodes: over a bank's end, data by a hint, filler by IsFiller);
// - what the walk knows at an instruction (flags, A, X, Y: CpuState.h, from the CPU rows; a few
//   RAM bytes the code stored and the values it pushed: RamState.h; the board's registers): the
//   join over every path into it (Reach), each branch edge knowing the flag it tested, so a
//   branch is decided only where every way in decides it; the interrupt handlers are walked
//   first, and the main code keeps no RAM byte they store to (KeepRam);
// - JMP (ptr) through RAM the state knows, and RTS to two bytes the code pushed, go there;
// - calls in context: a routine is walked for each way in that matters, and the walk after a
//   JSR goes on with the board as the routine returns it, knowing nothing of the CPU
//   (Analyser's "Calls in context", with what interrupt handlers are taken to do to the board;
//   AnalyseCartridge makes the analysis again where a handler banks);
// - where the walk goes on after a call: after the data the routine takes from the bytes after
//   its JSR, at a jump engine's entries, or nowhere where the routine's rule is not known
//   (InlineData.h); decided once per call (AfterCallPlan), wherever the walk goes on there;
// - a last resort for a JMP (ptr) through RAM no state knew (EnterStoredPointers): each word a
//   pair of nearby stores of known bytes put at ptr, anywhere in the code, is an entry;
// - a last resort for a switchable bank the walk found no code in (GuessDarkBanks): tried, as
//   an inferred entry, where the calls and jumps into its window lead and its bytes begin a
//   routine.
// The bound: a state can only lose knowledge, WalkChanges things at most, so a context walks an
// instruction at most WalkChanges + 1 times; the contexts share ContextVisitsPerByte visits per
// PRG byte, then merge into one; the analysis is made at most twice. So at most VisitBound
// instructions are walked. Code copied to RAM does not change it: a copied byte is a PRG byte,
// walked at one address (where it runs) in place of its bank's, so within the same visits; the
// copy loops run apart, within CopyStepsShare. Choosing where banks its vectors may place run
// takes two more analyses (PlaceBanks), and placing banks where the walk saw them one more on a
// board of two or more switched windows (PlaceBanksInto), each as bounded. The last resort tries
// each PRG offset at most once (DarkEntriesPerByte), and its walks share the same visits, so the
// analysis ends by itself on any input. The stored pointers enter each (jump, pair of stores)
// once, the stores noted at most once per walk of an instruction, so they too are bounded by the
// visits.
// What the walk finds goes into the map of the bytes (ByteMap.h): flags and references as it
// walks, the roles they settle into when it ends.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BankWindows.h"
#include "ByteMap.h"
#include "Cartridge.h"
#include "InlineData.h"
#include "Mappers.h"

// What a user, a code/data log or a later pass knows better than the code alone.
struct AnalysisHints {
  std::vector<std::size_t> CodeAt;  // PRG offsets where code starts (walked knowing nothing)
  std::vector<bool> NeverCode;      // per PRG byte, or empty: never walked as code
  std::vector<bool> RanAsCode;      // per PRG byte, or empty: an instruction the console ran
                                    // starts here, walked even where a branch seems decided
  struct WindowBank {
    std::uint16_t Target;  // a call or jump into a switched window at this address
    std::size_t Bank;      // goes to this bank
  };
  std::vector<WindowBank> CallBanks;
  // An entry of a table of addresses that the instruction at From (its RTS or JMP (ind)) goes
  // to, in a switched window: the walk there follows it with the board's state it knows, so the
  // bank is the one switched in, or where that is not known the candidates a call there has.
  // Where the dispatch still holds the index that read the entry, the entry is taken only where
  // that register is not known to select another one: a context that knows the index enters
  // its own row alone.
  struct TableJump {
    std::size_t From;        // PRG offset of the dispatching instruction
    std::uint16_t Target;    // the CPU address it goes to
    char Register = 0;       // 'X' or 'Y': the index the entry was read with, held to the dispatch
    std::uint8_t Index = 0;  // the index's value that reads this entry
    friend auto operator<=>(const TableJump&, const TableJump&) = default;
  };
  std::vector<TableJump> TableJumps;  // sorted
  std::vector<CpuAddress> Homes;      // per bank: where it runs, as PlaceBanks chose; or empty
  std::vector<bool> Settled;          // per bank, or empty: its home is not to move (BankWindows.h)
  std::vector<std::uint8_t> LogWindows;  // per PRG byte, or empty: the 8 KB window (0-3) a log
                                         // saw it run in
  struct SiteBank {
    std::size_t From;  // PRG offset of a call or jump into a switched window
    std::size_t Bank;  // goes to this bank, whatever the board's state says
  };
  std::vector<SiteBank> SiteBanks;
  std::vector<std::size_t> SettledHomes;  // banks whose Homes entry a user gave: kept there
  struct RoutineRule {
    std::size_t Offset;  // PRG offset of a routine's entry
    InlineRule Rule;     // how it takes the bytes after its call, in place of ClassifyRoutine's
  };
  std::vector<RoutineRule> InlineRules;
};

struct CartridgeAnalysis {
  ByteMap Bytes;                     // per PRG byte: the walk's flags, roles, references
  std::vector<std::uint16_t> Homes;  // per bank: where it runs (the layout's, its vectors' window,
                                     // or the window an inferred call placed it in)
  std::size_t Visits = 0;            // instructions walked, revisits included (VisitBound)
  struct DecidedBranch {
    std::size_t At = 0;  // PRG offset of a conditional branch whose test the state knows
    bool Taken = false;  // always taken, else never
    friend bool operator==(const DecidedBranch&, const DecidedBranch&) = default;
  };
  std::vector<DecidedBranch> Decided;      // sorted by At
  BankWindows Sightings;                   // the banks the board's state showed in each window
  std::vector<PlacedElsewhere> Elsewhere;  // sorted, no duplicates
};

// The bank the board's state names at the operand of the instruction at From, where that bank
// is placed at another window; or nullptr.
const PlacedElsewhere* ElsewhereAt(const CartridgeAnalysis& Analysis, std::size_t From);

// CPU (CpuState.h), RAM and the stack (RamState.h), board slots, the shift
constexpr std::size_t WalkChanges = 7 + 19 + 8 + 2;
constexpr std::size_t ContextsPerRoutine = 8;  // distinct ways in; one more for the rest
constexpr std::size_t ContextVisitsPerByte = 2 * (WalkChanges + 1);
constexpr std::size_t DarkEntriesPerByte = 1;  // tries of a dark bank at one address
constexpr std::size_t VisitBound(std::size_t PrgSize) {
  return 2 * (ContextVisitsPerByte + WalkChanges + 1) * PrgSize + 2;
}

CartridgeAnalysis AnalyseCartridge(const Cartridge& Image, const PrgLayout& Layout,
                                   const AnalysisHints& Hints = {});

// Where each bank runs: the layout's homes, with the banks its vectors place (see above). The
// choice ignores the hints' entries, so a caller that analyses again with more entries may
// keep it in Hints.Homes and spare the two analyses it takes.
std::vector<CpuAddress> PlaceBanks(const Cartridge& Image, const PrgLayout& Layout,
                                   const AnalysisHints& Hints = {});
// PlaceBanks' homes into Hints.Homes, and with a board of more than one switched window, each
// switched bank at the window the walk saw it in most (BankWindows.h), else where a log ran it
// (Hints.LogWindows), settled there (Hints.Settled). One analysis more.
void PlaceBanksInto(const Cartridge& Image, const PrgLayout& Layout, AnalysisHints& Hints);

// Where a CPU address leads, seen from code in FromBank with the banks at Homes: banks see each
// other as wired, their own window is themselves and a fixed window its bank; a switched window
// seen from anywhere else holds a bank the code does not tell; below $8000 there is no ROM (RAM,
// registers, open bus). The one rule for the analysis and everything that reads its addresses.
struct RomPlace {
  enum class Kind : std::uint8_t { NotRom, Rom, Ambiguous } Is = Kind::NotRom;
  std::size_t Offset = 0;  // PRG offset, for Rom
};
RomPlace SeenFrom(const PrgLayout& Layout, const std::vector<std::uint16_t>& Homes,
                  std::size_t FromBank, unsigned At);

// The little-endian word of the bytes at Low and High of the PRG.
inline unsigned WordOf(const std::vector<std::uint8_t>& Prg, std::size_t Low, std::size_t High) {
  return static_cast<unsigned>(Prg[Low]) | static_cast<unsigned>(Prg[High]) << 8;
}

// Filler, not code: FillerRun identical bytes from Offset, all in the bank, unless the byte
// is an instruction code is written with in runs: a documented one-byte instruction (lsr a six
// times, NOP delays, inx) or a documented two-byte one that only reads (a delay line such as
// a2 a2 a2 ... a6 ea, entered at a variable offset to wait a variable number of cycles). What
// is left are $FF pads (isc $FFFF,x), $00 (BRK), undocumented opcodes, and a store, branch or
// three-byte instruction repeated with its own opcode as every operand byte (sta $85 three
// times, sta $8D8D twice), which no one writes.
constexpr std::size_t FillerRun = 6;
bool IsFiller(const std::vector<std::uint8_t>& Prg, std::size_t Offset, std::size_t BankEnd);

// The routine rule: true when the bytes from Offset, as the instructions of a routine running at
// Home's bank, reach a return or jump in a straight line (at most RoutineSteps instructions)
// with no undocumented opcode or BRK, no call or jump below $8000, and without running off the
// bank's end. Data rarely does; code nearly always does.
constexpr int RoutineSteps = 64;
bool BeginsRoutine(const std::vector<std::uint8_t>& Prg, std::size_t Offset, std::size_t BankEnd);

// The most banks a call into a switched window is shown going to (its operand a label and its
// comment naming them): past it the operand stays a number, as no one bank is more likely, and
// the work and the references stay linear in the calls, not calls times banks.
constexpr std::size_t MaxWindowBanks = 16;

// The routine rule's answers for every offset of a PRG of banks of BankSize, each bank worked
// out once when first asked (one pass from its end down, one byte per PRG byte), so that a
// question costs a constant however often it is asked: the same answers as BeginsRoutine with
// the offset's own bank's end.
class RoutineStarts {
 public:
  RoutineStarts(const std::vector<std::uint8_t>& Prg_, std::size_t BankSize_);
  bool At(std::size_t Offset);

 private:
  void Work(std::size_t Bank);
  const std::vector<std::uint8_t>& Prg;
  std::size_t BankSize;
  std::vector<std::uint8_t> Steps;  // per PRG byte: instructions to the routine's end, or more
  std::vector<bool> Worked;         // per bank
};
