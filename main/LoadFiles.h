#pragma once
// The files a Load writes, named for the check that none of them is an image (ImageGuard.h).

#include <string>
#include <vector>

#include "ImageGuard.h"

// The files a Load of ImagePath writes: the listing beside the image, then the block file.
std::vector<OutputFile> LoadOutputs(const std::string& ImagePath, const std::string& BlockFilePath);
