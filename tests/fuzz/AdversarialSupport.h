#pragma once
// What the adversarial tests share: a change of the current directory that
// is undone, whole-file reads and writes, and the listing expected where no code was found.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Banks.h"
#include "Commands.h"
#include "TempFolder.h"

// The current directory is process-wide: the test that moves it moves it back.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& Folder);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path Previous;
};

// About 200 KB: kept off the test's stack.
inline std::unique_ptr<Workspace> MakeWorkspace() { return std::make_unique<Workspace>(); }

void WriteBytes(const std::string& FilePath, const std::vector<std::uint8_t>& Bytes);
std::string ReadText(const std::string& FilePath);
std::string Repeated(const std::string& Line, std::size_t Count);

// Whole-file comparison that reports the first differing line rather than two texts of
// thousands of lines (whose full diff would also take gtest a long time to work out).
testing::AssertionResult SameText(const std::string& Actual, const std::string& Expected);

// Listing lines for the addresses from From up to $FFF9 when none of them lies inside a block:
// one data byte each, labelled where a block starts.
std::string DataLines(const BankBytes& Bank, std::uint16_t From,
                      const std::set<std::uint16_t>& Labels = {}, std::uint16_t To = 0xFFFA);
// The same for the addresses from From up to (not including) To, with no label.
std::string DataLineRange(const BankBytes& Bank, std::uint16_t From, std::uint16_t To);
