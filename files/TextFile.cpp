#include "TextFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <utility>

namespace {
constexpr mode_t PlainCreateMode = 0666;  // the umask takes its share, as for any new file
// Only the permission bits carry over: set-user-ID and the like are not for a text file that
// may now belong to someone else.
constexpr mode_t PermissionBits = 0777;
constexpr int TemporaryNameTries = 100;

// Unique between processes by the process number, within one by chance; creating it with
// O_EXCL makes sure that no two writers ever share one. RemoveStaleTemporaries knows this
// shape, and only this one.
constexpr char TemporaryPrefix[] = ".nesdis-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr std::size_t ChanceDigits = 8;
constexpr time_t StaleAfterSeconds = 24 * 60 * 60;

std::string NewTemporaryName() {
  static std::random_device Chance;
  char Name[64];
  std::snprintf(Name, sizeof Name, "%s%ld-%08x%s", TemporaryPrefix, static_cast<long>(getpid()),
                static_cast<unsigned>(Chance()), TemporarySuffix);
  return Name;
}

// The process that made a temporary of this shape: ".nesdis-<pid>-<8 hex digits>.tmp".
std::optional<pid_t> TemporaryWriter(std::string_view Name) {
  if (!Name.starts_with(TemporaryPrefix) || !Name.ends_with(TemporarySuffix)) return std::nullopt;
  Name.remove_prefix(sizeof TemporaryPrefix - 1);
  Name.remove_suffix(sizeof TemporarySuffix - 1);
  const std::size_t Dash = Name.find('-');
  if (Dash == std::string_view::npos || Name.size() - Dash - 1 != ChanceDigits) return std::nullopt;
  const std::string_view Chance = Name.substr(Dash + 1);
  if (!std::all_of(Chance.begin(), Chance.end(), [](char Digit) {
        return std::isxdigit(static_cast<unsigned char>(Digit)) &&
               !std::isupper(static_cast<unsigned char>(Digit));
      }))
    return std::nullopt;
  long Writer = 0;
  const auto [End, Error] = std::from_chars(Name.data(), Name.data() + Dash, Writer);
  if (Dash == 0 || Error != std::errc() || End != Name.data() + Dash || Writer <= 0)
    return std::nullopt;
  return static_cast<pid_t>(Writer);
}

// Opened to be read where it may be, so that it can be flushed; a folder that may be written
// and searched but not read is opened only to be searched.
int OpenFolder(const std::string& Folder) {
  const int Descriptor = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Descriptor >= 0 || errno != EACCES) return Descriptor;
  return open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
      return IoCode::FileNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return IoCode::InvalidFilename;
    case EMFILE:
    case ENFILE:
      return IoCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return IoCode::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoCode::DiskFull;
    default:
      return SystemErrorBase + SystemError;
  }
}

std::string IoErrorText(int ErrorCode) {
  switch (ErrorCode) {
    case IoCode::FileNotFound:
      return "File not found";
    case IoCode::InvalidFilename:
      return "Invalid filename";
    case IoCode::TooManyOpenFiles:
      return "Too many open files";
    case IoCode::AccessDenied:
      return "File access denied";
    case IoCode::ReadBeyondEnd:
      return "Read beyond end of file";
    case IoCode::DiskFull:
      return "Disk full";
    case IoCode::InvalidNumber:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(ErrorCode);
  }
}

