#pragma once
// Runs nesdis-cli (or cl65) as a separate process in a given folder and collects what it printed.

#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
  int Status = -1;        // the exit status; -1 when the program did not exit normally
  int Signal = 0;         // the signal that ended it, when one did
  long PeakMemoryKb = 0;  // the most memory it held at once
  std::string Out;
  std::string Err;
};

struct RunSettings {
  std::filesystem::path Output;   // where the standard output goes instead of being collected
  unsigned TimeLimitSeconds = 0;  // when not 0, a program still running then is killed
};

ProgramRun RunCli(const std::vector<std::string>& Arguments, const std::filesystem::path& Folder,
                  const RunSettings& Settings = {});

// Any program, looked up on PATH when Words[0] has no "/"; Status 127 when it cannot start.
// It starts with SIGINT, SIGTERM and SIGHUP at their default action, whatever the tests had.
ProgramRun RunProgram(std::vector<std::string> Words, const std::filesystem::path& Folder,
                      const RunSettings& Settings = {});
