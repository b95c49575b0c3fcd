// Finding one's way in the listing: the address margin, Find with F3 and Shift+F3, Go to, Follow
// with Back and Forward, and the context menu that holds them. Keys go to the window, as real
// ones do; dialogs are answered by typing.

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "ListingView.h"
#include "ModalDriver.h"
#include "TestImages.h"
#include "WindowFixture.h"

namespace {
void Press(QWidget* Window, Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) {
  QTest::keyClick(Window->windowHandle(), Key, Modifiers);
}

// Lines of the small program's listing, as the tests below meet them.
constexpr int JsrLine = 3;          // "\tJSR C010" at $C004
constexpr int BneLine = 5;          // "\tBNE C007"
constexpr int DexLine = 4;          // "C007:\tDEX"
constexpr int SubroutineLine = 10;  // "C010:\tLDA #$00"
constexpr int BeqLine = 11;         // "\tBEQ C016"
constexpr int RtsLine = 14;         // "C016:\tRTS"
constexpr int NmiLine = 24;         // "C020:\tRTI"
constexpr int IrqLine = 40;         // "C030:\tRTI"
}  // namespace

class NavigationTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

  ListingView* View() { return Fixture.Window->Memo; }
  int Line() { return View()->textCursor().blockNumber(); }
  // After a dialog: the window is active again and the keys go to the view.
  void KeysAreBackInTheView() {
    QTRY_VERIFY(Fixture.Window->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(View()));
  }
  void PutCursorOn(int Line_) {
    View()->setTextCursor(QTextCursor(View()->document()->findBlockByNumber(Line_)));
  }

 private slots:
  void init() {
    Fixture.Start();
    WriteBytes(Fixture.InTemp(QStringLiteral("game.nes")), SmallProgramImage());
    Fixture.Window->LoadFile(Fixture.InTemp(QStringLiteral("game.nes")));
    QVERIFY(!View()->toPlainText().isEmpty());
    Fixture.Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Fixture.Window.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(View()));
  }
  void cleanup() { Fixture.Stop(); }

  // Each line's item address, from the labels and the items' lengths; edits move the rest.
  void MarginShowsEachLinesAddress() {
    const struct {
      int Line;
      const char* Shown;
    } Expected[] = {{0, "C000"}, {1, "C001"},  {JsrLine, "C004"}, {DexLine, "C007"},
                    {7, "C00D"}, {12, "C014"}, {RtsLine, "C016"}, {IrqLine, "C030"}};
    for (const auto& Row : Expected)
      QCOMPARE(View()->MarginText(Row.Line), QString::fromLatin1(Row.Shown));
    const int Last = View()->document()->blockCount() - 1;
    QCOMPARE(View()->MarginText(Last - 1), QStringLiteral("FFF9"));
    QCOMPARE(View()->MarginText(Last), QString());  // the empty line after the last CR LF

    // The margin lies inside the view, left of the text, wide enough for four digits.
    auto* Margin = View()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(View()->viewport()->geometry().left() >= View()->MarginWidth());
    QVERIFY(View()->MarginWidth() >
            View()->fontMetrics().horizontalAdvance(QStringLiteral("FFFF")));
    QVERIFY(Margin);

    PutCursorOn(1);
    View()->textCursor().insertText(QStringLiteral("\tNOP\n"));
    QCOMPARE(View()->MarginText(1), QStringLiteral("C001"));
    QCOMPARE(View()->MarginText(2), QStringLiteral("C002"));  // LDX, one byte on
    QCOMPARE(View()->MarginText(JsrLine + 1), QStringLiteral("C005"));
    QCOMPARE(View()->MarginText(DexLine + 1), QStringLiteral("C007"));  // a label holds its own
  }

  // Forwards and backwards, wrapping at either end, in any case; the last text is offered again.
  void FindWrapsBothWays() {
    ModalDriver Driver;
    Driver.AnswerInput(QStringLiteral("rti"));
    Press(Fixture.Window.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(Line(), NmiLine);
    KeysAreBackInTheView();
    QCOMPARE(View()->textCursor().selectedText(), QStringLiteral("RTI"));
    const struct {
      Qt::KeyboardModifiers Modifiers;
      int Line;
    } Steps[] = {{Qt::NoModifier, IrqLine},
                 {Qt::NoModifier, NmiLine},     // wrapped past the end
                 {Qt::ShiftModifier, IrqLine},  // wrapped past the start
                 {Qt::ShiftModifier, NmiLine}};
    for (const auto& Step : Steps) {
      Press(Fixture.Window.get(), Qt::Key_F3, Step.Modifiers);
      QCOMPARE(Line(), Step.Line);
    }
    Driver.AnswerInput(QStringLiteral("jsr c010"));
    Press(Fixture.Window.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(Line(), JsrLine);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Offered, QStringList({QString(), QStringLiteral("rti")}));
    QCOMPARE(Driver.Unexpected, QStringList());
  }

  // Told in a message that gives the keys back to the view, and the cursor stays.
  void FindOfAMissingTextSaysSo() {
    PutCursorOn(BneLine);
    ModalDriver Driver;
    Driver.AnswerInput(QStringLiteral("LDY"));
    Driver.AcknowledgeMessage();
    Press(Fixture.Window.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Messages.size(), 1);
    QCOMPARE(Driver.Messages.first().Text, QStringLiteral("\"LDY\" is not in the listing."));
    QCOMPARE(Line(), BneLine);
    KeysAreBackInTheView();
    Press(Fixture.Window.get(), Qt::Key_Down);
    QCOMPARE(Line(), BneLine + 1);
  }

  void GoToAnAddressOrALabel_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<int>("Line");
    QTest::addColumn<QString>("Told");
    QTest::newRow("Label") << QStringLiteral("c010") << SubroutineLine << QString();
    QTest::newRow("InsideAnInstruction") << QStringLiteral("$C005") << JsrLine << QString();
    QTest::newRow("DataByte") << QStringLiteral("C00E") << 8 << QString();
    QTest::newRow("Outside") << QStringLiteral("$8000") << BneLine
                             << QStringLiteral("$8000 is outside the listing ($C000-$FFF9).");
    QTest::newRow("NoSuchLabel")
        << QStringLiteral("Reset") << BneLine
        << QStringLiteral("\"Reset\" is neither an address nor a label of the listing.");
  }

  void GoToAnAddressOrALabel() {
    QFETCH(QString, Typed);
    QFETCH(int, Line);
    QFETCH(QString, Told);
    PutCursorOn(BneLine);
    ModalDriver Driver;
    Driver.AnswerInput(Typed);
    if (!Told.isEmpty()) Driver.AcknowledgeMessage();
    Press(Fixture.Window.get(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Unexpected, QStringList());
    QCOMPARE(this->Line(), Line);
    QCOMPARE(Driver.Messages.isEmpty() ? QString() : Driver.Messages.first().Text, Told);
    KeysAreBackInTheView();
  }

  // F12 and Ctrl+click follow; Alt+Left and Alt+Right walk the way back and forth.
  void FollowAndComeBack() {
    QWidget* Window = Fixture.Window.get();
    PutCursorOn(JsrLine);
    Press(Window, Qt::Key_F12);
    QCOMPARE(Line(), SubroutineLine);
    Press(Window, Qt::Key_Down);
    QCOMPARE(Line(), BeqLine);
    Press(Window, Qt::Key_F12);
    QCOMPARE(Line(), RtsLine);
    const struct {
      Qt::Key Key;
      int Line;
    } Steps[] = {{Qt::Key_Left, BeqLine},  {Qt::Key_Left, JsrLine},  {Qt::Key_Left, JsrLine},
                 {Qt::Key_Right, BeqLine}, {Qt::Key_Right, RtsLine}, {Qt::Key_Right, RtsLine}};
    for (const auto& Step : Steps) {
      Press(Window, Step.Key, Qt::AltModifier);
      QCOMPARE(Line(), Step.Line);
    }

    const QTextBlock Bne = View()->document()->findBlockByNumber(BneLine);
    const QPoint OnBne = View()->cursorRect(QTextCursor(Bne)).center() + QPoint(20, 0);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::ControlModifier, OnBne);
    QCOMPARE(Line(), DexLine);
    Press(Window, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(Line(), BneLine);
    QCOMPARE(View()->toPlainText(),
             WindowFixture::AsViewText(ReadBytes(Fixture.InTemp(QStringLiteral("game.txt")))));
  }

  // A user who names a routine and notes a call keeps the margin and Follow: the call written
  // in lower case with a comment still takes its three bytes, and its name leads to the label.
  void FollowGoesToALabelTheUserGave() {
    QString Text = View()->toPlainText();
    Text.replace(QStringLiteral("\tJSR C010"), QStringLiteral("\tjsr InitPpu ; set up"));
    Text.replace(QStringLiteral("C010:\tLDA #$00"), QStringLiteral("InitPpu:\tlda #$00"));
    Text.replace(QStringLiteral("\tBNE C007"), QStringLiteral("\tBNE Nowhere"));
    View()->setPlainText(Text);
    QCOMPARE(View()->MarginText(SubroutineLine), QStringLiteral("C010"));
    QCOMPARE(View()->MarginText(RtsLine), QStringLiteral("C016"));
    PutCursorOn(JsrLine);
    Press(Fixture.Window.get(), Qt::Key_F12);
    QCOMPARE(Line(), SubroutineLine);

    PutCursorOn(BneLine);
    ModalDriver Driver;
    Driver.AcknowledgeMessage();
    Press(Fixture.Window.get(), Qt::Key_F12);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Messages.first().Text,
             QStringLiteral("\"Nowhere\" is not a label of the listing."));
    QCOMPARE(Line(), BneLine);
  }

  void FollowWithoutAnAddressSaysSo() {
    PutCursorOn(1);  // LDX #$FF
    ModalDriver Driver;
    Driver.AcknowledgeMessage();
    Press(Fixture.Window.get(), Qt::Key_F12);
    QVERIFY(Driver.AllAnswered());
    QCOMPARE(Driver.Messages.first().Text, QStringLiteral("This line names no address to follow."));
    QCOMPARE(Line(), 1);
  }

  // The standard entries first, then the window's with their keys.
  void ContextMenuHoldsTheCommandsWithTheirKeys() {
    QStringList Shown;
    QTimer::singleShot(100, this, [&Shown] {
      QWidget* Popup = QApplication::activePopupWidget();
      if (!Popup) return;
      for (QAction* Action : Popup->actions())
        Shown << (Action->isSeparator() ? QStringLiteral("-")
                                        : Action->text().remove(QLatin1Char('&')) +
                                              QLatin1Char('|') + Action->shortcut().toString());
      Popup->close();
    });
    QContextMenuEvent Event(QContextMenuEvent::Keyboard, QPoint(20, 20),
                            View()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(View(), &Event);
    QVERIFY2(Shown.size() > 10, qPrintable(Shown.join(QLatin1Char(','))));
    QVERIFY2(Shown.first().startsWith(QStringLiteral("Undo")), qPrintable(Shown.first()));
    QVERIFY2(Shown.contains(QStringLiteral("Select All\tCtrl+A|")), qPrintable(Shown.join(',')));
    const QStringList Ours = Shown.mid(Shown.indexOf(QStringLiteral("Find...|Ctrl+F")));
    QCOMPARE(Ours,
             QStringList({QStringLiteral("Find...|Ctrl+F"), QStringLiteral("Find Next|F3"),
                          QStringLiteral("Find Previous|Shift+F3"), QStringLiteral("-"),
                          QStringLiteral("Go to Address or Label...|Ctrl+G"),
                          QStringLiteral("Follow Operand|F12"), QStringLiteral("Back|Alt+Left"),
                          QStringLiteral("Forward|Alt+Right"), QStringLiteral("-"),
                          QStringLiteral("List Bank...|"), QStringLiteral("Export ca65 Source|"),
                          QStringLiteral("Export ca65 Project...|")}));
  }

  // A right click on a line makes it the one the menu's Follow follows.
  void FollowFromTheMenuFollowsTheLineClicked() {
    PutCursorOn(0);
    QAction* Follow = nullptr;
    QTimer::singleShot(100, this, [&Follow] {
      QWidget* Popup = QApplication::activePopupWidget();
      if (!Popup) return;
      for (QAction* Action : Popup->actions())
        if (Action->text() == QStringLiteral("F&ollow Operand")) Follow = Action;
      Popup->close();
    });
    const QTextBlock Bne = View()->document()->findBlockByNumber(BneLine);
    const QPoint OnBne = View()->cursorRect(QTextCursor(Bne)).center() + QPoint(20, 0);
    QContextMenuEvent Event(QContextMenuEvent::Mouse, OnBne,
                            View()->viewport()->mapToGlobal(OnBne));
    QApplication::sendEvent(View()->viewport(), &Event);
    QVERIFY(Follow);
    QCOMPARE(Line(), BneLine);
    Follow->trigger();
    QCOMPARE(Line(), DexLine);
  }
};

QTEST_MAIN(NavigationTest)
#include "NavigationTest.moc"
