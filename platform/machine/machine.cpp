#include "platform/machine/machine.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/machine/run.h"

namespace platform {

namespace detail {
size_t NextComponentSlot() {
  static size_t next = 0;
  return next++;
}
}  // namespace detail

namespace {
constexpr uint32_t kKbdHead = kBdaBase + 0x1A;
constexpr uint32_t kKbdTail = kBdaBase + 0x1C;
constexpr uint32_t kKbdStart = kBdaBase + 0x80;
constexpr uint32_t kKbdEnd = kBdaBase + 0x82;
constexpr int64_t kPresentIntervalNs = 16 * kNsPerMs;

int64_t HostMonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The host's clock to a kernel tick, a few times cheaper to read: enough to pace the
// presents, which every poll looks at.
int64_t CoarseHostNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return int64_t{t.tv_sec} * kNsPerSecond + t.tv_nsec;
}
}  // namespace

Machine::Machine(const MachineProfile& profile, ClockMode clock_mode)
    : profile_(profile), clock_(clock_mode), pic_(ports_) {
  ports_.SetTimeSource([this] { return clock_.now_ns(); });
  memory_.Write8(kIretStub.Linear(), 0xCF);
  for (int v = 0; v < 256; ++v) SetVector(static_cast<uint8_t>(v), kIretStub);
  // An empty keyboard ring at 0040:001E-003D.
  memory_.Write16(kKbdStart, 0x1E);
  memory_.Write16(kKbdEnd, 0x3E);
  memory_.Write16(kKbdHead, 0x1E);
  memory_.Write16(kKbdTail, 0x1E);
  AssembleMachine(*this);
}

Machine::~Machine() {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) components_[*it].reset();
}

// --- time and interrupts ----------------------------------------------------------------

void Machine::RunEventsUntil(int64_t t_ns) {
  int64_t at = 0;
  EventQueue::Callback callback;
  while (events_.PopDue(t_ns, at, callback)) {
    clock_.AdvanceTo(at);
    ++dispatching_;
    callback();
    DeliverInterrupts();
    --dispatching_;
  }
  clock_.AdvanceTo(t_ns);
}

void Machine::Poll() {
  // An event that runs late (a batch after an idle sleep) keeps its own time: the ports
  // its handlers touch move time on by bus cycles, not to the host's clock at once.
  int64_t target = clock_.now_ns();
  if (clock_.mode() == ClockMode::kReal) {
    target = dispatching_ ? std::min(clock_.HostNs(), target + kBusCycleNs) : clock_.HostNs();
  }
  RunEventsUntil(target);
  DeliverInterrupts();
  for (auto& listener : time_listeners_) listener(clock_.now_ns());
  MaybePresent();
}

void Machine::BusCycle() {
  if (clock_.mode() == ClockMode::kVirtual) {
    RunEventsUntil(clock_.now_ns() + kBusCycleNs);
  }
  Poll();
}

void Machine::DeliverInterrupts() {
  while (interrupts_enabled_ && pic_.HasDeliverable()) {
    int vector = pic_.Acknowledge();
    if (vector < 0) break;
    Regs regs;
    interrupts_enabled_ = false;
    Dispatch(GetVector(static_cast<uint8_t>(vector)), regs);
    interrupts_enabled_ = true;
  }
}

void Machine::RaiseIrq(int irq) {
  pic_.Raise(irq);
  DeliverInterrupts();
}

void Machine::Cli() {
  interrupts_enabled_ = false;
}

void Machine::Sti() {
  interrupts_enabled_ = true;
  Poll();
}

void Machine::AddTimeListener(std::function<void(int64_t)> listener) {
  time_listeners_.push_back(std::move(listener));
}

void Machine::SleepHost(int64_t ns) {
  if (ns <= 0) return;
  if (input_) {
    input_->WaitForInput(ns);
  } else {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
  }
}

void Machine::Spend(int64_t duration_ns) {
  RunEventsUntil(clock_.now_ns() + std::max<int64_t>(duration_ns, 0));
}

