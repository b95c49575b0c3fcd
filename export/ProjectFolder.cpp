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

// What an earlier run listed as its own; empty when there is no manifest. The manifest is
// not among them (a manifest that names itself would remove itself), nor names of the folder
// itself or of its parent.
std::set<std::string> EarlierFiles(const fs::path& Folder) {
  std::set<std::string> Names;
  std::error_code Failed;
  if (!fs::is_regular_file(Folder / ManifestName, Failed)) return Names;  // nothing to block on
  std::ifstream In(Folder / ManifestName);
  for (std::string Line; std::getline(In, Line);)
    if (!Line.empty() && Line.front() != '#' && Line != ManifestName && Line != "." && Line != "..")
      Names.insert(Line);
  return Names;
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
  std::string Text =
      "# Files nesdis wrote here (and those make builds); a later run replaces them.\n";
  for (const std::string& Name : Names) Text += Name + "\n";
  return Text;
}

[[noreturn]] void RefuseForeign(const fs::path& Folder, const std::string& Name) {
  throw ProjectRefused(Folder.string() + std::string(" holds files nesdis did not write (") + Name +
                       "); give a new or empty folder");
}

// A folder that is missing is made; anything else that is not a folder is refused, a link that
// leads nowhere with what it is.
void CheckFolderItself(const fs::path& Folder) {
  std::error_code Failed;
  const fs::file_status Status = fs::status(Folder, Failed);
  if (fs::exists(Status)) {
    if (!fs::is_directory(Status)) throw ProjectRefused(Folder.string() + " is not a folder");
    return;
  }
  if (fs::is_symlink(fs::symlink_status(Folder, Failed)))
    throw ProjectRefused(Folder.string() + " is a symbolic link to " +
                         fs::read_symlink(Folder, Failed).string() + ", which does not exist");
}

// Every entry of the folder must be the manifest, a temporary of the file writer, or a file an
// earlier run listed; with LinksToo, a symbolic link at any of those names is refused as well:
// the tool and make would write through it, outside the folder.
void CheckEntries(const fs::path& Folder, const std::set<std::string>& Earlier, bool LinksToo) {
  std::error_code Failed;
  if (!fs::is_directory(Folder, Failed)) return;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    const bool Known = Name == ManifestName || IsWritersTemporary(Name) || Earlier.contains(Name);
    const fs::file_status Status = Entry.symlink_status();
    const bool Plain = fs::is_regular_file(Status) ||
                       (fs::is_symlink(Status) && !LinksToo && Entry.is_regular_file());
    if (!Known || !Plain) RefuseForeign(Folder, Name);
  }
}

// What the project writes into its folder, in the order it writes them: the manifest first.
std::vector<OutputFile> ProjectOutputs(const Project& Made, const fs::path& Folder) {
  std::vector<OutputFile> Outputs{{"project file", (Folder / ManifestName).string()}};
  for (const ProjectFile& File : Made.Files)
    Outputs.push_back({"project file", (Folder / File.Name).string()});
  return Outputs;
}
}  // namespace

void WriteProject(const Project& Made, const std::string& FolderName,
                  const std::string& ImagePath) {
  const fs::path Folder(FolderName);
  CheckFolderItself(Folder);
  const std::set<std::string> Earlier = EarlierFiles(Folder);
  CheckEntries(Folder, Earlier, false);
  // A project file that is the image, through a link or not, is told as such; only then is a
  // link at one of the project's names refused.
  const RunImageFiles Images({ImagePath});
  const std::string Clash = Images.Clash(ImagePath, ProjectOutputs(Made, Folder));
  if (!Clash.empty()) throw ProjectRefused(Clash);
  CheckEntries(Folder, Earlier, true);
  // What killed runs left goes first, as before the Load's writes.
  RemoveStaleTemporaries(FolderName);

  std::error_code Failed;
  fs::create_directories(Folder, Failed);
  if (Failed) throw IoError(IoCodeFromErrno(Failed.value()), FolderName, Failed.value());
  // The manifest names the earlier files and the new ones while they are written, so that a
  // run that fails half way, or a crash, leaves a folder the next run still knows as its own:
  // when there are new names it is in place and on disk before any of them appears. All is
  // flushed to disk at once (FileBatch), not file by file.
  const std::set<std::string> Own = OwnFiles(Made);
  std::set<std::string> Both = Own;
  Both.insert(Earlier.begin(), Earlier.end());
  FileBatch Batch(FolderName);
  if (Both != Earlier) {
    Batch.Add(ManifestName, ManifestText(Both));
    Batch.Settle();
  }
  for (const ProjectFile& File : Made.Files) Batch.Add(File.Name, File.Bytes);
  if (Both == Earlier && Own == Both) Batch.Add(ManifestName, ManifestText(Own));
  Batch.Commit();
  if (Own == Both) return;
  // What an earlier run wrote and this one does not (a bank source of another image), unless it
  // is the image this run read (the image an earlier project built, under another name): it
  // stays, now a file the folder's next run will refuse as not its own.
  for (const std::string& Name : Earlier) {
    const std::string Stale = (Folder / Name).string();
    if (!Own.contains(Name) && Name.find('/') == std::string::npos &&
        Images.Clash(ImagePath, {{"earlier file", Stale}}).empty())
      fs::remove(Stale, Failed);
  }
  WriteTextFile((Folder / ManifestName).string(), ManifestText(Own));
}
