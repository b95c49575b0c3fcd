#pragma once
// A ca65 project of a whole cartridge: the files, made in memory from the cartridge and its
// analysis (MakeProject), put into a folder (WriteProject), and built back into the image with
// ca65 and ld65 as its Makefile does (BuildProject, for --verify).
//
// Where each decision is made: the file set and their texts in Project.cpp (main.s with the
// header, registers.inc, link.cfg, Makefile, README.md, the extracted .bin files, the code/data
// log in ProjectCdl.cpp); the banks' sources in ProjectSource.cpp, the segments that keep code at
// a fixed address (the vectors there, the rest in FixedPlaces.cpp); which folders may be written
// (ProjectFolder.cpp: new, empty, or holding only what an earlier run wrote, listed in its
// manifest, ProjectManifest.h) and which of those files the user changed, so that a rerun keeps
// them; the build in ProjectBuild.cpp.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "CartridgeAnalysis.h"
#include "LabelFiles.h"
#include "Pointers.h"
#include "ProjectHints.h"
#include "ProjectSource.h"
#include "RoundTrip.h"

struct ProjectFile {
  std::string Name;   // in the project folder
  std::string Bytes;  // written as given
};

struct Project {
  std::string Name;          // the image's file name without extension: make builds Name.nes
  std::string LayoutNote;    // how the PRG is wired, said as an assumption for an unknown mapper
  std::string IgnoredNames;  // the user's names that lie outside the image, in a note; or empty
  std::vector<ProjectFile> Files;
  std::size_t CodeBytes = 0;  // PRG bytes inside instructions the analysis found
  std::size_t DataBytes = 0;  // PRG bytes read as data
  // Per vector, NMI, RESET and IRQ: its target's name, or the word's address where the bank
  // it names is not known (NameVectorTargets); empty without vectors.
  std::vector<std::string> VectorTargets;
  std::vector<BankEnding> Endings;  // per bank, how its source ends (ProjectSource.h)
};

// The file a manifest of the tool's own files is kept in, in the project folder.
constexpr const char* ManifestName = ".nesdis-project";

// ImageName is the image's file name (a path is fine: only its last part counts). Finds are
// the addresses the code builds (analysis/Pointers.h), written as labels. Names are the user's
// (label files): they take the place of generated names of PRG labels and RAM, and with the
// generated ones they are written out again as <Name>.mlb and FCEUX's <Name>.nes.N.nl files;
// those outside the image are left out (LabelPlaces.h) and named in IgnoredNames. The analysis
// is taken as the project's own copy, its map's labels named (NameLabels), the vectors'
// targets Reset, Nmi and Irq. With Addresses each line's comment gives its CPU address and bytes.
// Each of Hinted's notes is a comment line before the item that holds its byte, and its text is
// written as strings (the project file's hints).
Project MakeProject(const Cartridge& Image, const PrgLayout& Layout, CartridgeAnalysis Analysis,
                    const std::string& ImageName, const PointerFinds& Finds = {},
                    const LabelTable& Names = {}, bool Addresses = false,
                    const SourceHints& Hinted = {});

// The code/data log, FCEUX's format: one byte per PRG byte (bit 0: part of an instruction the
// analysis found, bit 1: read as data), then one zero byte per CHR byte.
std::string CodeDataLog(const CartridgeAnalysis& Analysis, std::size_t ChrSize);

// What keeps a project from being written: the folder's fault, told in a sentence.
class ProjectRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a rerun found changed by the user since nesdis wrote it, and kept as it is.
struct KeptFile {
  std::string Name;
  bool Unsure = false;  // an earlier version wrote it without a digest: it may be unchanged
};
struct FolderWrite {
  std::vector<KeptFile> Kept;  // files of this project: the new version is beside each
  std::vector<KeptFile> Left;  // files of an earlier run this one does not write
};

// Where the new version of a file the user changed goes: "prg03.s.new".
std::string NewVersionName(const std::string& Name);

// Creates Folder if it is missing and writes the project's files into it (each whole, through
// the file writer), with the manifest. Refuses (ProjectRefused) a folder that holds anything
// the tool did not write, and a folder where one of those files (the manifest too) would be the
// image, under whatever name (ImageGuard.h: "The project file p/main.s is the image itself;
// writing it would destroy the image"). Over an earlier run's folder, a file that still holds
// what nesdis wrote is replaced, or removed when this project has no such file; one the user
// changed (the emulators' .cdl, .nl and .mlb files included) is kept, this run's version going
// beside it as NewVersionName. File failures throw IoError.
FolderWrite WriteProject(const Project& Made, const std::string& Folder,
                         const std::string& ImagePath);

// The commands the Makefile runs, in order, as argument vectors: ld65 also writes its debug
// file, <Name>.dbg, which Mesen reads to show the source lines.
std::vector<std::vector<std::string>> ProjectBuildCommands(const std::string& Name);
// The files those commands make (each named after -o or --dbgfile): make clean removes them,
// and a later run may replace them.
std::vector<std::string> ProjectBuildOutputs(const std::string& Name);

// Copies the project's files from Folder (the new version of each file Written kept, so that
// what is built is nesdis's project) into a temporary folder, runs the build commands there (each
// stopped with all it started after TimeLimitSeconds) and compares the image they make with Image,
// the whole file: a RoundTrip of the whole image (RoundTrip.h).
RoundTrip BuildProject(const Project& Made, const std::string& Folder, const FolderWrite& Written,
                       std::span<const std::uint8_t> Image,
                       unsigned TimeLimitSeconds = DefaultCl65Seconds);
