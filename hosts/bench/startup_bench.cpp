// Start-up of a whole program against an empty C program, in the same run: SNX300.OVL 17
// (start, read the configuration, find it unchanged, end) headless, in a terminal (a pty
// whose output is read and dropped) and in a window on SDL's dummy driver, each timed from
// the fork to the reaping of the process. The goal: headless and terminal runs within 5 ms
// of the empty program; only the window loads SDL2. The summary line gives the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
  const char* name;
  std::vector<std::string> argv;
  std::vector<std::string> env;  // on top of the bench's own environment
  bool terminal = false;         // standard input and output on a pty
};

const Program kPrograms[] = {
    {"empty C program", {SNX_BENCH_EMPTY_PROGRAM}, {}},
    {"headless", {SNX_BENCH_SNX300, "17"}, {"SNX_DISPLAY=headless", "SNX_KEYS=Esc"}},
    {"terminal",
     {SNX_BENCH_SNX300, "17"},
     {"SNX_DISPLAY=terminal", "SNX_KEYS=Esc", "TERM=xterm-256color"},
     true},
    {"window (dummy driver)",
     {SNX_BENCH_SNX300, "17"},
     {"SNX_DISPLAY=sdl", "SNX_KEYS=Esc", "SDL_VIDEODRIVER=dummy"}},
};

double Seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}
double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6;
}

// The environment with `extra` put over it (NAME=VALUE each) and SNX_* of the bench's own
// dropped.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
      return x.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (!replaced && name.rfind("SNX_", 0) != 0) env.push_back(std::move(entry));
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Runs the program once; false when it could not be started or failed.
bool RunOnce(const Program& p, double& wall_s, double& cpu_s) {
  std::vector<std::string> argv_strings = p.argv, env_strings = EnvironmentWith(p.env);
  std::vector<char*> argv = Pointers(argv_strings), envp = Pointers(env_strings);
  int master = -1, slave = -1;
  if (p.terminal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  }
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = p.terminal ? slave : null;
    dup2(out, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (p.terminal) {
    close(slave);
    // Read until the program lets go of the terminal (EIO once no one holds it).
    char buffer[65536];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    close(master);
  }
  int status = 0;
  rusage usage{};
  const bool reaped = pid > 0 && wait4(pid, &status, 0, &usage) == pid;
  clock_gettime(CLOCK_MONOTONIC, &end);
  close(null);
  wall_s = Seconds(end) - Seconds(start);
  cpu_s = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::map<std::string, std::vector<double>> g_walls;

void BM_StartUp(benchmark::State& state, const Program& p) {
  double cpu_total = 0;
  for (auto _ : state) {
    double wall = 0, cpu = 0;
    if (!RunOnce(p, wall, cpu)) {
      state.SkipWithError("the program did not start or did not end with status 0");
      return;
    }
    state.SetIterationTime(wall);
    g_walls[p.name].push_back(wall);
    cpu_total += cpu;
  }
  state.counters["cpu_ms"] =
      benchmark::Counter(cpu_total * 1e3, benchmark::Counter::kAvgIterations);
  state.SetLabel(p.name);
}
BENCHMARK_CAPTURE(BM_StartUp, empty_c, kPrograms[0])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, headless, kPrograms[1])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, terminal, kPrograms[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, window, kPrograms[3])->UseManualTime()->Unit(benchmark::kMillisecond);

double MedianMs(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2] * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double empty = MedianMs(g_walls[kPrograms[0].name]);
  std::printf("start-up, median wall: %s %.2f ms", kPrograms[0].name, empty);
  for (const Program& p : kPrograms) {
    if (&p == &kPrograms[0] || g_walls[p.name].empty()) continue;
    const double ms = MedianMs(g_walls[p.name]);
    std::printf("; %s %.2f ms (%+.2f)", p.name, ms, ms - empty);
  }
  std::printf("\n");
  return 0;
}
