#include "TForma.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <exception>
#include <string>

#include "Commands.h"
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
  CreateDialogs();
  SetMemoFont();
  move(DesignedPosition);
  Forma = this;
  FormCreate();
}

TForma::~TForma() {
  if (Forma == this) Forma = nullptr;
}

void TForma::FormCreate() {
  ProgramDir = QCoreApplication::applicationDirPath();
  if (!ProgramDir.endsWith(QLatin1Char('/'))) ProgramDir += QLatin1Char('/');
  OpenDialog->setDirectory(ProgramDir);
  SaveDialog->setDirectory(ProgramDir);
}

// The dialogs are kept for the whole run so that each one reopens with the name, folder and
// filter last chosen in it. Qt's own dialogs behave the same on every desktop.
void TForma::CreateDialogs() {
  OpenDialog = new QFileDialog(this);
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  // A name of a missing file is let through: the loader refuses it with its own reason.
  OpenDialog->setFileMode(QFileDialog::AnyFile);
  OpenDialog->setDefaultSuffix(QStringLiteral("nes"));
  OpenDialog->setNameFilters(OpenFilters);

  SaveDialog = new QFileDialog(this);
  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  SaveDialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
  SaveDialog->setNameFilters(SaveFilters);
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

void TForma::LoadCommand() {
  if (OpenDialog->exec() != QDialog::Accepted) return;
  const QStringList Chosen = OpenDialog->selectedFiles();
  if (Chosen.isEmpty()) return;
  KeepChoice(OpenDialog, Chosen.first());

  const LoadResult Result = LoadImage(Work, LocalPath(Chosen.first()));
  if (!Result.Accepted) {
    ShowMessage(this, QMessageBox::Critical, ReportText(Result.RomError));
    return;
  }
  Memo->clear();
  Memo->setPlainText(ViewText(ReadTextFile(Result.ListingPath)));
  if (Result.Trace.TableFull || Result.Trace.LoopsClosed > 0)
    ShowMessage(this, QMessageBox::Warning, CutTraceText(Result.Trace));
}

void TForma::SaveCommand() {
  if (SaveDialog->exec() != QDialog::Accepted) return;
  const QStringList Chosen = SaveDialog->selectedFiles();
  if (Chosen.isEmpty()) return;
  KeepChoice(SaveDialog, Chosen.first());
  SaveText(LocalPath(Chosen.first()), Memo->toPlainText().toStdString());
}
