/*
 * Carries out the Load and Save commands. LoadImage reads the cartridge, settles which bank to
 * use, places it in the CPU, traces it and then writes the listing that ListingText decodes from
 * the traced state. Refusals come back in the LoadResult, while file failures travel as
 * exceptions. ReadTextFile and SaveText handle text files without touching the workspace.
 */
#include "Commands.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {
constexpr Address ListingEnd = 0xFFFA;  // the vectors follow; they are listed only as operands

std::string NoSuchBankText(std::size_t Bank, std::size_t PrgCount) {
  return "No PRG bank " + std::to_string(Bank) + " (the image has " + std::to_string(PrgCount) +
         (PrgCount == 1 ? ", bank 0)" : ", banks 0-" + std::to_string(PrgCount - 1) + ")");
}
}  // namespace

// The cast makes bytes above 127, as in UTF-8 text, sort after "." too. A text ending in ")" gets
// no stop, since ")" sorts before ".".
std::string WithFullStop(const std::string& Text) {
  if (!Text.empty() && static_cast<unsigned char>(Text.back()) > '.') return Text + ".";
  return Text;
}

std::string BaseName(const std::string& Name) {
  const std::size_t Dot = Name.rfind('.');
  return Dot == std::string::npos ? std::string() : Name.substr(0, Dot + 1);
}

// The loop ends only because AppendInstruction moves Cpu.PC on, so the caller's PC is lost.
std::string ListingText(CPU6502& Cpu) {
  std::string Text;
  Text.reserve(16384 * 16);
  Cpu.PC = BankWindowBase;
  while (Cpu.PC < ListingEnd) {
    AppendInstruction(Cpu, DecodeMode::ListMode, Text, "\r\n");
  }
  return Text;
}

LoadResult LoadImage(Workspace& Work, const std::string& ImagePath,
                     const std::string& BlockFilePath, BankChoice Choice) {
  LoadResult Result;
  NES& Cartridge = Work.Cartridge;
  CPU6502& Cpu = Work.Cpu;
  const std::string Base = BaseName(ImagePath);

  RomHeader Header;
  if (!Cartridge.LoadRom(ImagePath, Header)) {
    Result.RomError = Cartridge.RomError;
    return Result;
  }
  // An image without program banks would leave slot 0 empty or holding an earlier image.
  if (Header.PrgCount == 0) {
    Cartridge.RomError = Result.RomError = "No PRG bank";
    return Result;
  }
  Result.PrgCount = Header.PrgCount;
  // Safe to subtract, as a count of 0 was refused above. With 8 banks Last gives 7, and Number 8
  // is refused below.
  Result.Bank = Choice.Last ? Result.PrgCount - 1 : Choice.Number;
  if (Result.Bank >= Result.PrgCount) {
    Cartridge.RomError = Result.RomError = NoSuchBankText(Result.Bank, Result.PrgCount);
    return Result;
  }
  Result.Accepted = true;

  Cpu.PlaceBank(*Cartridge.PrgBanks[Result.Bank]);
  // Must come before the listing: addresses the trace did not reach are listed as data.
  Result.Trace = TraceCode(Cpu, BlockFilePath);
  Result.BlockCount = Cpu.Blocks.BlockCount();

  Cpu.PC = BankWindowBase;
  Result.ListingPath = Base + "txt";
  TextFileWriter Listing(Result.ListingPath);
  Listing.Write(ListingText(Cpu));
  Listing.Close();
  return Result;
}

std::string ReadTextFile(const std::string& Path) {
  std::error_code Ignored;
  struct FileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
  };
  std::unique_ptr<std::FILE, FileCloser> File;
  // On Linux fopen opens a directory for reading and only the read fails, so directories are ruled
  // out first.
  if (!std::filesystem::is_directory(Path, Ignored)) File.reset(std::fopen(Path.c_str(), "rb"));
  if (!File) throw FileError("Cannot open file " + Path);

  std::string Text;
  char Buffer[65536];
  std::size_t Got = 0;
  while ((Got = std::fread(Buffer, 1, sizeof Buffer, File.get())) > 0) Text.append(Buffer, Got);
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  if (std::ferror(File.get())) throw IoError(IoCodeFromErrno(errno));
  return Text;
}

void SaveText(const std::string& Path, const std::string& Text) {
  std::string Content;
  Content.reserve(Text.size() + Text.size() / 8);
  std::size_t LineStart = 0;
  while (LineStart < Text.size()) {
    std::size_t LineEnd = Text.find('\n', LineStart);
    if (LineEnd == std::string::npos) LineEnd = Text.size();
    std::size_t ContentEnd = LineEnd;
    // The guard keeps an empty line from looking at the character before it.
    if (ContentEnd > LineStart && Text[ContentEnd - 1] == '\r') --ContentEnd;
    Content.append(Text, LineStart, ContentEnd - LineStart);
    Content += "\r\n";
    // "a\nb" becomes "a\r\nb\r\n"; a final line break adds no extra empty line.
    LineStart = LineEnd + 1;
  }

  // Held by pointer so that creating and writing can fail with different messages.
  std::unique_ptr<TextFileWriter> Writer;
  try {
    Writer = std::make_unique<TextFileWriter>(Path);
  } catch (const IoError&) {
    throw FileError("Cannot create file " + Path);
  }
  try {
    Writer->Write(Content);
    Writer->Close();
  } catch (const IoError&) {
    throw FileError("Failed to Save Stream");
  }
}
