#include "WalkMemory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>
#include <new>

namespace {

std::uint32_t NoteKey(const PendingAdd& Note) {
  return static_cast<std::uint32_t>(Note.ToSubroutines) << 16 | Note.Target;
}

}  // namespace

void WalkMemory::FreeMemory::operator()(std::uint32_t* Memory) const { std::free(Memory); }

WalkMemory::WalkMemory(const ReplayThresholds& Thresholds)
    : Limits(Thresholds),
      Heads(static_cast<std::uint32_t*>(std::calloc(AddressSpaceSize, sizeof(std::uint32_t)))) {
  if (!Heads) throw std::bad_alloc();
  // Room for the walks of a typical program, so that they seldom grow these while walking.
  constexpr std::size_t TypicalStates = 4096;
  Nodes.reserve(TypicalStates);
  OpenStates.reserve(TypicalStates);
  OpenNodes.reserve(TypicalStates);
}

void WalkMemory::BeginWalk() {
  OpenStates.clear();
  OpenNotes.clear();
  OpenNotePositions.clear();
  OpenNodes.clear();
  OpenPieces.clear();
}

std::optional<WalkMemory::Outcome> WalkMemory::Arrive(Address At, const FlagKnowledge& Flags,
                                                      AddRule& Rule) {
  const Place Seen = Find(At, Flags.Index());
  if (Seen.Track != None) return Met(Seen, At, Flags, Rule);
  Register(At, 0, Flags);
  return std::nullopt;
}

std::optional<WalkMemory::Outcome> WalkMemory::ArriveAtZeros(Address At, const FlagKnowledge& Flags,
                                                             AddRule& Rule, Address& RunEnd) {
  Place Seen = FindZero(At, Flags.Index(), RunEnd);
  if (Seen.Track == None) {
    Register(At, RunEnd, Flags);
    return std::nullopt;
  }
  if (Seen.Track == Open && OpenStates[Seen.Index].At < At) {
    SplitOpenZeroRun(Seen.Index, At);
    ++Seen.Index;
  }
  return Met(Seen, At, Flags, Rule);
}

void WalkMemory::Noted(const PendingAdd& Add) {
  OpenNotes.push_back(Add);
  OpenNotePositions.push_back(static_cast<std::uint32_t>(OpenStates.size() - 1));
}

WalkMemory::Outcome WalkMemory::Stops(Address Stop, const FlagKnowledge& Flags) {
  Track& Ended =
      Tracks[CloseOpen(0, static_cast<std::uint32_t>(OpenStates.size()), Track::Ending::Stops)];
  Ended.Stop = Stop;
  Ended.EndFlags = Flags;
  return {Stop, Flags, false};
}

// The walk arrived at a state met before: in its own states (it loops) or an earlier walk's.
WalkMemory::Outcome WalkMemory::Met(Place Seen, Address At, const FlagKnowledge& Flags,
                                    AddRule& Rule) {
  if (Seen.Track == Open) {
    // The states from Seen on go round for ever: they become a looping track, and those
    // before them a track that leads into it.
    const auto Length = static_cast<std::uint32_t>(OpenStates.size());
    const std::uint32_t LoopId = CloseOpen(Seen.Index, Length, Track::Ending::Loops);
    if (Seen.Index > 0) {
      Track& Lead = Tracks[CloseOpen(0, Seen.Index, Track::Ending::Joins)];
      Lead.Next = LoopId;
      Lead.NextDepth = Length - 1 - Seen.Index;
      Lead.NextAt = At;
    }
    return {At, Flags, true};
  }
  JoinOpen(Seen, At);
  return Replay(Seen, At, Rule);
}

WalkMemory::Place WalkMemory::Find(Address At, int FlagIndex) const {
  for (std::uint32_t Index = Heads[At]; Index != 0; Index = Nodes[Index - 1].Next)
    if (Nodes[Index - 1].FlagIndex == FlagIndex) return Nodes[Index - 1].Where;
  return {};
}

// The zero run that holds At with these flags; when there is none, Upper is where the zero
// bytes from At run into one (or $C000).
WalkMemory::Place WalkMemory::FindZero(Address At, int FlagIndex, Address& Upper) const {
  std::uint32_t Bound = BankWindowBase;
  for (const ZeroPiece& Piece : ZeroPieces) {
    if (Piece.FlagIndex != FlagIndex) continue;
    if (Piece.From <= At && At < Piece.To) return Piece.Where;
    if (Piece.From > At) Bound = std::min<std::uint32_t>(Bound, Piece.From);
  }
  Upper = static_cast<Address>(Bound);
  return {};
}

