// nesdis-cli --project over its own folder again: what nobody changed is replaced, what the
// user changed (a source, the emulators' logs and label files) is kept with the new version
// beside it, make builds the user's sources, a folder of the earlier version (a manifest
// without digests) loses nothing, and a run killed at any point leaves a folder the next run
// takes and finishes as if it had never been killed.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "LoadSupport.h"
#include "ProgramRun.h"
#include "Project.h"

namespace {
namespace fs = std::filesystem;

// Every plain file of a folder by name, with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& Folder) {
  std::map<std::string, std::string> Files;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
    Files[Entry.path().filename().string()] = ReadFileBytes(Entry.path());
  return Files;
}

// The names whose bytes differ, or that only one of the two has: "" when they are the same.
std::string Differences(const std::map<std::string, std::string>& Got,
                        const std::map<std::string, std::string>& Wanted) {
  std::string Names;
  for (const auto& [Name, Bytes] : Got)
    if (!Wanted.contains(Name) || Wanted.at(Name) != Bytes) Names += Name + " ";
  for (const auto& [Name, Bytes] : Wanted)
    if (!Got.contains(Name)) Names += Name + " (missing) ";
  return Names;
}

bool Holds(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// A name for the table the fixture reads at $C000: the second run's project differs from the
// first in prg00.s, the .mlb and the .nl of the bank at $C000.
constexpr const char* Renaming = "P:4000:ReadTable\n";
// The fixture's table at $8100, $12 $34, with its second byte changed: one byte of the image.
constexpr const char* TableRow = ".byte $12,$34";
constexpr const char* EditedRow = ".byte $12,$35";
constexpr std::size_t EditedOffset = 16 + 0x0101;

class ProjectRerun : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    CopyFixture("Nrom32");
    WriteFileBytes(Folder / "names.mlb", Renaming);
    // The folder a first run with the names makes: what a rerun with them must come to.
    ASSERT_EQ(Project("fresh", true).Status, 0);
  }
  ProgramRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Folder); }
  ProgramRun Project(const std::string& Into, bool Renamed = false) {
    std::vector<std::string> Arguments{"--project", Into};
    if (Renamed) Arguments.insert(Arguments.end(), {"--labels", "names.mlb"});
    Arguments.push_back("Nrom32.nes");
    return Run(Arguments);
  }
  void EditTable(const fs::path& Source) {
    std::string Text = ReadFileBytes(Source);
    const std::size_t At = Text.find(TableRow);
    ASSERT_NE(At, std::string::npos) << Text;
    Text.replace(At, std::string(TableRow).size(), EditedRow);
    WriteFileBytes(Source, Text);
  }
};

// Every file but the manifest, whose digests say what the run knew.
std::map<std::string, std::string> Contents(const fs::path& Folder) {
  std::map<std::string, std::string> Files = FolderFiles(Folder);
  Files.erase(ManifestName);
  return Files;
}

// One file changed by the user (a source, or a file an emulator saves over the project's own)
// and a rerun that changes more: every other file is replaced, the changed one stays as the
// user left it, beside it the new version, named in a note. Another run does the same again.
TEST_F(ProjectRerun, ReplacesWhatNobodyChangedAndKeepsWhatTheUserChanged) {
  const std::map<std::string, std::string> Wanted = Contents(Folder / "fresh");
  ASSERT_FALSE(Wanted.empty());
  for (const std::string Changed : {"prg00.s", "Nrom32.cdl", "Nrom32.nes.1.nl", "Nrom32.mlb"}) {
    SCOPED_TRACE(Changed);
    fs::remove_all(Folder / "project");
    ASSERT_EQ(Project("project").Status, 0);
    const std::string First = ReadFileBytes(Folder / "project" / Changed);
    const std::string Users = First + "\n; the user's\n";
    WriteFileBytes(Folder / "project" / Changed, Users);
    std::map<std::string, std::string> Expected = Wanted;
    Expected[Changed + ".new"] = Wanted.at(Changed);
    Expected[Changed] = Users;
    for (int Rerun = 1; Rerun <= 2; ++Rerun) {
      SCOPED_TRACE(Rerun);
      const ProgramRun Got = Project("project", true);
      EXPECT_EQ(Got.Status, 0) << Got.Err;
      EXPECT_EQ(Got.Err, "Nrom32.nes: note: project/" + Changed +
                             " was changed since nesdis wrote it: kept; the new version is "
                             "project/" +
                             Changed + ".new\n");
      EXPECT_EQ(Differences(Contents(Folder / "project"), Expected), "");
    }
    // Back to what nesdis wrote (the user took the new version): replaced again, and the new
    // version beside it goes.
    WriteFileBytes(Folder / "project" / Changed, Wanted.at(Changed));
    const ProgramRun Merged = Project("project");
    EXPECT_EQ(Merged.Err, "");
    EXPECT_FALSE(fs::exists(Folder / "project" / (Changed + ".new")));
    EXPECT_TRUE(ReadFileBytes(Folder / "project" / Changed) == First);
  }
}

