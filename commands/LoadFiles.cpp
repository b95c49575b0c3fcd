/*
 * Names the files a Load writes and clears stale temporaries from the folders of a command's
 * outputs.
 */
#include "LoadFiles.h"

#include <filesystem>
#include <set>

#include "Commands.h"
#include "TextFile.h"

namespace {
std::string FolderOf(const std::string& Path) {
  // A bare name such as "1.txt" has an empty parent, which stands for the current directory.
  const std::string Parent = std::filesystem::path(Path).parent_path().string();
  return Parent.empty() ? "." : Parent;
}
}  // namespace

std::vector<OutputFile> LoadOutputs(const std::string& ImagePath,
                                    const std::string& BlockFilePath) {
  return {{"listing file", BaseName(ImagePath) + "txt"}, {"block file", BlockFilePath}};
}

void SweepFolders(const std::vector<OutputFile>& Outputs) {
  // Folders are compared as text, so two spellings of one folder are swept twice.
  std::set<std::string> Swept;
  for (const OutputFile& Output : Outputs)
    if (const std::string Folder = FolderOf(Output.Path); Swept.insert(Folder).second)
      RemoveStaleTemporaries(Folder);
}