namespace {
// Checks Name in the open folder as the writer does and makes a new temporary beside it, with
// the permission bits (and owner and group where it may) of the file it is to replace. 0, or
// the system's error number; TemporaryName stays empty when no temporary was made.
int OpenTemporaryFor(int FolderDescriptor, const std::string& Name, std::string& TemporaryName,
                     int& Descriptor) {
  // A name that ends in "/", ".", or ".." is a folder's.
  if (Name.empty() || Name == "." || Name == "..") return EISDIR;

  struct stat Existing {};
  const bool Exists = fstatat(FolderDescriptor, Name.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!Exists && errno != ENOENT) return errno;
  const bool Replaces = Exists && S_ISREG(Existing.st_mode);
  if (Exists && !S_ISLNK(Existing.st_mode)) {
    if (!Replaces) return EISDIR;
    // The rename would go through where writing the file itself would not.
    if (faccessat(FolderDescriptor, Name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  }

  for (int Try = 1; Descriptor < 0; ++Try) {
    TemporaryName = NewTemporaryName();
    Descriptor = openat(FolderDescriptor, TemporaryName.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, PlainCreateMode);
    if (Descriptor < 0 && (errno != EEXIST || Try == TemporaryNameTries)) {
      const int Error = errno;
      TemporaryName.clear();
      return Error;
    }
  }

  if (Replaces) {
    // Only root may give the file away; anyone may try to keep its group.
    const bool OwnerKept = fchown(Descriptor, Existing.st_uid, Existing.st_gid) == 0 ||
                           fchown(Descriptor, static_cast<uid_t>(-1), Existing.st_gid) == 0;
    (void)OwnerKept;
    if (fchmod(Descriptor, Existing.st_mode & PermissionBits) != 0) return errno;
  }
  return 0;
}

// All of Text, or the system's error number.
int WriteAll(int Descriptor, std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t Put = write(Descriptor, Text.data(), Text.size());
    if (Put < 0 && errno == EINTR) continue;
    if (Put < 0) return errno;
    if (Put == 0) return EIO;
    Text.remove_prefix(static_cast<std::size_t>(Put));
  }
  return 0;
}

// On this system the descriptor is gone after close() whatever it answers.
int CloseFile(int Descriptor) { return close(Descriptor) != 0 && errno != EINTR ? errno : 0; }

// The new names are on disk only once the folder is. A folder opened only to be searched
// cannot be flushed; the files are in place all the same.
int FlushFolder(int FolderDescriptor) {
  return fsync(FolderDescriptor) == 0 || FlushUnsupported(errno) || errno == EBADF ? 0 : errno;
}
}  // namespace

TextFileWriter::TextFileWriter(std::string FilePath) : Path(std::move(FilePath)) {
  const std::size_t Slash = Path.rfind('/');
  const std::string Folder = Slash == std::string::npos ? "."
                             : Slash == 0               ? "/"
                                                        : Path.substr(0, Slash);
  Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  FolderDescriptor = OpenFolder(Folder);
  if (FolderDescriptor < 0) Fail(errno);
  if (const int Error = OpenTemporaryFor(FolderDescriptor, Name, TemporaryName, Descriptor))
    Fail(Error);
}

TextFileWriter::~TextFileWriter() { Discard(); }

void TextFileWriter::Write(std::string_view Text) {
  if (const int Error = WriteAll(Descriptor, Text)) Fail(Error);
}

void TextFileWriter::Close() {
  if (fsync(Descriptor) != 0 && !FlushUnsupported(errno)) Fail(errno);
  // The data is already on disk: an error closing leaves nothing to undo but the file itself.
  const int CloseError = CloseFile(Descriptor);
  Descriptor = -1;
  if (CloseError != 0) Fail(CloseError);
  if (renameat(FolderDescriptor, TemporaryName.c_str(), FolderDescriptor, Name.c_str()) != 0)
    Fail(errno);
  TemporaryName.clear();
  if (const int Error = FlushFolder(FolderDescriptor)) Fail(Error);
  Discard();
}

void TextFileWriter::Fail(int SystemError) {
  Discard();
  throw IoError(IoCodeFromErrno(SystemError), Path, SystemError);
}

void TextFileWriter::Discard() noexcept {
  if (Descriptor >= 0) close(Descriptor);
  Descriptor = -1;
  if (!TemporaryName.empty()) unlinkat(FolderDescriptor, TemporaryName.c_str(), 0);
  TemporaryName.clear();
  if (FolderDescriptor >= 0) close(FolderDescriptor);
  FolderDescriptor = -1;
}

void RemoveStaleTemporaries(const std::string& Folder) {
  const int FolderDescriptor = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FolderDescriptor < 0) return;
  DIR* Listing = fdopendir(FolderDescriptor);
  if (Listing == nullptr) {
    close(FolderDescriptor);
    return;
  }
  const time_t Now = time(nullptr);
  while (const dirent* Entry = readdir(Listing)) {
    const auto Writer = TemporaryWriter(Entry->d_name);
    if (!Writer) continue;
    struct stat Info {};
    if (fstatat(FolderDescriptor, Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(Info.st_mode))
      continue;
    const bool WriterGone = kill(*Writer, 0) != 0 && errno == ESRCH;
    if (WriterGone || Now - Info.st_mtime > StaleAfterSeconds)
      unlinkat(FolderDescriptor, Entry->d_name, 0);
  }
  closedir(Listing);  // closes the descriptor too
}

bool IsWritersTemporary(std::string_view Name) { return TemporaryWriter(Name).has_value(); }

void WriteTextFile(const std::string& FilePath, std::string_view Content) {
  TextFileWriter Writer(FilePath);
  Writer.Write(Content);
  Writer.Close();
}

FileBatch::FileBatch(std::string Folder) : FolderPath(std::move(Folder)) {
  if (!FolderPath.ends_with('/')) FolderPath += '/';
}

FileBatch::~FileBatch() { Discard(); }

void FileBatch::Add(const std::string& Name, std::string_view Bytes) {
  const std::string Path = FolderPath + Name;
  if (FolderDescriptor < 0) {
    FolderDescriptor = OpenFolder(FolderPath);
    if (FolderDescriptor < 0) Fail(errno, Path);
  }
  Pending File{Name, {}, GroupCount};
  int Descriptor = -1;
  const int OpenError = OpenTemporaryFor(FolderDescriptor, Name, File.TemporaryName, Descriptor);
  if (!File.TemporaryName.empty()) Files.push_back(File);  // removed with the rest on failure
  if (OpenError != 0) {
    if (Descriptor >= 0) close(Descriptor);
    Fail(OpenError, Path);
  }
  int Error = WriteAll(Descriptor, Bytes);
  // Its writeback starts now, so that the flush of the whole batch finds most of it done.
  if (Error == 0) sync_file_range(Descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
  const int CloseError = CloseFile(Descriptor);
  if (Error == 0) Error = CloseError;
  if (Error != 0) Fail(Error, Path);
}

void FileBatch::Settle() {
  if (!Files.empty() && Files.back().Group == GroupCount) ++GroupCount;
}

void FileBatch::Commit() {
  // One pass over the temporaries: the first flush commits what all of them changed, the
  // later ones find their writeback done.
  for (const Pending& File : Files) {
    const int Descriptor =
        openat(FolderDescriptor, File.TemporaryName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (Descriptor < 0) Fail(errno, FolderPath + File.Name);
    const int Error = fsync(Descriptor) != 0 && !FlushUnsupported(errno) ? errno : 0;
    close(Descriptor);
    if (Error != 0) Fail(Error, FolderPath + File.Name);
  }
  for (std::size_t Next = 0; Next < Files.size(); ++Next) {
    Pending& File = Files[Next];
    if (renameat(FolderDescriptor, File.TemporaryName.c_str(), FolderDescriptor,
                 File.Name.c_str()) != 0)
      Fail(errno, FolderPath + File.Name);
    File.TemporaryName.clear();
    const bool GroupEnds = Next + 1 == Files.size() || Files[Next + 1].Group != File.Group;
    if (GroupEnds)
      if (const int Error = FlushFolder(FolderDescriptor)) Fail(Error, FolderPath + File.Name);
  }
  Discard();
}

void FileBatch::Fail(int SystemError, const std::string& Path) {
  Discard();
  throw IoError(IoCodeFromErrno(SystemError), Path, SystemError);
}

void FileBatch::Discard() noexcept {
  for (const Pending& File : Files)
    if (!File.TemporaryName.empty()) unlinkat(FolderDescriptor, File.TemporaryName.c_str(), 0);
  Files.clear();
  if (FolderDescriptor >= 0) close(FolderDescriptor);
  FolderDescriptor = -1;
}
