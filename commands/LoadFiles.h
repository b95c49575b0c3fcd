#pragma once
// The files a Load writes, named for the check that none of them is an image (ImageGuard.h),
// and the sweep each command makes where it is about to write.

#include <string>
#include <vector>

#include "ImageGuard.h"

// The files a Load of ImagePath writes: the listing beside the image, then the block file.
std::vector<OutputFile> LoadOutputs(const std::string& ImagePath, const std::string& BlockFilePath);

// Removes the temporaries that killed runs left (RemoveStaleTemporaries, TextFile.h) from the
// folder of each of Outputs, each folder once.
void SweepFolders(const std::vector<OutputFile>& Outputs);
