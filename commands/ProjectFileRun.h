#pragma once
// A project run as its folder's project file (export/ProjectFile.h) and the command make it:
// which image is read, with which options and hints, and what the file records afterwards.
//
// Where each decision is made (ProjectFileRun.cpp):
//   - with an image given, the run is the command's (the image and its options, as a run of
//     a folder without a project file), and the file's hints are kept;
//   - with none, the file's image, found by its path (relative to the folder) and checked by
//     its SHA-256, and the file's options, each one the command gives taking its place;
//   - the character table the file names is read with it, relative to the folder;
//   - paths are recorded relative to the folder where the two share a top folder (RecordedPath),
//     absolute otherwise, so that a project moved with its image still finds it.

#include <string>

#include "CharacterTable.h"
#include "ExportProject.h"
#include "ProjectFile.h"

struct ProjectRun {
  std::string Image;        // the image to read, as the lines name it
  bool ImageGiven = false;  // by the command; else from the project file
  std::string Sha256;       // the recorded digest the image must have, without ImageGiven
                            // (empty: a file written by hand without one, not checked)
  ProjectOptions Options;   // the command's with the file's
  ProjectHints Hints;
  StringCharacterMap Characters;  // of the hints' text: the file's character table's, or ASCII
  std::string FilePath;           // DIR/nesdis.toml, as the messages name it
  std::string Error;              // what keeps the run from being made, a sentence; or empty
};

// Image is the command's image, or empty.
ProjectRun PrepareProjectRun(const std::string& Image, const ProjectOptions& Given);

// What the folder's project file records after the run of Run on an image of that digest.
ProjectSettings RecordedSettings(const ProjectRun& Run, const std::string& ImageSha256);

// Path as the project file in Folder records it.
std::string RecordedPath(const std::string& Folder, const std::string& Path);
