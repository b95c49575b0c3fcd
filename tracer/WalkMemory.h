#pragma once
// The memory of one trace's walks: what lets every walk state be walked once per trace.
//
// Invariant: a walk depends only on its state, that is the address of its next instruction and
// the flag knowledge on arrival there (Memory does not change during a trace). From one state
// every walk passes the same states, offers the same targets to the add rule in the same order,
// and ends the same way. So a walk that arrives at a state an earlier walk passed is not walked
// on: its targets from there are offered again, in their order (a replay), and it ends where
// the earlier walk ended.
//
// How a walk ends, each rule once:
//  - Stops: an instruction ends the block (RTS, RTI, JMP absolute, a branch always taken).
//  - Loops: the walk arrives at a state it passed itself. Nothing in the walk would ever end it
//    (it goes round for ever, the same states in the same order), so it is closed there: the
//    block stops just before that state's address, with the flag knowledge of that state.
//  - Joins: the walk arrives at a state an earlier walk passed, and ends as that walk did.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <unordered_map>
#include <vector>

#include "BlockTable.h"
#include "ReplayThresholds.h"
#include "WalkStep.h"

// The add rule, as a replay sees it.
class AddRule {
 public:
  // Offers Add to the rule, which takes it or refuses it.
  virtual void Offer(const PendingAdd& Add) = 0;
  // One bit per address that Offer would refuse now, for either list: covered by a completed
  // block, pending as a subroutine entry, or (for the branch list) pending as a branch target.
  struct Refusals {
    const BlockTable::AddressMap& Covered;
    const BlockTable::AddressMap& Subroutines;
    const BlockTable::AddressMap& Branches;
  };
  virtual Refusals Refused() const = 0;

 protected:
  ~AddRule() = default;
};

class WalkMemory {
 public:
  struct Outcome {
    Address Stop = 0;  // the block's exclusive end
    FlagKnowledge EndFlags;
    bool Looped = false;
  };

  explicit WalkMemory(const ReplayThresholds& Thresholds = {});

  // A new walk begins: none of its states is remembered yet.
  void BeginWalk();

  // The walk arrives at the instruction at At with Flags. When the state was met before, the walk
  // ends here: replays what it has to through Rule and returns how it ended. Otherwise remembers
  // the state as the walk's next one and returns nothing.
  std::optional<Outcome> Arrive(Address At, const FlagKnowledge& Flags, AddRule& Rule);

  // The same for the zero bytes from At below the bank, which all pass as BRK: one byte, no flag
  // effect, nothing to add. They are remembered as one run of states, up to where a run met
  // before begins or the bank starts; on a new state the walk goes on at RunEnd.
  std::optional<Outcome> ArriveAtZeros(Address At, const FlagKnowledge& Flags, AddRule& Rule,
                                       Address& RunEnd);

  // The instruction the walk arrived at last offered Add to the add rule.
  void Noted(const PendingAdd& Add);

  // The instruction the walk arrived at last ended the block, with the walk at Stop and Flags.
  Outcome Stops(Address Stop, const FlagKnowledge& Flags);

 private:
  static constexpr std::uint32_t None = UINT32_MAX;
  static constexpr std::uint32_t Open = None - 1;  // the track of the walk under way

  // One state: the instruction at At, or the zero bytes from At up to To - 1, all passed with
  // the same flags.
  struct State {
    Address At = 0;
    std::uint32_t To = 0;  // zero bytes: one past the last; 0 for an instruction
    FlagKnowledge Flags;   // on arrival
  };

  // Where to look up the notes of a long track by target instead of one by one.
  struct TargetSummary {
    std::array<BlockTable::AddressMap, 2> Targets{};      // indexed by ToSubroutines
    std::array<std::vector<std::uint32_t>, 2> UsedWords;  // the words of Targets not zero
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> DepthsOf;  // by NoteKey
  };

  // A run of states that walks pass in order, and what comes after its last state. A state's
  // depth is how many states of the track follow it, so the track can grow at its front.
  struct Track {
    explicit Track(std::pmr::memory_resource* Pool) : States(Pool), Notes(Pool), NoteDepths(Pool) {}
    enum class Ending : Byte { Stops, Joins, Loops };
    std::pmr::vector<State> States;              // by depth: the last state first
    std::pmr::vector<PendingAdd> Notes;          // by depth of the state that made them
    std::pmr::vector<std::uint32_t> NoteDepths;  // never decreasing
    std::unique_ptr<TargetSummary> Summary;
    Ending End = Ending::Stops;
    // Stops: the walk ends after the last state. Loops: the first state follows the last.
    Address Stop = 0;
    FlagKnowledge EndFlags;
    // Joins: the walk goes on at NextAt, in the state of track Next at depth NextDepth.
    std::uint32_t Next = None;
    std::uint32_t NextDepth = 0;
    Address NextAt = 0;
  };

  // Where a state lies: in a closed track by depth, or in the walk under way (Open) by its
  // position.
  struct Place {
    std::uint32_t Track = None;
    std::uint32_t Index = 0;
  };

  Place Find(Address At, int FlagIndex) const;
  Place FindZero(Address At, int FlagIndex, Address& Upper) const;
  void Register(Address At, std::uint32_t To, const FlagKnowledge& Flags);
  Outcome Met(Place Seen, Address At, const FlagKnowledge& Flags, AddRule& Rule);
  void SplitOpenZeroRun(std::uint32_t Position, Address At);
  std::uint32_t CloseOpen(std::uint32_t From, std::uint32_t To, Track::Ending End);
  void JoinOpen(Place Joined, Address At);
  Outcome Replay(Place Joined, Address At, AddRule& Rule) const;
  void ReplayNotes(const Track& Run, std::uint32_t FromDepth, std::uint32_t ToDepth,
                   AddRule& Rule) const;
  void Summarise(Track& Run, std::size_t FirstNew) const;

  ReplayThresholds Limits;

  // The tracks' states and notes: taken a piece at a time and given back all at once when the
  // trace is over, since a track is never dropped before then.
  std::pmr::monotonic_buffer_resource Arena;
  std::vector<Track> Tracks;
  // The walk under way, in walk order.
  std::vector<State> OpenStates;
  std::vector<PendingAdd> OpenNotes;
  std::vector<std::uint32_t> OpenNotePositions;

  // Every state passed, by address and flags: a list per address of instruction states, and
  // one list of the zero runs.
  struct Node {
    std::uint8_t FlagIndex;
    Place Where;
    std::uint32_t Next;
  };
  // The first node of each address, counted from 1 so that a fresh, all-zero list is empty;
  // the calloc'd pages cost nothing until an address is used.
  struct FreeMemory {
    void operator()(std::uint32_t* Memory) const;
  };
  std::unique_ptr<std::uint32_t[], FreeMemory> Heads;
  std::vector<Node> Nodes;
  struct ZeroPiece {
    Address From;
    std::uint32_t To;
    std::uint8_t FlagIndex;
    Place Where;
  };
  std::vector<ZeroPiece> ZeroPieces;
  std::vector<std::uint32_t> OpenNodes;  // nodes and pieces of the walk under way
  std::vector<std::uint32_t> OpenPieces;
};
