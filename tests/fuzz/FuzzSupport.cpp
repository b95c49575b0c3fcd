/*
 * Ends the run on a broken property and handles the targets' files. A failed write or open goes
 * through Require, so it aborts just as a broken property does.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "TempFolder.h"

void PropertyBroken(std::string_view What) {
  // The length is passed along because a string_view need not end in a zero byte.
  std::fprintf(stderr, "\nproperty broken: %.*s\n", static_cast<int>(What.size()), What.data());
  std::fflush(stderr);
  std::abort();
}

const std::filesystem::path& ScratchDir() {
  static const TempFolder Folder("nesdis-fuzz");
  return Folder.Path();
}

void WriteWholeFile(const std::filesystem::path& FilePath, const std::uint8_t* Data,
                    std::size_t Size) {
  std::ofstream Out(FilePath, std::ios::binary | std::ios::trunc);
  if (Size > 0) Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  // Closing flushes the buffer, so a write error that shows up only then is still seen by the
  // check below.
  Out.close();
  Require(static_cast<bool>(Out), "the input could not be written to the scratch folder");
}

std::string ReadWholeFile(const std::filesystem::path& FilePath) {
  std::ifstream In(FilePath, std::ios::binary);
  Require(static_cast<bool>(In), "a file the Load should have written cannot be opened");
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::size_t OpenDescriptorCount() {
  std::size_t Count = 0;
  std::error_code Ignored;
  // The descriptor this iterator itself holds is counted too, so compare two counts rather than
  // reading one alone.
  for (auto It = std::filesystem::directory_iterator("/proc/self/fd", Ignored);
       It != std::filesystem::directory_iterator(); It.increment(Ignored))
    ++Count;
  return Count;
}
