/*
 * Does the file work of the adversarial tests and builds and compares the texts they expect. Reads
 * and writes are binary, so the \r\n line ends reach the comparison unchanged, and a failed open
 * throws instead of passing for an empty file. DataLines turns bank bytes into listing lines, and
 * SameText sets such a text against what was read back.
 */
#include "AdversarialSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

// Previous is read before the move. If the move throws, the destructor does not run, but the
// directory has not changed either.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& Folder)
    : Previous(std::filesystem::current_path()) {
  std::filesystem::current_path(Folder);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code Ignored;
  // The error_code overload is used because an exception leaving a destructor would end the
  // process.
  std::filesystem::current_path(Previous, Ignored);
}

void WriteBytes(const std::string& FilePath, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream Out(FilePath, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()),
            static_cast<std::streamsize>(Bytes.size()));
  // One check covers both steps, since a failed open leaves the stream failed through the write.
  if (!Out) throw std::runtime_error("cannot write " + FilePath);
}

std::string ReadText(const std::string& FilePath) {
  std::ifstream In(FilePath, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + FilePath);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::string Repeated(const std::string& Line, std::size_t Count) {
  std::string Text;
  Text.reserve(Line.size() * Count);
  for (std::size_t I = 0; I < Count; ++I) Text += Line;
  return Text;
}

std::string DataLineRange(const BankBytes& Bank, std::uint16_t From, std::uint16_t To) {
  return DataLines(Bank, From, {}, To);
}

std::string DataLines(const BankBytes& Bank, std::uint16_t From,
                      const std::set<std::uint16_t>& Labels, std::uint16_t To) {
  std::string Text;
  // From must be $C000 or higher, as the index At - 0xC000 is not checked. An empty range gives an
  // empty text, and labels outside the range are ignored.
  for (std::uint32_t At = From; At < To; ++At) {
    const auto Here = static_cast<std::uint16_t>(At);
    Text += Labels.count(Here) ? HexWord(Here) + ":\t" : std::string("\t");
    Text += ".DB " + HexByte(Bank[At - 0xC000]) + "\r\n";
  }
  return Text;
}

namespace {
std::string LineAt(const std::string& Text, std::size_t Start) {
  const std::size_t End = Text.find('\n', Start);
  // The \n is kept so that a missing or extra line end is visible. Start may equal the text's
  // size, which gives an empty line.
  std::string Line =
      Text.substr(Start, End == std::string::npos ? std::string::npos : End + 1 - Start);
  std::string Shown;
  for (const char Each : Line) {
    if (Each == '\r')
      Shown += "\\r";
    else if (Each == '\n')
      Shown += "\\n";
    else if (Each == '\t')
      Shown += "\\t";
    else
      Shown += Each;
  }
  return Shown;
}
}  // namespace

testing::AssertionResult SameText(const std::string& Actual, const std::string& Expected) {
  if (Actual == Expected) return testing::AssertionSuccess();
  std::size_t LineStart = 0;
  std::size_t LineNumber = 1;
  for (std::size_t I = 0; I < Actual.size() && I < Expected.size() && Actual[I] == Expected[I];
       ++I) {
    if (Actual[I] == '\n') {
      LineStart = I + 1;
      ++LineNumber;
    }
  }
  return testing::AssertionFailure()
         << "texts differ from line " << LineNumber << " on (" << Actual.size() << " bytes, "
         << Expected.size() << " expected)\n  actual:   \"" << LineAt(Actual, LineStart)
         << "\"\n  expected: \"" << LineAt(Expected, LineStart) << "\"";
}
