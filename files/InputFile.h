#pragma once
// The one way the tool opens a file it reads: a cartridge image, a code/data log, a label file.
// - Only a regular file is read (a link is followed to one). A folder, a FIFO or a device is
//   refused before anything is read from it, and without waiting: a FIFO opened for reading
//   would wait for a writer, /dev/zero would never end.
// - Each reader says how much its format can need. A larger file is refused by the size the
//   file system gives, before it is read; one whose size the file system does not tell (or that
//   grows meanwhile) is read no further than one byte past what the reader takes.
// Which sizes each format takes is decided by its reader: the image's in nes/Cartridge.cpp,
// the code/data log's and the label files' in export/ProjectInputs.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class InputFault {
  None,
  CannotOpen,  // missing, access denied, a name the system cannot take
  NotAFile,    // a folder, a FIFO, a device
  TooLarge,    // more bytes than the reader takes
  ReadFailed,  // the system's read failed part way
};

class InputFile {
 public:
  explicit InputFile(const std::string& Path);  // opens; Fault() says whether it could
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  InputFault Fault() const { return Failed; }
  int SystemError() const { return Errno; }  // behind CannotOpen and ReadFailed
  // The size the file system gave when the file was opened.
  std::uintmax_t Size() const { return StatedSize; }

  // Appends the next Count bytes of the file to Into, fewer only where the file ends. False
  // when a read fails (Fault() is then ReadFailed); Into keeps what was read before.
  bool Read(std::size_t Count, std::vector<std::uint8_t>& Into);

 private:
  int Descriptor = -1;
  InputFault Failed = InputFault::None;
  int Errno = 0;
  std::uintmax_t StatedSize = 0;
  std::uintmax_t Offset = 0;  // bytes read so far
};

struct InputRead {
  InputFault Fault = InputFault::None;
  int SystemError = 0;
  std::uintmax_t Size = 0;  // the file's size: as read, or with TooLarge as the system gave it
  std::vector<std::uint8_t> Bytes;  // the whole file, when Fault is None
};

// The whole file, when it has at most Limit bytes.
InputRead ReadInputFile(const std::string& Path, std::size_t Limit);

// Why a file could not be read, as the end of a sentence that names it ("game.cdl: the code/data
// log ..."): "is not a regular file", "cannot be opened (No such file or directory)", "cannot be
// read (Input/output error)". Not for TooLarge, which each reader says in its format's words.
std::string InputFaultText(InputFault Fault, int SystemError);
