#include "Arguments.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string_view>

namespace {
constexpr unsigned MostCl65Seconds = 24 * 60 * 60;

// The whole text is a number in decimal digits.
template <typename Number>
bool ParseWhole(const std::string& Text, Number& Value) {
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return !Text.empty() && Error == std::errc() && End == Text.data() + Text.size();
}

// The flags a plain command line may hold, each a switch of the run's options; two names of one
// switch count as one flag.
struct PlainFlag {
  std::string_view Name;
  bool RunOptions::*Switch;
};
constexpr PlainFlag PlainFlags[] = {
    {"-q", &RunOptions::Quiet},        {"--quiet", &RunOptions::Quiet},
    {"--fresh", &RunOptions::Fresh},   {"--ca65", &RunOptions::Ca65},
    {"--verify", &RunOptions::Verify},
};

// An input file named on the command line must be there: a name that stands for nothing is a
// mistake in the command, told before anything runs. What kind of file it is, and whether it
// can be read, its reader tells.
const CLI::Validator NamesAFile(
    [](const std::string& Text) -> std::string {
      std::error_code Failed;
      if (!Text.empty() && std::filesystem::exists(Text, Failed)) return {};
      return "no such file: " + Text;
    },
    "");

// An empty DIR (an unset variable in a script) would leave nothing to write into.
const CLI::Validator NonEmpty(
    [](const std::string& Text) -> std::string {
      return Text.empty() ? "expects a folder's name, not an empty one" : std::string();
    },
    "");

// CLI11 reads "--project=" as "--project" with the next argument for its value ("--project=
// --verify" would make a folder named --verify). An option's "=" with nothing after it is
// spelled out here as the empty value it gives, which the option's own check then refuses.
std::vector<std::string> WithEmptyValuesSpelledOut(const CLI::App& App, int Count,
                                                   char** Arguments) {
  std::vector<std::string> Words;
  for (int Index = 0; Index < Count; ++Index) {
    const std::string Word = Arguments[Index];
    if (Word == "--") {
      Words.insert(Words.end(), Arguments + Index, Arguments + Count);
      break;
    }
    const bool EmptyValue =
        Index > 0 && Word.size() > 3 && Word.starts_with("--") && Word.back() == '=';
    const CLI::Option* Option =
        EmptyValue ? App.get_option_no_throw(Word.substr(0, Word.size() - 1)) : nullptr;
    if (Option && Option->get_expected_min() > 0) {
      Words.push_back(Word.substr(0, Word.size() - 1));
      Words.emplace_back();
    } else {
      Words.push_back(Word);
    }
  }
  return Words;
}
}  // namespace

bool ReadPlainCommandLine(int ArgumentCount, char** Arguments, CommandLine& Read) {
  CommandLine Plain;
  for (int Index = 1; Index < ArgumentCount; ++Index) {
    const std::string_view Argument = Arguments[Index];
    // The full parser reads "[a.nes,b.nes]" as a list of the names in it: a name that starts
    // with "[" is left to it.
    if (Argument.empty() || Argument.front() == '[') return false;
    if (Argument.front() != '-') {
      Plain.Images.emplace_back(Argument);
      continue;
    }
    const PlainFlag* Flag = nullptr;
    for (const PlainFlag& Each : PlainFlags)
      if (Each.Name == Argument) Flag = &Each;
    if (Flag == nullptr || Plain.Options.*Flag->Switch) return false;
    Plain.Options.*Flag->Switch = true;
  }
  if (Plain.Images.empty()) return false;
  Read = std::move(Plain);
  return true;
}

CommandLine ReadCommandLine(int ArgumentCount, char** Arguments) {
  CommandLine Read;
  if (ReadPlainCommandLine(ArgumentCount, Arguments, Read)) return Read;
  return ReadFullCommandLine(ArgumentCount, Arguments);
}

