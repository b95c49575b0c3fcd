#pragma once

#include <cstddef>

// When a replay looks its notes up by target instead of offering them one by one. The tool
// runs with the defaults; the tests lower them so that small images take every path.
struct ReplayThresholds {
  // A replay of fewer notes than this offers them one by one; a longer one, on a track that has
  // a summary, looks up only the targets the add rule would take now, 64 addresses at a time,
  // which costs about one pass over the summary's words whatever the number of notes.
  std::size_t ShortReplay = 512;
  // Tracks with fewer notes than this get no summary: its two 8 KB maps and its index of depths
  // would cost more than the one-by-one replays they save.
  std::size_t LongTrack = 1024;
};
