#include <filesystem>

#include "Project.h"

RoundTrip BuildProject(const Project& Made, const std::string& Folder,
                       std::span<const std::uint8_t> Image, unsigned TimeLimitSeconds) {
  RoundTripJob Job{.What = RoundTrip::Rebuilt::Image,
                   .FolderPrefix = "nesdis-project",
                   .Copies = {},
                   .Commands = ProjectBuildCommands(Made.Name),
                   .BuiltName = Made.Name + ".nes",
                   .Wanted = Image,
                   .TimeLimitSeconds = TimeLimitSeconds};
  for (const ProjectFile& File : Made.Files)
    Job.Copies.emplace_back(std::filesystem::path(Folder) / File.Name, File.Name);
  return RunRoundTrip(Job);
}
