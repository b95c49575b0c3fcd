#include "TextFile.h"

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {
// Only a plain file is removed: a link or a device in the file's place stays as it was.
void RemoveUnfinished(const std::string& FilePath) {
  std::error_code Ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(FilePath, Ignored)))
    std::filesystem::remove(FilePath, Ignored);
}
}  // namespace

IoError::IoError(int ErrorCode) : std::runtime_error(IoErrorText(ErrorCode)), Code(ErrorCode) {}

int IoCodeFromErrno(int SystemError) {
  switch (SystemError) {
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
      return SystemError;
  }
}

std::string IoErrorText(int ErrorCode) {
  switch (ErrorCode) {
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
      return "I/O error " + std::to_string(ErrorCode);
  }
}

// An existing file is written over and cut to length at the end rather than emptied first:
// some file systems (ext4 among them) write a file out at once when it is closed after being
// emptied, which costs more than the whole Load.
TextFileWriter::TextFileWriter(std::string FilePath) : Path(std::move(FilePath)) {
  std::error_code Ignored;
  if (std::filesystem::is_regular_file(Path, Ignored)) File = std::fopen(Path.c_str(), "r+b");
  if (!File) {
    errno = 0;
    File = std::fopen(Path.c_str(), "wb");
  }
  if (!File) throw IoError(IoCodeFromErrno(errno != 0 ? errno : EACCES));
}

TextFileWriter::~TextFileWriter() {
  if (File) std::fclose(File);
}

void TextFileWriter::Write(std::string_view Text) {
  errno = 0;
  if (std::fwrite(Text.data(), 1, Text.size(), File) != Text.size()) Fail(errno);
  Written += Text.size();
}

void TextFileWriter::Close() {
  errno = 0;
  bool Flushed = std::fflush(File) == 0;
  int FlushError = errno;
  std::error_code Ignored;
  if (Flushed && std::filesystem::is_regular_file(Path, Ignored)) {
    std::error_code Cut;
    std::filesystem::resize_file(Path, Written, Cut);
    Flushed = !Cut;
    FlushError = Cut.value();
  }
  const bool Closed = std::fclose(File) == 0;
  const int CloseError = errno;
  File = nullptr;
  if (!Flushed || !Closed) {
    RemoveUnfinished(Path);
    throw IoError(IoCodeFromErrno(!Flushed ? FlushError : CloseError));
  }
}

void TextFileWriter::Fail(int SystemError) {
  std::fclose(File);
  File = nullptr;
  RemoveUnfinished(Path);
  throw IoError(IoCodeFromErrno(SystemError != 0 ? SystemError : EIO));
}

void WriteTextFile(const std::string& FilePath, std::string_view Content) {
  TextFileWriter Writer(FilePath);
  Writer.Write(Content);
  Writer.Close();
}
