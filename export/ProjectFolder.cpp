#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "ImageGuard.h"
#include "Project.h"
#include "TextFile.h"

namespace {
namespace fs = std::filesystem;

// What an earlier run listed as its own; empty when there is no manifest.
std::set<std::string> EarlierFiles(const fs::path& Folder) {
  std::set<std::string> Names;
  std::ifstream In(Folder / ManifestName);
  for (std::string Line; std::getline(In, Line);)
    if (!Line.empty() && Line.front() != '#') Names.insert(Line);
  return Names;
}

// The file writer's temporaries (".nesdis-<pid>-<random>.tmp"), left by a run that was killed.
bool IsWritersTemporary(const std::string& Name) {
  return Name.starts_with(".nesdis-") && Name.ends_with(".tmp");
}

// The files the tool writes, and what make adds (its object and the rebuilt image): a later
// run may replace all of them.
std::set<std::string> OwnFiles(const Project& Made) {
  const std::vector<std::string> Built = ProjectBuildOutputs(Made.Name);
  std::set<std::string> Names(Built.begin(), Built.end());
  for (const ProjectFile& File : Made.Files) Names.insert(File.Name);
  return Names;
}

std::string ManifestText(const std::set<std::string>& Names) {
  std::string Text = "# Files nesdis wrote here (and those make builds); a later run replaces them.\n";
  for (const std::string& Name : Names) Text += Name + "\n";
  return Text;
}

void CheckFolder(const fs::path& Folder, const std::set<std::string>& Earlier) {
  std::error_code Failed;
  const fs::file_status Status = fs::status(Folder, Failed);
  if (!fs::exists(Status)) return;
  if (!fs::is_directory(Status))
    throw ProjectRefused(Folder.string() + " is not a folder");
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    if (Name == ManifestName || IsWritersTemporary(Name)) continue;
    if (!Earlier.contains(Name) || !Entry.is_regular_file())
      throw ProjectRefused(Folder.string() + std::string(" holds files nesdis did not write (") + Name +
                           "); give a new or empty folder");
  }
}

// What the project writes into its folder, in the order it writes them: the manifest first.
std::vector<OutputFile> ProjectOutputs(const Project& Made, const fs::path& Folder) {
  std::vector<OutputFile> Outputs{{"project file", (Folder / ManifestName).string()}};
  for (const ProjectFile& File : Made.Files) Outputs.push_back({"project file", (Folder / File.Name).string()});
  return Outputs;
}
}  // namespace

void WriteProject(const Project& Made, const std::string& FolderName, const std::string& ImagePath) {
  const fs::path Folder(FolderName);
  const std::set<std::string> Earlier = EarlierFiles(Folder);
  CheckFolder(Folder, Earlier);
  const RunImageFiles Images({ImagePath});
  const std::string Clash = Images.Clash(ImagePath, ProjectOutputs(Made, Folder));
  if (!Clash.empty()) throw ProjectRefused(Clash);

  std::error_code Failed;
  fs::create_directories(Folder, Failed);
  if (Failed) throw IoError(IoCodeFromErrno(Failed.value()), FolderName, Failed.value());
  // The manifest names the earlier files and the new ones while they are written, so that a
  // run that fails half way leaves a folder the next run still knows as its own.
  const std::set<std::string> Own = OwnFiles(Made);
  std::set<std::string> Both = Own;
  Both.insert(Earlier.begin(), Earlier.end());
  WriteTextFile((Folder / ManifestName).string(), ManifestText(Both));
  for (const ProjectFile& File : Made.Files) WriteTextFile((Folder / File.Name).string(), File.Bytes);
  WriteTextFile((Folder / ManifestName).string(), ManifestText(Own));
  // What an earlier run wrote and this one does not (a bank source of another image), unless it
  // is the image this run read (the image an earlier project built, under another name): it
  // stays, now a file the folder's next run will refuse as not its own.
  for (const std::string& Name : Earlier) {
    const std::string Stale = (Folder / Name).string();
    if (!Own.contains(Name) && Name.find('/') == std::string::npos &&
        Images.Clash(ImagePath, {{"earlier file", Stale}}).empty())
      fs::remove(Stale, Failed);
  }
}
