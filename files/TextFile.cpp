#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>

namespace {
constexpr int AccessDenied = 5;
constexpr mode_t PlainCreateMode = 0666;  // the umask takes its share, as for any new file
// Only the permission bits carry over: set-user-ID and the like are not for a text file that
// may now belong to someone else.
constexpr mode_t PermissionBits = 0777;
constexpr int TemporaryNameTries = 100;

std::string FolderOf(const std::string& FilePath) {
  const std::filesystem::path Parent = std::filesystem::path(FilePath).parent_path();
  return Parent.empty() ? std::string(".") : Parent.string();
}

// Unique between processes by the process number, within one by chance; creating it with
// O_EXCL makes sure that no two writers ever share one.
std::string TemporaryName(const std::string& Folder) {
  static std::random_device Chance;
  char Name[64];
  std::snprintf(Name, sizeof Name, "/.nesdis-%ld-%08x.tmp", static_cast<long>(getpid()),
                static_cast<unsigned>(Chance()));
  return Folder + Name;
}

// A file system that cannot flush a file to disk still takes the file.
bool FlushUnsupported(int SystemError) {
  return SystemError == EINVAL || SystemError == ENOTSUP || SystemError == ENOSYS;
}
}  // namespace

IoError::IoError(int ErrorCode, std::string FilePath, int SystemNumber)
    : std::runtime_error(IoErrorText(ErrorCode)),
      Code(ErrorCode),
      Path(std::move(FilePath)),
      SystemError(SystemNumber) {}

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
      return AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return SystemErrorBase + SystemError;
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
    case AccessDenied:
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

TextFileWriter::TextFileWriter(std::string FilePath) : Path(std::move(FilePath)) {
  struct stat Existing {};
  const bool Exists = lstat(Path.c_str(), &Existing) == 0;
  if (!Exists && errno != ENOENT) {
    const int Error = errno;
    throw IoError(IoCodeFromErrno(Error), Path, Error);
  }
  const bool Replaces = Exists && S_ISREG(Existing.st_mode);
  if (Exists && !S_ISLNK(Existing.st_mode)) {
    if (!Replaces) throw IoError(AccessDenied, Path);
    // The rename would go through where writing the file itself would not.
    if (faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) != 0) {
      const int Error = errno;
      throw IoError(IoCodeFromErrno(Error), Path, Error);
    }
  }

  const std::string Folder = FolderOf(Path);
  for (int Try = 1; Descriptor < 0; ++Try) {
    TemporaryPath = TemporaryName(Folder);
    Descriptor = open(TemporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      PlainCreateMode);
    if (Descriptor < 0 && (errno != EEXIST || Try == TemporaryNameTries)) {
      const int Error = errno;
      TemporaryPath.clear();
      throw IoError(IoCodeFromErrno(Error), Path, Error);
    }
  }

  if (Replaces) {
    // Only root may give the file away; anyone may try to keep its group.
    const bool OwnerKept = fchown(Descriptor, Existing.st_uid, Existing.st_gid) == 0 ||
                           fchown(Descriptor, static_cast<uid_t>(-1), Existing.st_gid) == 0;
    (void)OwnerKept;
    if (fchmod(Descriptor, Existing.st_mode & PermissionBits) != 0) Fail(errno);
  }
}

TextFileWriter::~TextFileWriter() { Discard(); }

void TextFileWriter::Write(std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t Put = write(Descriptor, Text.data(), Text.size());
    if (Put < 0 && errno == EINTR) continue;
    if (Put < 0) Fail(errno);
    if (Put == 0) Fail(EIO);
    Text.remove_prefix(static_cast<std::size_t>(Put));
  }
}

void TextFileWriter::Close() {
  if (fsync(Descriptor) != 0 && !FlushUnsupported(errno)) Fail(errno);
  // On this system the descriptor is gone after close() whatever it answers, and the data is
  // already on disk: an error here leaves nothing to undo but the file itself.
  const int Closed = close(Descriptor);
  const int CloseError = errno;
  Descriptor = -1;
  if (Closed != 0 && CloseError != EINTR) Fail(CloseError);
  if (std::rename(TemporaryPath.c_str(), Path.c_str()) != 0) Fail(errno);
  TemporaryPath.clear();
}

void TextFileWriter::Fail(int SystemError) {
  Discard();
  throw IoError(IoCodeFromErrno(SystemError), Path, SystemError);
}

void TextFileWriter::Discard() noexcept {
  if (Descriptor >= 0) close(Descriptor);
  Descriptor = -1;
  if (!TemporaryPath.empty()) unlink(TemporaryPath.c_str());
  TemporaryPath.clear();
}

void WriteTextFile(const std::string& FilePath, std::string_view Content) {
  TextFileWriter Writer(FilePath);
  Writer.Write(Content);
  Writer.Close();
}