void Machine::Wait(int64_t duration_ns) {
  int64_t until = clock_.now_ns() + std::max<int64_t>(duration_ns, 0);
  if (clock_.mode() == ClockMode::kVirtual) {
    RunEventsUntil(until);
    Poll();
    return;
  }
  while (true) {
    Poll();
    int64_t left = until - clock_.HostNs();
    if (left <= 0) break;
    int64_t next = std::max(events_.NextDueNs() - clock_.HostNs(), kIdleBatchNs);
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(next, left)));
  }
}

void Machine::Idle() {
  int64_t now = clock_.now_ns();
  if (clock_.mode() == ClockMode::kVirtual) {
    int64_t until = std::min(events_.NextDueNs(), now + kIdleQuantumNs);
    if (input_) until = std::min(until, input_->NextDueNs(now));
    // Live input (a keyboard, not a script) cannot be hurried: give the host a moment to
    // type instead of spinning through emulated time.
    if (input_ && !input_->Exhausted() && input_->NextDueNs(now) == kNever) {
      Present();
      input_->WaitForInput(kIdleQuantumNs);
    }
    RunEventsUntil(std::max(until, now + kBusCycleNs));
    Poll();
    return;
  }
  // Real time: the host sleeps until something is due — an event of the virtual PC (a
  // timer tick), input, a blink the display draws, a sound sink's buffer — and not by a
  // fixed period, so that an idle program costs the host next to nothing.
  Present();
  int64_t until = std::min(events_.NextDueNs(), now + kMaxIdleSleepNs);
  if (input_) until = std::min(until, input_->NextDueNs(now));
  if (display_) until = std::min(until, display_->NextPresentNs(*this));
  if (audio_) until = std::min(until, now + std::min(audio_->MaxIdleNs(), kMaxIdleSleepNs));
  SleepHost(std::max(until, now + kIdleBatchNs) - clock_.HostNs());
  Poll();
}

// --- ports ------------------------------------------------------------------------------

uint8_t Machine::In8(uint16_t port) {
  BusCycle();
  return ports_.Read8(port);
}

void Machine::Out8(uint16_t port, uint8_t value) {
  BusCycle();
  ports_.Write8(port, value);
  DeliverInterrupts();  // an EOI or unmask takes effect before the next instruction
}

uint16_t Machine::In16(uint16_t port) {
  BusCycle();
  return ports_.Read16(port);
}

void Machine::Out16(uint16_t port, uint16_t value) {
  BusCycle();
  ports_.Write16(port, value);
  DeliverInterrupts();
}

// --- vectors and handlers ---------------------------------------------------------------

FarPtr Machine::GetVector(uint8_t vector) const {
  uint32_t at = uint32_t{vector} * 4;
  return {memory_.Read16(at + 2), memory_.Read16(at)};
}

void Machine::SetVector(uint8_t vector, FarPtr target) {
  uint32_t at = uint32_t{vector} * 4;
  memory_.Write16(at, target.offset);
  memory_.Write16(at + 2, target.segment);
}

FarPtr Machine::InstallHandler(InterruptHandler handler) {
  FarPtr at{kBiosSegment, next_stub_offset_};
  if (free_stub_offsets_.empty()) {
    next_stub_offset_ = static_cast<uint16_t>(next_stub_offset_ + 4);
  } else {
    at.offset = free_stub_offsets_.back();
    free_stub_offsets_.pop_back();
  }
  return InstallHandlerAt(at, std::move(handler));
}

FarPtr Machine::InstallHandlerAt(FarPtr at, InterruptHandler handler) {
  // The stub's bytes are what a program inspecting the target sees: not an IRET.
  memory_.Write8(at.Linear(), 0xFE);
  memory_.Write8(at.Linear() + 1, 0x38);
  memory_.Write8(at.Linear() + 2, 0xCF);
  handlers_[at.Linear()] = std::move(handler);
  return at;
}

void Machine::RemoveHandler(FarPtr at) {
  const bool removed = handlers_.erase(at.Linear()) != 0;
  memory_.Write8(at.Linear(), 0xCF);
  const bool from_install = at.segment == kBiosSegment && at.offset >= kFirstStubOffset &&
                            at.offset < next_stub_offset_ && at.offset % 4 == 0;
  if (removed && from_install) free_stub_offsets_.push_back(at.offset);
}

