/*
 * Turns the command line into a StartRequest and starts the window from it. ReadCommandLine
 * returns only for a valid combination of arguments; otherwise the process ends there, before
 * ShowWindow can be given the request. Loading is left to the event loop, so it happens only once
 * that loop runs.
 */
#include "StartUp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "TForma.h"

namespace {
// Never returns, so the checks below can go on as if their condition held.
[[noreturn]] void UsageError(const QString& Text) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
               qPrintable(Text));
  std::exit(EXIT_FAILURE);
}
}  // namespace

StartRequest ReadCommandLine(const QStringList& Arguments) {
  QCommandLineParser Parser;
  Parser.setApplicationDescription(QStringLiteral(
      "Turns a NES cartridge image (iNES) into a 6502 assembly listing, in one window.\n"
      "Given an IMAGE, the window starts with it loaded, as if it had been chosen with Load."));
  Parser.addHelpOption();
  Parser.addVersionOption();
  const QCommandLineOption BankOption(
      QStringLiteral("bank"),
      QStringLiteral("List PRG bank N of IMAGE (counted from 0), or its last bank, at "
                     "$C000-$FFFF instead of bank 0, as nesdis-cli --bank does."),
      QStringLiteral("N|last"));
  Parser.addOption(BankOption);
  Parser.addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("Cartridge image to load."),
                               QStringLiteral("[IMAGE]"));
  Parser.process(Arguments);  // ends the process for --help, --version and unknown options

  StartRequest Request;
  const QStringList Images = Parser.positionalArguments();
  // For example, "a.nes b.nes" stops here with "one image at most, 2 given".
  if (Images.size() > 1)
    UsageError(QStringLiteral("one image at most, %1 given").arg(Images.size()));
  if (!Images.isEmpty()) Request.Image = Images.first();
  if (Parser.isSet(BankOption)) {
    const QStringList Banks = Parser.values(BankOption);
    // The parser keeps each occurrence: "--bank 0 --bank 1" yields two values and is refused
    // rather than one of them winning silently.
    if (Banks.size() > 1) UsageError(QStringLiteral("--bank given %1 times").arg(Banks.size()));
    if (!ParseBankChoice(Banks.first().toStdString(), Request.Bank))
      UsageError(QStringLiteral("--bank expects a bank number from 0, or last"));
    // Tested last, so a malformed bank is reported before a missing image.
    if (Request.Image.isEmpty()) UsageError(QStringLiteral("--bank needs an IMAGE"));
  }
  return Request;
}

// The queued load runs after this function has returned: it holds its own copy of Request, but
// only a reference to Window, whose destruction would drop the pending call.
void ShowWindow(TForma& Window, const StartRequest& Request) {
  Window.show();
  // Queued, so that the window is on the screen before the Load and any message it shows.
  if (!Request.Image.isEmpty())
    QTimer::singleShot(0, &Window,
                       [&Window, Request] { Window.LoadFile(Request.Image, Request.Bank); });
}
