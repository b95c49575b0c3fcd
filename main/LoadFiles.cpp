/*
 * Pairs each path a Load will write with the wording that names it.
 */
#include "LoadFiles.h"

#include "Commands.h"

std::vector<OutputFile> LoadOutputs(const std::string& ImagePath,
                                    const std::string& BlockFilePath) {
  return {{"listing file", BaseName(ImagePath) + "txt"}, {"block file", BlockFilePath}};
}