void WalkMemory::Register(Address At, std::uint32_t To, const FlagKnowledge& Flags) {
  const Place Where{Open, static_cast<std::uint32_t>(OpenStates.size())};
  const auto FlagIndex = static_cast<std::uint8_t>(Flags.Index());
  OpenStates.push_back({At, To, Flags});
  if (To != 0) {
    OpenPieces.push_back(static_cast<std::uint32_t>(ZeroPieces.size()));
    ZeroPieces.push_back({At, To, FlagIndex, Where});
    return;
  }
  OpenNodes.push_back(static_cast<std::uint32_t>(Nodes.size()));
  Nodes.push_back({FlagIndex, Where, Heads[At]});
  Heads[At] = static_cast<std::uint32_t>(Nodes.size());
}

// The walk came back into its own zero run above where that run began: the bytes below At
// were only the way in, and the round begins at At.
void WalkMemory::SplitOpenZeroRun(std::uint32_t Position, Address At) {
  State Upper = OpenStates[Position];
  const std::uint32_t End = Upper.To;
  OpenStates[Position].To = At;
  Upper.At = At;
  Upper.To = End;
  OpenStates.insert(OpenStates.begin() + Position + 1, Upper);
  for (const std::uint32_t Index : OpenNodes)
    if (Nodes[Index].Where.Index > Position) ++Nodes[Index].Where.Index;
  for (const std::uint32_t Index : OpenPieces) {
    ZeroPiece& Piece = ZeroPieces[Index];
    if (Piece.Where.Index > Position)
      ++Piece.Where.Index;
    else if (Piece.Where.Index == Position)
      Piece.To = At;
  }
  for (std::uint32_t& NotePosition : OpenNotePositions)
    if (NotePosition > Position) ++NotePosition;
  OpenPieces.push_back(static_cast<std::uint32_t>(ZeroPieces.size()));
  ZeroPieces.push_back(
      {At, End, static_cast<std::uint8_t>(Upper.Flags.Index()), {Open, Position + 1}});
}

// Makes the walk's states From..To-1 a closed track and points their index entries at it.
std::uint32_t WalkMemory::CloseOpen(std::uint32_t From, std::uint32_t To, Track::Ending End) {
  const auto Id = static_cast<std::uint32_t>(Tracks.size());
  Track& Closed = Tracks.emplace_back(&Arena);
  Closed.End = End;
  Closed.States.reserve(To - From);
  std::reverse_copy(OpenStates.begin() + From, OpenStates.begin() + To,
                    std::back_inserter(Closed.States));
  Closed.Notes.reserve(OpenNotes.size());
  Closed.NoteDepths.reserve(OpenNotes.size());
  for (std::size_t Index = OpenNotes.size(); Index-- > 0;) {
    const std::uint32_t Position = OpenNotePositions[Index];
    if (Position < From || Position >= To) continue;
    Closed.Notes.push_back(OpenNotes[Index]);
    Closed.NoteDepths.push_back(To - 1 - Position);
  }
  auto Repoint = [&](Place& Where) {
    if (Where.Track != Open || Where.Index < From || Where.Index >= To) return;
    Where = {Id, To - 1 - Where.Index};
  };
  for (const std::uint32_t Index : OpenNodes) Repoint(Nodes[Index].Where);
  for (const std::uint32_t Index : OpenPieces) Repoint(ZeroPieces[Index].Where);
  Summarise(Closed, 0);
  return Id;
}

// The walk under way runs into an earlier track: its own states lead there. When they lead to
// that track's first state they are put in front of it, so that tracks do not chain up.
void WalkMemory::JoinOpen(Place Joined, Address At) {
  if (OpenStates.empty()) return;
  Track& Target = Tracks[Joined.Track];
  const auto Length = static_cast<std::uint32_t>(OpenStates.size());
  const bool AtFront = Target.End != Track::Ending::Loops &&
                       Joined.Index + 1 == Target.States.size() && Target.States.back().At == At;
  if (!AtFront) {
    Track& Lead = Tracks[CloseOpen(0, Length, Track::Ending::Joins)];
    Lead.Next = Joined.Track;
    Lead.NextDepth = Joined.Index;
    Lead.NextAt = At;
    return;
  }
  const auto Base = static_cast<std::uint32_t>(Target.States.size());
  const std::size_t OldNotes = Target.Notes.size();
  std::reverse_copy(OpenStates.begin(), OpenStates.end(), std::back_inserter(Target.States));
  for (std::size_t Index = OpenNotes.size(); Index-- > 0;) {
    Target.Notes.push_back(OpenNotes[Index]);
    Target.NoteDepths.push_back(Base + Length - 1 - OpenNotePositions[Index]);
  }
  auto Repoint = [&](Place& Where) {
    if (Where.Track == Open) Where = {Joined.Track, Base + Length - 1 - Where.Index};
  };
  for (const std::uint32_t Index : OpenNodes) Repoint(Nodes[Index].Where);
  for (const std::uint32_t Index : OpenPieces) Repoint(ZeroPieces[Index].Where);
  Summarise(Target, OldNotes);
}

