#include "ListingView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGlyphRun>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <algorithm>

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

ListingView::ListingView(QWidget* Parent)
    : QPlainTextEdit(Parent), Margin(new AddressMargin(this)) {
  // Any change of the text may move the addresses below it: the index is made again from the
  // whole text when next asked for (by the margin's next painting), once per change.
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
  if (Event->type() != QEvent::FontChange) return;
  Digits = {};
  FitMargin();
}

// Only the lines in sight are drawn, so a long listing costs no more than a short one. The
// four digits are placed as glyphs prepared once for the font: laying out a text for every
// line would cost more than painting the line itself.
void ListingView::PaintMargin(QPaintEvent* Event) {
  QPainter Painter(Margin);
  Painter.fillRect(Event->rect(), palette().color(QPalette::AlternateBase));
  Painter.setPen(palette().color(QPalette::PlaceholderText));
  if (!Digits.Font.isValid()) PrepareDigits();
  QGlyphRun Run;
  Run.setRawFont(Digits.Font);
  QList<quint32> Glyphs(4);
  QList<QPointF> Places(4);
  for (int Index = 0; Index < 4; ++Index)
    Places[Index] = QPointF(MarginPadding + Index * Digits.Advance, 0);
  QTextBlock Block = firstVisibleBlock();
  qreal Top = blockBoundingGeometry(Block).translated(contentOffset()).top();
  while (Block.isValid() && Top <= Event->rect().bottom()) {
    const qreal Bottom = Top + blockBoundingRect(Block).height();
    const auto At = Block.isVisible() && Bottom >= Event->rect().top()
                        ? Index().AddressOf(static_cast<std::size_t>(Block.blockNumber()))
                        : std::nullopt;
    if (At) {
      for (int Digit = 0; Digit < 4; ++Digit)
        Glyphs[Digit] = Digits.Glyphs[(*At >> (12 - 4 * Digit)) & 0xF];
      Run.setGlyphIndexes(Glyphs);
      Run.setPositions(Places);
      Painter.drawGlyphRun(QPointF(0, Top + Digits.Font.ascent()), Run);
    }
    Block = Block.next();
    Top = Bottom;
  }
}

void ListingView::PrepareDigits() {
  Digits.Font = QRawFont::fromFont(font());
  Digits.Glyphs = Digits.Font.glyphIndexesForString(QStringLiteral("0123456789ABCDEF"));
  const QList<QPointF> Advances = Digits.Font.advancesForGlyphIndexes(Digits.Glyphs);
  Digits.Advance = 0;
  for (const QPointF& Each : Advances) Digits.Advance = std::max(Digits.Advance, Each.x());
}

void ListingView::GoToLine(int Line) {
  const QTextBlock Block = document()->findBlockByNumber(Line);
  if (!Block.isValid()) return;
  setTextCursor(QTextCursor(Block));
  centerCursor();
}

// A right click on a line makes it the cursor's, unless it falls in the selection that Cut and
// Copy would take: "Follow Operand" then follows the line clicked.
void ListingView::contextMenuEvent(QContextMenuEvent* Event) {
  if (Event->reason() == QContextMenuEvent::Mouse) {
    const QTextCursor Clicked = cursorForPosition(Event->pos());
    const QTextCursor Now = textCursor();
    if (Clicked.position() < Now.selectionStart() || Clicked.position() > Now.selectionEnd())
      setTextCursor(Clicked);
  }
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
