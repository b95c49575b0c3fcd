// A project manifest of arbitrary bytes: every name read is one a folder may hold (not empty,
// on one line, never the manifest itself, "." or ".."; "#" may begin it after a digest), a file
// make builds has no digest, and the manifest written from what was read reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Project.h"
#include "ProjectManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const Manifest Read = ReadManifest(Text);
  for (const auto& [Name, Entry] : Read) {
    if (Name.empty() || Name.find('\n') != std::string::npos || Name == ManifestName ||
        Name == "." || Name == "..")
      std::abort();
    if (Entry.Built && !Entry.Digests.empty()) std::abort();
    for (const std::string& Digest : Entry.Digests)
      if (Digest.size() != 64) std::abort();
  }
  if (ReadManifest(ManifestText(Read)) != Read) std::abort();
  return 0;
}