namespace {
// The command line read with the image required or not. A list option (--labels) takes every
// word up to the next option unless a required image keeps the last one for itself, so the image
// is required first; --project DIR with no image at all is read again without (Retry).
CommandLine ReadWithImage(int ArgumentCount, char** Arguments, bool ImageRequired, bool& Retry) {
  CommandLine Read;
  CLI::App App{// clang-format off
      "Disassembles NES cartridge images (iNES). Each image's listing of $C000-$FFF9 is\n"
      "written beside it with the extension txt, and the block table of the last traced\n"
      "image to 1.txt in the current directory. The images are loaded in turn in one\n"
      "session, so each trace starts from the flag knowledge the previous one left\n"
      "(unless --fresh). No file is written over an image of the run. With more than one\n"
      "image, a last line counts the images listed, refused and failed.",
               // clang-format on
               "nesdis-cli"};
  std::vector<std::string>& Images = Read.Images;
  RunOptions& Options = Read.Options;
  CLI::Option* ImageOption = App.add_option(
      "IMAGE", Images,
      "iNES cartridge image files, loaded in this order; with --project, one image, or none to "
      "make the project again from DIR/nesdis.toml");
  if (ImageRequired) ImageOption->required();
  App.add_flag("-q,--quiet", Options.Quiet, "Print only errors (no summaries, warnings or notes)");
  App.add_option_function<std::vector<std::string>>(
         "--bank",
         [&Options](const std::vector<std::string>& Texts) {
           if (Texts.size() != 1)
             throw CLI::ValidationError("--bank", "is given more than once; give one bank");
           if (!ParseBankChoice(Texts.front(), Options.Bank))
             throw CLI::ValidationError("--bank", "expects a bank number from 0, or last");
         },
         "Place PRG bank N (counted from 0), or the image's last bank, at $C000-$FFFF "
         "instead of bank 0; an image without that bank is not listed")
      ->type_name("N|last")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  App.add_flag("--fresh", Options.Fresh,
               "List each image as if the program had just started: no flag knowledge "
               "carries over from the image before");
  CLI::Option* Ca65 = App.add_flag(
      "--ca65", Options.Ca65,
      "Also write ca65 source of the listed bank beside each image (game.nes -> game.s), with "
      "every operand into the bank a label so that it can be changed; "
      "cl65 -t none --start-addr 0xC000 -o bank.bin game.s rebuilds the bank");
  CLI::Option* Project =
      App.add_option(
             "--project", Options.Project,
             "Write a ca65 project of the whole cartridge (every PRG bank where the mapper puts "
             "it, "
             "header, CHR, a code/data log, an ld65 configuration and a Makefile) into DIR instead "
             "of "
             "listing; make -C DIR rebuilds the image. DIR is created if missing and refused if it "
             "holds files nesdis did not write. Takes one image, or none: DIR/nesdis.toml records "
             "the image, the options and your hints (code, data, tables, banks, names, text), and "
             "makes the project again")
          ->type_name("DIR")
          ->check(NonEmpty);
  App.add_flag("--verify", Options.Verify,
               // clang-format off
               "Check the export by building it in a temporary folder: alone or with --ca65, "
               "write the ca65 source as --ca65 does, run that cl65 command and compare its "
               "bank.bin with the bank; with --project, build the project with ca65 and ld65 as "
               "its Makefile does and compare the whole image (exit status 1 on a difference, "
               // clang-format on
               "without the assembler, or when it takes too long)");
  App.add_option(
         "--verify-timeout", Options.VerifySeconds,
         "Stop cl65 (with --project: ca65, ld65) and all it started after SECONDS; default " +
             std::to_string(DefaultCl65Seconds))
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](const std::string& Text) -> std::string {
            unsigned Seconds = 0;
            if (ParseWhole(Text, Seconds) && Seconds >= 1 && Seconds <= MostCl65Seconds) return {};
            return "expects a whole number of seconds from 1 to " + std::to_string(MostCl65Seconds);
          },
          ""));
  App.add_option("--cdl", Options.CodeDataLog,
                 "With --project: a code/data log from FCEUX or Mesen (.cdl). Every byte it logged "
                 "as code is analysed as code from where its instruction starts; bytes it logged "
                 "only as data are never walked as code. --ca65 lists what the Load's own trace "
                 "finds and does not read it")
      ->type_name("FILE")
      ->check(NamesAFile)
      ->needs(Project);
  App.add_option("--labels", Options.Labels,
                 // clang-format off
                 "With --project: names and comments from Mesen's .mlb or FCEUX's <image>.N.nl and "
                 "<image>.ram.nl files, which take the place of the generated names of labels and "
                 "RAM in the project (a name ca65 cannot take is changed, with a comment saying "
                 "so). Names outside the image are ignored, with a note. Repeatable; where two "
                 "files name one address the later wins. The project writes its names back as "
                 // clang-format on
                 "<name>.mlb and FCEUX .nl files. A label file may have up to 64 MiB")
      ->type_name("FILE")
      ->check(NamesAFile)
      ->needs(Project);
  App.add_flag("--addresses", Options.Addresses,
               "With --project or --ca65: each source line's comment begins with its CPU address "
               "and bytes (; $C123: A9 00)");
  App.add_flag("--report", Options.Report,
               "With --project: also write DIR/report.txt, which says per bank how much code the "
               "analysis found and lists what it could not resolve: each call and jump whose bank "
               "or target it could not tell (where, the operand, why) and each entry it inferred; "
               "a line says the same in short")
      ->needs(Project);
  Project->excludes(Ca65);
  App.final_callback([&Options] {
    if (Options.Addresses && !Options.Ca65 && Options.Project.empty())
      throw CLI::ValidationError("--addresses", "needs --project or --ca65");
  });
  App.set_version_flag("--version", std::string("nesdis-cli ") + NESDIS_VERSION);

  std::vector<std::string> Words = WithEmptyValuesSpelledOut(App, ArgumentCount, Arguments);
  std::vector<char*> Pointers;
  for (std::string& Word : Words) Pointers.push_back(Word.data());
  try {
    App.parse(static_cast<int>(Pointers.size()), Pointers.data());
  } catch (const CLI::RequiredError& Error) {
    Retry = ImageRequired && Images.empty() && !Options.Project.empty();
    if (Retry) return Read;
    const int Status = App.exit(Error);
    Read.Status = Status != 0 ? UsageError : OutputWritten(std::cout, std::cerr) ? 0 : 1;
  } catch (const CLI::ParseError& Error) {
    // --help and --version end here too, with status 0; usage errors give 2.
    const int Status = App.exit(Error);
    Read.Status = Status != 0 ? UsageError : OutputWritten(std::cout, std::cerr) ? 0 : 1;
  }
  return Read;
}
}  // namespace

CommandLine ReadFullCommandLine(int ArgumentCount, char** Arguments) {
  bool Retry = false;
  CommandLine Read = ReadWithImage(ArgumentCount, Arguments, true, Retry);
  return Retry ? ReadWithImage(ArgumentCount, Arguments, false, Retry) : Read;
}
