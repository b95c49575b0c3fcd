// A Mesen label file (.mlb) of arbitrary bytes: the table read from it is sorted and whole,
// comes back the same when written and read again, its names all become ca65 names, and a
// small cartridge's project made with them defines each name once, in sources ca65 reads whole.

#include <cstddef>
#include <cstdint>
#include <string>

#include "LabelChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const LabelTable Table = ReadMesenLabels(Text);
  CheckTableShape(Table);
  CheckRoundTrip(Table, WriteMesenLabels,
                 [](const std::string& Again) { return ReadMesenLabels(Again); });
  CheckCa65Names(Table);
  CheckProjectOfLabels(Table);
  return 0;
}
