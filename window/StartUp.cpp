#include "StartUp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "TForma.h"

QString ImageFromCommandLine(const QStringList& Arguments) {
  QCommandLineParser Parser;
  Parser.setApplicationDescription(QStringLiteral(
      "Turns a NES cartridge image (iNES) into a 6502 assembly listing, in one window.\n"
      "Given an IMAGE, the window starts with it loaded, as if it had been chosen with Load."));
  Parser.addHelpOption();
  Parser.addVersionOption();
  Parser.addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("Cartridge image to load."),
                               QStringLiteral("[IMAGE]"));
  Parser.process(Arguments);  // ends the process for --help, --version and unknown options

  const QStringList Images = Parser.positionalArguments();
  if (Images.size() > 1) {
    std::fprintf(stderr, "%s: one image at most, %lld given\n",
                 qPrintable(QCoreApplication::applicationName()),
                 static_cast<long long>(Images.size()));
    std::exit(EXIT_FAILURE);
  }
  return Images.isEmpty() ? QString() : Images.first();
}

void ShowWindow(TForma& Window, const QString& ImagePath) {
  Window.show();
  // Queued, so that the window is on the screen before the Load and any message it shows.
  if (!ImagePath.isEmpty())
    QTimer::singleShot(0, &Window, [&Window, ImagePath] { Window.LoadFile(ImagePath); });
}
