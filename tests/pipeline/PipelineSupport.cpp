/*
 * Supplies the pipeline tests with files read byte for byte, small NES images built in memory, and
 * a temporary folder for each test. ImageBuilder lays out header, PRG and CHR once; Put and
 * Vectors then patch bytes by CPU address, with the same offset arithmetic DataLines uses to read
 * them. FolderTest makes its folder the working directory, so relative file names land there, and
 * TearDown goes back to the previous directory before deleting it.
 */
#include "PipelineSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {
constexpr std::size_t HeaderSize = 16;
constexpr std::size_t PrgBankBytes = 16384;
constexpr std::size_t ChrBankBytes = 8192;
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
    // Marks the test as failed without ending it; the caller carries on with an empty string.
    ADD_FAILURE() << "cannot read " << Path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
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
    // $C000 is the first byte after the header, so $C010 is read at 16 + $10 = offset 32; at()
    // throws beyond the image's end.
    const auto Value = static_cast<unsigned char>(ImageBytes.at(HeaderSize + Address - BankBase));
    char Line[16];
    std::snprintf(Line, sizeof Line, "\t.DB %02X\r\n", Value);
    Text += Line;
  }
  return Text;
}

ImageBuilder::ImageBuilder(int PrgCount, int ChrCount, std::uint8_t Fill) {
  Image = std::string("NES\x1A", 4);
  Image += static_cast<char>(PrgCount);
  Image += static_cast<char>(ChrCount);
  // Ten zeros after the 4 signature bytes and 2 counts fill the header to HeaderSize.
  Image.append(10, '\0');
  Image.append(static_cast<std::size_t>(PrgCount) * PrgBankBytes, static_cast<char>(Fill));
  Image.append(static_cast<std::size_t>(ChrCount) * ChrBankBytes, '\0');
}

// With two PRG banks, $C000-$FFFF still lands in the first one.
ImageBuilder& ImageBuilder::Put(unsigned Address, const std::vector<std::uint8_t>& Bytes) {
  for (std::size_t I = 0; I < Bytes.size(); ++I)
    Image.at(HeaderSize + Address - BankBase + I) = static_cast<char>(Bytes[I]);
  return *this;
}

ImageBuilder& ImageBuilder::Vectors(unsigned Nmi, unsigned Reset, unsigned Irq) {
  auto Low = [](unsigned Word) { return static_cast<std::uint8_t>(Word & 0xFF); };
  auto High = [](unsigned Word) { return static_cast<std::uint8_t>(Word >> 8); };
  // Low byte first: a Reset of $C123 is stored as 23 at $FFFC and C1 at $FFFD.
  return Put(0xFFFA, {Low(Nmi), High(Nmi), Low(Reset), High(Reset), Low(Irq), High(Irq)});
}

void FolderTest::SetUp() {
  std::string Template = (std::filesystem::temp_directory_path() / "nesdis-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in Template itself. On failure the assertion returns with Previous
  // still empty, which tells TearDown there is nothing to undo.
  ASSERT_NE(mkdtemp(Template.data()), nullptr);
  Folder = Template;
  Previous = std::filesystem::current_path();
  std::filesystem::current_path(Folder);
}

void FolderTest::TearDown() {
  if (Previous.empty()) return;
  std::filesystem::current_path(Previous);
  // With an error code, remove_all reports a failed cleanup there instead of throwing out of
  // TearDown.
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}

std::string FolderTest::CopyFixture(const std::string& Name, const std::string& AsName) const {
  const std::filesystem::path Target = Folder / (AsName.empty() ? Name + ".nes" : AsName);
  std::filesystem::copy_file(FixtureImage(Name), Target,
                             std::filesystem::copy_options::overwrite_existing);
  return Target.string();
}
