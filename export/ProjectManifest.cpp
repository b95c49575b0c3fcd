/*
 * Reads and writes the manifest text of a project folder, and tells whether some bytes match a
 * digest recorded there. ReadManifest merges the lines of one name into one entry, which
 * ManifestText spreads over lines again. WrittenAs compares a file's SHA-256 with that entry's
 * digests.
 */
#include "ProjectManifest.h"

#include <algorithm>
#include <cctype>

#include "Project.h"
#include "Sha256.h"

namespace {
constexpr std::size_t DigestSize = 64;
constexpr std::string_view Separator = "  ";  // as sha256sum writes it
constexpr std::string_view BuiltWord = "make";
constexpr std::string_view UnknownWord = "unknown";

bool IsDigest(std::string_view Word) {
  // Upper-case hex is turned down, so such a line is read as a bare name instead.
  return Word.size() == DigestSize && std::all_of(Word.begin(), Word.end(), [](char Digit) {
           return std::isxdigit(static_cast<unsigned char>(Digit)) &&
                  !std::isupper(static_cast<unsigned char>(Digit));
         });
}

// The files make builds (ProjectBuildOutputs), by their shape, for a manifest that does not
// say which they are.
bool LooksBuilt(std::string_view Name) {
  return Name == "main.o" || Name.ends_with(".nes") || Name.ends_with(".dbg");
}

bool Listable(std::string_view Name) {
  return !Name.empty() && Name != ManifestName && Name != "." && Name != "..";
}
}  // namespace

Manifest ReadManifest(std::string_view Text) {
  Manifest Files;
  while (!Text.empty()) {
    const std::size_t End = std::min(Text.find('\n'), Text.size());
    const std::string_view Line = Text.substr(0, End);
    // A last line without a newline has End equal to the size, so the step past the newline is
    // clamped to what is left.
    Text.remove_prefix(std::min(End + 1, Text.size()));
    if (Line.empty() || Line.front() == '#') continue;
    const std::size_t Split = Line.find(Separator);
    const std::string_view Word = Line.substr(0, std::min(Split, Line.size()));
    const std::string_view Name =
        Split == std::string_view::npos ? "" : Line.substr(Split + Separator.size());
    const bool Shaped = Word == BuiltWord || Word == UnknownWord || IsDigest(Word);
    if (Shaped && Listable(Name)) {
      ManifestEntry& Entry = Files[std::string(Name)];
      // "make" wins in either order: it clears digests already read, and later digest lines are
      // skipped. "unknown" adds nothing, so digests read for the same name stay.
      if (Word == BuiltWord)
        Entry = {true, {}};
      else if (!Entry.Built && Word != UnknownWord)
        Entry.Digests.insert(std::string(Word));
    } else if (Listable(Line)) {
      // A bare name replaces what earlier lines gave for it, digests included.
      Files[std::string(Line)] = {LooksBuilt(Line), {}};
    }
  }
  return Files;
}

std::string ManifestText(const Manifest& Files) {
  std::string Text =
      "# The files nesdis wrote here, each after the SHA-256 of what it wrote, and those make\n"
      "# builds. A later run replaces a file that still has its digest; one that changed is\n"
      "# kept, and the new version goes beside it as NAME.new.\n";
  for (const auto& [Name, Entry] : Files) {
    if (Entry.Built)
      Text += std::string(BuiltWord) + std::string(Separator) + Name + "\n";
    else if (Entry.Digests.empty())
      Text += std::string(UnknownWord) + std::string(Separator) + Name + "\n";
    for (const std::string& Digest : Entry.Digests)
      Text += Digest + std::string(Separator) + Name + "\n";
  }
  return Text;
}

bool WrittenAs(const ManifestEntry& Entry, std::string_view Bytes) {
  // An entry without digests matches no bytes, so a file marked "unknown" never counts as
  // unchanged.
  return !Entry.Built && Entry.Digests.contains(Sha256Hex(Bytes));
}
