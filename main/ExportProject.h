#pragma once
// The project export, one command for both front ends: nesdis-cli --project DIR IMAGE prints
// its report, the window's Export ca65 Project shows the same lines. The whole cartridge as a
// ca65 project, and with Verify its build compared with the image.

#include <string>
#include <vector>

#include "ReportLines.h"
#include "RoundTrip.h"

struct ProjectOptions {
  std::string Folder;
  bool Verify = false;
  bool Quiet = false;
  unsigned VerifySeconds = DefaultCl65Seconds;  // how long ca65 or ld65 may take
  std::string CodeDataLog;          // an emulator's code/data log, or empty
  std::vector<std::string> Labels;  // the user's label files, in order
};

// Reads the image whole (trainers and trailing bytes included), analyses every bank (with what
// the code/data log tells) and writes the project into Folder, with the names of the label
// files. Done when the project was written (and, with Verify, rebuilt the image identically).
CommandReport ExportProject(const std::string& Image, const ProjectOptions& Options);
