#pragma once
// A folder of its own for a test, a fixture or a whole process, under the system's temporary
// folder, removed with everything in it when the object goes. The one way the tests make one.

#include <filesystem>
#include <string>

class TempFolder {
 public:
  // Named Prefix-XXXXXX, so that a folder left by a killed run tells which tests made it.
  // Throws std::runtime_error when no folder can be made.
  explicit TempFolder(const std::string& Prefix = "nesdis-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return Root; }
  std::string File(const std::string& Name) const { return (Root / Name).string(); }

 private:
  std::filesystem::path Root;
};
