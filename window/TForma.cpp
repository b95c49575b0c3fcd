#include "TForma.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <exception>
#include <string>

#include "Commands.h"
#include "ExportProject.h"
#include "ExportSource.h"
#include "ListingNavigator.h"
#include "ListingView.h"
#include "LoadRefusal.h"
#include "ProjectExportDialog.h"
#include "ReportLines.h"
#include "TextFile.h"
#include "TraceCutNote.h"
#include "VectorsNote.h"
#include "ui_TForma.h"

TForma* Forma = nullptr;

namespace {
const QPoint DesignedPosition(200, 108);
const QSize DesignedOuterSize(870, 640);
const QRect DesignedMemo(8, 8, 257, 601);
constexpr int ButtonsRight = 272 - (8 + 257);  // from the view's right edge to the buttons
constexpr int MemoFontPixels = 13;
constexpr int MemoTabColumns = 8;

// "*" rather than "*.*": on this platform many file names have no dot at all.
const QStringList OpenFilters{"Nintendo ROM (*.nes)", "All files (*)"};
const QStringList SaveFilters{"Text files (*.txt)", "All files (*)"};

QString ReportText(const std::string& Text) { return QString::fromLocal8Bit(WithFullStop(Text)); }

void ShowMessage(QWidget* Parent, QMessageBox::Icon Icon, const QString& Text) {
  QMessageBox Box(Icon, QGuiApplication::applicationDisplayName(), Text, QMessageBox::Ok, Parent);
  Box.exec();
}

std::string LocalPath(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

// The listing ends every line with CR LF, as its file does; the view wants bare line breaks.
QString ViewText(const std::string& FileText) {
  QString Text = QString::fromLatin1(FileText.data(), static_cast<qsizetype>(FileText.size()));
  Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return Text;
}

// The next showing starts in the chosen file's folder with its name filled in, as a user
// who loads or saves the same file again expects.
void KeepChoice(QFileDialog* Dialog, const QString& FilePath) { Dialog->selectFile(FilePath); }

// Return pressed while the name completion list shows accepts the dialog but leaves the list
// up, over the window or unseen, and it then takes every key until Escape.
void CloseCompletionList(QFileDialog* Dialog) {
  for (QCompleter* Completer : Dialog->findChildren<QCompleter*>())
    if (Completer->popup()->isVisible()) Completer->popup()->hide();
}

// A note that the command line prints after "game.nes: note: ", as a sentence of its own.
QString SentenceText(const std::string& Note) {
  QString Text = ReportText(Note);
  if (!Text.isEmpty()) Text[0] = Text[0].toUpper();
  return Text;
}

// A failed file is named before the error's own text, as the command line does:
// "/home/me/game.txt: File access denied."
QString FailureText(const std::exception& Error) {
  const auto* Io = dynamic_cast<const IoError*>(&Error);
  if (!Io || Io->Path.empty()) return ReportText(Error.what());
  return QFile::decodeName(QByteArray::fromStdString(Io->Path)) + QStringLiteral(": ") +
         ReportText(Error.what());
}

// A command's report as nesdis-cli would print it, what it did before what went wrong.
QString ReportShown(const CommandReport& Report) {
  std::string Printed;
  for (const bool Errors : {false, true})
    for (const ToldLine& Line : Report.Lines)
      if (Line.Error == Errors) Printed += Line.Text + "\n";
  return QString::fromLocal8Bit(Printed).trimmed();
}

// The folder dialog of "Export ca65 Project...": a name typed that is no folder yet is taken
// as the one to make, as the command line makes it; Qt's own dialog would say "Directory not
// found". Below the folders, the project's options the command line also has: each source
// line's address and bytes in its comment (--addresses) and report.txt (--report), both off
// until the user ticks them.
class ProjectFolderDialog : public QFileDialog {
 public:
  explicit ProjectFolderDialog(QWidget* Parent) : QFileDialog(Parent) {
    setOption(QFileDialog::DontUseNativeDialog);  // the check boxes stand in Qt's own layout
    Addresses = new QCheckBox(QStringLiteral("Addresses and bytes in the comments"), this);
    Addresses->setObjectName(QStringLiteral("AddressesBox"));
    Addresses->setToolTip(QStringLiteral("; $C123: A9 00 on every line (--addresses)"));
    Report = new QCheckBox(QStringLiteral("Write report.txt: what the analysis left open"), this);
    Report->setObjectName(QStringLiteral("ReportBox"));
    Report->setToolTip(QStringLiteral("--report"));
    if (auto* Grid = qobject_cast<QGridLayout*>(layout())) {
      const int Row = Grid->rowCount();
      Grid->addWidget(Addresses, Row, 0, 1, Grid->columnCount());
      Grid->addWidget(Report, Row + 1, 0, 1, Grid->columnCount());
    }
  }
  void accept() override {
    const QStringList Chosen = selectedFiles();
    if (Chosen.size() == 1 && !QFileInfo::exists(Chosen.first())) return QDialog::accept();
    QFileDialog::accept();
  }
  QCheckBox* Addresses = nullptr;
  QCheckBox* Report = nullptr;
};

// A folder the user may write to: the program's own one may be a system folder (/usr/bin).
QString WritableOr(const QString& Folder, const QString& Otherwise) {
  return QFileInfo(Folder).isWritable() ? Folder : Otherwise;
}

// The view's commands: one row each, in the order of the context menu; a row without a name
// is a separator.
struct ViewCommand {
  const char* Name;
  QKeySequence Key;
  void (ListingNavigator::*Navigate)();
};
}  // namespace

TForma::TForma(Workspace& Work_, QWidget* Parent) : QWidget(Parent), Work(Work_) {
  setObjectName(QStringLiteral("Forma"));
  Ui::TForma Form;
  Form.setupUi(this);
  Button1 = Form.Button1;
  Button2 = Form.Button2;
  Memo = Form.Memo;
  Navigator = new ListingNavigator(this, Memo);
  CreateShortcuts();
  MakeViewActions();
  SetMemoFont();
  move(DesignedPosition);
  Forma = this;
  FormCreate();
}

TForma::~TForma() {
  if (Forma == this) Forma = nullptr;
}

// Both dialogs first open in ProgramDir, or in the current folder when the user cannot write to
// ProgramDir; they take it when they are built.
void TForma::FormCreate() {
  ProgramDir = QCoreApplication::applicationDirPath();
  if (!ProgramDir.endsWith(QLatin1Char('/'))) ProgramDir += QLatin1Char('/');
  DialogFolder = WritableOr(ProgramDir, QDir::currentPath());
}

// The keys work wherever the focus is in the window, as Ctrl+O and Ctrl+S do; the context menu
// shows them beside each entry. Export entries go after "List Bank...".
void TForma::MakeViewActions() {
  const ViewCommand Commands[] = {
      // clang-format off
      {"&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), &ListingNavigator::AskFind},
      {"Find &Next", QKeySequence(Qt::Key_F3), &ListingNavigator::FindNext},
      {"Find &Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3), &ListingNavigator::FindPrevious},
      {nullptr, {}, nullptr},
      {"&Go to Address or Label...", QKeySequence(Qt::CTRL | Qt::Key_G), &ListingNavigator::AskGoTo},
      {"F&ollow Operand", QKeySequence(Qt::Key_F12), &ListingNavigator::Follow},
      {"&Back", QKeySequence(Qt::ALT | Qt::Key_Left), &ListingNavigator::Back},
      {"Forwar&d", QKeySequence(Qt::ALT | Qt::Key_Right), &ListingNavigator::Forward},
      {nullptr, {}, nullptr},
      // clang-format on
  };
  for (const ViewCommand& Command : Commands) {
    if (!Command.Name) {
      Memo->MenuActions.append(nullptr);
      continue;
    }
    auto* Action = new QAction(QString::fromLatin1(Command.Name), this);
    Action->setShortcut(Command.Key);
    connect(Action, &QAction::triggered, Navigator, Command.Navigate);
    addAction(Action);
    Memo->MenuActions.append(Action);
  }
  connect(Memo, &ListingView::FollowClicked, Navigator, &ListingNavigator::Follow);
  ListBankAction = new QAction(QStringLiteral("&List Bank..."), this);
  ListBankAction->setEnabled(false);  // until a Load of an image with more than one bank
  connect(ListBankAction, &QAction::triggered, this, &TForma::ListBankCommand);
  Memo->MenuActions.append(ListBankAction);
  ExportSourceAction = new QAction(QStringLiteral("Export ca65 &Source"), this);
  ExportSourceAction->setEnabled(false);  // until a Load
  connect(ExportSourceAction, &QAction::triggered, this, &TForma::ExportSourceCommand);
  Memo->MenuActions.append(ExportSourceAction);
  ExportProjectAction = new QAction(QStringLiteral("Export ca65 &Project..."), this);
  ExportProjectAction->setEnabled(false);  // until a Load
  connect(ExportProjectAction, &QAction::triggered, this, &TForma::ExportProjectCommand);
  Memo->MenuActions.append(ExportProjectAction);
}

void TForma::CreateShortcuts() {
  connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
          &TForma::Button1Click);
  connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
          &TForma::Button2Click);
}

// A dialog is built when first needed, as building both costs a good part of the start, and
// is then kept for the whole run so that it reopens with the name, folder and filter last
// chosen in it. Qt's own dialogs behave the same on every desktop.
QFileDialog* TForma::UsedOpenDialog() {
  if (OpenDialog) return OpenDialog;
  OpenDialog = new QFileDialog(this);
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  // A name of a missing file is let through: the loader refuses it with its own reason.
  OpenDialog->setFileMode(QFileDialog::AnyFile);
  OpenDialog->setDefaultSuffix(QStringLiteral("nes"));
  OpenDialog->setNameFilters(OpenFilters);
  OpenDialog->setDirectory(DialogFolder);
  return OpenDialog;
}

QFileDialog* TForma::UsedSaveDialog() {
  if (SaveDialog) return SaveDialog;
  SaveDialog = new QFileDialog(this);
  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  // The question comes after the dialog (SaveCommand): the listing just written is replaced
  // without one.
  SaveDialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
  SaveDialog->setNameFilters(SaveFilters);
  SaveDialog->setDirectory(DialogFolder);
  return SaveDialog;
}

QString TForma::AskFileName(QFileDialog* Dialog) {
  const bool Accepted = Dialog->exec() == QDialog::Accepted;
  const QStringList Chosen = Accepted ? Dialog->selectedFiles() : QStringList();
  if (!Chosen.isEmpty()) KeepChoice(Dialog, Chosen.first());
  CloseCompletionList(Dialog);
  return Chosen.isEmpty() ? QString() : Chosen.first();
}

// The listing's columns rest on TAB characters, so the view needs a fixed-pitch font.
void TForma::SetMemoFont() {
  QFont Font = Memo->font();
  Font.setStyleHint(QFont::TypeWriter);
  Font.setFixedPitch(true);
  Font.setPixelSize(MemoFontPixels);
  if (!QFontInfo(Font).fixedPitch()) {
    Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Font.setPixelSize(MemoFontPixels);
  }
  Memo->setFont(Font);
  Memo->setTabStopDistance(QFontMetricsF(Font).horizontalAdvance(QLatin1Char(' ')) *
                           MemoTabColumns);
}

// The designed size is the outer one, frame included. The frame is known only once the window
// is on the screen, and under some window managers only after it has been framed, which
// moves the window's inside.
void TForma::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FitOuterSize();
}

