/*
 * Settles what a project run works on by joining the command with the folder's project file, and
 * turns the outcome back into the settings that file records. Paths are resolved against the
 * folder on the way in and made relative to it again on the way out. A failure is left in
 * Run.Error, which the caller has to check before using the rest.
 */
#include "ProjectFileRun.h"

#include <filesystem>
#include <system_error>

#include "InputFile.h"
#include "ReportLines.h"

namespace {
namespace fs = std::filesystem;

// The most a project file may have: room for hints on a good part of a large cartridge's bytes.
constexpr std::size_t MaxProjectFileSize = std::size_t{16} << 20;
// A character table has a line per byte, or per pair of bytes: far less than this.
constexpr std::size_t MaxCharacterTableSize = std::size_t{4} << 20;

fs::path Absolute(const std::string& Path) {
  std::error_code Failed;
  const fs::path Made = fs::absolute(Path, Failed);
  // If the absolute path cannot be made, the path as given is used. Normalising works on the text
  // alone and does not ask the disk.
  return (Failed ? fs::path(Path) : Made).lexically_normal();
}

// A path the file records, as the run reads it: relative ones from the folder.
std::string InFolder(const std::string& Folder, const std::string& Recorded) {
  const fs::path Path(Recorded);
  // Empty means that nothing was recorded and has to stay empty; joined to the folder it would
  // look like a path.
  if (Recorded.empty() || Path.is_absolute()) return Recorded;
  return (fs::path(Folder) / Path).lexically_normal().string();
}
}  // namespace

std::string RecordedPath(const std::string& Folder, const std::string& Path) {
  const fs::path File = Absolute(Path);
  const fs::path Dir = Absolute(Folder);
  auto FileTop = File.begin();
  auto DirTop = Dir.begin();
  // The root, then the top folder: both must be the same for a relative path to be worth it.
  for (int Part = 0; Part < 2; ++Part, ++FileTop, ++DirTop)
    if (FileTop == File.end() || DirTop == Dir.end() || *FileTop != *DirTop) return File.string();
  // On a POSIX system, /home/roms/a.nes seen from /home/games/out shares "/" and "home" and
  // becomes "../../roms/a.nes", while an image under /mnt stays absolute.
  return File.lexically_relative(Dir).string();
}

ProjectRun PrepareProjectRun(const std::string& Image, const ProjectOptions& Given) {
  ProjectRun Run;
  Run.Image = Image;
  Run.ImageGiven = !Image.empty();
  Run.Options = Given;
  Run.FilePath = (fs::path(Given.Folder) / ProjectFileName).string();
  std::error_code Failed;
  // symlink_status does not follow links, so a link whose target is gone counts as present and
  // goes on to be read, not taken for a missing project file.
  if (!fs::exists(fs::symlink_status(Run.FilePath, Failed))) {
    if (!Run.ImageGiven)
      Run.Error = Run.FilePath + " is missing: give the image to make the project";
    return Run;
  }
  const InputRead File = ReadInputFile(Run.FilePath, MaxProjectFileSize);
  if (File.Fault != InputFault::None) {
    Run.Error = Run.FilePath + ": the project file " + InputFaultText(File.Fault, File.SystemError);
    return Run;
  }
  const ProjectFileRead Read = ReadProjectFile(
      std::string_view(reinterpret_cast<const char*>(File.Bytes.data()), File.Bytes.size()),
      Run.FilePath);
  if (!Read.Error.empty()) {
    Run.Error = Read.Error;
    return Run;
  }
  const ProjectSettings& Recorded = Read.Settings;
  // Hints and characters are settled before the return for a given image, because they apply
  // whichever side named the image.
  Run.Hints = Recorded.Hints;
  Run.Characters = AsciiCharacters();
  if (!Run.Hints.TextTable.empty()) {
    const std::string Path = InFolder(Given.Folder, Run.Hints.TextTable);
    const InputRead Table = ReadInputFile(Path, MaxCharacterTableSize);
    if (Table.Fault != InputFault::None) {
      Run.Error = PlaceMessage(
          Run.FilePath, Run.Hints.TextTablePlace,
          "the character table " + Path + " " + InputFaultText(Table.Fault, Table.SystemError));
      return Run;
    }
    const CharacterTableRead Characters = ReadCharacterTable(
        std::string_view(reinterpret_cast<const char*>(Table.Bytes.data()), Table.Bytes.size()),
        Path);
    if (!Characters.Error.empty()) {
      Run.Error = Characters.Error;
      return Run;
    }
    Run.Characters = StringCharacters(Characters.Table);
  }
  if (Run.ImageGiven) return Run;
  if (Recorded.Image.empty()) {
    Run.Error = Run.FilePath + " names no image: give the image to make the project";
    return Run;
  }
  Run.Image = InFolder(Given.Folder, Recorded.Image);
  Run.Sha256 = Recorded.Sha256;
  ProjectOptions& Options = Run.Options;
  // A log or label file from the command displaces the recorded ones. Labels are replaced as a
  // list, not merged: one label file given drops all those recorded.
  if (Options.CodeDataLog.empty())
    Options.CodeDataLog = InFolder(Given.Folder, Recorded.CodeDataLog);
  if (Options.Labels.empty())
    for (const std::string& Labels : Recorded.Labels)
      Options.Labels.push_back(InFolder(Given.Folder, Labels));
  // The two flags can only be switched on here; a command without them leaves a recorded one in
  // force.
  Options.Addresses = Options.Addresses || Recorded.Addresses;
  Options.Report = Options.Report || Recorded.Report;
  return Run;
}

// Takes the merged options, so a run without an image keeps what was recorded, while a run with
// one records the command's options alone. The hints go back as they were read, with the character
// table's path as the file had it.
ProjectSettings RecordedSettings(const ProjectRun& Run, const std::string& ImageSha256) {
  const std::string& Folder = Run.Options.Folder;
  ProjectSettings Settings;
  Settings.Image = RecordedPath(Folder, Run.Image);
  Settings.Sha256 = ImageSha256;
  if (!Run.Options.CodeDataLog.empty())
    Settings.CodeDataLog = RecordedPath(Folder, Run.Options.CodeDataLog);
  for (const std::string& Labels : Run.Options.Labels)
    Settings.Labels.push_back(RecordedPath(Folder, Labels));
  Settings.Addresses = Run.Options.Addresses;
  Settings.Report = Run.Options.Report;
  Settings.Hints = Run.Hints;
  return Settings;
}
