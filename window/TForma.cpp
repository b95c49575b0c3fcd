#include "TForma.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <exception>
#include <string>

#include "Commands.h"
#include "VectorsNote.h"
#include "ui_TForma.h"

TForma* Forma = nullptr;

namespace {
const QPoint DesignedPosition(200, 108);
const QSize DesignedOuterSize(870, 640);
constexpr int MemoFontPixels = 13;
constexpr int MemoTabColumns = 8;

// "*" rather than "*.*": on this platform many file names have no dot at all.
const QStringList OpenFilters{"Nintendo ROM (*.nes)", "All files (*)"};
const QStringList SaveFilters{"Text files (*.txt)", "All files (*)"};

QString ReportText(const std::string& Text) {
  return QString::fromLocal8Bit(WithFullStop(Text));
}

void ShowMessage(QWidget* Parent, QMessageBox::Icon Icon, const QString& Text) {
  QMessageBox Box(Icon, QGuiApplication::applicationDisplayName(), Text, QMessageBox::Ok, Parent);
  Box.exec();
}

std::string LocalPath(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

// The listing file ends every line with CR LF; the view wants bare line breaks.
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

QString CutTraceText(const TraceReport& Trace) {
  QStringList Reasons;
  if (Trace.TableFull)
    Reasons << QStringLiteral(
                   "the block table is full (%1 blocks), so the addresses still "
                   "waiting to be traced are listed as data")
                   .arg(BlockCapacity);
  if (Trace.LoopsClosed == 1)
    Reasons << QStringLiteral(
        "1 walk came back to code it had already decoded with the same "
        "flags and was ended there");
  else if (Trace.LoopsClosed > 1)
    Reasons << QStringLiteral(
                   "%1 walks came back to code they had already decoded with the "
                   "same flags and were ended there")
                   .arg(Trace.LoopsClosed);
  return QStringLiteral("The trace was cut short: ") + Reasons.join(QStringLiteral("; ")) +
         QLatin1Char('.');
}
}  // namespace

TForma::TForma(Workspace& Work_, QWidget* Parent) : QWidget(Parent), Work(Work_) {
  setObjectName(QStringLiteral("Forma"));
  Ui::TForma Form;
  Form.setupUi(this);
  Button1 = Form.Button1;
  Button2 = Form.Button2;
  Memo = Form.Memo;
  CreateShortcuts();
  SetMemoFont();
  move(DesignedPosition);
  Forma = this;
  FormCreate();
}

TForma::~TForma() {
  if (Forma == this) Forma = nullptr;
}

// Both dialogs first open in ProgramDir; they take it when they are built.
void TForma::FormCreate() {
  ProgramDir = QCoreApplication::applicationDirPath();
  if (!ProgramDir.endsWith(QLatin1Char('/'))) ProgramDir += QLatin1Char('/');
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
  OpenDialog->setDirectory(ProgramDir);
  return OpenDialog;
}

QFileDialog* TForma::UsedSaveDialog() {
  if (SaveDialog) return SaveDialog;
  SaveDialog = new QFileDialog(this);
  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  SaveDialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
  SaveDialog->setNameFilters(SaveFilters);
  SaveDialog->setDirectory(ProgramDir);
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
  resize(DesignedOuterSize - Frame);
  move(DesignedPosition);
}

void TForma::RunCommand(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& Error) {
    ShowMessage(this, QMessageBox::Critical, ReportText(Error.what()));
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

void TForma::LoadFile(const QString& ImagePath) {
  RunCommand([this, ImagePath] {
    const QString Chosen = QDir::cleanPath(QFileInfo(ImagePath).absoluteFilePath());
    KeepChoice(UsedOpenDialog(), Chosen);
    LoadChosen(Chosen);
  });
}

void TForma::LoadCommand() {
  const QString Chosen = AskFileName(UsedOpenDialog());
  if (!Chosen.isEmpty()) LoadChosen(Chosen);
}

void TForma::LoadChosen(const QString& ImagePath) {
  const LoadResult Result = LoadImage(Work, LocalPath(ImagePath));
  if (!Result.Accepted) {
    ShowMessage(this, QMessageBox::Critical, ReportText(Result.RomError));
    return;
  }
  Memo->clear();
  Memo->setPlainText(ViewText(ReadTextFile(Result.ListingPath, Result.ListingSize)));
  // The listing is what the user came for: arrows, Page Down and typing work in it at once.
  Memo->setFocus();
  QStringList Warnings;
  if (Result.Trace.TableFull || Result.Trace.LoopsClosed > 0)
    Warnings << CutTraceText(Result.Trace);
  if (const std::string Note = VectorsNote(Work.Cpu, Result); !Note.empty())
    Warnings << SentenceText(Note);
  if (!Warnings.isEmpty())
    ShowMessage(this, QMessageBox::Warning, Warnings.join(QStringLiteral("\n\n")));
}

void TForma::SaveCommand() {
  const QString Chosen = AskFileName(UsedSaveDialog());
  if (!Chosen.isEmpty()) SaveText(LocalPath(Chosen), Memo->toPlainText().toStdString());
}
