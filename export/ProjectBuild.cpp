/*
 * Turns a written project into a round-trip job, made of the files to copy, the build commands and
 * the expected image, and returns what RunRoundTrip makes of it.
 */
#include <algorithm>
#include <filesystem>

#include "Project.h"

RoundTrip BuildProject(const Project& Made, const std::string& Folder, const FolderWrite& Written,
                       std::span<const std::uint8_t> Image, unsigned TimeLimitSeconds) {
  RoundTripJob Job{.What = RoundTrip::Rebuilt::Image,
                   .FolderPrefix = "nesdis-project",
                   .Copies = {},
                   .Commands = ProjectBuildCommands(Made.Name),
                   .BuiltName = Made.Name + ".nes",
                   .Wanted = Image,
                   .TimeLimitSeconds = TimeLimitSeconds};
  for (const ProjectFile& File : Made.Files) {
    // For a kept prg03.s the source is prg03.s.new, but the copy is still named prg03.s.
    const bool Kept = std::any_of(Written.Kept.begin(), Written.Kept.end(),
                                  [&File](const KeptFile& Each) { return Each.Name == File.Name; });
    Job.Copies.emplace_back(
        std::filesystem::path(Folder) / (Kept ? NewVersionName(File.Name) : File.Name), File.Name);
  }
  return RunRoundTrip(Job);
}
