#pragma once
// What the user and their emulator know, read for a project: a code/data log becomes hints for
// the cartridge analysis, label files one table of names.
//
// Where each decision is made:
//   - which logged bytes start instructions, and which are never code: HintsOfLog
//   - which label file wins where two name the same address (the later one): ReadLabelFiles
//   - how large each file may be: a log as large as the image's PRG and CHR with Mesen 2's
//     header (LargestCodeDataLog), a label file MaxLabelFileSize; a larger one is refused by its
//     size, unread. Both are opened as the image is (InputFile.h): regular files only.

#include <cstdint>
#include <string>
#include <vector>

#include "CartridgeAnalysis.h"
#include "CodeDataLog.h"
#include "LabelFiles.h"

// Every run of bytes logged as code is decoded from its first byte, which becomes a place where
// code starts, and so does each instruction of the run after one that ends a walk (JMP, RTS,
// RTI, BRK, KIL): the log saw it run, reached from somewhere the analysis may not see (RAM, a
// table it did not find). The others are walked from there, and get no label of their own;
// each is marked as run, so that the walk goes on there even past a branch it believes always
// (or never) taken. Bytes logged as data and never as code are never walked as code.
AnalysisHints HintsOfLog(const PrgLog& Log, const std::vector<std::uint8_t>& Prg);

struct LogRead {
  AnalysisHints Hints;
  std::string Error;  // empty when the file was read; otherwise a sentence naming the file
};
// Reads the log at Path for an image of PrgBytes of PRG and ChrBytes of CHR ROM.
LogRead ReadLogHints(const std::string& Path, const std::vector<std::uint8_t>& Prg,
                     std::size_t ChrBytes);

// The most bytes a label file may have: room for a name and a comment on every byte of a
// 1 MB PRG (a million lines of Mesen's form take some 30 MB), and a bound on what a wrong file
// (a disk image, /dev/zero's like) can make the project read.
constexpr std::size_t MaxLabelFileSize = std::size_t{64} << 20;

struct LabelsRead {
  LabelTable Table;
  std::string Error;  // empty when every file was read; otherwise a sentence naming the file
};
// Reads each file as its name says (.mlb, <image>.N.nl, <image>.ram.nl), in order; where two
// files name one address, the later one's entry is kept.
LabelsRead ReadLabelFiles(const std::vector<std::string>& Paths);
