// nesdis-cli IMAGE...: lists each NES image beside it, as the window's Load does.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "RunImages.h"

namespace {
constexpr int UsageError = 2;
}

int main(int ArgumentCount, char** Arguments) {
  CLI::App App{
      "Disassembles NES cartridge images (iNES). Each image's listing of $C000-$FFF9 is\n"
      "written beside it with the extension txt, and the block table of the last traced\n"
      "image to 1.txt in the current directory. The images are loaded in turn in one\n"
      "session, so each trace starts from the flag knowledge the previous one left.",
      "nesdis-cli"};
  std::vector<std::string> Images;
  RunOptions Options;
  App.add_option("IMAGE", Images, "iNES cartridge image files, loaded in this order")
      ->required();
  App.add_flag("-q,--quiet", Options.Quiet, "Print only errors (no summaries or warnings)");
  App.set_version_flag("--version", std::string("nesdis-cli ") + NESDIS_VERSION);

  try {
    App.parse(ArgumentCount, Arguments);
  } catch (const CLI::ParseError& Error) {
    // --help and --version end here too, with status 0; usage errors give 2.
    const int Status = App.exit(Error);
    return Status == 0 ? 0 : UsageError;
  }
  return RunImages(Images, Options, std::cout, std::cerr);
}
