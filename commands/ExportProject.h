#pragma once
// The project export, one command for both front ends: nesdis-cli --project DIR IMAGE prints
// its report, the window's Export ca65 Project shows the same lines. The whole cartridge as a
// ca65 project, and with Verify its build compared with the image.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ReportLines.h"
#include "RoundTrip.h"

struct ProjectOptions {
  std::string Folder;
  bool Verify = false;
  bool Quiet = false;
  unsigned VerifySeconds = DefaultCl65Seconds;  // how long ca65 or ld65 may take
  std::string CodeDataLog;                      // an emulator's code/data log, or empty
  std::vector<std::string> Labels;              // the user's label files, in order
  bool Addresses = false;  // each source line's CPU address and bytes in its comment
  bool Report = false;     // also DIR/report.txt: what the analysis found and left unresolved
};

// The steps of an export, in order; Assembling and later only with Verify.
enum class ProjectStep { Analysis, Writing, Assembling, Linking, Comparing };

// Lets a front end follow an export that runs on a thread of its own, and stop it. Step is
// called on the export's thread as each step begins. Cancel may be set from any thread: the
// export stops before it writes anything when the analysis is under way, after the files when
// they are being written (each file whole, the folder as a rerun takes it), and at once during
// the build, whose tools are stopped with all they started and whose folder goes.
struct ProjectProgress {
  std::function<void(ProjectStep)> Step;
  std::atomic<bool> Cancel{false};
};

// Reads the image once, whole (trainers and trailing bytes included), analyses every bank (with
// what the code/data log tells) and writes the project into Folder, with the names of the label
// files, and with Report what the analysis found and could not resolve (ProjectReport.h) as
// report.txt, said in short in a line of its own. Done when the project was written (and, with
// Verify, rebuilt the image identically). A cancelled export is not Done and tells nothing.
CommandReport ExportProject(const std::string& Image, const ProjectOptions& Options,
                            ProjectProgress* Progress = nullptr);
