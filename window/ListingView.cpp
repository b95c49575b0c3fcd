#include "ListingView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>

// The margin is a child of the view drawn by it: only the view knows where its lines are.
class AddressMargin : public QWidget {
 public:
  explicit AddressMargin(ListingView* View) : QWidget(View), Owner(View) {}
  QSize sizeHint() const override { return {Owner->MarginWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* Event) override { Owner->PaintMargin(Event); }

 private:
  ListingView* Owner;
};

namespace {
constexpr int MarginPadding = 4;  // pixels on either side of the address
}

ListingView::ListingView(QWidget* Parent) : QPlainTextEdit(Parent), Margin(new AddressMargin(this)) {
  // Any change of the text may move the addresses below it: the index is read again when
  // next asked for, which the margin does only for the lines it shows.
  connect(document(), &QTextDocument::contentsChanged, this, [this] { Indexed.reset(); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& Area, int ScrolledBy) {
    if (ScrolledBy != 0)
      Margin->scroll(0, ScrolledBy);
    else
      Margin->update(0, Area.y(), Margin->width(), Area.height());
  });
  FitMargin();
}

ListingView::~ListingView() = default;

const ListingIndex& ListingView::Index() const {
  if (!Indexed) Indexed = std::make_unique<ListingIndex>(toPlainText().toStdString());
  return *Indexed;
}

QString ListingView::MarginText(int Line) const {
  const auto At = Index().AddressOf(static_cast<std::size_t>(Line));
  return At ? QString::fromStdString(HexWord(*At)) : QString();
}

int ListingView::MarginWidth() const {
  return 2 * MarginPadding + fontMetrics().horizontalAdvance(QStringLiteral("FFFF"));
}

void ListingView::FitMargin() {
  setViewportMargins(MarginWidth(), 0, 0, 0);
  const QRect Inside = contentsRect();
  Margin->setGeometry(Inside.left(), Inside.top(), MarginWidth(), Inside.height());
}

void ListingView::resizeEvent(QResizeEvent* Event) {
  QPlainTextEdit::resizeEvent(Event);
  FitMargin();
}

void ListingView::changeEvent(QEvent* Event) {
  QPlainTextEdit::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) FitMargin();
}

// Only the lines in sight are drawn, so a long listing costs no more than a short one.
void ListingView::PaintMargin(QPaintEvent* Event) {
  QPainter Painter(Margin);
  Painter.fillRect(Event->rect(), palette().color(QPalette::AlternateBase));
  Painter.setPen(palette().color(QPalette::PlaceholderText));
  Painter.setFont(font());
  QTextBlock Block = firstVisibleBlock();
  int Top = qRound(blockBoundingGeometry(Block).translated(contentOffset()).top());
  const int LineHeight = fontMetrics().height();
  while (Block.isValid() && Top <= Event->rect().bottom()) {
    const int Bottom = Top + qRound(blockBoundingRect(Block).height());
    if (Block.isVisible() && Bottom >= Event->rect().top())
      Painter.drawText(0, Top, Margin->width() - MarginPadding, LineHeight, Qt::AlignRight,
                       MarginText(Block.blockNumber()));
    Block = Block.next();
    Top = Bottom;
  }
}

void ListingView::GoToLine(int Line) {
  const QTextBlock Block = document()->findBlockByNumber(Line);
  if (!Block.isValid()) return;
  setTextCursor(QTextCursor(Block));
  centerCursor();
}

void ListingView::contextMenuEvent(QContextMenuEvent* Event) {
  std::unique_ptr<QMenu> Menu(createStandardContextMenu(Event->pos()));
  Menu->addSeparator();
  for (QAction* Action : MenuActions) {
    if (Action)
      Menu->addAction(Action);
    else
      Menu->addSeparator();
  }
  Menu->exec(Event->globalPos());
}

void ListingView::mouseReleaseEvent(QMouseEvent* Event) {
  QPlainTextEdit::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton || !(Event->modifiers() & Qt::ControlModifier)) return;
  setTextCursor(cursorForPosition(Event->position().toPoint()));
  emit FollowClicked();
}
