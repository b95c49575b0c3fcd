#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// The first buffer of a read whose file does not tell its size (as /proc's files do not).
constexpr std::size_t FirstBuffer = 4096;
}  // namespace

InputFile::InputFile(const std::string& Path) {
  // The name is looked at before it is opened, so that nothing but a regular file is ever
  // opened (opening some devices does something); and the open file again, since the name may
  // have changed hands in between. Opening without waiting keeps a FIFO from holding the run.
  struct stat Info {};
  if (stat(Path.c_str(), &Info) != 0) {
    Errno = errno;
    Failed = InputFault::CannotOpen;
    return;
  }
  if (!S_ISREG(Info.st_mode)) {
    Failed = InputFault::NotAFile;
    return;
  }
  Descriptor = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Descriptor < 0) {
    Errno = errno;
    Failed = InputFault::CannotOpen;
    return;
  }
  if (fstat(Descriptor, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    close(Descriptor);
    Descriptor = -1;
    Failed = InputFault::NotAFile;
    return;
  }
  StatedSize = static_cast<std::uintmax_t>(std::max<off_t>(Info.st_size, 0));
}

InputFile::~InputFile() {
  if (Descriptor >= 0) close(Descriptor);
}

bool InputFile::Read(std::size_t Count, std::vector<std::uint8_t>& Into) {
  if (Descriptor < 0) return false;
  const std::size_t Start = Into.size();
  // The buffer starts at what the file system says is left (and a byte more, to see the end),
  // so a header's large counts cost nothing when the file is small; it grows only for a file
  // that turns out longer than it said.
  const std::uintmax_t Left = StatedSize > Offset ? StatedSize - Offset : 0;
  std::size_t Room = static_cast<std::size_t>(
      std::min<std::uintmax_t>(Count, std::max<std::uintmax_t>(Left + 1, FirstBuffer)));
  std::size_t Got = 0;
  Into.resize(Start + Room);
  while (Got < Count) {
    if (Got == Room) {
      Room = Count - Room < Room ? Count : Room * 2;
      Into.resize(Start + Room);
    }
    const ssize_t Read = read(Descriptor, Into.data() + Start + Got, Room - Got);
    if (Read < 0 && errno == EINTR) continue;
    if (Read < 0) {
      Errno = errno;
      Failed = InputFault::ReadFailed;
      Into.resize(Start + Got);
      return false;
    }
    if (Read == 0) break;
    Got += static_cast<std::size_t>(Read);
  }
  Into.resize(Start + Got);
  Offset += Got;
  return true;
}

InputRead ReadInputFile(const std::string& Path, std::size_t Limit) {
  InputRead Result;
  InputFile File(Path);
  Result.Fault = File.Fault();
  Result.SystemError = File.SystemError();
  Result.Size = File.Size();
  if (Result.Fault != InputFault::None) return Result;
  if (File.Size() > Limit) {
    Result.Fault = InputFault::TooLarge;
    return Result;
  }
  if (!File.Read(Limit + 1, Result.Bytes)) {
    Result.Fault = InputFault::ReadFailed;
    Result.SystemError = File.SystemError();
    Result.Bytes.clear();
    return Result;
  }
  if (Result.Bytes.size() > Limit) {
    Result.Fault = InputFault::TooLarge;
    Result.Size = std::max<std::uintmax_t>(Result.Size, Result.Bytes.size());
    Result.Bytes.clear();
    return Result;
  }
  Result.Size = Result.Bytes.size();
  return Result;
}

std::string InputFaultText(InputFault Fault, int SystemError) {
  switch (Fault) {
    case InputFault::None:
      return "";
    case InputFault::NotAFile:
      return "is not a regular file";
    case InputFault::TooLarge:
      return "is too large";
    case InputFault::CannotOpen:
      return std::string("cannot be opened (") + std::strerror(SystemError) + ")";
    case InputFault::ReadFailed:
      return std::string("cannot be read (") + std::strerror(SystemError) + ")";
  }
  return "";
}
