#pragma once
// The project export, one command for both front ends: nesdis-cli --project DIR IMAGE prints
// its report, the window's Export ca65 Project shows the same lines. The whole cartridge as a
// ca65 project, and with Verify its build compared with the image.

#include <iosfwd>
#include <string>
#include <vector>

struct ProjectOptions {
  std::string Folder;
  bool Verify = false;
  bool Quiet = false;
  unsigned VerifySeconds = 120;     // how long ca65 or ld65 may take
  std::string CodeDataLog;          // an emulator's code/data log, or empty
  std::vector<std::string> Labels;  // the user's label files, in order
};

// Reads the image once, whole (trainers and trailing bytes included), analyses every bank (with what
// the code/data log tells) and writes the project into Folder, with the names of the label
// files; reports on Out and Err. True when the project was written (and, with Verify, rebuilt
// the image identically).
bool ExportProject(const std::string& Image, const ProjectOptions& Options, std::ostream& Out, std::ostream& Err);
