// nesdis: turns a NES cartridge image into a 6502 assembly listing, in one window.

#include <QApplication>
#include <memory>

#include "Commands.h"
#include "TForma.h"

int main(int argc, char* argv[]) {
  // The cartridge store and the analysis state start empty, before anything else runs.
  auto Work = std::make_unique<Workspace>();
  // Only Qt's own options (-platform, ...) are taken; the program has none of its own.
  QApplication Application(argc, argv);
  // Lets a desktop match the window to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("nesdis"));
  int ExitCode = 0;
  {
    TForma Window(*Work);
    Window.show();
    ExitCode = QApplication::exec();
  }
  // The window is gone; now the banks are released.
  Work.reset();
  return ExitCode;
}