void Machine::Dispatch(FarPtr target, Regs& regs) {
  auto it = handlers_.find(target.Linear());
  if (it == handlers_.end()) return;  // an IRET, or code we cannot run: nothing happens
  // Copy: the handler may replace itself (a program restoring a vector inside its ISR).
  InterruptHandler handler = it->second;
  handler(regs);
}

void Machine::Int(uint8_t vector, Regs& regs) {
  Poll();
  bool was_enabled = interrupts_enabled_;
  interrupts_enabled_ = false;
  Dispatch(GetVector(vector), regs);
  interrupts_enabled_ = was_enabled;
  if (was_enabled) DeliverInterrupts();
}

void Machine::CallFar(FarPtr target, Regs& regs) {
  Dispatch(target, regs);
}

// --- keyboard buffer --------------------------------------------------------------------

bool Machine::KeyBufferEmpty() const {
  return memory_.Read16(kKbdHead) == memory_.Read16(kKbdTail);
}

bool Machine::PushKey(uint16_t key_word) {
  uint16_t start = memory_.Read16(kKbdStart), end = memory_.Read16(kKbdEnd);
  uint16_t head = memory_.Read16(kKbdHead), tail = memory_.Read16(kKbdTail);
  if (tail < start || tail >= end) tail = start;  // a program left nonsense behind
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= end) next = start;
  if (next == head) return false;
  memory_.Write16(kBdaBase + tail, key_word);
  memory_.Write16(kKbdTail, next);
  return true;
}

bool Machine::PeekKey(uint16_t& key_word) const {
  if (KeyBufferEmpty()) return false;
  key_word = memory_.Read16(kBdaBase + memory_.Read16(kKbdHead));
  return true;
}

bool Machine::PopKey(uint16_t& key_word) {
  if (!PeekKey(key_word)) return false;
  uint16_t start = memory_.Read16(kKbdStart), end = memory_.Read16(kKbdEnd);
  uint16_t head = static_cast<uint16_t>(memory_.Read16(kKbdHead) + 2);
  if (head >= end || head < start) head = start;
  memory_.Write16(kKbdHead, head);
  return true;
}

// --- input ------------------------------------------------------------------------------

void Machine::PumpInput(bool may_idle, bool key_poll) {
  Poll();
  if (!key_poll && input_) input_->MousePolled();
  if (quit_requested_) Halt(0);
  // The program waits for a key and none is waiting: the moment a snapshot shows, also
  // when a script is about to hand over its next key at once.
  if (may_idle && KeyBufferEmpty() && idle_hook_) idle_hook_();
  bool delivered = false;
  if (input_ && KeyBufferEmpty()) {
    InputEvent event;
    if (input_->Take(clock_.now_ns(), event)) {
      delivered = true;
      switch (event.kind) {
        case InputEvent::Kind::kKey:
          PushKey(event.key_word);
          break;
        case InputEvent::Kind::kQuit:
          quit_requested_ = true;
          Halt(0);
        case InputEvent::Kind::kBreak: {
          PushKey(0x0000);
          Regs regs;
          Int(0x1B, regs);
          break;
        }
        case InputEvent::Kind::kSwapDisk:
          if (disk_swap_sink_) disk_swap_sink_(event.drive);
          break;
        default:
          if (mouse_sink_) mouse_sink_(event);
      }
    }
  }
  if (delivered || !KeyBufferEmpty()) return;
  if (input_ && input_->Exhausted() &&
      (key_poll || ++mouse_polls_after_script_ > kMousePollsAfterScript)) {
    Present();
    Abort(input_->ExhaustedStatus(), input_->ExhaustedLine());
  }
  if (may_idle) Idle();
}

void Machine::CheckBreak() {
  const int64_t now = HostMonotonicNs();
  if (now - last_break_check_ns_ < kBreakCheckNs) return;
  last_break_check_ns_ = now;
  if (!quit_requested_ && !(input_ && input_->QuitPending())) return;
  quit_requested_ = true;
  Present();
  Halt(0);
}

// --- display ----------------------------------------------------------------------------

void Machine::Present() {
  if (display_) display_->Present(*this);
  last_present_host_ns_ = CoarseHostNs();
}

void Machine::MaybePresent() {
  if (!display_) return;
  if (CoarseHostNs() - last_present_host_ns_ >= kPresentIntervalNs) Present();
}

}  // namespace platform
