#pragma once
// Writing the tool's text files, and the input/output error that a failed write raises.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// Carries the code of a failed file operation; what() is the code's text ("Disk full", ...).
class IoError : public std::runtime_error {
 public:
  explicit IoError(int ErrorCode);
  int Code;
};

// The system's error codes: 2 missing, 3 bad name, 4 too many open files, 5 access denied,
// 101 disk full; any other error keeps the system's own number.
int IoCodeFromErrno(int SystemError);
std::string IoErrorText(int ErrorCode);

// Creates or replaces a file. A file that cannot be opened is left exactly as it was; one that
// was opened but could not be finished is closed and removed before the IoError is raised.
class TextFileWriter {
 public:
  explicit TextFileWriter(std::string FilePath);  // opens at once; throws IoError
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Write(std::string_view Text);  // throws IoError
  void Close();                       // throws IoError

 private:
  [[noreturn]] void Fail(int SystemError);
  std::string Path;
  std::FILE* File = nullptr;
  std::uintmax_t Written = 0;
};

void WriteTextFile(const std::string& FilePath, std::string_view Content);
