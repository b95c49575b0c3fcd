#include "SourceEdits.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {
namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

// Every line gets a newline, so text that lacked a final one gains it.
std::string Joined(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& Line : Lines) Text += Line + "\n";
  return Text;
}

// A line of a bank's source taken apart: the label column, the statement, whether a comment
// follows it.
struct SourceLine {
  std::string Label;      // "LC123" for "LC123:", or the name of "Name := * + N"
  std::string Statement;  // without the comment, trimmed
  bool Commented = false;
  std::size_t StatementAt = 0;  // column of the statement in the line
};

// Strips spaces only; text of nothing but spaces comes back empty.
std::string Trimmed(const std::string& Text) {
  const auto First = Text.find_first_not_of(' ');
  if (First == std::string::npos) return {};
  return Text.substr(First, Text.find_last_not_of(' ') - First + 1);
}

SourceLine Parse(const std::string& Line) {
  SourceLine Parsed;
  std::string Rest = Line;
  if (!Line.empty() && Line[0] != ' ' && Line[0] != ';' && Line[0] != '.') {
    const auto Colon = Line.find(':');
    const auto Assign = Line.find(" := ");
    // Tested before the cut at the colon, because ":=" holds a colon too. The statement stays
    // empty, so such a line later counts as zero bytes.
    if (Assign != std::string::npos) {
      Parsed.Label = Line.substr(0, Assign);
      return Parsed;
    }
    Parsed.Label = Line.substr(0, Colon);
    // With no colon, as in "NAME = $2000", Colon + 1 wraps to 0: the whole line is the statement,
    // and StatementAt stays 0.
    Rest = Line.substr(Colon + 1);
    Parsed.StatementAt = Colon + 1;
  }
  // A semicolon inside quotes is text and must not end the statement.
  bool Quoted = false;
  std::size_t End = Rest.size();
  for (std::size_t Index = 0; Index < Rest.size(); ++Index) {
    if (Rest[Index] == '"') Quoted = !Quoted;
    if (Rest[Index] == ';' && !Quoted) {
      End = Index;
      Parsed.Commented = true;
      break;
    }
  }
  const auto First = Rest.find_first_not_of(' ');
  // In "LC123:  .byte $01" the colon is at 5, so the count starts at 6 and two spaces bring it to
  // column 8.
  if (First != std::string::npos && First < End) Parsed.StatementAt += First;
  Parsed.Statement = Trimmed(Rest.substr(0, End));
  return Parsed;
}

bool StartsWith(const std::string& Text, const std::string& Head) {
  return Text.rfind(Head, 0) == 0;
}

// The items of a directive's list, split at commas outside quotes.
std::vector<std::string> Items(const std::string& List) {
  std::vector<std::string> Found(1);
  bool Quoted = false;
  for (const char C : List) {
    if (C == '"') Quoted = !Quoted;
    if (C == ',' && !Quoted)
      Found.emplace_back();
    else
      Found.back() += C;
  }
  for (std::string& Each : Found) Each = Trimmed(Each);
  return Found;
}

// Hexadecimal after "$", otherwise decimal; std::stoul throws on text that is neither.
unsigned Number(const std::string& Text) {
  return StartsWith(Text, "$") ? static_cast<unsigned>(std::stoul(Text.substr(1), nullptr, 16))
                               : static_cast<unsigned>(std::stoul(Text));
}

// A data line's bytes: each a value, or -1 where the row gives no single byte (text, labels).
// nullopt for a line that is no data (an instruction); empty for a line of no bytes.
std::optional<std::vector<int>> DataBytes(const SourceLine& Line) {
  const std::string& Text = Line.Statement;
  // No bytes either: a single bank's head (.setcpu, the registers' "NAME = $2000").
  if (Text.empty() || StartsWith(Text, ".segment") || StartsWith(Text, ".setcpu") ||
      Text.find(" = ") != std::string::npos)
    return std::vector<int>{};
  const auto Space = Text.find(' ');
  const std::string Directive = Text.substr(0, Space);
  const std::string List = Space == std::string::npos ? "" : Text.substr(Space + 1);
  std::vector<int> Bytes;
  if (Directive == ".byte") {
    for (const std::string& Item : Items(List)) {
      if (StartsWith(Item, "\""))
        Bytes.insert(Bytes.end(), Item.size() - 2, -1);
      else if (StartsWith(Item, "$") && Item.size() == 3)
        Bytes.push_back(static_cast<int>(Number(Item)));
      else
        Bytes.push_back(-1);
    }
  } else if (Directive == ".word") {
    Bytes.assign(Items(List).size() * 2, -1);
  } else if (Directive == ".lobytes" || Directive == ".hibytes") {
    Bytes.assign(Items(List).size(), -1);
  } else if (Directive == ".res") {
    const auto Parts = Items(List);
    Bytes.assign(Number(Parts[0]), Parts.size() > 1 ? static_cast<int>(Number(Parts[1])) : 0);
  } else {
    return std::nullopt;
  }
  return Bytes;
}

