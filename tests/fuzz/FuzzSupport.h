#pragma once
// What the fuzz targets share: a hard failure that libFuzzer records as a crash, a private
// scratch folder for the files a target writes, and whole-file reads and writes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A broken property must stop the run with the input that broke it, so this aborts rather
// than throws: an exception could be caught by the code under test.
[[noreturn]] void PropertyBroken(std::string_view What);

inline void Require(bool Holds, std::string_view What) {
  if (!Holds) PropertyBroken(What);
}

// One folder per process, made on first use and removed when the process ends.
const std::filesystem::path& ScratchDir();

void WriteWholeFile(const std::filesystem::path& FilePath, const std::uint8_t* Data,
                    std::size_t Size);
std::string ReadWholeFile(const std::filesystem::path& FilePath);

// How many file descriptors the process holds, to see that a file was closed again.
std::size_t OpenDescriptorCount();
