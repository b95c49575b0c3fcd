/*
 * Builds the ca65 source text of one PRG bank, along with the command that rebuilds it and the
 * path it goes to. Ca65Source loads the bank, names its labels and has BankLines produce the body,
 * which also gathers the RAM names in use. The header, the register definitions and the RAM
 * definitions are then put in front of that finished body. Text composed here already ends its
 * lines in CR LF; the body's bare LF is converted once, at the end.
 */
#include "Ca65Source.h"

#include <filesystem>
#include <string>
#include <vector>

#include "LoadRoles.h"
#include "NesRegisters.h"
#include "ProjectSource.h"
#include "RamNames.h"
#include "SourceText.h"

namespace {
constexpr std::size_t CodeColumn = 8;  // after a label of five characters and its colon
constexpr std::size_t CommentColumn = 32;
constexpr const char* LineEnd = "\r\n";
// Where $8000-$BFFF holds another bank than this one (LoadRoles.h).
constexpr const char* OtherBankNote = "another bank's address: not in this source";

// Lines as the source ends them.
std::string WithLineEnds(const std::string& Text) {
  // Expects bare LF: a CR already in Text is copied too, so a CR LF would come out as CR CR LF.
  // The extra sixteenth leaves room for the added CRs when lines average 16 characters or more;
  // shorter lines only cost a reallocation.
  std::string Out;
  Out.reserve(Text.size() + Text.size() / 16);
  for (const char C : Text) {
    if (C == '\n')
      Out += LineEnd;
    else
      Out += C;
  }
  return Out;
}

void Define(std::string& Out, const std::string& Name, unsigned At) {
  std::string Line = Name;
  PadTo(Line, 12);
  Out += Line + "= " + Hex4(At) + LineEnd;
}

// The names a RAM name may not take.
std::vector<std::string> RegisterNames(const PrgLayout& Layout) {
  // Has to cover each register name that WriteHeader and WriteBoardRegisters define, since a RAM
  // name equal to one of them would define the same symbol twice.
  std::vector<std::string> Names;
  for (const NesRegister& Register : NesRegisters) Names.emplace_back(Register.Name);
  for (const MapperRegister& Register : Layout.Row->Registers) Names.emplace_back(Register.Name);
  return Names;
}

void WriteHeader(std::string& Out, const Ca65SourceTitle& Title) {
  const std::string Lines[] = {
      "; " + CommentText(Title.ImageName) + ", PRG bank " + std::to_string(Title.Bank) + " of " +
          std::to_string(Title.PrgCount) + ", at $C000-$FFFF: instructions where nesdis",
      // clang-format off
      "; traced code, data rows elsewhere. Every operand into the bank is a label, so that code",
      "; can be added or taken out. Undocumented opcodes that ca65 has no name for are .byte",
      "; rows with the instruction in a comment. Rebuild the bank's 16384 bytes with",
      ";",
      // clang-format on
      ";     " + CommentText(RebuildCommand(Title.SourceName)),
      "",
      std::string(CodeColumn, ' ') + ".setcpu \"6502X\"",
      "",
      "; NES registers",
  };
  for (const std::string& Line : Lines) Out += Line + LineEnd;
  for (const NesRegister& Register : NesRegisters) Define(Out, Register.Name, Register.At);
  Out += LineEnd;
}

// The board's registers, where the source writes to them.
void WriteBoardRegisters(std::string& Out, const PrgLayout& Layout) {
  // Without registers the heading and its blank line are left out as well.
  if (Layout.Row->Registers.empty()) return;
  Out += std::string("; ") + Layout.Row->Name +
         " registers: a write anywhere in a register's range reaches it" + LineEnd;
  for (const MapperRegister& Register : Layout.Row->Registers)
    Define(Out, Register.Name, Register.At);
  Out += LineEnd;
}
}  // namespace

std::vector<std::string> RebuildWords(const std::string& SourceName) {
  return {"cl65", "-t", "none", "--start-addr", "0xC000", "-o", "bank.bin", SourceName};
}

std::string RebuildCommand(const std::string& SourceName) {
  std::string Line;
  for (const std::string& Word : RebuildWords(SourceName)) {
    if (!Line.empty()) Line += ' ';
    Line += Word;
  }
  return Line;
}

std::string Ca65Source(const TraceState& Cpu, const Ca65SourceTitle& Title, bool Addresses) {
  LoadedBank Bank = LoadedBankOf(Cpu, Title.Mapper, Title.PrgCount);
  // Has to come before Labels, which is built from the analysis named here.
  NameLabels(Bank.Analysis, Bank.Layout);
  const ProjectLabels Labels(Bank.Layout, Bank.Analysis, Bank.Finds);
  RamNames Ram({}, RegisterNames(Bank.Layout));
  SourceForm Form{CodeColumn, CommentColumn, OtherBankNote};
  Form.Addresses = Addresses;
  const std::string Body = BankLines(Bank.Image, Bank.Layout, Bank.Analysis, Labels, 0, Ram, Form);
  std::string Out;
  WriteHeader(Out, Title);
  WriteBoardRegisters(Out, Bank.Layout);
  // The names of the RAM the body used, each defined once: written before the body, after it.
  if (const std::vector<std::string> Lines = Ram.Definitions(); !Lines.empty()) {
    Out += std::string("; RAM the code uses") + LineEnd;
    for (const std::string& Line : Lines) Out += Line + LineEnd;
    Out += LineEnd;
  }
  // Only the body is converted; passing Out through as well would double its CRs.
  return Out + WithLineEnds(Body);
}

std::string Ca65SourcePath(const std::string& ImagePath) {
  std::filesystem::path Path(ImagePath);
  // "game.nes" becomes "game.s", "game" also "game.s", and "game.s" becomes "game.s.s". A name
  // such as ".nes" counts as having no extension, so it gives ".nes.s".
  if (!Path.has_extension() || Path.extension() == ".s") return ImagePath + ".s";
  return Path.replace_extension(".s").string();
}
