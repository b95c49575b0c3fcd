/*
 * Moves fixture images and whole files between disk and byte strings for the tests, in binary so
 * that CR LF survives, and switches the process-wide current directory into the test's folder and
 * back.
 */
#include "LoadSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {
constexpr unsigned BankBase = 0xC000;
}  // namespace

std::string FixtureImage(const std::string& Name) {
  return std::string(NESDIS_FIXTURE_DIR) + "/" + Name + ".nes";
}

std::string ExpectedFile(const std::string& Name) {
  return ReadFileBytes(std::string(NESDIS_EXPECTED_DIR) + "/" + Name);
}

std::string ReadFileBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    // Not fatal: the test goes on with the empty string, so later comparisons may fail as well.
    ADD_FAILURE() << "cannot read " << Path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // A failed open leaves the stream failed and the write without effect, so this check catches
  // that too.
  if (!Out) throw std::runtime_error("cannot write " + Path.string());
}

std::string CrLfLines(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& Line : Lines) Text += Line + "\r\n";
  return Text;
}

std::string DataLines(const std::string& ImageBytes, unsigned From, unsigned To) {
  std::string Text;
  for (unsigned Address = From; Address <= To; ++Address) {
    // With the 16-byte iNES header, $C003 is byte 16 + 3 = 19; at() throws past the image's end.
    const auto Value =
        static_cast<unsigned char>(ImageBytes.at(InesHeaderBytes + Address - BankBase));
    char Line[16];
    std::snprintf(Line, sizeof Line, "\t.DB %02X\r\n", Value);
    Text += Line;
  }
  return Text;
}

void FolderTest::SetUp() {
  Previous = std::filesystem::current_path();
  std::filesystem::current_path(Folder);
}

void FolderTest::TearDown() {
  // Previous is still empty if SetUp could not read the current directory.
  if (Previous.empty()) return;
  std::filesystem::current_path(Previous);
}

std::string FolderTest::CopyFixture(const std::string& Name, const std::string& AsName) const {
  const std::filesystem::path Target = Folder / (AsName.empty() ? Name + ".nes" : AsName);
  std::filesystem::copy_file(FixtureImage(Name), Target,
                             std::filesystem::copy_options::overwrite_existing);
  return Target.string();
}
