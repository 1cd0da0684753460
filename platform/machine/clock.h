#pragma once
// Emulated time and the one queue of scheduled events that every device shares.
//
// Time is counted in nanoseconds from power-on. In real mode it follows the host's
// monotonic clock; in virtual mode it moves only when the machine lets it (a port access
// costs a bus cycle, an idle wait jumps to the next due event), so a run is the same on
// every host and as fast as the host can go.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

namespace platform {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kNever = INT64_MAX;

enum class ClockMode { kReal, kVirtual };

// A device clock of rate_hz counted from power-on: the number of its edges at or before
// t_ns, and the emulated time of edge `tick` (the first nanosecond at which it has
// happened). The timer chip's input clock and the audio frames both count this way.
int64_t TicksAt(int64_t t_ns, int64_t rate_hz);
int64_t TickNs(int64_t tick, int64_t rate_hz);

class Clock {
 public:
  explicit Clock(ClockMode mode);

  ClockMode mode() const { return mode_; }
  int64_t now_ns() const { return now_ns_; }

  // Host time since power-on; in virtual mode the same as now_ns().
  int64_t HostNs() const;
  // Moves emulated time forward (never back).
  void AdvanceTo(int64_t t_ns);

 private:
  ClockMode mode_;
  int64_t now_ns_ = 0;
  int64_t host_start_ns_ = 0;
};

using EventId = uint64_t;

// Events due at the same time run in the order they were scheduled.
class EventQueue {
 public:
  using Callback = std::function<void()>;

  EventId Schedule(int64_t at_ns, Callback callback);
  void Cancel(EventId id);
  int64_t NextDueNs() const;
  // Removes and returns the earliest event due at or before t_ns; false when none is.
  bool PopDue(int64_t t_ns, int64_t& at_ns, Callback& callback);

 private:
  using Key = std::pair<int64_t, EventId>;
  std::map<Key, Callback> queue_;
  std::unordered_map<EventId, int64_t> due_of_;
  EventId next_id_ = 1;
};

}  // namespace platform
