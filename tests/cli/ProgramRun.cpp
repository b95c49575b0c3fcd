/*
 * Forks a child that sends its output to two files, enters the folder and executes the program;
 * the parent waits, then reads both files back and deletes them. Because the output lands in
 * files, not pipes, a program that prints a lot cannot block on a parent that is only waiting.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

namespace {
std::string Slurp(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
}  // namespace

ProgramRun RunCli(const std::vector<std::string>& Arguments, const std::filesystem::path& Folder,
                  const RunSettings& Settings) {
  std::vector<std::string> Words{NESDIS_CLI_PATH};
  Words.insert(Words.end(), Arguments.begin(), Arguments.end());
  return RunProgram(Words, Folder, Settings);
}

ProgramRun RunProgram(std::vector<std::string> Words, const std::filesystem::path& Folder,
                      const RunSettings& Settings) {
  // Output goes to files outside the folder, so that the folder holds only what the
  // program itself wrote.
  const std::filesystem::path OutPath = Folder.string() + ".out";
  const std::filesystem::path ErrPath = Folder.string() + ".err";
  std::vector<char*> Argv;
  // These pointers reach into the strings of Words, so Words must not change before the exec.
  for (std::string& Word : Words) Argv.push_back(Word.data());
  Argv.push_back(nullptr);

  const pid_t Child = fork();
  if (Child == 0) {
    // Opened before the chdir, so a relative Output is resolved against the caller's directory,
    // not Folder.
    const std::filesystem::path& OutTo = Settings.Output.empty() ? OutPath : Settings.Output;
    const int Out = open(OutTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int Err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Out < 0 || Err < 0 || dup2(Out, 1) < 0 || dup2(Err, 2) < 0 || chdir(Folder.c_str()) != 0)
      _exit(127);
    // An ignored signal stays ignored across exec, so the defaults are restored here.
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) signal(Signal, SIG_DFL);
    alarm(Settings.TimeLimitSeconds);  // outlives the exec
    execvp(Argv[0], Argv.data());
    _exit(127);
  }
  ProgramRun Run;
  int Status = 0;
  rusage Usage{};
  // wait4 reports the usage of this child alone, not a maximum over earlier runs.
  if (Child > 0 && wait4(Child, &Status, 0, &Usage) == Child) {
    if (WIFEXITED(Status)) Run.Status = WEXITSTATUS(Status);
    if (WIFSIGNALED(Status)) Run.Signal = WTERMSIG(Status);
    Run.PeakMemoryKb = Usage.ru_maxrss;
  }
  // With Settings.Output set, OutPath is not created by this run.
  Run.Out = Slurp(OutPath);
  Run.Err = Slurp(ErrPath);
  std::error_code Ignored;
  std::filesystem::remove(OutPath, Ignored);
  std::filesystem::remove(ErrPath, Ignored);
  return Run;
}
