// The ca65 source of one bank, as nesdis-cli --ca65 writes it after a Load: the first 16384
// bytes of the input (padded with zeros) are the image's one PRG bank. The source's lines all
// end in CR LF; every label is defined once and every label an operand names is defined; and no
// instruction names an address in ROM by its number unless a comment on its line says why (the
// bank is the image's only one, so all of $8000-$FFFF is it).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Ca65Source.h"
#include "Commands.h"
#include "FuzzSupport.h"
#include "InesImage.h"

namespace {
bool IsHex(const std::string& Text) {
  return !Text.empty() && Text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The generated labels (L and four hex digits) a piece of text names.
std::vector<std::string> LabelsNamed(const std::string& Text) {
  std::vector<std::string> Found;
  for (std::size_t At = 0; At + 5 <= Text.size(); ++At) {
    const bool Starts =
        At == 0 || !(std::isalnum(static_cast<unsigned char>(Text[At - 1])) || Text[At - 1] == '_');
    const bool Ends =
        At + 5 == Text.size() ||
        !(std::isalnum(static_cast<unsigned char>(Text[At + 5])) || Text[At + 5] == '_');
    if (Text[At] == 'L' && Starts && Ends && IsHex(Text.substr(At + 1, 4)))
      Found.push_back(Text.substr(At, 5));
  }
  return Found;
}

void CheckSource(const std::string& Source) {
  Require(Source.size() >= 2 && Source.ends_with("\r\n"), "the source does not end a line");
  std::vector<std::string> Lines;
  for (std::size_t Start = 0; Start < Source.size();) {
    const std::size_t End = Source.find("\r\n", Start);
    Require(End != std::string::npos, "a line without CR LF");
    Lines.push_back(Source.substr(Start, End - Start));
    Require(Lines.back().find_first_of("\r\n") == std::string::npos, "a lone CR or LF");
    Start = End + 2;
  }
  std::set<std::string> Defined;
  std::vector<std::string> Used;
  for (const std::string& Line : Lines) {
    if (Line.empty() || Line[0] == ';') continue;
    std::string Statement = Line;
    if (Line[0] != ' ') {
      const std::size_t Assign = Line.find(" := * + ");
      const std::size_t Colon = Line.find(':');
      if (Assign == std::string::npos && Colon == std::string::npos) continue;  // NAME = $2000
      const std::string Name = Line.substr(0, Assign != std::string::npos ? Assign : Colon);
      if (Name.size() == 5 && Name[0] == 'L')
        Require(Defined.insert(Name).second, "a label is defined twice");
      if (Assign != std::string::npos) continue;
      Statement = Line.substr(Colon + 1);
    }
    // Text rows hold anything: their quoted bytes are neither names nor a comment's start.
    bool Quoted = false;
    bool Commented = false;
    for (std::size_t At = 0; At < Statement.size() && !Commented; ++At) {
      if (Statement[At] == '"')
        Quoted = !Quoted;
      else if (Quoted)
        Statement[At] = ' ';
      else if (Statement[At] == ';')
        Commented = true;
      if (Commented) Statement.resize(At);
    }
    for (const std::string& Name : LabelsNamed(Statement)) Used.push_back(Name);
    // An instruction's operand: its first token after the mnemonic, without # ( and a:.
    const std::size_t First = Statement.find_first_not_of(' ');
    if (First == std::string::npos || Statement[First] == '.') continue;
    const std::size_t Space = Statement.find(' ', First);
    if (Space == std::string::npos) continue;
    std::string Operand = Statement.substr(Space + 1);
    for (const std::string Head : {"#", "(", "a:"})
      if (Operand.starts_with(Head)) Operand = Operand.substr(Head.size());
    if (Operand.size() >= 5 && Operand[0] == '$' && IsHex(Operand.substr(1, 4)) &&
        std::stoul(Operand.substr(1, 4), nullptr, 16) >= 0x8000)
      Require(Commented, "an operand into ROM is a bare number");
  }
  for (const std::string& Name : Used)
    Require(Defined.count(Name) != 0, "a label is used but not defined");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  ImageData Prg(Data, Data + std::min(Size, PrgBankSize));
  Prg.resize(PrgBankSize, 0);
  const std::filesystem::path ImagePath = ScratchDir() / "image.nes";
  const ImageData Image = InesImage::WithParts(1, 0, {Prg}).Bytes();
  WriteWholeFile(ImagePath, Image.data(), Image.size());
  const auto Work = std::make_unique<Workspace>();
  const LoadResult Result = LoadImage(*Work, ImagePath.string(), (ScratchDir() / "1.txt").string());
  Require(Result.Accepted, "a one-bank image was refused");
  CheckSource(Ca65Source(Work->Trace, {"image.nes", 0, 1, 0, "image.s"}));
  return 0;
}
