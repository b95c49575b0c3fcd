#pragma once
// The text view of the listing: a plain text editor with a margin that shows each line's
// address, as code editors show line numbers, and a context menu that adds the window's own
// commands to the usual Undo ... Select All. The margin lies inside the view's frame, so the
// view keeps its place and size on the form; the text, and so Save, is untouched by it.

#include <QList>
#include <QPlainTextEdit>
#include <QRawFont>
#include <memory>

#include "ListingIndex.h"

class QAction;

class ListingView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ListingView(QWidget* Parent = nullptr);
  ~ListingView() override;
  ListingView(const ListingView&) = delete;
  ListingView& operator=(const ListingView&) = delete;

  // The index of the text as it is now; rebuilt after the text changed.
  const ListingIndex& Index() const;
  // What the margin shows beside a line: "C000", or nothing.
  QString MarginText(int Line) const;
  int MarginWidth() const;

  // Puts the cursor at the start of Line and shows it in the middle of the view.
  void GoToLine(int Line);
  int CursorLine() const { return textCursor().blockNumber(); }

  // Shown after the standard entries of the context menu, a null entry as a separator.
  QList<QAction*> MenuActions;

 signals:
  // Ctrl+click on a line: the cursor is on it, the window follows its operand.
  void FollowClicked();

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  friend class AddressMargin;
  void PaintMargin(QPaintEvent* Event);
  void PrepareDigits();
  void FitMargin();

  // The sixteen hexadecimal digits as glyphs of the view's font, for the margin.
  struct DigitGlyphs {
    QRawFont Font;
    QList<quint32> Glyphs;
    qreal Advance = 0;
  } Digits;

  QWidget* Margin = nullptr;
  mutable std::unique_ptr<ListingIndex> Indexed;  // null while the text has changed since
};
