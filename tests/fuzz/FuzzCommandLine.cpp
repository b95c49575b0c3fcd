// nesdis-cli's command line on arbitrary words (the input split at NUL bytes, as argv holds
// them): whatever the plain reader takes, the full parser must read the same way, and what it
// does not take it must leave untouched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Arguments.h"
#include "FuzzSupport.h"

namespace {
constexpr std::size_t MostWords = 32;

std::vector<std::string> Words(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::string> Split{"nesdis-cli", ""};
  for (std::size_t At = 0; At < Size && Split.size() <= MostWords; ++At) {
    if (Data[At] == 0)
      Split.emplace_back();
    else
      Split.back() += static_cast<char>(Data[At]);
  }
  return Split;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::string> Held = Words(Data, Size);
  std::vector<char*> Argv;
  for (std::string& Word : Held) Argv.push_back(Word.data());
  Argv.push_back(nullptr);
  const int Count = static_cast<int>(Held.size());

  CommandLine Plain;
  Plain.Images = {"untouched"};
  if (!ReadPlainCommandLine(Count, Argv.data(), Plain)) {
    Require(Plain.Images == std::vector<std::string>{"untouched"} && !Plain.Status,
            "a command line left to the full parser was read in part");
    return 0;
  }
  const CommandLine Full = ReadFullCommandLine(Count, Argv.data());
  const RunOptions& A = Plain.Options;
  const RunOptions& B = Full.Options;
  Require(!Full.Status && !Plain.Status, "a plain command line the full parser does not run");
  Require(Plain.Images == Full.Images, "the images read differ");
  Require(A.Quiet == B.Quiet && A.Fresh == B.Fresh && A.Ca65 == B.Ca65 && A.Verify == B.Verify,
          "the flags read differ");
  Require(A.Bank.Last == B.Bank.Last && A.Bank.Number == B.Bank.Number &&
              A.VerifySeconds == B.VerifySeconds && A.Project == B.Project &&
              A.CodeDataLog == B.CodeDataLog && A.Labels == B.Labels && A.Addresses == B.Addresses,
          "an option the plain reader does not take was set");
  return 0;
}
