// Start-up of the window: the time from starting nesdis to its window being mapped on the X
// server, against the same for a bare QWidget program built the same way (BareWindow). Runs
// on the X server named by DISPLAY (bench/startup.sh starts one) with no window manager, so
// the program maps its window itself. The two programs take turns, so drift hits both alike.
//
// StartUpBench [--starts=N] [--nesdis=PATH] [Google Benchmark options]: 20 starts of each by
// default; --nesdis times another build of the program (an older one, say) against the same
// yardstick. The benchmark's time is nesdis's start; its
// counters give the bare program's and the ratio (means), and the processor time each program
// used until its window was mapped, which a busy machine disturbs less than the clock. The
// medians follow at the end. The goal: nesdis at most 1.4 times the bare program.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
constexpr int MapTimeoutMs = 20000;

struct Program {
  const char* Name;
  std::string Path;
};
Program Programs[] = {{"nesdis", NESDIS_PROGRAM}, {"bare", BARE_PROGRAM}};

struct StartTimes {
  double Seconds = -1;     // from the spawn to the window mapped; negative when it never was
  double CpuSeconds = -1;  // processor time the program used meanwhile (user and system)
};

// Watches the root window for top-level windows being mapped.
class MapWatch {
 public:
  MapWatch() : Connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(Connection)) return;
    const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    const uint32_t Mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(Connection, Screen->root, XCB_CW_EVENT_MASK, &Mask);
    xcb_flush(Connection);
    Ready = true;
  }
  ~MapWatch() { xcb_disconnect(Connection); }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  bool Ready = false;

  void Drain() {
    while (xcb_generic_event_t* Event = xcb_poll_for_event(Connection)) std::free(Event);
  }

  // Waits for the next MapNotify; false on a timeout or a lost connection.
  bool WaitForMap() {
    const auto Deadline = Clock::now() + std::chrono::milliseconds(MapTimeoutMs);
    for (;;) {
      while (xcb_generic_event_t* Event = xcb_poll_for_event(Connection)) {
        const bool Mapped = (Event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        std::free(Event);
        if (Mapped) return true;
      }
      const auto Left =
          std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
      if (Left <= 0 || xcb_connection_has_error(Connection)) return false;
      pollfd Wait{xcb_get_file_descriptor(Connection), POLLIN, 0};
      poll(&Wait, 1, static_cast<int>(Left));
    }
  }

 private:
  xcb_connection_t* Connection;
};

MapWatch& Watch() {
  static MapWatch Instance;
  return Instance;
}

std::map<std::string, std::vector<double>>& Samples() {
  static std::map<std::string, std::vector<double>> Seconds;
  return Seconds;
}

double Seconds(const timeval& Time) {
  return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) / 1e6;
}

// One start: spawn, wait until the window is mapped, then end the program.
StartTimes TimeOneStart(const Program& Started) {
  std::vector<std::string> Environment{"QT_QPA_PLATFORM=xcb"};
  for (char** Entry = environ; *Entry; ++Entry)
    if (std::strncmp(*Entry, "QT_QPA_PLATFORM=", 16) != 0) Environment.emplace_back(*Entry);
  std::vector<char*> EnvironmentPointers;
  for (std::string& Entry : Environment) EnvironmentPointers.push_back(Entry.data());
  EnvironmentPointers.push_back(nullptr);
  std::string Path = Started.Path;
  char* Arguments[] = {Path.data(), nullptr};

  Watch().Drain();
  const auto Start = Clock::now();
  pid_t Child = 0;
  if (posix_spawn(&Child, Path.c_str(), nullptr, nullptr, Arguments, EnvironmentPointers.data()) !=
      0)
    return {};
  const bool Mapped = Watch().WaitForMap();
  const auto End = Clock::now();
  kill(Child, SIGKILL);
  rusage Usage{};
  wait4(Child, nullptr, 0, &Usage);
  if (!Mapped) return {};
  return {std::chrono::duration<double>(End - Start).count(),
          Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime)};
}

void StartUp(benchmark::State& State) {
  if (!Watch().Ready) {
    State.SkipWithError("no X server: run bench/startup.sh, or set DISPLAY");
    return;
  }
  double BareSeconds = 0;
  double Ratios = 0;
  double CpuSeconds[2] = {};
  for (auto _ : State) {
    StartTimes Times[2];
    for (int Index = 0; Index < 2; ++Index) {
      Times[Index] = TimeOneStart(Programs[Index]);
      if (Times[Index].Seconds < 0) {
        State.SkipWithError("a program did not show its window");
        return;
      }
      Samples()[Programs[Index].Name].push_back(Times[Index].Seconds);
      Samples()[std::string(Programs[Index].Name) + " cpu"].push_back(Times[Index].CpuSeconds);
      CpuSeconds[Index] += Times[Index].CpuSeconds;
    }
    State.SetIterationTime(Times[0].Seconds);
    BareSeconds += Times[1].Seconds;
    Ratios += Times[0].Seconds / Times[1].Seconds;
  }
  const auto Iterations = static_cast<double>(State.iterations());
  State.counters["bare_ms"] = BareSeconds * 1000 / Iterations;
  State.counters["ratio"] = Ratios / Iterations;
  State.counters["cpu_ms"] = CpuSeconds[0] * 1000 / Iterations;
  State.counters["bare_cpu_ms"] = CpuSeconds[1] * 1000 / Iterations;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t Half = Values.size() / 2;
  return Values.size() % 2 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
  int Starts = 20;
  std::vector<char*> Rest;
  for (int Index = 0; Index < argc; ++Index) {
    if (std::strncmp(argv[Index], "--starts=", 9) == 0)
      Starts = std::max(1, std::atoi(argv[Index] + 9));
    else if (std::strncmp(argv[Index], "--nesdis=", 9) == 0)
      Programs[0].Path = argv[Index] + 9;
    else
      Rest.push_back(argv[Index]);
  }
  int RestCount = static_cast<int>(Rest.size());
  benchmark::Initialize(&RestCount, Rest.data());
  if (benchmark::ReportUnrecognizedArguments(RestCount, Rest.data())) return 1;
  benchmark::RegisterBenchmark("StartUp", StartUp)
      ->Iterations(Starts)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  auto& Taken = Samples();
  if (Taken["nesdis"].empty() || Taken["bare"].empty()) return 1;
  const auto Line = [&Taken](const char* What, const std::string& Kind) {
    const double Own = Median(Taken["nesdis" + Kind]);
    const double Bare = Median(Taken["bare" + Kind]);
    std::printf(
        "%s, median of %zu starts each: nesdis %.1f ms, bare QWidget %.1f ms; "
        "nesdis / bare = %.2f\n",
        What, Taken["nesdis"].size(), Own * 1000, Bare * 1000, Own / Bare);
  };
  std::printf("\n%s\n", Programs[0].Path.c_str());
  Line("start to a mapped window", "");
  Line("processor time until then", " cpu");
  std::printf("goal: nesdis / bare at most 1.40\n");
  return 0;
}
