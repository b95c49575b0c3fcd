#pragma once
// Find, Go to, Follow, Back and Forward in the listing view: the window's ways to find one's way
// in a listing of thousands of lines. What an address, a label or an operand means is read by
// ListingIndex (navigation/); this class asks the user and moves the view's cursor.

#include <QObject>
#include <QString>

#include "FollowTrail.h"

class ListingView;
class QWidget;

class ListingNavigator : public QObject {
  Q_OBJECT

 public:
  // Dialogs and messages are shown over Window; the cursor moved is View's.
  ListingNavigator(QWidget* Window, ListingView* View);

  // A new listing: the way followed in the old one means nothing in it.
  void Restart() { Trail.Clear(); }

 public slots:
  void AskFind();  // asks for the text (the last one offered again), then finds it forwards
  void FindNext();
  void FindPrevious();
  void AskGoTo();
  void Follow();
  void Back();
  void Forward();

 private:
  void Find(bool Backward);
  // Moves to Line, remembering the line left for Back.
  void Visit(std::size_t Line);
  // Tells something that did not work out; the keyboard returns to the view afterwards.
  void Tell(const QString& Text);
  QString Ask(const QString& Label, const QString& Offered);
  void GiveKeysBack();

  QWidget* Window;
  ListingView* View;
  QString LastFind;
  QString LastGoTo;
  FollowTrail Trail;
};
