// Runs a fuzz target's entry point over every file of the given folders (or the given files),
// so that the seed corpus and every saved reproducer are replayed on each test run without
// libFuzzer. A folder that does not exist is passed over: reproducers are kept only once found.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& Where) {
  std::vector<std::filesystem::path> Inputs;
  if (std::filesystem::is_regular_file(Where)) {
    Inputs.push_back(Where);
  } else if (std::filesystem::is_directory(Where)) {
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Where))
      if (Entry.is_regular_file()) Inputs.push_back(Entry.path());
  }
  std::sort(Inputs.begin(), Inputs.end());
  return Inputs;
}

std::vector<std::uint8_t> ReadInput(const std::filesystem::path& InputPath) {
  std::ifstream In(InputPath, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(In),
                                   std::istreambuf_iterator<char>());
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  std::size_t Replayed = 0;
  for (int Index = 1; Index < ArgumentCount; ++Index) {
    for (const auto& InputPath : InputsIn(Arguments[Index])) {
      const std::vector<std::uint8_t> Input = ReadInput(InputPath);
      std::printf("%s (%zu bytes)\n", InputPath.string().c_str(), Input.size());
      std::fflush(stdout);
      // A copy of exactly the input's size, so that a read past its end is caught by ASan.
      const auto Exact = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(Input.size(), 1));
      std::copy(Input.begin(), Input.end(), Exact.get());
      LLVMFuzzerTestOneInput(Exact.get(), Input.size());
      ++Replayed;
    }
  }
  std::printf("%zu inputs replayed\n", Replayed);
  // An empty corpus would make this test pass without testing anything.
  return Replayed > 0 ? 0 : 1;
}
