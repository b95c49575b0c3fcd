#pragma once
// The map of the bytes: one record per PRG byte of a cartridge, in plain vectors indexed by the
// byte's PRG offset, saying what the byte is (its role), what is known of it (its flags), what
// refers to it and from where (the references), and its label and comment. Every pass fills it
// and every writer reads it:
//   - the cartridge analysis (CartridgeAnalysis.cpp): the walk's flags and references, then the
//     roles they settle into (SettleRoles); what a code/data log shows reaches the map through
//     the walk it steers (AnalysisHints, export/ProjectInputs.h);
//   - the pointer finder (Pointers.cpp): tables as data, the addresses they and built
//     immediates name (MarkPointerTargets);
//   - the Load's trace, for the bank's ca65 source (export/LoadRoles.cpp: MapOfLoad);
//   - the label files' PRG names and the generated ones (export/ProjectSource.cpp: NameLabels);
//   - the writers: the bank sources (ProjectSource.cpp), the code/data log (ProjectCdl.cpp), the
//     emulators' label files and the project's counts (Project.cpp).
//
// Where each decision is made:
//   - a byte's role is exclusive, and the setters here keep it so: each refuses (returns false,
//     changes nothing) a byte that already has another role;
//   - which of two claims on a byte wins (two overlapping instructions, an instruction and a
//     vector word): SettleRoles, the first in address order, as the source is read;
//   - what each flag means: ByteFlag below; a flag is a fact and several may hold at once (a
//     byte is read as data and is code, an instruction hidden in another's operand starts here).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What a byte is in the source, one of these.
enum class ByteRole : std::uint8_t {
  Unknown,  // nothing says: written as data
  Opcode,   // the first byte of an instruction written as one
  Operand,  // a later byte of such an instruction
  Data,     // read as data, or inside a table of addresses
  Vector,   // one of the two bytes of an NMI, RESET or IRQ word written as .word
};

// What is known of a byte, a set of these bits.
namespace ByteFlag {
constexpr std::uint8_t Code = 0x01;   // part of an instruction the walk found (the log's code bit)
constexpr std::uint8_t Start = 0x02;  // such an instruction starts here, hidden or not
constexpr std::uint8_t DataRead = 0x04;   // read as data (an operand, a pointer, a vector, a table)
constexpr std::uint8_t Entry = 0x08;      // a call, jump, branch or vector target
constexpr std::uint8_t DataStart = 0x10;  // an operand or a table names it
constexpr std::uint8_t Inferred = 0x20;   // an entry found by the routine rule, not proven
constexpr std::uint8_t AtVectors = 0x40;  // one of the six bytes at $FFFA-$FFFF of a bank there
constexpr std::uint8_t Scratch = 0x80;    // a pass's own mark, cleared before it returns
}  // namespace ByteFlag

enum class ReferenceKind : std::uint8_t {
  Call,     // JSR
  Jump,     // JMP absolute
  Branch,   // a conditional branch
  Pointer,  // the pointer of JMP (ind)
  Through,  // the target of JMP (ind), read from the pointer
  Read,     // an operand that reads ROM as data
  Vector,   // NMI, RESET or IRQ word (From is the word's offset)
};

// One operand (or vector word) that names a ROM byte whose bank is known.
struct Reference {
  std::size_t From = 0;      // PRG offset of the instruction (or the vector word)
  std::size_t To = 0;        // PRG offset the address resolves to
  std::uint16_t Target = 0;  // the CPU address as written
  ReferenceKind Kind = ReferenceKind::Call;
  bool Inferred = false;  // the bank was chosen by the routine rule
  friend auto operator<=>(const Reference&, const Reference&) = default;

  // A vector word's reference, where an instruction that runs over the vectors may stand at
  // the same From with references of its own operand.
  bool OfVector() const { return Kind == ReferenceKind::Vector; }
  // What the instruction's operand bytes name (the target of JMP (ind) is not in them).
  bool OfOperand() const { return Kind != ReferenceKind::Vector && Kind != ReferenceKind::Through; }
};

// Bytes after a JSR that the routine it calls takes as its arguments (analysis/InlineData.h):
// the walk goes on past them, or, for a jump engine's table, at its entries.
struct CallData {
  enum class Shape : std::uint8_t {
    Message,    // up to and including a zero byte
    Arguments,  // a fixed count, or a count and its bytes
    Table,      // a jump engine's words, each an entry
  } Is = Shape::Arguments;
  std::size_t Offset = 0;            // PRG offset of the first byte after the JSR
  std::size_t Length = 0;            // bytes
  std::vector<std::size_t> Entries;  // a table's: the PRG offset each word names, in order
  bool Pushed = false;               // a table's words hold their targets minus one
};

