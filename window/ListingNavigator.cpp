/*
 * Turns the user's find, go-to and follow requests into cursor moves in the listing view. Go to
 * and Follow resolve their input to a line number through the view's index and then move by Visit,
 * which records the line being left. Back and Forward replay that trail, while Find moves the
 * cursor without recording anything. A request that finds nothing ends in a message and leaves the
 * cursor where it was.
 */
#include "ListingNavigator.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTextBlock>

#include "ListingView.h"

namespace {
QString HexText(Address Value) { return QString::fromStdString(HexWord(Value)); }
}  // namespace

ListingNavigator::ListingNavigator(QWidget* Window_, ListingView* View_)
    : QObject(Window_), Window(Window_), View(View_) {}

QString ListingNavigator::Ask(const QString& Label, const QString& Offered) {
  QInputDialog Dialog(Window);
  Dialog.setObjectName(QStringLiteral("AskDialog"));
  Dialog.setWindowTitle(QGuiApplication::applicationDisplayName());
  Dialog.setLabelText(Label);
  Dialog.setTextValue(Offered);
  const bool Given = Dialog.exec() == QDialog::Accepted;
  GiveKeysBack();
  // Cancelling gives a null string, which callers cannot tell from accepted empty text: both fail
  // their isEmpty check, so the request is dropped and the remembered text stays.
  return Given ? Dialog.textValue() : QString();
}

void ListingNavigator::Tell(const QString& Text) {
  QMessageBox Box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), Text,
                  QMessageBox::Ok, Window);
  Box.exec();
  GiveKeysBack();
}

// Not every window manager activates the window again when its dialog goes.
void ListingNavigator::GiveKeysBack() {
  Window->activateWindow();
  View->setFocus();
}

void ListingNavigator::AskFind() {
  const QString Wanted = Ask(QStringLiteral("Find:"), LastFind);
  if (Wanted.isEmpty()) return;
  LastFind = Wanted;
  Find(false);
}

void ListingNavigator::FindNext() {
  // With nothing searched for yet, the prompt takes over, and its search runs forwards even when
  // it was reached from FindPrevious.
  if (LastFind.isEmpty()) return AskFind();
  Find(false);
}

void ListingNavigator::FindPrevious() {
  if (LastFind.isEmpty()) return AskFind();
  Find(true);
}

// From the cursor on, then once more from the other end of the listing; the text's case does
// not matter, as a user looking for "jsr c010" means "JSR C010".
void ListingNavigator::Find(bool Backward) {
  const QTextDocument::FindFlags Flags =
      Backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  if (View->find(LastFind, Flags)) return;
  const QTextCursor Before = View->textCursor();
  View->moveCursor(Backward ? QTextCursor::End : QTextCursor::Start);
  if (View->find(LastFind, Flags)) return;
  // The wrap has already moved the cursor to one end, so a failed search must put back the saved
  // position and selection.
  View->setTextCursor(Before);
  Tell(QStringLiteral("\"%1\" is not in the listing.").arg(LastFind));
}

void ListingNavigator::AskGoTo() {
  const QString Typed = Ask(QStringLiteral("Go to address or label:"), LastGoTo);
  if (Typed.isEmpty()) return;
  // Kept before the lookup, so even an entry that leads nowhere is offered again for correction.
  LastGoTo = Typed;
  const ListingIndex& Index = View->Index();
  const GoToAnswer Answer = FindGoToTarget(Index, Typed.trimmed().toStdString());
  const QString Range = QString::fromStdString(ListedRange(Index));
  switch (Answer.Found) {
    case GoToAnswer::Outcome::Line:
      return Visit(Answer.Line);
    case GoToAnswer::Outcome::OutsideListing:
      return Tell(
          QStringLiteral("$%1 is outside the listing (%2).").arg(HexText(Answer.Wanted), Range));
    case GoToAnswer::Outcome::NoSuchLabel:
      return Tell(QStringLiteral("\"%1\" is neither an address nor a label of the listing.")
                      .arg(Typed.trimmed()));
  }
}

// A number goes to the item that holds it; a name a user gave a target ("JSR InitPpu") goes to
// the line that carries that label.
void ListingNavigator::Follow() {
  const std::string Line = View->textCursor().block().text().toStdString();
  const ListingIndex& Index = View->Index();
  // A label operand is settled here, found or not; the address lookup below only sees lines
  // without one.
  if (const auto Label = OperandLabel(Line)) {
    const auto Labelled = Index.LineOfLabel(*Label);
    if (!Labelled)
      return Tell(QStringLiteral("\"%1\" is not a label of the listing.")
                      .arg(QString::fromStdString(*Label)));
    return Visit(*Labelled);
  }
  const auto Target = OperandTarget(Line);
  if (!Target) return Tell(QStringLiteral("This line names no address to follow."));
  const auto Found = Index.LineOfAddress(*Target);
  if (!Found)
    return Tell(QStringLiteral("$%1 is outside the listing (%2).")
                    .arg(HexText(*Target), QString::fromStdString(ListedRange(Index))));
  Visit(*Found);
}

void ListingNavigator::Visit(std::size_t Line) {
  // Must come before GoToLine, since afterwards CursorLine would give the destination instead of
  // the line left.
  Trail.Left(static_cast<std::size_t>(View->CursorLine()));
  View->GoToLine(static_cast<int>(Line));
}

void ListingNavigator::Back() {
  // Moves without Visit, so this step does not count as a new line left; with no line to return
  // to, the cursor stays.
  if (const auto Line = Trail.Back(static_cast<std::size_t>(View->CursorLine())))
    View->GoToLine(static_cast<int>(*Line));
}

void ListingNavigator::Forward() {
  if (const auto Line = Trail.Forward(static_cast<std::size_t>(View->CursorLine())))
    View->GoToLine(static_cast<int>(*Line));
}