void TForma::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  FitOuterSize();
}

void TForma::FitOuterSize() {
  if (OuterSizeFitted || !isVisible()) return;
  const QSize Frame = frameGeometry().size() - geometry().size();
  if (Frame.width() <= 0 && Frame.height() <= 0) return;
  OuterSizeFitted = true;
  DesignedInside = DesignedOuterSize - Frame;
  resize(DesignedInside);
  move(DesignedPosition);
}

// The view keeps its designed size in a window of the designed size or smaller, and takes all
// that the user adds to the window; the buttons stay to its right.
void TForma::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (!Memo) return;  // still being built
  const QSize Added = (size() - DesignedInside).expandedTo(QSize(0, 0));
  Memo->setGeometry(QRect(DesignedMemo.topLeft(), DesignedMemo.size() + Added));
  const int ButtonsLeft = Memo->geometry().right() + 1 + ButtonsRight;
  Button1->move(ButtonsLeft, Button1->y());
  Button2->move(ButtonsLeft, Button2->y());
}

// "Forma - game.nes, bank 0 of 2 (16 KB)": the image and the bank the view lists.
void TForma::ShowTitle() {
  if (ListedImage.isEmpty()) return setWindowTitle(QStringLiteral("Forma"));
  setWindowTitle(QStringLiteral("Forma - %1, bank %2 of %3 (16 KB)")
                     .arg(QFileInfo(ListedImage).fileName())
                     .arg(Listed.Bank)
                     .arg(Listed.PrgCount));
}

