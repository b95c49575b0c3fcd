// nesdis-cli IMAGE...: lists each NES image beside it, as the window's Load does.

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "RunImages.h"

namespace {
constexpr int UsageError = 2;

// "last", or a bank number counted from 0.
bool ParseBank(const std::string& Text, BankChoice& Choice) {
  if (Text == "last") {
    Choice = BankChoice{true, 0};
    return true;
  }
  std::size_t Number = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Number);
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size()) return false;
  Choice = BankChoice{false, Number};
  return true;
}
}  // namespace

int main(int ArgumentCount, char** Arguments) {
  CLI::App App{
      "Disassembles NES cartridge images (iNES). Each image's listing of $C000-$FFF9 is\n"
      "written beside it with the extension txt, and the block table of the last traced\n"
      "image to 1.txt in the current directory. The images are loaded in turn in one\n"
      "session, so each trace starts from the flag knowledge the previous one left\n"
      "(unless --fresh).",
      "nesdis-cli"};
  std::vector<std::string> Images;
  RunOptions Options;
  App.add_option("IMAGE", Images, "iNES cartridge image files, loaded in this order")
      ->required();
  App.add_flag("-q,--quiet", Options.Quiet, "Print only errors (no summaries, warnings or notes)");
  App.add_option_function<std::string>(
         "--bank",
         [&Options](const std::string& Text) {
           if (!ParseBank(Text, Options.Bank))
             throw CLI::ValidationError("--bank", "expects a bank number from 0, or last");
         },
         "Place PRG bank N (counted from 0), or the image's last bank, at $C000-$FFFF "
         "instead of bank 0; an image without that bank is not listed")
      ->type_name("N|last");
  App.add_flag("--fresh", Options.Fresh,
               "List each image as if the program had just started: no flag knowledge "
               "carries over from the image before");
  CLI::Option* Ca65 = App.add_flag(
      "--ca65", Options.Ca65,
      "Also write ca65 source of the listed bank beside each image (game.nes -> game.s); "
      "cl65 -t none --start-addr 0xC000 -o bank.bin game.s rebuilds the bank");
  CLI::Option* Project = App.add_option(
      "--project", Options.Project,
      "Write a ca65 project of the whole cartridge (every PRG bank where the mapper puts it, "
      "header, CHR, a code/data log, an ld65 configuration and a Makefile) into DIR instead of "
      "listing; make -C DIR rebuilds the image. DIR is created if missing and refused if it "
      "holds files nesdis did not write. Takes one image.")
      ->type_name("DIR");
  App.add_flag("--verify", Options.Verify,
               "With --ca65: run that cl65 command in a temporary folder and compare its "
               "bank.bin with the bank; with --project: build the project there with ca65 and "
               "ld65 as its Makefile does and compare the whole image (exit status 1 on a "
               "difference or without the assembler)");
  Project->excludes(Ca65);
  App.set_version_flag("--version", std::string("nesdis-cli ") + NESDIS_VERSION);

  try {
    App.parse(ArgumentCount, Arguments);
  } catch (const CLI::ParseError& Error) {
    // --help and --version end here too, with status 0; usage errors give 2.
    const int Status = App.exit(Error);
    if (Status != 0) return UsageError;
    return OutputWritten(std::cout, std::cerr) ? 0 : 1;
  }
  if (Options.Verify && !Options.Ca65 && Options.Project.empty()) {
    std::cerr << "nesdis-cli: --verify requires --ca65 or --project" << std::endl;
    return UsageError;
  }
  if (!Options.Project.empty() && Images.size() != 1) {
    std::cerr << "nesdis-cli: --project takes one image" << std::endl;
    return UsageError;
  }
  return RunImages(Images, Options, std::cout, std::cerr);
}
