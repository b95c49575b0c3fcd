// The window as designed: caption, place and size, its parts, their order and their looks.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "WindowFixture.h"

class FormLayoutTest : public QObject {
  Q_OBJECT
  WindowFixture Fixture;

 private slots:
  void init() { Fixture.Start(); }
  void cleanup() { Fixture.Stop(); }

  void WindowMatchesDesign() {
    TForma& Window = *Fixture.Window;
    QCOMPARE(Forma, &Window);
    QCOMPARE(Window.windowTitle(), QStringLiteral("Forma"));
    QCOMPARE(Window.frameGeometry(), QRect(200, 108, 870, 640));

    QCOMPARE(Window.Button1->geometry(), QRect(272, 8, 75, 25));
    QCOMPARE(Window.Button1->text(), QStringLiteral("Load"));
    QCOMPARE(Window.Button2->geometry(), QRect(272, 40, 75, 25));
    QCOMPARE(Window.Button2->text(), QStringLiteral("Save"));
    QCOMPARE(Window.Memo->geometry(), QRect(8, 8, 257, 601));
    for (QWidget* Part :
         {static_cast<QWidget*>(Window.Button1), static_cast<QWidget*>(Window.Button2),
          static_cast<QWidget*>(Window.Memo)}) {
      QCOMPARE(Part->parentWidget(), &Window);
      QVERIFY(Part->isVisible());
    }
    // The dialogs are built when first used (see DialogsTest).
    QVERIFY(Window.OpenDialog == nullptr);
    QVERIFY(Window.SaveDialog == nullptr);

    // Nothing else: no layout, menu or status bar, and no further controls.
    QVERIFY(Window.layout() == nullptr);
    QVERIFY(Window.findChild<QMenuBar*>() == nullptr);
    QVERIFY(Window.findChild<QStatusBar*>() == nullptr);
    QCOMPARE(Window.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    QCOMPARE(Window.findChildren<QPlainTextEdit*>().size(), 1);

    // Showing and closing the window writes nothing.
    QVERIFY(Window.close());
    QCOMPARE(QDir(Fixture.Temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
  }

  void MemoStartsEmptyEditableAndWrapping() {
    QPlainTextEdit& Memo = *Fixture.Window->Memo;
    QVERIFY(Memo.toPlainText().isEmpty());
    QVERIFY(!Memo.isReadOnly());
    QCOMPARE(Memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Memo.frameShadow(), QFrame::Sunken);
  }

  // The listing's columns rest on TABs: the label "C000:" must fit before the first stop, so
  // that an instruction after a label and one after a bare TAB start in the same column.
  void MemoFontKeepsColumns() {
    QPlainTextEdit& Memo = *Fixture.Window->Memo;
    const QFontInfo Info(Memo.font());
    QVERIFY2(Info.fixedPitch(), qPrintable(Info.family()));
    QCOMPARE(Info.pixelSize(), 13);
    const QFontMetricsF Metrics(Memo.font());
    QCOMPARE(Metrics.horizontalAdvance(QStringLiteral("W")),
             Metrics.horizontalAdvance(QStringLiteral("i")));
    QVERIFY(Metrics.horizontalAdvance(QStringLiteral("C000: ")) <= Memo.tabStopDistance());
    QVERIFY(Memo.tabStopDistance() <= Metrics.horizontalAdvance(QStringLiteral("C000:")) * 2);
  }

  void ChildrenStayWhenWindowIsResized() {
    TForma& Window = *Fixture.Window;
    for (const QSize& Size : {QSize(1200, 900), QSize(300, 200), QSize(870, 640)}) {
      Window.resize(Size);
      QTRY_COMPARE(Window.size(), Size);
      QCOMPARE(Window.Button1->geometry(), QRect(272, 8, 75, 25));
      QCOMPARE(Window.Button2->geometry(), QRect(272, 40, 75, 25));
      QCOMPARE(Window.Memo->geometry(), QRect(8, 8, 257, 601));
    }
    Window.showMaximized();
    QTest::qWait(50);
    QCOMPARE(Window.Button1->geometry(), QRect(272, 8, 75, 25));
    QCOMPARE(Window.Memo->geometry(), QRect(8, 8, 257, 601));
  }

  void TabKeyGoesLoadSaveMemo() {
    TForma& Window = *Fixture.Window;
    Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window));
    Window.Button1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Window.Button1));
    const QList<QWidget*> Expected{Window.Button2, Window.Memo, Window.Button1};
    for (QWidget* Next : Expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), Next);
    }
  }
};

QTEST_MAIN(FormLayoutTest)
#include "FormLayoutTest.moc"
