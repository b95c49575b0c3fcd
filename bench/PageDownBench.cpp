// Page Down through a whole listing in the real window, each page painted before the next key:
// what a user holding Page Down waits for. A bank of one-byte items gives the longest listing
// there is (16,378 lines, one per byte from $C000 to $FFF9); the realistic program's has code
// and data mixed. The Load benchmarks time a whole Load from the window up to the listing painted.
// Runs on Qt's offscreen platform, which paints into memory as a screen would.
//
// PageDownBench [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <memory>

#include "BenchImages.h"
#include "Commands.h"
#include "TForma.h"

namespace {
// One window for every benchmark, as the program has one.
struct WindowUnderTest {
  QTemporaryDir Folder;
  std::unique_ptr<Workspace> Work = std::make_unique<Workspace>();
  TForma Window{*Work};
};

// Made on first use and ended before the application object is.
std::unique_ptr<WindowUnderTest> Held;

WindowUnderTest& Shown() {
  if (!Held) Held = std::make_unique<WindowUnderTest>();
  return *Held;
}

void LoadBank(const PrgBank& Bank) {
  WindowUnderTest& Under = Shown();
  const QString Image = Under.Folder.filePath(QStringLiteral("bench.nes"));
  WriteInesFile(Image.toStdString(), Bank);
  // The Load writes 1.txt into the current folder.
  QDir::setCurrent(Under.Folder.path());
  Under.Window.show();
  Under.Window.LoadFile(Image);
  QApplication::processEvents();
}

void PageDownThroughListing(benchmark::State& State, const PrgBank& Bank) {
  LoadBank(Bank);
  QPlainTextEdit* View = Shown().Window.Memo;
  const int Lines = View->document()->blockCount();
  std::size_t Pages = 0;
  for (auto _ : State) {
    View->moveCursor(QTextCursor::Start);
    View->repaint();
    while (View->textCursor().blockNumber() < Lines - 1) {
      QKeyEvent Press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
      QApplication::sendEvent(View, &Press);
      Shown().Window.repaint();
      ++Pages;
    }
  }
  State.counters["Lines"] = Lines;
  State.counters["PagesPerListing"] =
      benchmark::Counter(static_cast<double>(Pages), benchmark::Counter::kAvgIterations);
  State.counters["PerPage"] = benchmark::Counter(
      static_cast<double>(Pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// RTS everywhere and every vector at $C000: one block of one RTS, then 16,377 data lines.
PrgBank OneByteItems() {
  PrgBank Bank;
  Bank.fill(0x60);
  for (std::size_t At = 0x3FFA; At < Bank.size(); At += 2) {
    Bank[At] = 0x00;
    Bank[At + 1] = 0xC0;
  }
  return Bank;
}

// A whole Load from the window, up to the listing painted in the view (the margin's index is
// made at that first painting).
void LoadAndPaint(benchmark::State& State, const PrgBank& Bank) {
  LoadBank(Bank);
  WindowUnderTest& Under = Shown();
  const QString Image = Under.Folder.filePath(QStringLiteral("bench.nes"));
  for (auto _ : State) {
    Under.Window.LoadFile(Image);
    Under.Window.repaint();
  }
}

void OneLinePerByte(benchmark::State& State) { PageDownThroughListing(State, OneByteItems()); }
void Realistic(benchmark::State& State) { PageDownThroughListing(State, RealisticBank()); }
void LoadOneLinePerByte(benchmark::State& State) { LoadAndPaint(State, OneByteItems()); }
void LoadRealistic(benchmark::State& State) { LoadAndPaint(State, RealisticBank()); }
}  // namespace

BENCHMARK(OneLinePerByte)->Unit(benchmark::kMillisecond);
BENCHMARK(Realistic)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadOneLinePerByte)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadRealistic)->Unit(benchmark::kMillisecond);

int main(int ArgumentCount, char** Arguments) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication Application(ArgumentCount, Arguments);
  benchmark::Initialize(&ArgumentCount, Arguments);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Held.reset();
  return 0;
}
