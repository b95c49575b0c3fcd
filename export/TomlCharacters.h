#pragma once
// toml++ 3.3's test for non-ASCII whitespace reaches a point its authors took for unreachable
// (undefined behaviour) for many characters beyond ASCII (U+00A1-U+0499, most of U+2C7E-U+3077,
// U+FB36-U+FEFE: accented Latin, Cyrillic, kana) wherever it skips whitespace or reads a key, and
// after a backslash in a multi-line string. TOML allows such characters only in strings and
// comments anyway, so they are let through only where the parser never tests them: in a
// comment, and in a one-line string that is a value (in an array too). Anywhere else is a fault
// of the file, told here before the parser sees it.
//
// Where each decision is made (TomlCharacters.cpp): where a value's token begins (after "=",
// "[" or "," of an array, only blanks between), what a comment and a string are.

#include <optional>
#include <string>
#include <string_view>

#include "ProjectFile.h"

// The place of the first character beyond ASCII the parser would test, or none.
std::optional<FilePlace> MisplacedBeyondAscii(std::string_view Text);

// Text with each character beyond ASCII as one "x": where those stand only in comments and
// string values, the same document for the parser's every rule, its faults at the same lines
// and columns. The parser reads it first, so that it reads the text itself only once the text
// is known to be well formed, and never goes looking past a fault into characters beyond ASCII.
std::string AsciiStandIns(std::string_view Text);
