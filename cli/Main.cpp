// nesdis-cli IMAGE...: lists each NES image beside it, as the window's Load does.

#include <iostream>

#include "Arguments.h"
#include "RunImages.h"

int main(int ArgumentCount, char** Arguments) {
  CommandLine Read = ReadCommandLine(ArgumentCount, Arguments);
  if (Read.Status) return *Read.Status;
  RunOptions& Options = Read.Options;
  if (!Options.Project.empty() && Read.Images.size() > 1) {
    std::cerr << "nesdis-cli: --project takes one image" << std::endl;
    return UsageError;
  }
  // The round trip checks the source: asking for it asks for the source, unless it checks the
  // project.
  Options.Ca65 = Options.Ca65 || (Options.Verify && Options.Project.empty());
  return RunImages(Read.Images, Options, std::cout, std::cerr);
}
