#pragma once
// The one window: the Load and Save buttons, the text view that shows the listing and the
// two file dialogs. Its layout comes from TForma.ui. Ctrl+O and Ctrl+S (the platform's Open
// and Save key sequences) run Load and Save.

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
  // Each dialog is built when first needed, then kept for the rest of the run.
  QFileDialog* OpenDialog = nullptr;
  QFileDialog* SaveDialog = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QString ProgramDir;

 public slots:
  void Button1Click();
  void Button2Click();

 public:
  // The Load of an image named from outside the window (the command line, a file manager),
  // as if it had been chosen in the open dialog: the same files and messages, and the open
  // dialog starts from it next time.
  void LoadFile(const QString& ImagePath);

 protected:
  void showEvent(QShowEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;

 private:
  void FormCreate();
  void CreateShortcuts();
  QFileDialog* UsedOpenDialog();
  QFileDialog* UsedSaveDialog();
  // Shows the dialog; the file name it returns, or an empty text when it was cancelled.
  QString AskFileName(QFileDialog* Dialog);
  void SetMemoFont();
  void FitOuterSize();
  void LoadCommand();
  void LoadChosen(const QString& ImagePath);
  void SaveCommand();
  // Runs a command; an error that escapes it is shown in a message box and the window
  // goes on waiting for the next command.
  void RunCommand(const std::function<void()>& Command);

  Workspace& Work;
  bool OuterSizeFitted = false;
};

// The program's one window, set while it exists.
extern TForma* Forma;
