/*
 * Plays a queue of scripted answers to modal dialogs while the code that opened them is still
 * blocked in the dialog's event loop. The public methods only append a step, a dialog class name
 * plus a closure, so they must be called before the command that opens the dialog. A 10 ms timer
 * looks at the active modal widget, and when its class fits the first step, that step is taken off
 * and run. Anything else is recorded and rejected. What the dialogs showed is collected in lists
 * that the test compares afterwards.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

namespace {
// Set for as long as a driver lives, and cleared by its destructor so that the next test can
// create its own.
const ModalDriver* Running = nullptr;
}

ModalDriver::ModalDriver() {
  if (Running) qFatal("a second ModalDriver was started while one is running");
  Running = this;
  connect(&Ticker, &QTimer::timeout, this, &ModalDriver::Poll);
  Ticker.start(10);
}

ModalDriver::~ModalDriver() { Running = nullptr; }

void ModalDriver::TypeFileName(const QString& Name, const QString& Filter,
                               std::function<void(QFileDialog*)> Before) {
  // The arguments are captured by value because the closure runs later, from the timer.
  Steps.append({"QFileDialog", [Name, Filter, Before](QDialog* Dialog) {
                  if (!Filter.isEmpty())
                    qobject_cast<QFileDialog*>(Dialog)->selectNameFilter(Filter);
                  auto* NameField = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  // As for a user, the name field has the focus while the name is typed: only
                  // then does the dialog drop the file selected at its last use.
                  Dialog->activateWindow();
                  // A failed check returns from this closure only, not from the test function. The
                  // dialog is then still open, and a later Poll offers it to the next step or
                  // rejects it.
                  QVERIFY(QTest::qWaitForWindowActive(Dialog));
                  if (Before) Before(qobject_cast<QFileDialog*>(Dialog));
                  NameField->setFocus();
                  QTRY_VERIFY(NameField->hasFocus());
                  NameField->setText(Name);
                  QTest::keyClick(NameField, Qt::Key_Return);
                }});
}

void ModalDriver::TypeFileNameOverCompletion(const QString& Name) {
  Steps.append({"QFileDialog", [Name](QDialog* Dialog) {
                  auto* NameField = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  Dialog->activateWindow();
                  QVERIFY(QTest::qWaitForWindowActive(Dialog));
                  NameField->setFocus();
                  QTRY_VERIFY(NameField->hasFocus());
                  // With the old text selected, the first key typed replaces it.
                  NameField->selectAll();
                  QWindow* Keyboard = Dialog->windowHandle();
                  for (const QChar Character : Name) {
                    // toLatin1 gives 0 for a character outside Latin-1, so Name has to stay within
                    // that set.
                    QTest::keyClick(Keyboard, Character.toLatin1());
                    QTest::qWait(5);  // the list follows the typing, as it does for a user
                  }
                  QVERIFY(NameField->completer() != nullptr);
                  // Return must not be sent before the list is up, or the step would exercise
                  // plain typing instead.
                  QTRY_VERIFY(NameField->completer()->popup()->isVisible());
                  QTest::keyClick(Keyboard, Qt::Key_Return);
                }});
}

void ModalDriver::CancelFileDialog() {
  Steps.append({"QFileDialog", [](QDialog* Dialog) { QTest::keyClick(Dialog, Qt::Key_Escape); }});
}

// Look is called without a test for emptiness, so it must hold a function.
void ModalDriver::InspectFileDialog(std::function<void(QFileDialog*)> Look) {
  Steps.append({"QFileDialog", [Look](QDialog* Dialog) {
                  Look(qobject_cast<QFileDialog*>(Dialog));
                  QTest::keyClick(Dialog, Qt::Key_Escape);
                }});
}

void ModalDriver::Note(QMessageBox* Box) {
  ShownMessage Shown{Box->windowTitle(), Box->text(), Box->icon(), {}};
  // A button added with a custom caption is listed as NoButton, since it has no standard value.
  for (QAbstractButton* Button : Box->buttons()) Shown.Buttons.append(Box->standardButton(Button));
  Messages.append(Shown);
}

void ModalDriver::AnswerMessage(QMessageBox::StandardButton Button) {
  Steps.append({"QMessageBox", [this, Button](QDialog* Dialog) {
                  auto* Box = qobject_cast<QMessageBox*>(Dialog);
                  // Noted before the click, because the click closes the box.
                  Note(Box);
                  QAbstractButton* Chosen = Box->button(Button);
                  QVERIFY2(Chosen, "the message box has no such button");
                  QTest::mouseClick(Chosen, Qt::LeftButton);
                }});
}

void ModalDriver::ClickMessageButton(const QString& Caption) {
  Steps.append({"QMessageBox", [this, Caption](QDialog* Dialog) {
                  auto* Box = qobject_cast<QMessageBox*>(Dialog);
                  Note(Box);
                  // Captions are compared exactly, including any & that marks a shortcut key.
                  for (QAbstractButton* Button : Box->buttons())
                    if (Button->text() == Caption) return QTest::mouseClick(Button, Qt::LeftButton);
                  // Closed before the failure is reported, since QFAIL returns at once and the
                  // command would stay blocked in the box.
                  Box->reject();
                  QFAIL(qPrintable(QStringLiteral("no button ") + Caption));
                }});
}

void ModalDriver::EscapeMessage() {
  Steps.append({"QMessageBox", [this](QDialog* Dialog) {
                  Note(qobject_cast<QMessageBox*>(Dialog));
                  QTest::keyClick(Dialog, Qt::Key_Escape);
                }});
}

void ModalDriver::NoteInput(QDialog* Dialog) {
  auto* Input = qobject_cast<QInputDialog*>(Dialog);
  // An integer dialog keeps its value apart from its text, so 12 is recorded as "12" through
  // intValue.
  Offered.append(Input->inputMode() == QInputDialog::IntInput ? QString::number(Input->intValue())
                                                              : Input->textValue());
}

void ModalDriver::AnswerInput(const QString& Text) {
  Steps.append({"QInputDialog", [this, Text](QDialog* Dialog) {
                  NoteInput(Dialog);
                  // The search goes through nested children, so it also finds the edit field
                  // inside an integer dialog's spin box.
                  auto* Field = Dialog->findChild<QLineEdit*>();
                  QVERIFY(Field);
                  Dialog->activateWindow();
                  QVERIFY(QTest::qWaitForWindowActive(Dialog));
                  Field->setFocus();
                  Field->selectAll();
                  QTest::keyClicks(Field, Text);
                  QTest::keyClick(Field, Qt::Key_Return);
                }});
}

void ModalDriver::CancelInput() {
  Steps.append({"QInputDialog", [this](QDialog* Dialog) {
                  NoteInput(Dialog);
                  QTest::keyClick(Dialog, Qt::Key_Escape);
                }});
}

// The step keeps the ClassName pointer, not a copy of the characters, so pass a string literal.
void ModalDriver::LetRun(const char* ClassName, std::function<void(QDialog*)> Look) {
  Steps.append({ClassName, [this, Look](QDialog* Dialog) {
                  // This entry outlasts the one in InAnswer, so later ticks keep ignoring the
                  // dialog. Being a QPointer, it turns null when the dialog is deleted and cannot
                  // match a new one at the same address.
                  LeftRunning.append(Dialog);
                  if (Look) Look(Dialog);
                }});
}

void ModalDriver::AcknowledgeMessage(std::function<void()> Look) {
  Steps.append({"QMessageBox", [this, Look](QDialog* Dialog) {
                  auto* Box = qobject_cast<QMessageBox*>(Dialog);
                  Note(Box);
                  if (Look) Look();
                  Box->button(QMessageBox::Ok) ? Box->button(QMessageBox::Ok)->click()
                                               : Box->reject();
                }});
}

void ModalDriver::Poll() {
  auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!Dialog || !Dialog->isVisible()) return;
  // Answers wait in event loops of their own, so ticks arrive while a dialog is still being
  // answered; without this test it would use up a second step or be rejected.
  if (InAnswer.contains(Dialog) || LeftRunning.contains(Dialog)) return;
  if (!Steps.isEmpty() && Dialog->inherits(Steps.first().ClassName)) {
    // Answered from a timer of its own: the ticker does not fire while its own slot runs,
    // and it must see a modal that the answer opens (an unexpected question, say).
    const Step Next = Steps.takeFirst();
    // Marked before the answer is scheduled, as another tick may come first.
    InAnswer.append(Dialog);
    QTimer::singleShot(0, this, [this, Next, Dialog] {
      Next.Answer(Dialog);
      // Only the pointer's value is compared here, so this holds even if the answer led to the
      // dialog's deletion.
      InAnswer.removeOne(Dialog);
    });
    return;
  }
  // The first step stays queued here. If an input dialog is expected and a message box "Save?"
  // comes up, Unexpected gets "QMessageBox: Save?" and AllAnswered stays false until the input
  // dialog appears.
  auto* Box = qobject_cast<QMessageBox*>(Dialog);
  Unexpected.append(QString::fromLatin1(Dialog->metaObject()->className()) +
                    (Box ? QStringLiteral(": ") + Box->text() : QString()));
  Dialog->reject();
}
