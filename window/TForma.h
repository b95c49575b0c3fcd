#pragma once
// The one window: the Load and Save buttons, the text view that shows the listing and the
// two file dialogs. Its layout comes from TForma.ui. Ctrl+O and Ctrl+S (the platform's Open
// and Save key sequences) run Load and Save; the view's context menu holds the rest, each with
// its key (MakeViewActions): Find, Go to, Follow, Back, Forward (ListingNavigator), then
// "List Bank...", "Export ca65 Source" and "Export ca65 Project...". Edits in the view are never
// lost unasked: a Load, "List Bank..." and closing ask first (EditsMayGo); nor is a file the
// user has: Save asks before it replaces one other than the listing (MayReplace). The view
// keeps its designed size and takes what the user adds to the window (resizeEvent); the title
// names the listed image and bank (ShowTitle); after a Load the dialogs start in its folder.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "Commands.h"
#include "ListingView.h"

class ListingNavigator;
class QAction;
class QCloseEvent;
class QFileDialog;
class QPushButton;
class QMoveEvent;
class QResizeEvent;
class QShowEvent;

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
  ListingView* Memo = nullptr;
  QString ProgramDir;
  ListingNavigator* Navigator = nullptr;
  QAction* ListBankAction = nullptr;
  QAction* ExportSourceAction = nullptr;
  QAction* ExportProjectAction = nullptr;

 public slots:
  void Button1Click();
  void Button2Click();

 public:
  // The Load of an image named from outside the window (the command line, a file manager),
  // as if it had been chosen in the open dialog: the same files and messages, and the open
  // dialog starts from it next time. A bank other than 0 is listed as nesdis-cli --bank does.
  void LoadFile(const QString& ImagePath, BankChoice Choice = {});

  // "List Bank...": asks for a bank of the listed image (its last offered) and lists it.
  void ListBankCommand();
  // "Export ca65 Source": writes the listed bank's ca65 source beside the image and rebuilds the
  // bank from it with cl65, as nesdis-cli --ca65 --verify (--bank N) IMAGE does; tells where it
  // went and how the check went.
  void ExportSourceCommand();
  // "Export ca65 Project...": asks for a folder and writes the listed image's whole cartridge
  // there as a ca65 project, then builds it in a temporary folder and compares, as
  // nesdis-cli --project FOLDER --verify IMAGE does; tells where it went and how the check went.
  void ExportProjectCommand();

 protected:
  void showEvent(QShowEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FormCreate();
  void CreateShortcuts();
  void MakeViewActions();
  QFileDialog* UsedOpenDialog();
  QFileDialog* UsedSaveDialog();
  // Shows the dialog; the file name it returns, or an empty text when it was cancelled.
  QString AskFileName(QFileDialog* Dialog);
  void SetMemoFont();
  void FitOuterSize();
  void ShowTitle();
  // The folder dialog and the export, for the listed image or one the Load refused.
  void ExportProjectOf(const QString& ImagePath);
  // Why the Load refused the image; for one the project export takes, with a button for it.
  void ShowRefusal(const QString& ImagePath, const std::string& RomError);
  // True when Chosen may be written: a new file, the listing the last Load wrote, or a file
  // the user agreed to replace.
  bool MayReplace(const QString& Chosen);
  void LoadCommand();
  void LoadChosen(const QString& ImagePath, BankChoice Choice = {});
  // Lists another bank of the listed image from a fresh start, as nesdis-cli --bank N IMAGE
  // does: the same files, the same bytes.
  void LoadBank(BankChoice Choice);
  // Tells what the Load found worth knowing; the note of vectors in another bank comes with a
  // button that lists that bank at once.
  void ShowLoadNotes(const LoadResult& Result);
  // True when the view may be replaced or closed: it was not edited since its Load or Save, or
  // the user saved or discarded the edits. False when the user cancelled, or the Save dialog.
  bool EditsMayGo();
  // True when the view's text was saved.
  bool SaveCommand();
  // Runs a command; an error that escapes it is shown in a message box and the window
  // goes on waiting for the next command.
  void RunCommand(const std::function<void()>& Command);

  Workspace& Work;
  bool OuterSizeFitted = false;
  QSize DesignedInside{870, 640};  // the inside at the designed outer size, once framed
  QString DialogFolder;  // where a dialog built next starts: ProgramDir, then the image's folder
  QString ListedImage;   // the image whose listing the view shows, for "List Bank..."
  std::size_t ListedBanks = 0;
  LoadResult Listed;  // its Load, for "Export ca65 Source"
};

// The program's one window, set while it exists.
extern TForma* Forma;