// make builds what the user wrote; --verify builds the project nesdis made, new versions in
// place of the kept files, and finds it identical to the image.
TEST_F(ProjectRerun, MakeBuildsTheUsersSourceAndVerifyNesdisProject) {
  ASSERT_EQ(Project("project").Status, 0);
  EditTable(Folder / "project" / "prg00.s");
  const ProgramRun Verified = Run({"--project", "project", "--verify", "Nrom32.nes"});
  EXPECT_EQ(Verified.Status, 0) << Verified.Err;
  EXPECT_TRUE(Holds(Verified.Out, "Nrom32.nes: round trip: identical")) << Verified.Out;
  const ProgramRun Made = RunProgram({"make", "-C", "project"}, Folder);
  ASSERT_EQ(Made.Status, 0) << Made.Out << Made.Err;
  std::string Expected = ReadFileBytes(Folder / "Nrom32.nes");
  Expected[EditedOffset] = '\x35';
  EXPECT_TRUE(ReadFileBytes(Folder / "project" / "Nrom32.nes") == Expected);
}

// A folder the earlier version wrote lists its files without digests: each is taken as changed
// unless it already holds what this run writes, so only the edited one is kept (with its new
// version beside it); a listed file this project does not write stays. The manifest then has
// the digests, and the next run replaces what nobody changed.
TEST_F(ProjectRerun, AFolderOfTheEarlierVersionLosesNothing) {
  ASSERT_EQ(Project("project").Status, 0);
  const std::map<std::string, std::string> First = Contents(Folder / "project");
  std::string Bare =
      "# Files nesdis wrote here (and those make builds); a later run replaces them.\n";
  for (const auto& [Name, Bytes] : First) Bare += Name + "\n";
  Bare += "main.o\nNrom32.nes\nNrom32.dbg\nprg09.s\n";
  WriteFileBytes(Folder / "project" / ManifestName, Bare);
  WriteFileBytes(Folder / "project" / "prg09.s", "; a bank of another image\n");
  EditTable(Folder / "project" / "prg00.s");
  const std::string Edited = ReadFileBytes(Folder / "project" / "prg00.s");

  const ProgramRun Got = Project("project");
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_EQ(Got.Err,
            "Nrom32.nes: note: project/prg00.s may have been changed (an earlier version wrote "
            "it, without a digest): kept; the new version is project/prg00.s.new\n"
            "Nrom32.nes: note: project/prg09.s may have been changed (an earlier version wrote "
            "it, without a digest): kept, though this project has no such file\n");
  std::map<std::string, std::string> Expected = First;
  Expected["prg00.s"] = Edited;
  Expected["prg00.s.new"] = First.at("prg00.s");
  Expected["prg09.s"] = "; a bank of another image\n";
  EXPECT_EQ(Differences(Contents(Folder / "project"), Expected), "");

  const ProgramRun Renamed = Project("project", true);
  EXPECT_EQ(Renamed.Status, 0) << Renamed.Err;
  const std::map<std::string, std::string> Wanted = Contents(Folder / "fresh");
  Expected = Wanted;
  Expected["prg00.s"] = Edited;
  Expected["prg00.s.new"] = Wanted.at("prg00.s");
  Expected["prg09.s"] = "; a bank of another image\n";
  EXPECT_EQ(Differences(Contents(Folder / "project"), Expected), "");
}

// A rerun with names killed at each of its renames in turn (strace delivers SIGKILL as the
// process enters the call), over a folder with a file the user changed: the next run, without
// the names, takes the folder, keeps the user's file, replaces every file whatever the killed
// run had put in place, and leaves exactly what it leaves when nothing was killed.
TEST_F(ProjectRerun, ARunKilledAtAnyPointLeavesAFolderTheNextRunFinishes) {
  if (RunProgram({"strace", "-o", "/dev/null", "true"}, Folder).Status != 0)
    GTEST_SKIP() << "strace cannot trace here";
  ASSERT_EQ(Project("start").Status, 0);
  EditTable(Folder / "start" / "prg00.s");
  fs::copy(Folder / "start", Folder / "whole");
  ASSERT_EQ(Project("whole").Status, 0);
  const std::map<std::string, std::string> Wanted = FolderFiles(Folder / "whole");
  int Killed = 0;
  for (int Rename = 1;; ++Rename) {
    SCOPED_TRACE(Rename);
    fs::remove_all(Folder / "project");
    fs::copy(Folder / "start", Folder / "project");
    const ProgramRun Crash = RunProgram(
        // LeakSanitizer cannot work under ptrace: a sanitized build's leak check is left out.
        {"strace", "-f", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
         "trace=rename,renameat,renameat2", "-e",
         "inject=rename,renameat,renameat2:signal=KILL:when=" + std::to_string(Rename),
         NESDIS_CLI_PATH, "-q", "--project", "project", "--labels", "names.mlb", "Nrom32.nes"},
        Folder);
    if (Crash.Status == 0) break;  // fewer renames than this: nothing was killed
    ASSERT_EQ(Crash.Signal, 9) << Crash.Err;
    ++Killed;
    const ProgramRun Next = Project("project");
    EXPECT_EQ(Next.Status, 0) << Next.Err;
    EXPECT_EQ(Differences(FolderFiles(Folder / "project"), Wanted), "");
  }
  EXPECT_GT(Killed, 3);
}
}  // namespace