void TForma::RunCommand(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& Error) {
    ShowMessage(this, QMessageBox::Critical, FailureText(Error));
  } catch (...) {
    ShowMessage(this, QMessageBox::Critical, ReportText("Unknown error"));
  }
}

void TForma::Button1Click() {
  RunCommand([this] { LoadCommand(); });
}

void TForma::Button2Click() {
  RunCommand([this] { SaveCommand(); });
}

void TForma::LoadFile(const QString& ImagePath, BankChoice Choice) {
  RunCommand([this, ImagePath, Choice] {
    const QString Chosen = QDir::cleanPath(QFileInfo(ImagePath).absoluteFilePath());
    KeepChoice(UsedOpenDialog(), Chosen);
    LoadChosen(Chosen, Choice);
  });
}

void TForma::LoadCommand() {
  if (!EditsMayGo()) return;
  const QString Chosen = AskFileName(UsedOpenDialog());
  if (!Chosen.isEmpty()) LoadChosen(Chosen);
}

void TForma::ListBankCommand() {
  RunCommand([this] {
    if (ListedBanks < 2 || !EditsMayGo()) return;
    const int Last = static_cast<int>(ListedBanks - 1);
    QInputDialog Dialog(this);
    Dialog.setObjectName(QStringLiteral("BankDialog"));
    Dialog.setWindowTitle(QGuiApplication::applicationDisplayName());
    Dialog.setLabelText(QStringLiteral("PRG bank to list (0-%1, 16 KB each):").arg(Last));
    Dialog.setInputMode(QInputDialog::IntInput);
    Dialog.setIntRange(0, Last);
    Dialog.setIntValue(Last);
    const bool Chosen = Dialog.exec() == QDialog::Accepted;
    Memo->setFocus();
    if (Chosen) LoadBank(BankChoice{false, static_cast<std::size_t>(Dialog.intValue())});
  });
}

