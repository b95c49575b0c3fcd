// Takes a picture of the window after a Load: nesdis-screenshot IMAGE PICTURE.png
// Drives the Load button as a user would, so the picture shows what a user sees.

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "ModalDriver.h"
#include "TForma.h"

int main(int argc, char* argv[]) {
  auto Work = std::make_unique<Workspace>();
  QApplication Application(argc, argv);
  const QStringList Arguments = QApplication::arguments();
  if (Arguments.size() != 3) {
    std::fprintf(stderr, "usage: nesdis-screenshot IMAGE PICTURE.png\n");
    return 2;
  }
  int ExitCode = 0;
  {
    TForma Window(*Work);
    Window.show();
    if (!QTest::qWaitForWindowExposed(&Window)) return 1;

    ModalDriver Driver;
    Driver.TypeFileName(Arguments.at(1));
    QTest::mouseClick(Window.Button1, Qt::LeftButton);
    for (const QString& Modal : Driver.Unexpected)
      std::fprintf(stderr, "closed: %s\n", qPrintable(Modal));
    if (!Driver.AllAnswered() || Window.Memo->toPlainText().isEmpty()) {
      std::fprintf(stderr, "the listing was not shown\n");
      ExitCode = 1;
    }
    QTest::qWait(200);
    if (!Window.grab().save(Arguments.at(2))) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(Arguments.at(2)));
      ExitCode = 1;
    }
  }
  Work.reset();
  return ExitCode;
}