// The line with its statement's byte list replaced by Bytes (all of them plain values).
std::string Rewritten(const std::string& Line, const SourceLine& Parsed,
                      const std::vector<int>& Bytes) {
  std::string Head = Line.substr(0, Parsed.StatementAt);
  const auto Hex = [](int Value) {
    char Digits[8];
    std::snprintf(Digits, sizeof Digits, "$%02X", static_cast<unsigned>(Value));
    return std::string(Digits);
  };
  if (StartsWith(Parsed.Statement, ".res"))
    return Head + ".res " + std::to_string(Bytes.size()) + ", " + Hex(Bytes[0]);
  std::string Text = Head + ".byte ";
  for (std::size_t Index = 0; Index < Bytes.size(); ++Index)
    Text += (Index ? "," : "") + Hex(Bytes[Index]);
  return Text;
}
}  // namespace

// Returns a reference into Files, so a change to it is a change to the project that gets built. An
// unknown name throws.
std::string& MadeProject::Source(const std::string& Name) {
  for (ProjectFile& File : Files.Files)
    if (File.Name == Name) return File.Bytes;
  throw std::out_of_range(Name);
}

std::optional<MadeProject> ProjectOf(const fs::path& Image) {
  MadeProject Made;
  std::string Refusal;
  if (!LoadCartridge(Image.string(), Made.Image, Refusal)) return std::nullopt;
  Made.Layout = LayoutOf(Made.Image.Header);
  Made.Analysed = AnalyseWithPointers(Made.Image, Made.Layout);
  Made.Files = MakeProject(Made.Image, Made.Layout, Made.Analysed.Analysis,
                           Image.filename().string(), Made.Analysed.Finds);
  return Made;
}

// Tells a number from a label by its text: "$8123,x" passes, while "$10,x" fails because its four
// characters after "$" include a comma. Only uppercase hex digits match.
RomNumbers ScanRomNumbers(const std::string& Source) {
  RomNumbers Found;
  for (const std::string& Line : LinesOf(Source)) {
    const SourceLine Parsed = Parse(Line);
    if (Parsed.Statement.empty() || Parsed.Statement[0] == '.') continue;
    const auto Space = Parsed.Statement.find(' ');
    if (Space == std::string::npos) continue;
    std::string Operand = Parsed.Statement.substr(Space + 1);
    // Each prefix is stripped at most once, in this order.
    for (const std::string Head : {"#", "(", "a:"})
      if (StartsWith(Operand, Head)) Operand = Operand.substr(Head.size());
    if (!StartsWith(Operand, "$") || Operand.size() < 5 ||
        Operand.substr(1, 4).find_first_not_of("0123456789ABCDEF") != std::string::npos)
      continue;
    if (Number(Operand.substr(0, 5)) < 0x8000) continue;
    if (Parsed.Commented) {
      ++Found.Explained;
    } else {
      ++Found.Bare;
      Found.BareLines.push_back(Line);
    }
  }
  return Found;
}

