/*
 * Builds the surroundings of one window test in Start and takes them down in reverse order in
 * Stop.
 */
#include "WindowFixture.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

void WindowFixture::Start() {
  Temp = std::make_unique<QTemporaryDir>();
  QVERIFY(Temp->isValid());
  StartDir = QDir::currentPath();
  QVERIFY(QDir::setCurrent(Temp->path()));
  Work = std::make_unique<Workspace>();
  Window = std::make_unique<TForma>(*Work);
  Window->show();
  QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
}

void WindowFixture::Stop() {
  // The window was built on *Work, so it goes first.
  Window.reset();
  Work.reset();
  // Left before Temp removes it, since some systems refuse to delete the current directory.
  QDir::setCurrent(StartDir);
  Temp.reset();
}

QString WindowFixture::InTemp(const QString& Name) const { return Temp->filePath(Name); }

void WindowFixture::Click(QPushButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }

QString WindowFixture::AsViewText(const QByteArray& FileBytes) {
  return QString::fromLatin1(FileBytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
