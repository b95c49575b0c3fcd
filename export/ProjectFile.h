#pragma once
// The project file, DIR/nesdis.toml: how a project was made (the image, by its path and
// SHA-256, and the options that change what is written) and what its user knows better than
// the code shows (the hints), in TOML the user edits. A rerun of the folder alone reads it back.
//
// Where each decision is made:
//   - the file's form, its tables and keys, and the order it is written in: ProjectFileText
//     (the comment at its head says what each hint table means);
//   - what a file may hold, each value's type and range that needs no image (a bank is a whole
//     number from 0, an address one of $0000-$FFFF), and no key it does not know:
//     ReadProjectFile, which names the file, line and column of the first fault; where a
//     character beyond ASCII may stand (TomlCharacters.h, around a fault of toml++ 3.3);
//   - what a hint means for the image (its bank within the PRG, its address in the bank's
//     window): ProjectHints.h.
// A hint's Place is where the file holds it, for the messages; it is no part of the hint.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Line and column (from 1) of a hint in the file it was read from; 0 for one made otherwise.
// Two hints that say the same are equal wherever they stand.
struct FilePlace {
  std::uint32_t Line = 0;
  std::uint32_t Column = 0;
  friend bool operator==(const FilePlace&, const FilePlace&) { return true; }
};

// Code starts at Address of Bank (walked as an entry knowing nothing).
struct CodeHint {
  std::size_t Bank = 0;
  unsigned Address = 0;
  FilePlace Place;
  friend bool operator==(const CodeHint&, const CodeHint&) = default;
};

// The bytes from Address to Last of Bank (inclusive) are data, never walked as code, written as
// Kind says: rows of bytes; a table of addresses (.word rows of labels, where each word leads
// into ROM whose bank is known; rows of bytes otherwise); rows of strings, through the
// project's character table where it has one; .word rows of numbers.
enum class DataKind : std::uint8_t { Bytes, Addresses, Text, Words };
struct DataHint {
  std::size_t Bank = 0;
  unsigned Address = 0;
  unsigned Last = 0;
  DataKind Kind = DataKind::Bytes;
  FilePlace Place;
  friend bool operator==(const DataHint&, const DataHint&) = default;
};

// A table of Count addresses at Address of Bank, each entry Stride bytes with the address's low
// byte at Low and its high byte after it, and the bank of its target at BankByte (a bank-call
// table), or the bank TargetBank; neither: the bank the address leads to from Bank. With Code
// the targets are entries of the code; with Rts each holds its target minus one.
struct TableHint {
  std::size_t Bank = 0;
  unsigned Address = 0;
  std::size_t Count = 0;
  std::size_t Stride = 2;
  std::size_t Low = 0;
  std::optional<std::size_t> BankByte;
  std::optional<std::size_t> TargetBank;
  bool Code = true;
  bool Rts = false;
  FilePlace Place;
  friend bool operator==(const TableHint&, const TableHint&) = default;
};

// The routine at Address of Bank takes the bytes after the JSR that calls it.
enum class InlineKind : std::uint8_t { ZeroTerminated, FixedCount, CountFirst };
struct InlineHint {
  std::size_t Bank = 0;
  unsigned Address = 0;
  InlineKind Kind = InlineKind::ZeroTerminated;
  std::size_t Count = 0;  // FixedCount's
  FilePlace Place;
  friend bool operator==(const InlineHint&, const InlineHint&) = default;
};

// A call or jump to Target, in a switched window, reaches TargetBank; or, with SiteBank, the
// one call or jump at Site of SiteBank does, whatever the code stored to the board.
struct CallHint {
  unsigned Target = 0;
  std::optional<std::size_t> SiteBank;
  unsigned Site = 0;
  std::size_t TargetBank = 0;
  FilePlace Place;
  friend bool operator==(const CallHint&, const CallHint&) = default;
};

// Bank runs in the window at Window.
struct HomeHint {
  std::size_t Bank = 0;
  unsigned Window = 0;
  FilePlace Place;
  friend bool operator==(const HomeHint&, const HomeHint&) = default;
};

// A name and comment at Address of Bank, or, without a bank, of RAM (Address below $0800, or a
// cartridge's RAM at $6000-$7FFF).
struct NameHint {
  std::optional<std::size_t> Bank;
  unsigned Address = 0;
  std::string Name;
  std::string Comment;
  FilePlace Place;
  friend bool operator==(const NameHint&, const NameHint&) = default;
};

struct ProjectHints {
  std::vector<CodeHint> Code;
  std::vector<DataHint> Data;
  std::vector<TableHint> Tables;
  std::vector<InlineHint> Inline;
  std::vector<CallHint> Calls;
  std::vector<HomeHint> Homes;
  std::vector<NameHint> Names;
  std::string TextTable;  // the character table's path ([text] table), as recorded; or empty
  FilePlace TextTablePlace;
  friend bool operator==(const ProjectHints&, const ProjectHints&) = default;
  bool Empty() const { return *this == ProjectHints{}; }
};

struct ProjectSettings {
  std::string Image;        // the image's path, relative to the project folder where it can be
                            // (empty in a file written by hand without one)
  std::string Sha256;       // of the whole image file, 64 lower-case hex digits; or empty
                            // (a file written by hand: not checked)
  std::string CodeDataLog;  // as the image's path, or empty
  std::vector<std::string> Labels;  // as the image's path
  bool Addresses = false;
  bool Report = false;
  ProjectHints Hints;
  friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

// The file's name in the project folder.
constexpr const char* ProjectFileName = "nesdis.toml";

struct ProjectFileRead {
  ProjectSettings Settings;
  std::string Error;  // empty when read; otherwise "FILE:LINE:COLUMN: what is wrong"
};
// Reads Text, the file at Path (named in the error).
ProjectFileRead ReadProjectFile(std::string_view Text, const std::string& Path);

// The file, in a fixed order: the comment head, [image], [options], [text], then each hint
// table in the order of ProjectHints, each row as it was given.
std::string ProjectFileText(const ProjectSettings& Settings);

// "FILE:LINE:COLUMN: Message", for a fault the file's reader or a hint's meaning finds.
std::string PlaceMessage(const std::string& Path, const FilePlace& Place,
                         const std::string& Message);
