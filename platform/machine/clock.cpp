/*
 * Keeps emulated time and the callbacks due on it: a map ordered by due time and then id yields
 * the earliest event, and a second index by id gives Cancel the key it needs.
 */
#include "platform/machine/clock.h"

#include <chrono>

namespace platform {

namespace {
int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Whole seconds and the remainder are scaled apart, because t_ns * rate_hz could overflow in a
// long run.
int64_t TicksAt(int64_t t_ns, int64_t rate_hz) {
  return t_ns / kNsPerSecond * rate_hz + t_ns % kNsPerSecond * rate_hz / kNsPerSecond;
}

// Rounds up so that TicksAt already counts the tick at the returned time: tick 1 at 3 Hz gives
// 333,333,334 ns.
int64_t TickNs(int64_t tick, int64_t rate_hz) {
  return tick / rate_hz * kNsPerSecond + (tick % rate_hz * kNsPerSecond + rate_hz - 1) / rate_hz;
}

Clock::Clock(ClockMode mode) : mode_(mode), host_start_ns_(MonotonicNs()) {}

int64_t Clock::HostNs() const {
  if (mode_ == ClockMode::kVirtual) return now_ns_;
  return MonotonicNs() - host_start_ns_;
}

void Clock::AdvanceTo(int64_t t_ns) {
  if (t_ns > now_ns_) now_ns_ = t_ns;
}

EventId EventQueue::Schedule(int64_t at_ns, Callback callback) {
  EventId id = next_id_++;
  queue_.emplace(Key{at_ns, id}, std::move(callback));
  due_of_.emplace(id, at_ns);
  return id;
}

void EventQueue::Cancel(EventId id) {
  auto it = due_of_.find(id);
  // An event already popped or cancelled has no entry, so cancelling it does nothing.
  if (it == due_of_.end()) return;
  queue_.erase(Key{it->second, id});
  due_of_.erase(it);
}

int64_t EventQueue::NextDueNs() const {
  return queue_.empty() ? kNever : queue_.begin()->first.first;
}

bool EventQueue::PopDue(int64_t t_ns, int64_t& at_ns, Callback& callback) {
  if (queue_.empty() || queue_.begin()->first.first > t_ns) return false;
  auto node = queue_.extract(queue_.begin());
  at_ns = node.key().first;
  due_of_.erase(node.key().second);
  callback = std::move(node.mapped());
  return true;
}

}  // namespace platform
