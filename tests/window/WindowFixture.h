#pragma once
// A fresh window on a fresh workspace for each test, with a temporary folder that is also the
// current directory, since every Load writes "1.txt" there.

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "Commands.h"
#include "TForma.h"

class QPushButton;

class WindowFixture {
 public:
  void Start();
  void Stop();

  // A path inside the temporary folder.
  QString InTemp(const QString& Name) const;
  // Clicks a button of the window; its command runs to its end before this returns.
  void Click(QPushButton* Button);
  // The listing file as the view should show it: CR LF turned into line breaks.
  static QString AsViewText(const QByteArray& FileBytes);

  std::unique_ptr<QTemporaryDir> Temp;
  std::unique_ptr<Workspace> Work;
  std::unique_ptr<TForma> Window;

 private:
  QString StartDir;
};
