#pragma once
// The manifest of a project folder (ManifestName): which of its files nesdis wrote, each with
// the SHA-256 of what it wrote there, and which ones make builds. A rerun replaces a file only
// while it still has a digest the manifest lists for it; a file that no longer does is the
// user's (ProjectFolder.cpp decides what happens to it).
//
// One line per file, sorted by name, after a comment:
//   <64 hex digits>  NAME    nesdis wrote NAME with that digest (a name may have two lines
//                            while a run writes: the file's old and new digest)
//   make  NAME               make builds NAME: any run may replace or remove it
//   unknown  NAME            nesdis wrote NAME, but what it wrote is not known
// A manifest of the earlier version lists bare names, without digests. Those read as "unknown"
// (the ones make builds, main.o and *.nes and *.dbg, as "make"): the earlier version kept no
// record of what it wrote, and taking a changed file for an unchanged one would lose the
// user's work, while the other mistake only puts a NAME.new beside a file.

#include <map>
#include <set>
#include <string>
#include <string_view>

struct ManifestEntry {
  bool Built = false;             // made by make, not by nesdis
  std::set<std::string> Digests;  // what nesdis wrote; empty when not known (or Built)
  bool operator==(const ManifestEntry&) const = default;
};

using Manifest = std::map<std::string, ManifestEntry>;

// Any text: what is not a line of the shapes above is a bare name. Empty lines, comments (#),
// the manifest's own name, "." and ".." are left out.
Manifest ReadManifest(std::string_view Text);
std::string ManifestText(const Manifest& Files);

// True when Bytes are what nesdis wrote under this entry.
bool WrittenAs(const ManifestEntry& Entry, std::string_view Bytes);
