#pragma once
// The one window: the Load and Save buttons, the text view that shows the listing and the
// two file dialogs. Its layout comes from TForma.ui.

#include <QString>
#include <QWidget>
#include <functional>

class QFileDialog;
class QPlainTextEdit;
class QPushButton;
class QMoveEvent;
class QShowEvent;
struct Workspace;

class TForma : public QWidget {
  Q_OBJECT

 public:
  // Work is the program's analysis state; it must outlive the window.
  explicit TForma(Workspace& Work, QWidget* Parent = nullptr);
  ~TForma() override;
  TForma(const TForma&) = delete;
  TForma& operator=(const TForma&) = delete;

  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QFileDialog* OpenDialog = nullptr;
  QFileDialog* SaveDialog = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QString ProgramDir;

 public slots:
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;

 private:
  void FormCreate();
  void CreateDialogs();
  void SetMemoFont();
  void FitOuterSize();
  void LoadCommand();
  void SaveCommand();
  // Runs a command; an error that escapes it is shown in a message box and the window
  // goes on waiting for the next command.
  void RunCommand(const std::function<void()>& Command);

  Workspace& Work;
  bool OuterSizeFitted = false;
};

// The program's one window, set while it exists.
extern TForma* Forma;