// Follows a walk that came to the state at Joined as the earlier walks went on from there: makes
// their adds again, in walk order, and returns where the walk ends.
WalkMemory::Outcome WalkMemory::Replay(Place Joined, Address At, AddRule& Rule) const {
  for (;;) {
    const Track& Run = Tracks[Joined.Track];
    ReplayNotes(Run, Joined.Index, 0, Rule);
    switch (Run.End) {
      case Track::Ending::Stops:
        return {Run.Stop, Run.EndFlags, false};
      case Track::Ending::Loops:
        // Round the loop once: the states before Joined come after the last one.
        if (Joined.Index + 1 < Run.States.size())
          ReplayNotes(Run, static_cast<std::uint32_t>(Run.States.size() - 1), Joined.Index + 1,
                      Rule);
        return {At, Run.States[Joined.Index].Flags, true};
      case Track::Ending::Joins:
        At = Run.NextAt;
        Joined = {Run.Next, Run.NextDepth};
        break;
    }
  }
}

// The adds of the notes made from depth FromDepth down to ToDepth, in walk order. On a long
// track only notes whose target the add rule would take now can change anything (nothing but
// these adds happens meanwhile, and they only make the lists longer), so those are found a
// word of addresses at a time.
void WalkMemory::ReplayNotes(const Track& Run, std::uint32_t FromDepth, std::uint32_t ToDepth,
                             AddRule& Rule) const {
  const auto Begin = static_cast<std::size_t>(
      std::lower_bound(Run.NoteDepths.begin(), Run.NoteDepths.end(), ToDepth) -
      Run.NoteDepths.begin());
  const auto End = static_cast<std::size_t>(
      std::upper_bound(Run.NoteDepths.begin(), Run.NoteDepths.end(), FromDepth) -
      Run.NoteDepths.begin());
  if (!Run.Summary || End - Begin < Limits.ShortReplay) {
    for (std::size_t Index = End; Index-- > Begin;) {
      Rule.Offer(Run.Notes[Index]);
    }
    return;
  }
  const AddRule::Refusals Refused = Rule.Refused();
  const auto& Covered = Refused.Covered;
  const auto& Subroutines = Refused.Subroutines;
  const auto& Branches = Refused.Branches;
  std::vector<std::pair<std::uint32_t, PendingAdd>> Candidates;
  for (const bool ToSubroutines : {false, true}) {
    const auto& Targets = Run.Summary->Targets[ToSubroutines ? 1 : 0];
    for (const std::uint32_t Word : Run.Summary->UsedWords[ToSubroutines ? 1 : 0]) {
      std::uint64_t Free = Targets[Word] & ~Covered[Word] & ~Subroutines[Word];
      if (!ToSubroutines) Free &= ~Branches[Word];
      while (Free != 0) {
        const auto Target =
            static_cast<Address>(Word * 64 + static_cast<std::size_t>(std::countr_zero(Free)));
        Free &= Free - 1;
        const PendingAdd Add{Target, ToSubroutines};
        std::uint32_t Deepest = 0;
        bool Inside = false;
        for (const std::uint32_t Depth : Run.Summary->DepthsOf.at(NoteKey(Add))) {
          if (Depth < ToDepth || Depth > FromDepth) continue;
          Deepest = Inside ? std::max(Deepest, Depth) : Depth;
          Inside = true;
        }
        if (Inside) Candidates.emplace_back(Deepest, Add);
      }
    }
  }
  std::sort(Candidates.begin(), Candidates.end(),
            [](const auto& Left, const auto& Right) { return Left.first > Right.first; });
  for (const auto& [Depth, Add] : Candidates) Rule.Offer(Add);
}

// Keeps the summary of a long track up to date with its notes from FirstNew on.
void WalkMemory::Summarise(Track& Run, std::size_t FirstNew) const {
  if (Run.Notes.size() < Limits.LongTrack) return;
  if (!Run.Summary) {
    Run.Summary = std::make_unique<TargetSummary>();
    FirstNew = 0;
  }
  TargetSummary& Summary = *Run.Summary;
  for (std::size_t Index = FirstNew; Index < Run.Notes.size(); ++Index) {
    const PendingAdd& Made = Run.Notes[Index];
    const std::size_t List = Made.ToSubroutines ? 1 : 0;
    std::uint64_t& Word = Summary.Targets[List][Made.Target >> 6];
    if (Word == 0) Summary.UsedWords[List].push_back(static_cast<std::uint32_t>(Made.Target >> 6));
    Word |= std::uint64_t{1} << (Made.Target & 63);
    Summary.DepthsOf[NoteKey(Made)].push_back(Run.NoteDepths[Index]);
  }
}
