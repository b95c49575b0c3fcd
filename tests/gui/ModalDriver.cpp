/*
 * Closes the modal dialogs a GUI test opens, so that code waiting in a dialog's event loop can
 * return. The public methods don't touch a dialog themselves: each queues a step, a dialog class
 * with an answer for it. A 10 ms ticker compares the active modal dialog with the first step and,
 * on a match, takes the step off the queue and runs its answer. A dialog that doesn't match is
 * noted in Unexpected and rejected, so steps must be queued before their dialogs open and in the
 * order they will appear.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

namespace {
// Not null while a driver lives. Two drivers would poll the same active modal, and one could
// reject a dialog that the other has a step for.
const ModalDriver* Running = nullptr;
}

ModalDriver::ModalDriver() {
  if (Running) qFatal("a second ModalDriver was started while one is running");
  Running = this;
  connect(&Ticker, &QTimer::timeout, this, &ModalDriver::Poll);
  Ticker.start(10);
}

ModalDriver::~ModalDriver() { Running = nullptr; }

void ModalDriver::TypeFileName(const QString& Name, const QString& Filter) {
  Steps.append({"QFileDialog", [Name, Filter](QDialog* Dialog) {
                  if (!Filter.isEmpty())
                    qobject_cast<QFileDialog*>(Dialog)->selectNameFilter(Filter);
                  // This object name belongs to Qt's own file dialog; a native dialog has no such
                  // child to find.
                  auto* NameField = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  // As for a user, the name field has the focus while the name is typed: only
                  // then does the dialog drop the file selected at its last use.
                  Dialog->activateWindow();
                  // On failure this leaves just the lambda, with the dialog still open. Poll then
                  // forgets the dialog, and a later tick treats it as a new one.
                  QVERIFY(QTest::qWaitForWindowActive(Dialog));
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
                  // The first typed key replaces whatever name is already in the field.
                  NameField->selectAll();
                  // Keys sent to the window take the route of real key presses, so an open
                  // completion list gets them before the field does.
                  QWindow* Keyboard = Dialog->windowHandle();
                  for (const QChar Character : Name) {
                    // Names must keep to Latin-1: toLatin1 gives 0 for other characters.
                    QTest::keyClick(Keyboard, Character.toLatin1());
                    QTest::qWait(5);  // the list follows the typing, as it does for a user
                  }
                  QVERIFY(NameField->completer() != nullptr);
                  // Return must meet the open list, so wait until it shows.
                  QTRY_VERIFY(NameField->completer()->popup()->isVisible());
                  QTest::keyClick(Keyboard, Qt::Key_Return);
                }});
}

void ModalDriver::CancelFileDialog() {
  Steps.append({"QFileDialog", [](QDialog* Dialog) { QTest::keyClick(Dialog, Qt::Key_Escape); }});
}

void ModalDriver::InspectFileDialog(std::function<void(QFileDialog*)> Look) {
  Steps.append({"QFileDialog", [Look](QDialog* Dialog) {
                  Look(qobject_cast<QFileDialog*>(Dialog));
                  QTest::keyClick(Dialog, Qt::Key_Escape);
                }});
}

void ModalDriver::AcknowledgeMessage(std::function<void()> Look) {
  Steps.append({"QMessageBox", [this, Look](QDialog* Dialog) {
                  auto* Box = qobject_cast<QMessageBox*>(Dialog);
                  ShownMessage Shown{Box->windowTitle(), Box->text(), Box->icon(), {}};
                  for (QAbstractButton* Button : Box->buttons())
                    Shown.Buttons.append(Box->standardButton(Button));
                  // Stored before Look runs, so Look can already find this message in Messages.
                  Messages.append(Shown);
                  if (Look) Look();
                  Box->button(QMessageBox::Ok) ? Box->button(QMessageBox::Ok)->click()
                                               : Box->reject();
                }});
}

void ModalDriver::Poll() {
  auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!Dialog || !Dialog->isVisible()) return;
  // An answer that waits runs the event loop, so the ticker fires while its dialog is still the
  // active modal. Without this check the same dialog would use up the next step or be rejected.
  if (InAnswer.contains(Dialog)) return;
  if (!Steps.isEmpty() && Dialog->inherits(Steps.first().ClassName)) {
    // Answered from a timer of its own: the ticker does not fire while its own slot runs,
    // and it must see a modal that the answer opens (an unexpected question, say).
    const Step Next = Steps.takeFirst();
    // Marked before the timer is set, so a tick that comes before the answer starts skips the
    // dialog too.
    InAnswer.append(Dialog);
    QTimer::singleShot(0, this, [this, Next, Dialog] {
      Next.Answer(Dialog);
      InAnswer.removeOne(Dialog);
    });
    return;
  }
  auto* Box = qobject_cast<QMessageBox*>(Dialog);
  Unexpected.append(QString::fromLatin1(Dialog->metaObject()->className()) +
                    (Box ? QStringLiteral(": ") + Box->text() : QString()));
  Dialog->reject();
}
