#pragma once
// Answers the modal dialogs that a command opens, in the order the test expects them, while
// the command runs inside its click. A modal that nobody expected is closed and noted, so a
// faulty command fails the test instead of hanging it.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QDialog;
class QFileDialog;

// What a message box showed, taken before it was closed.
struct ShownMessage {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QList<QMessageBox::StandardButton> Buttons;
};

class ModalDriver : public QObject {
  Q_OBJECT

 public:
  ModalDriver();  // only one at a time: two would fight over the same dialog
  ~ModalDriver() override;
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  // The next modal is a file dialog: pick Filter (when given), run Before (when given) once it
  // is up, type Name in the name field and press Return.
  void TypeFileName(const QString& Name, const QString& Filter = {},
                    std::function<void(QFileDialog*)> Before = {});
  // The next modal is a file dialog: type Name key by key into the name field as a user does,
  // wait until the name completion list shows, and press Return while it shows. The keys go
  // to the dialog's window, so they take the road of real ones (through the list when it is up).
  void TypeFileNameOverCompletion(const QString& Name);
  // The next modal is a file dialog: press Escape.
  void CancelFileDialog();
  // The next modal is a file dialog: look at it, then press Escape.
  void InspectFileDialog(std::function<void(QFileDialog*)> Look);
  // The next modal is a message box: note what it shows (and run Look, if given), press OK.
  void AcknowledgeMessage(std::function<void()> Look = {});
  // The next modal is a message box: note what it shows and click the button Button, or the
  // one captioned Caption, or press Escape.
  void AnswerMessage(QMessageBox::StandardButton Button);
  void ClickMessageButton(const QString& Caption);
  void EscapeMessage();
  // The next modal is an input dialog: note what its field offers, type Text over it key by
  // key and press Return; or press Escape.
  void AnswerInput(const QString& Text);
  void CancelInput();
  // The next modal is the progress of a command that ends by itself (the dialog of class
  // ClassName): run Look, if given, then leave the dialog be until it closes.
  void LetRun(const char* ClassName, std::function<void(QDialog*)> Look = {});

  bool AllAnswered() const { return Steps.isEmpty(); }
  QList<ShownMessage> Messages;
  QStringList Offered;  // what each input dialog held when it came up
  QStringList Unexpected;

 private:
  struct Step {
    const char* ClassName;
    std::function<void(QDialog*)> Answer;
  };
  void Poll();
  void Note(QMessageBox* Box);
  void NoteInput(QDialog* Dialog);

  QList<Step> Steps;
  QTimer Ticker;
  QList<QDialog*> InAnswer;
  QList<QPointer<QDialog>> LeftRunning;
};
