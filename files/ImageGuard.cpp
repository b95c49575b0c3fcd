/*
 * Identifies files by device and inode number, so that links and different spellings of a name
 * count as one file. The constructor records the images' identities; Clash looks up each output's
 * and returns the first refusal.
 */
#include "ImageGuard.h"

#include <sys/stat.h>

#include <optional>

namespace {
using FileId = std::pair<dev_t, ino_t>;

// The file a name stands for after its links are followed; none when there is no such file.
std::optional<FileId> FileOf(const std::string& Name) {
  struct stat Info {};
  if (stat(Name.c_str(), &Info) != 0) return std::nullopt;
  return FileId{Info.st_dev, Info.st_ino};
}
}  // namespace

RunImageFiles::RunImageFiles(const std::vector<std::string>& Images) {
  for (const std::string& Image : Images)
    if (const auto File = FileOf(Image)) ImageByFile.emplace(*File, Image);
}

std::string RunImageFiles::Clash(const std::string& Image,
                                 const std::vector<OutputFile>& Outputs) const {
  const auto Own = FileOf(Image);
  for (const OutputFile& Output : Outputs) {
    const auto File = FileOf(Output.Path);
    if (!File) continue;
    const auto Found = ImageByFile.find(*File);
    // Tested before the map, which may hold the image too, to give the more exact message. File
    // has a value here, so an Own without one cannot match.
    if (File == Own)
      return "The " + Output.What + " " + Output.Path +
             " is the image itself; writing it would destroy the image";
    if (Found != ImageByFile.end())
      return "The " + Output.What + " " + Output.Path + " is the image " + Found->second +
             " of this run; writing it would destroy that image";
  }
  return {};
}
