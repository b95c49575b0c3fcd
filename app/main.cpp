// nesdis [IMAGE]: turns a NES cartridge image into a 6502 assembly listing, in one window.

#include <QApplication>
#include <memory>

#include "Commands.h"
#include "StartUp.h"
#include "TForma.h"

int main(int argc, char* argv[]) {
  // The cartridge store and the analysis state start empty, before anything else runs.
  auto Work = std::make_unique<Workspace>();
  // Takes Qt's own options (-platform, ...) out of the arguments.
  QApplication Application(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral(NESDIS_VERSION));
  // Lets a desktop match the window to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("nesdis"));
  const QString Image = ImageFromCommandLine(QApplication::arguments());
  int ExitCode = 0;
  {
    TForma Window(*Work);
    ShowWindow(Window, Image);
    ExitCode = QApplication::exec();
  }
  // The window is gone; now the banks are released.
  Work.reset();
  return ExitCode;
}
