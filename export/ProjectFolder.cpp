#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "ImageGuard.h"
#include "Project.h"
#include "ProjectFile.h"
#include "ProjectManifest.h"
#include "Sha256.h"
#include "TextFile.h"

namespace {
namespace fs = std::filesystem;

// The bytes of a plain file of the folder (through a link to one), or nothing when there is
// none at Path. One that cannot be read fails the run (IoError) before anything is written:
// nothing would tell whether the user changed it.
std::optional<std::string> FileText(const fs::path& Path) {
  std::error_code Failed;
  if (!fs::is_regular_file(Path, Failed)) return std::nullopt;
  errno = 0;
  std::ifstream In(Path, std::ios::binary);
  std::string Bytes(std::istreambuf_iterator<char>(In), {});
  if (!In && !In.eof()) throw IoError(IoCodeFromErrno(errno), Path.string(), errno);
  return Bytes;
}

// What an earlier run listed as its own; empty when there is no manifest (ProjectManifest.h).
Manifest EarlierManifest(const fs::path& Folder, std::string& Text) {
  std::error_code Failed;
  if (!fs::is_regular_file(Folder / ManifestName, Failed)) return {};  // nothing to block on
  Text = FileText(Folder / ManifestName).value_or("");
  return ReadManifest(Text);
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
void CheckEntries(const fs::path& Folder, const Manifest& Earlier, bool LinksToo) {
  std::error_code Failed;
  if (!fs::is_directory(Folder, Failed)) return;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    // The project file may be the user's before any run: it says how to make the project.
    const bool Known = Name == ManifestName || Name == ProjectFileName ||
                       IsWritersTemporary(Name) || Earlier.contains(Name);
    const fs::file_status Status = Entry.symlink_status();
    const bool Plain = fs::is_regular_file(Status) ||
                       (fs::is_symlink(Status) && !LinksToo && Entry.is_regular_file());
    if (!Known || !Plain) RefuseForeign(Folder, Name);
  }
}

// What the project may write into its folder, the manifest first: each file, or beside it
// as NAME.new.
std::vector<OutputFile> ProjectOutputs(const Project& Made, const fs::path& Folder) {
  std::vector<OutputFile> Outputs{{"project file", (Folder / ManifestName).string()}};
  for (const ProjectFile& File : Made.Files) {
    Outputs.push_back({"project file", (Folder / File.Name).string()});
    Outputs.push_back({"project file", (Folder / NewVersionName(File.Name)).string()});
  }
  return Outputs;
}

// What a run does with its folder, decided from the manifest and the files before anything is
// written.
struct FolderPlan {
  std::vector<const ProjectFile*> Writes;  // in Made's order, each to Name or NewVersionName
  std::vector<std::string> WriteNames;
  Manifest During;                   // every digest a file may have while the run writes
  Manifest After;                    // what the folder holds once it has
  std::vector<std::string> Removed;  // what an earlier run wrote, this one does not, unchanged
  FolderWrite Told;
};

// A file of this run goes to its name unless the user changed what an earlier run wrote there:
// then it goes beside it, as NAME.new. A file that already holds the bytes is left as it is.
void PlanFile(const ProjectFile& File, const fs::path& Folder, const Manifest& Earlier,
              FolderPlan& Plan) {
  const std::optional<std::string> There = FileText(Folder / File.Name);
  const auto Listed = Earlier.find(File.Name);
  const bool Theirs = There && *There != File.Bytes &&
                      (Listed == Earlier.end() || !WrittenAs(Listed->second, *There));
  const std::string Digest = Sha256Hex(File.Bytes);
  Plan.After[File.Name] = {false, {Digest}};
  Plan.During[File.Name].Digests.insert(Digest);
  std::string Target = File.Name;
  if (Theirs) {
    Target = NewVersionName(File.Name);
    Plan.Told.Kept.push_back(
        {File.Name, Listed != Earlier.end() && Listed->second.Digests.empty()});
    Plan.After[Target] = {false, {Digest}};
    Plan.During[Target].Digests.insert(Digest);
    if (FileText(Folder / Target) == File.Bytes) return;
  } else if (There == File.Bytes) {
    return;
  }
  Plan.Writes.push_back(&File);
  Plan.WriteNames.push_back(Target);
}

FolderPlan PlanFolder(const Project& Made, const fs::path& Folder, const Manifest& Earlier,
                      const RunImageFiles& Images, const std::string& ImagePath) {
  FolderPlan Plan;
  Plan.During = Earlier;
  for (const ProjectFile& File : Made.Files) PlanFile(File, Folder, Earlier, Plan);
  // What make adds (its object and the rebuilt image): any run may replace it.
  for (const std::string& Built : ProjectBuildOutputs(Made.Name))
    Plan.During[Built] = Plan.After[Built] = {true, {}};
  // What an earlier run wrote and this one does not (a bank source of another image): it goes
  // unless the user changed it, or it is the image this run read (the image an earlier project
  // built, under another name): that one stays, now a file the next run refuses as not its own.
  for (const auto& [Name, Entry] : Earlier) {
    if (Plan.After.contains(Name) || Name.find('/') != std::string::npos) continue;
    const fs::path Stale = Folder / Name;
    const std::optional<std::string> There = FileText(Stale);
    if (!There) continue;
    if (!Entry.Built && !WrittenAs(Entry, *There)) {
      Plan.After[Name] = Entry;
      Plan.Told.Left.push_back({Name, Entry.Digests.empty()});
    } else if (Images.Clash(ImagePath, {{"earlier file", Stale.string()}}).empty()) {
      Plan.Removed.push_back(Name);
    }
  }
  return Plan;
}
}  // namespace

std::string NewVersionName(const std::string& Name) { return Name + ".new"; }

FolderWrite WriteProject(const Project& Made, const std::string& FolderName,
                         const std::string& ImagePath) {
  const fs::path Folder(FolderName);
  CheckFolderItself(Folder);
  std::string EarlierText;
  const Manifest Earlier = EarlierManifest(Folder, EarlierText);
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
  const FolderPlan Plan = PlanFolder(Made, Folder, Earlier, Images, ImagePath);
  // While the files are written the manifest lists both the old and the new digest of each,
  // so that a run that fails half way, or a crash, leaves a folder whose every file the next
  // run still knows as its own, and as unchanged: it is in place and on disk before any of
  // them changes. All is flushed to disk at once (FileBatch), not file by file; the manifest of
  // the written folder comes last, still naming what is removed after.
  Manifest Written = Plan.After;
  for (const std::string& Name : Plan.Removed) Written[Name] = Earlier.at(Name);
  const std::string WrittenText = ManifestText(Written);
  FileBatch Batch(FolderName);
  if (!Plan.Writes.empty()) {
    Batch.Add(ManifestName, ManifestText(Plan.During));
    Batch.Settle();
  }
  for (std::size_t Index = 0; Index < Plan.Writes.size(); ++Index)
    Batch.Add(Plan.WriteNames[Index], Plan.Writes[Index]->Bytes);
  if (!Plan.Writes.empty() || WrittenText != EarlierText) Batch.Add(ManifestName, WrittenText);
  Batch.Commit();
  if (Plan.Removed.empty()) return Plan.Told;
  for (const std::string& Name : Plan.Removed) fs::remove(Folder / Name, Failed);
  WriteTextFile((Folder / ManifestName).string(), ManifestText(Plan.After));
  return Plan.Told;
}