// Bytes a copy loop puts into RAM and code there runs (analysis/RamCode.h): in their bank in the
// source, at RunAt for the CPU.
struct RamRun {
  std::size_t Offset = 0;    // PRG offset of the first byte
  std::size_t Length = 0;    // bytes
  std::uint16_t RunAt = 0;   // where the first byte lands in RAM
  std::uint16_t LoadAt = 0;  // the CPU address the copy reads it from
  // An operand of the copy loop that holds one of the copy's bounds: the address it is read
  // from (Load), written to (Run), or its length (Size), plus Distance; all of it (a word) or
  // its low or high byte (an immediate), or a byte of its negation (a count up to zero).
  struct Bound {
    std::size_t At = 0;  // PRG offset of the instruction
    enum class Of : std::uint8_t { Load, Run, Size } Names = Of::Run;
    enum class Part : std::uint8_t { Word, Low, High, NegatedLow, NegatedHigh } Is = Part::Word;
    int Distance = 0;
    friend bool operator==(const Bound&, const Bound&) = default;
  };
  std::vector<Bound> Bounds;
  bool Holds(std::size_t At) const { return At >= Offset && At - Offset < Length; }
};

struct ByteLabel {
  std::size_t Offset = 0;            // the byte it names
  std::string Name;                  // as ca65 takes it
  std::vector<std::string> Comment;  // lines, without their line ends
  bool Given = false;                // the user's (a label file's), not generated
};

struct ByteMap {
  std::vector<ByteRole> Roles;         // per byte
  std::vector<std::uint8_t> Flags;     // per byte, ByteFlag bits
  std::vector<Reference> References;   // sorted, no duplicates (SortReferences)
  std::vector<std::uint32_t> LabelAt;  // per byte: 0 for none, else 1 + its index in Labels
  std::vector<ByteLabel> Labels;       // in the order they were given
  std::vector<std::string> KeptClear;  // names defined elsewhere (the user's RAM) that no
                                       // generated label may take
  std::vector<CallData> AfterCalls;    // sorted by Offset, one per call (SortAfterCalls)
  std::vector<RamRun> RunsInRam;       // sorted by Offset, disjoint: bytes that run in RAM

  ByteMap() = default;
  explicit ByteMap(std::size_t Size) : Roles(Size, ByteRole::Unknown), Flags(Size, 0) {}
  std::size_t Size() const { return Roles.size(); }

  bool Has(std::size_t Offset, std::uint8_t Flag) const { return (Flags[Offset] & Flag) != 0; }
  void Mark(std::size_t Offset, std::uint8_t Flag) { Flags[Offset] |= Flag; }
  void Unmark(std::size_t Offset, std::uint8_t Flag) {
    Flags[Offset] &= static_cast<std::uint8_t>(~Flag);
  }
  // The first byte from From on with any of the bits of Flag, or Size(): the passes that look
  // only at known bytes skip the rest of a large cartridge eight bytes at a time.
  std::size_t NextMarked(std::size_t From, std::uint8_t Flag) const;

  // The role setters. An instruction's bytes and a vector word's must all be Unknown; data may
  // be set again on data.
  bool SetInstruction(std::size_t Offset, std::size_t Length) {
    if (Length == 0 || Offset + Length > Size()) return false;
    for (std::size_t Each = Offset; Each < Offset + Length; ++Each)
      if (Roles[Each] != ByteRole::Unknown) return false;
    Roles[Offset] = ByteRole::Opcode;
    for (std::size_t Each = Offset + 1; Each < Offset + Length; ++Each)
      Roles[Each] = ByteRole::Operand;
    return true;
  }
  bool SetVector(std::size_t Offset);
  bool SetData(std::size_t Offset);

  // The references from one byte, in order.
  std::span<const Reference> ReferencesFrom(std::size_t From) const;
  void SortReferences();
  void SortAfterCalls();
  // The data after a call that begins at Offset, or nullptr.
  const CallData* AfterCallAt(std::size_t Offset) const;
  // The bytes in RAM that hold Offset, or nullptr.
  const RamRun* RunHolding(std::size_t Offset) const;

  // The label at a byte, or nullptr; giving a byte a label replaces the one it had (the
  // label's Offset is set to the byte's).
  const ByteLabel* LabelOf(std::size_t Offset) const {
    return LabelAt.empty() || LabelAt[Offset] == 0 ? nullptr : &Labels[LabelAt[Offset] - 1];
  }
  void SetLabel(std::size_t Offset, ByteLabel Label);
};

// The roles the flags of a walk settle into, bank by bank in address order as a source reads:
// an instruction where one starts (Start) and fits its bank, unless an earlier one holds the
// byte; else a vector word where both its bytes are at the vectors and free; else data where
// the byte is read as data. The bytes of Prg give each instruction its length.
void SettleRoles(ByteMap& Map, std::span<const std::uint8_t> Prg, std::size_t BankSize);
