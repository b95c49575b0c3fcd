#pragma once
// nesdis-cli's command line: "nesdis-cli [OPTIONS] IMAGE...", read into the images and the
// options of the run.

#include <optional>
#include <string>
#include <vector>

#include "RunImages.h"

constexpr int UsageError = 2;  // the exit status of a command line that cannot be run

struct CommandLine {
  std::vector<std::string> Images;
  RunOptions Options;
  std::optional<int> Status;  // set when the command line was answered already: --help,
                              // --version (0) or a usage error (UsageError), told on the terminal
};

// The command line as the tool reads it: a plain one (ReadPlainCommandLine) at once, every
// other through the full parser (ReadFullCommandLine).
CommandLine ReadCommandLine(int ArgumentCount, char** Arguments);

// The common command, images alone or with the flags -q, --quiet, --fresh, --ca65 and
// --verify, each at most once, is read without the full parser, whose set-up costs a tenth of
// a whole Load of a small image. False for anything else (any other option, "--", an empty
// argument, one that starts with "[", a flag given twice, no image), which is left to the full
// parser and its messages.
// What it reads is what the full parser reads of the same command line.
bool ReadPlainCommandLine(int ArgumentCount, char** Arguments, CommandLine& Read);

// Every option, --help, --version and the usage errors, with CLI11.
CommandLine ReadFullCommandLine(int ArgumentCount, char** Arguments);
