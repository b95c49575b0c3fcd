#include "Commands.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {
constexpr Address ListingEnd = 0xFFFA;  // the vectors follow; they are listed only as operands
}

std::string BaseName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot + 1);
}

std::string ListingText(CPU6502& cpu) {
  std::string text;
  text.reserve(16384 * 16);
  std::string line;
  cpu.PC = BankWindowBase;
  while (cpu.PC < ListingEnd) {
    DecodeInstruction(cpu, DecodeMode::ListMode, line);
    text += line;
    text += "\r\n";
  }
  return text;
}

LoadResult LoadImage(Workspace& workspace, const std::string& imagePath,
                     const std::string& blockFilePath) {
  LoadResult result;
  NES& cartridge = workspace.Cartridge;
  CPU6502& cpu = workspace.Cpu;
  const std::string base = BaseName(imagePath);

  RomHeader header;
  if (!cartridge.LoadRom(imagePath, header)) {
    result.RomError = cartridge.RomError;
    return result;
  }
  // An image without program banks would leave slot 0 empty or holding an earlier image.
  if (header.PrgCount == 0) {
    cartridge.RomError = result.RomError = "No PRG bank";
    return result;
  }
  result.Accepted = true;

  cpu.PlaceBank(*cartridge.PrgBanks[0]);
  result.Trace = TraceCode(cpu, blockFilePath);
  result.BlockCount = cpu.Blocks.BlockCount();

  cpu.PC = BankWindowBase;
  result.ListingPath = base + "txt";
  TextFileWriter listing(result.ListingPath);
  listing.Write(ListingText(cpu));
  listing.Close();
  return result;
}

std::string ReadTextFile(const std::string& path) {
  std::error_code ignored;
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file;
  if (!std::filesystem::is_directory(path, ignored)) file.reset(std::fopen(path.c_str(), "rb"));
  if (!file) throw FileError("Cannot open file " + path);

  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  if (std::ferror(file.get())) throw IoError(IoCodeFromErrno(errno));
  return text;
}

void SaveText(const std::string& path, const std::string& text) {
  std::string content;
  content.reserve(text.size() + text.size() / 8);
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::size_t contentEnd = lineEnd;
    if (contentEnd > lineStart && text[contentEnd - 1] == '\r') --contentEnd;
    content.append(text, lineStart, contentEnd - lineStart);
    content += "\r\n";
    lineStart = lineEnd + 1;
  }

  std::unique_ptr<TextFileWriter> writer;
  try {
    writer = std::make_unique<TextFileWriter>(path);
  } catch (const IoError&) {
    throw FileError("Cannot create file " + path);
  }
  try {
    writer->Write(content);
    writer->Close();
  } catch (const IoError&) {
    throw FileError("Failed to Save Stream");
  }
}
