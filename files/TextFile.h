#pragma once
// Writing the tool's text files, and the input/output error that a failed write raises.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Carries the code of a failed file operation; what() is the code's text ("Disk full", ...).
class IoError : public std::runtime_error {
 public:
  explicit IoError(int ErrorCode, std::string FilePath = {}, int SystemError = 0);
  int Code;
  std::string Path;     // the file that failed, when known
  int SystemError = 0;  // the system's error number behind Code; 0 when there was none
};

// The tool's error codes, with the numbers and texts a user of the original tool knows them by
// (IoErrorText): a missing file or folder, a name the system cannot take, too many open files,
// access denied, a full disk; ReadBeyondEnd and InvalidNumber are the text runtime's own and
// come from no system error. Every other system error number, and a failure that came without
// one (0), is reported as SystemErrorBase + the number, so it can never be taken for one of
// these codes.
namespace IoCode {
constexpr int FileNotFound = 2;
constexpr int InvalidFilename = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int ReadBeyondEnd = 100;
constexpr int DiskFull = 101;
constexpr int InvalidNumber = 106;
}  // namespace IoCode
constexpr int SystemErrorBase = 1000;
int IoCodeFromErrno(int SystemError);
std::string IoErrorText(int ErrorCode);

// Creates or replaces a file whole. The text goes to a new file beside the named one, which
// replaces the name only once it is complete and on disk; on any failure the new file is
// removed and whatever held the name before is left exactly as it was.
// - A link at the name is replaced as a name: the file it points to is not written.
// - A name held by anything that is not a regular file (a folder, a FIFO, a device) and an
//   existing file that the process may not write are refused as "File access denied" before
//   anything is written.
// - All happens within the folder as it was when the writer was made (it stays open), so the
//   file lands there even if the folder is renamed meanwhile.
// - A replaced file keeps its permission bits (and its owner and group where the process may
//   give them); a new file gets what a plain create gives under the umask.
class TextFileWriter {
 public:
  explicit TextFileWriter(std::string FilePath);  // checks the name at once; throws IoError
  ~TextFileWriter();                              // without Close: as if it had never been
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Write(std::string_view Text);  // unbuffered: hand over whole texts; throws IoError
  void Close();                       // puts the file in place; throws IoError

 private:
  [[noreturn]] void Fail(int SystemError);
  void Discard() noexcept;
  std::string Path;           // as the caller named it, for the errors
  std::string Name;           // its last part, within the folder
  std::string TemporaryName;  // beside it in the same folder
  // The folder stays open from the check to the rename: all happens in the folder that was
  // checked even if it is renamed meanwhile, and no full path longer than the name itself is
  // ever made.
  int FolderDescriptor = -1;
  int Descriptor = -1;
};

void WriteTextFile(const std::string& FilePath, std::string_view Content);

// Several files of one folder, each whole as TextFileWriter makes it, flushed to disk together
// instead of one by one. Add checks the name as TextFileWriter does and writes the bytes to a
// temporary beside it; no name changes until Commit, which flushes every temporary, then
// renames them in the order they were added and flushes the folder. Settle makes the files
// added so far land, and the folder be flushed, before any added later, for a file (a
// manifest) that must be on disk before the others appear. A batch given up (destroyed
// without Commit, or failing) removes its temporaries; one that fails while renaming leaves the
// files renamed so far in place. Throws IoError, with the path Folder/Name of the file.
class FileBatch {
 public:
  explicit FileBatch(std::string Folder);
  ~FileBatch();
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;

  void Add(const std::string& Name, std::string_view Bytes);
  void Settle();
  void Commit();

 private:
  struct Pending {
    std::string Name;
    std::string TemporaryName;  // empty once renamed
    std::size_t Group = 0;      // files of one group are renamed before one flush of the folder
  };
  [[noreturn]] void Fail(int SystemError, const std::string& Path);
  void Discard() noexcept;
  std::string FolderPath;
  int FolderDescriptor = -1;  // opened by the first Add, kept until the batch ends
  std::vector<Pending> Files;
  std::size_t GroupCount = 0;
};

// Removes from Folder the temporaries of writers that will never finish them: files named as
// this writer names them (".nesdis-<process>-<8 hex digits>.tmp") whose process is gone, or
// that are more than a day old. Nothing else is touched; a folder that cannot be read is left.
void RemoveStaleTemporaries(const std::string& Folder);

// True for a name this writer gives its temporaries, and only such: ".nesdis-<process>-<8 hex
// digits>.tmp". A folder that may hold only the tool's files takes these as its own.
bool IsWritersTemporary(std::string_view Name);
