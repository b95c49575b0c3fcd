#pragma once
// The one check made before a run writes anything: no file it writes may be one of the images
// it reads, under whatever name (the same name, a symbolic link, a hard link). The Load checks
// its listing and block file against its own image here (LoadFiles.h names them); the command
// line checks every file of a run (listing, block file, ca65 source, ...) against every image
// of the run; the project export checks every file it writes into its folder against its image.

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// A file that a run is about to write, and what the refusal calls it ("listing file").
struct OutputFile {
  std::string What;
  std::string Path;
};

// The images of one run, known by the files their names stand for when it was made: make it
// before the run's first write.
class RunImageFiles {
 public:
  explicit RunImageFiles(const std::vector<std::string>& Images);

  // Why writing Outputs for Image would destroy an image of the run, naming the first output
  // that would; empty when none would.
  //   "The source file game.s is the image itself; writing it would destroy the image"
  //   "The source file a.s is the image a.s of this run; writing it would destroy that image"
  std::string Clash(const std::string& Image, const std::vector<OutputFile>& Outputs) const;

 private:
  std::map<std::pair<dev_t, ino_t>, std::string> ImageByFile;  // the first name of each
};
