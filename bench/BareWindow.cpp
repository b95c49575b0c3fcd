// The yardstick of the start-up benchmark: an empty QWidget window, built like nesdis.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication Application(argc, argv);
  QWidget Window;
  Window.show();
  return QApplication::exec();
}