void TForma::ExportSourceCommand() {
  RunCommand([this] {
    if (!ExportSourceAction->isEnabled()) return;
    // The export nesdis-cli --ca65 --verify runs after its Load, its lines shown as printed.
    ExportOptions Options;
    Options.Verify = true;
    const CommandReport Made = ExportSource(Work, LocalPath(ListedImage), Listed, Options);
    ShowMessage(this, Made.Done ? QMessageBox::Information : QMessageBox::Warning,
                ReportShown(Made));
    Memo->setFocus();
  });
}

void TForma::ExportProjectCommand() {
  RunCommand([this] {
    if (!ListedImage.isEmpty()) ExportProjectOf(ListedImage);
  });
}

void TForma::ExportProjectOf(const QString& ImagePath) {
  ProjectFolderDialog Dialog(this);
  Dialog.setObjectName(QStringLiteral("ProjectDialog"));
  Dialog.setWindowTitle(QStringLiteral("Export ca65 Project"));
  Dialog.setFileMode(QFileDialog::Directory);
  Dialog.setOption(QFileDialog::ShowDirsOnly);
  Dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
  Dialog.setDirectory(QFileInfo(ImagePath).absolutePath());
  const QString Folder = AskFileName(&Dialog);
  Memo->setFocus();
  if (Folder.isEmpty()) return;
  // The export nesdis-cli --project runs, off this thread so that the window goes on
  // drawing, its lines shown as they would be printed. A cancelled one says nothing more.
  ProjectOptions Options;
  Options.Folder = LocalPath(Folder);
  Options.Verify = true;
  Options.Addresses = Dialog.Addresses->isChecked();
  Options.Report = Dialog.Report->isChecked();
  ProjectExportDialog Progress(LocalPath(ImagePath), Options, this);
  const CommandReport Made = Progress.Run();
  Memo->setFocus();
  if (Progress.Cancelled()) return;
  QString Text = ReportShown(Made);
  if (Made.Done)
    Text +=
        QStringLiteral("\n\nThe project is in %1; make -C there rebuilds the image.").arg(Folder);
  ShowMessage(this, Made.Done ? QMessageBox::Information : QMessageBox::Warning, Text);
  Memo->setFocus();
}

// The command line lists one image from the analysis state a program starts with; so does
// this Load, and the flag knowledge of the Loads before it is not carried into its trace.
void TForma::LoadBank(BankChoice Choice) {
  StartAfresh(Work);
  LoadChosen(ListedImage, Choice);
}

void TForma::LoadChosen(const QString& ImagePath, BankChoice Choice) {
  // A Load that fails after its trace leaves another image's bank in the workspace than the
  // view lists: the source export waits for the next Load that succeeds. A refused image
  // changes nothing.
  const bool SourceWasExportable = ExportSourceAction->isEnabled();
  ExportSourceAction->setEnabled(false);
  LoadResult Result = LoadImage(Work, LocalPath(ImagePath), BlockFileName, Choice);
  if (!Result.Accepted) {
    ExportSourceAction->setEnabled(SourceWasExportable);
    ShowRefusal(ImagePath, Result.RomError);
    return;
  }
  Memo->clear();
  Memo->setPlainText(ViewText(Result.Listing));
  Memo->document()->setModified(false);
  Navigator->Restart();
  ListedImage = ImagePath;
  ListedBanks = Result.PrgCount;
  // The next file the user opens or saves is most likely beside this one.
  DialogFolder = QFileInfo(ImagePath).absolutePath();
  for (QFileDialog* Dialog : {SaveDialog})
    if (Dialog) Dialog->setDirectory(DialogFolder);
  ListBankAction->setEnabled(ListedBanks > 1);
  ExportSourceAction->setEnabled(true);
  ExportProjectAction->setEnabled(true);
  // The listing is what the user came for: arrows, Page Down and typing work in it at once.
  Memo->setFocus();
  Result.Listing.clear();  // in the view now
  Listed = std::move(Result);
  ShowTitle();
  ShowLoadNotes(Listed);
}