namespace {
// Backward from the bank's end over data rows to the last run of Padding equal bytes, taken out
// of their rows; RemoveAt is where the run began. False, with Lines as they were, without one.
bool TakeFromLastRun(std::vector<std::string>& Lines, const std::vector<SourceLine>& Parsed,
                     std::size_t First, std::size_t BankSize, std::size_t& RemoveAt) {
  std::size_t End = BankSize;
  std::vector<std::pair<std::size_t, std::size_t>> Run;  // line, byte index
  int Value = -1;
  for (std::size_t Index = Lines.size(); Index-- > First && Run.size() < Padding;) {
    const auto Bytes = DataBytes(Parsed[Index]);
    if (!Bytes) break;
    End -= Bytes->size();
    for (std::size_t Byte = Bytes->size(); Byte-- > 0 && Run.size() < Padding;) {
      const int Each = (*Bytes)[Byte];
      const bool Labelled = Byte == 0 && !Parsed[Index].Label.empty();
      if (Each < 0 || Labelled || Each != Value) Run.clear();
      Value = Labelled ? -1 : Each;
      if (Each >= 0 && !Labelled) Run.emplace_back(Index, Byte);
      if (Run.size() == Padding) RemoveAt = End + Byte;
    }
  }
  if (Run.size() < Padding) return false;

  for (auto Each = Run.begin(); Each != Run.end();) {
    const std::size_t Index = Each->first;
    std::vector<int> Bytes = *DataBytes(Parsed[Index]);
    const std::size_t Last = Each->second;  // the run holds a stretch of each row it spans
    std::size_t FirstByte = Last;
    for (; Each != Run.end() && Each->first == Index; ++Each) FirstByte = Each->second;
    Bytes.erase(Bytes.begin() + static_cast<std::ptrdiff_t>(FirstByte),
                Bytes.begin() + static_cast<std::ptrdiff_t>(Last + 1));
    Lines[Index] = Bytes.empty() ? std::string() : Rewritten(Lines[Index], Parsed[Index], Bytes);
  }
  return true;
}
}  // namespace

BankEdit EditBank(const std::string& Source, std::size_t BankSize, const BankEnding& Ending) {
  std::vector<std::string> Lines = LinesOf(Source);
  std::vector<SourceLine> Parsed;
  for (const std::string& Line : Lines) Parsed.push_back(Parse(Line));
  BankEdit Edit;
  Edit.Source = Source;

  // Forward to the first instruction; it and the lines that belong to it move.
  std::size_t Offset = 0;
  std::size_t Group = 0;
  std::size_t First = Lines.size();
  for (std::size_t Index = 0; Index < Lines.size(); ++Index) {
    const auto Bytes = DataBytes(Parsed[Index]);
    if (!Bytes) {
      First = Index;
      break;
    }
    if (!Bytes->empty() || StartsWith(Parsed[Index].Statement, ".segment")) Group = Index + 1;
    Offset += Bytes->size();
  }
  if (First == Lines.size()) return Edit;
  Edit.InsertAt = Offset;

  if (Ending.Fill) {  // ld65 fills the bank's end: what the padding takes comes from there
    if (Ending.Free < Padding || Ending.FreeFrom < Edit.InsertAt) return Edit;
    Edit.RemoveAt = Ending.FreeFrom;
  } else {
    std::size_t RemoveAt = 0;
    if (!TakeFromLastRun(Lines, Parsed, First, BankSize, RemoveAt) || RemoveAt < Edit.InsertAt)
      return Edit;
    Edit.RemoveAt = RemoveAt;
  }
  Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(Group),
               "                .res " + std::to_string(Padding) + ", $EA   ; inserted");
  Edit.Fits = true;
  Edit.Source = Joined(Lines);
  return Edit;
}

namespace {
// Runs Command in Folder; what it left in Built, or an empty string with its words in Output.
std::string Built(const fs::path& Folder, const std::string& Command, const std::string& Built,
                  std::string& Output) {
  const std::string InFolder = "cd '" + Folder.string() + "' && " + Command;
  FILE* Pipe = popen(InFolder.c_str(), "r");
  if (Pipe == nullptr) return {};
  char Chunk[512];
  for (std::size_t Got; (Got = std::fread(Chunk, 1, sizeof Chunk, Pipe)) > 0;)
    Output.append(Chunk, Got);
  if (pclose(Pipe) != 0) return {};
  std::ifstream In(Folder / Built, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
}  // namespace

std::string BuildFiles(const Project& Files, const fs::path& Folder, std::string& Output) {
  fs::create_directories(Folder);
  for (const ProjectFile& File : Files.Files) {
    std::ofstream Out(Folder / File.Name, std::ios::binary);
    Out << File.Bytes;
  }
  return Built(Folder, "ca65 -o main.o main.s 2>&1 && ld65 -C link.cfg -o built.nes main.o 2>&1",
               "built.nes", Output);
}

std::string BuildBank(const std::string& Source, const fs::path& Folder, std::string& Output) {
  fs::create_directories(Folder);
  std::ofstream(Folder / "bank.s", std::ios::binary) << Source;
  return Built(Folder, "cl65 -t none --start-addr 0xC000 -o bank.bin bank.s 2>&1", "bank.bin",
               Output);
}
