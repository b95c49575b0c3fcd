#pragma once
// Why the Load refused an image, told so that the user can act on it. The Load's own reason
// ("File is corrupt") stays first, as it stands; for a file that only fails the Load's rule of
// "the header, then the banks its two counts name, and nothing else", the parts it found are
// named after it: "File is corrupt: a 512-byte trainer before the PRG banks". The project export
// reads such images whole; the result says when it would take this one.

#include <string>

struct ExplainedRefusal {
  std::string Text;             // the Load's reason, with what the file holds after ": "
  bool ProjectTakesIt = false;  // the project export reads the image as it is
};

// ImagePath is read again only when RomError is "File is corrupt"; any other reason is told as
// it is.
ExplainedRefusal ExplainRefusal(const std::string& ImagePath, const std::string& RomError);