// An image the Load cannot read may still be one the project export takes whole (a trainer,
// bytes after the last bank): the message offers it.
void TForma::ShowRefusal(const QString& ImagePath, const std::string& RomError) {
  const ExplainedRefusal Why = ExplainRefusal(LocalPath(ImagePath), RomError);
  QString Text = ReportText(Why.Text);
  if (Why.ProjectTakesIt)
    Text += QStringLiteral("\n\nThe ca65 project export takes the image whole.");
  QMessageBox Box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), Text,
                  QMessageBox::Ok, this);
  Box.setObjectName(QStringLiteral("RefusalMessage"));
  QPushButton* Export = nullptr;
  if (Why.ProjectTakesIt)
    Export = Box.addButton(QStringLiteral("Export ca65 Project..."), QMessageBox::AcceptRole);
  Box.exec();
  Memo->setFocus();
  if (Export && Box.clickedButton() == Export) ExportProjectOf(ImagePath);
}

void TForma::ShowLoadNotes(const LoadResult& Result) {
  QStringList Warnings;
  if (const std::string Cut = TraceCutNote(Result.Trace, Result.BlockCount); !Cut.empty())
    Warnings << SentenceText(Cut);
  if (const std::string Note = VectorsNote(Work.Trace, Result, NoteReader::Window); !Note.empty())
    Warnings << SentenceText(Note);
  if (Warnings.isEmpty()) return;
  QMessageBox Box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                  Warnings.join(QStringLiteral("\n\n")), QMessageBox::Ok, this);
  QPushButton* ListLast = nullptr;
  if (SuggestsLastBank(Work.Trace, Result))
    ListLast = Box.addButton(QStringLiteral("List Bank %1").arg(Result.PrgCount - 1),
                             QMessageBox::AcceptRole);
  Box.exec();
  Memo->setFocus();
  if (ListLast && Box.clickedButton() == ListLast) LoadBank(BankChoice{true, 0});
}

bool TForma::EditsMayGo() {
  if (!Memo->document()->isModified()) return true;
  QMessageBox Box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                  QStringLiteral("The listing has been edited. Save the edits?"),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  Box.setObjectName(QStringLiteral("EditsQuestion"));
  Box.setDefaultButton(QMessageBox::Save);
  Box.setEscapeButton(QMessageBox::Cancel);
  const int Answer = Box.exec();
  Memo->setFocus();
  if (Answer == QMessageBox::Save) return SaveCommand();
  return Answer == QMessageBox::Discard;
}

bool TForma::SaveCommand() {
  const QString Chosen = AskFileName(UsedSaveDialog());
  if (Chosen.isEmpty()) return false;
  if (!MayReplace(Chosen)) return false;
  SaveText(LocalPath(Chosen), Memo->toPlainText().toStdString());
  Memo->document()->setModified(false);
  return true;
}

// The listing the last Load wrote is the view's own file and is replaced without a word; any
// other file that exists is the user's, and goes only when the user says so.
bool TForma::MayReplace(const QString& Chosen) {
  const QFileInfo File(Chosen);
  if (!File.exists()) return true;
  if (!Listed.ListingPath.empty() &&
      File.canonicalFilePath() ==
          QFileInfo(QFile::decodeName(QByteArray::fromStdString(Listed.ListingPath)))
              .canonicalFilePath())
    return true;
  QMessageBox Box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                  QStringLiteral("%1 already exists. Replace it?").arg(File.fileName()),
                  QMessageBox::Yes | QMessageBox::No, this);
  Box.setObjectName(QStringLiteral("ReplaceQuestion"));
  Box.setDefaultButton(QMessageBox::No);
  const bool Replace = Box.exec() == QMessageBox::Yes;
  Memo->setFocus();
  return Replace;
}

void TForma::closeEvent(QCloseEvent* Event) {
  bool MayClose = false;
  RunCommand([this, &MayClose] { MayClose = EditsMayGo(); });
  if (MayClose)
    Event->accept();
  else
    Event->ignore();
}
