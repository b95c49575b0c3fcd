// nesdis [--bank N|last] [IMAGE]: turns a NES cartridge image into a 6502 assembly listing, in one
// window.

#include <QApplication>
#include <QCoreApplication>
#include <cstring>
#include <memory>

#include "Commands.h"
#include "StartUp.h"
#include "TForma.h"

namespace {
// --help and --version print text only; they are answered without a display, which the window
// system would otherwise need before the arguments are even read.
bool AsksOnlyForText(int ArgumentCount, char* Arguments[]) {
  for (int Index = 1; Index < ArgumentCount; ++Index)
    for (const char* Option : {"-h", "--help", "--help-all", "-?", "-v", "--version"})
      if (std::strcmp(Arguments[Index], Option) == 0) return true;
  return false;
}
}  // namespace

int main(int argc, char* argv[]) {
  if (AsksOnlyForText(argc, argv)) {
    QCoreApplication TextOnly(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(NESDIS_VERSION));
    ReadCommandLine(QCoreApplication::arguments());  // prints and ends the process
  }
  // The cartridge store and the analysis state start empty, before anything else runs.
  auto Work = std::make_unique<Workspace>();
  // Takes Qt's own options (-platform, ...) out of the arguments.
  QApplication Application(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral(NESDIS_VERSION));
  // Lets a desktop match the window to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("nesdis"));
  const StartRequest Request = ReadCommandLine(QApplication::arguments());
  int ExitCode = 0;
  {
    TForma Window(*Work);
    ShowWindow(Window, Request);
    ExitCode = QApplication::exec();
  }
  // The window is gone; now the banks are released.
  Work.reset();
  return ExitCode;
}
