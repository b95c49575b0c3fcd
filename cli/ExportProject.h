#pragma once
// nesdis-cli --project DIR IMAGE: the whole cartridge as a ca65 project, and with --verify its
// build compared with the image.

#include <iosfwd>
#include <string>

// Reads the image whole (trainers and trailing bytes included), analyses every bank and writes
// the project into Folder; reports on Out and Err. True when the project was written (and, with
// Verify, rebuilt the image identically).
bool ExportProject(const std::string& Image, const std::string& Folder, bool Verify, bool Quiet,
                   std::ostream& Out, std::ostream& Err);
