#include "TextFile.h"

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {
// Only a plain file is removed: a link or a device in the file's place stays as it was.
void RemoveUnfinished(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
    std::filesystem::remove(path, ignored);
}
}  // namespace

IoError::IoError(int code) : std::runtime_error(IoErrorText(code)), Code(code) {}

int IoCodeFromErrno(int systemError) {
  switch (systemError) {
    case ENOENT:
    case ENOTDIR:
      return 2;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return systemError;
  }
}

std::string IoErrorText(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

TextFileWriter::TextFileWriter(std::string path) : Path(std::move(path)) {
  errno = 0;
  File = std::fopen(Path.c_str(), "wb");
  if (!File) throw IoError(IoCodeFromErrno(errno != 0 ? errno : EACCES));
}

TextFileWriter::~TextFileWriter() {
  if (File) std::fclose(File);
}

void TextFileWriter::Write(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), File) != text.size()) Fail(errno);
}

void TextFileWriter::Close() {
  errno = 0;
  const bool flushed = std::fflush(File) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(File) == 0;
  const int closeError = errno;
  File = nullptr;
  if (!flushed || !closed) {
    RemoveUnfinished(Path);
    throw IoError(IoCodeFromErrno(!flushed ? flushError : closeError));
  }
}

void TextFileWriter::Fail(int systemError) {
  std::fclose(File);
  File = nullptr;
  RemoveUnfinished(Path);
  throw IoError(IoCodeFromErrno(systemError != 0 ? systemError : EIO));
}

void WriteTextFile(const std::string& path, std::string_view content) {
  TextFileWriter writer(path);
  writer.Write(content);
  writer.Close();
}
