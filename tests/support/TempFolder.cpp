/*
 * Ties a uniquely named folder on disk to the object's lifetime.
 */
#include "TempFolder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

TempFolder::TempFolder(const std::string& Prefix) {
  std::string Pattern = (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so Pattern then holds the real name.
  if (mkdtemp(Pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder " + Pattern);
  Root = Pattern;
}

TempFolder::~TempFolder() {
  std::error_code Ignored;
  std::filesystem::remove_all(Root, Ignored);
}
