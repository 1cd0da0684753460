#include "platform/machine/pit.h"

#include <algorithm>

namespace platform {

// --- one counter ----------------------------------------------------------------------

uint32_t PitCounter::Period(uint32_t n) const {
  return (mode_ == 2 || mode_ == 3) && n < 2 ? 2 : n;
}

PitCounter::Run PitCounter::Started(int64_t tick) const {
  // The count loads on the clock after `tick` (c = 0 there) and runs from the one after.
  return Run{.start_tick = tick + 1, .c0 = 0, .n = count_, .counting = true};
}

void PitCounter::Control(uint8_t mode, int64_t tick) {
  mode_ = mode;
  has_count_ = false;
  next_.reset();
  // Until a count arrives the counter stands still with OUT at the mode's start level.
  run_ = Run{.start_tick = tick, .n = count_, .forced = static_cast<int8_t>(mode == 0 ? 0 : 1)};
}

void PitCounter::WriteCount(uint32_t count, int64_t tick) {
  Settle(tick);
  count_ = count;
  bool first = !has_count_;
  has_count_ = true;
  switch (mode_) {
    case 0:
    case 4:
      run_ = Started(tick);
      run_.counting = gate_;
      next_.reset();
      break;
    case 1:
    case 5:
      break;              // used by the next trigger
    default:              // 2, 3
      if (!gate_) break;  // used when the gate rises
      if (first) {
        run_ = Started(tick);
        next_.reset();
      } else if (tick < run_.start_tick) {
        run_.n = count;  // the previous count has not loaded yet: this one replaces it
      } else {
        // Takes effect at the next reload: the end of the period (mode 2) or of the half
        // period (mode 3); a mode-3 reload at the end of the high half starts low.
        const uint32_t n = Period(run_.n);
        const int64_t c = run_.C(tick);
        int64_t reload_c = (c / n + 1) * n;
        uint32_t phase = 0;
        if (mode_ == 3) {
          const int64_t high = (n + 1) / 2;
          const int64_t p = (c + run_.phase) % n;
          reload_c = p < high ? c + (high - p) : c + (n - p);
          if (p < high) phase = (Period(count) + 1) / 2;
        }
        next_tick_ = run_.start_tick + (reload_c - run_.c0);
        next_ = Run{.start_tick = next_tick_, .n = count, .phase = phase, .counting = true};
      }
  }
}

void PitCounter::HoldForWrite(int64_t tick) {
  Settle(tick);
  run_ = Run{.start_tick = tick, .c0 = run_.C(tick), .n = run_.n, .forced = 0};
  next_.reset();
}

void PitCounter::SetGate(bool high, int64_t tick) {
  Settle(tick);
  if (high == gate_) return;
  gate_ = high;
  switch (mode_) {
    case 0:
    case 4:  // pauses and resumes where it stood
      if (!has_count_ || run_.forced >= 0) break;
      if (tick >= run_.start_tick) {  // else the count has not even loaded yet
        run_.c0 = run_.C(tick);
        run_.start_tick = tick;
      }
      run_.counting = high;
      break;
    case 1:
    case 5:  // a rising edge (re)triggers
      if (high && has_count_) run_ = Started(tick);
      break;
    default:  // 2, 3: low holds OUT high, rising restarts the period
      if (!high) {
        run_ = Run{
            .start_tick = tick, .c0 = run_.C(tick), .n = run_.n, .phase = run_.phase, .forced = 1};
      } else if (has_count_) {
        run_ = Started(tick);
      }
      next_.reset();
  }
}

void PitCounter::Settle(int64_t tick) {
  if (next_ && tick >= next_tick_) {
    run_ = *next_;
    next_.reset();
  }
}

bool PitCounter::OutOf(const Run& r, int64_t c) const {
  if (r.forced >= 0) return r.forced == 1;
  const int64_t n = Period(r.n);
  switch (mode_) {
    case 0:
    case 1:
      return c >= n;
    case 2:
      return c % n != n - 1;
    case 3:
      return (c + r.phase) % n < (n + 1) / 2;
    default:  // 4, 5
      return c != n;
  }
}

uint16_t PitCounter::CountOf(const Run& r, int64_t c) const {
  const int64_t n = Period(r.n);
  switch (mode_) {
    case 2:
      return static_cast<uint16_t>(n - c % n);
    case 3: {
      const int64_t high = (n + 1) / 2;
      const int64_t p = (c + r.phase) % n;
      const int64_t q = p < high ? p : p - high;
      return static_cast<uint16_t>((n & ~int64_t{1}) - 2 * q);
    }
    default:  // 0, 1, 4, 5 run on past zero and wrap
      return static_cast<uint16_t>(n - c);
  }
}

bool PitCounter::OutAt(int64_t tick) const {
  const Run& r = RunAt(tick);
  return OutOf(r, r.C(tick));
}

uint16_t PitCounter::CountAt(int64_t tick) const {
  const Run& r = RunAt(tick);
  return CountOf(r, r.C(tick));
}

int64_t PitCounter::RunNextRise(const Run& r, int64_t tick) const {
  if (!r.counting || r.forced >= 0) return kNever;
  const int64_t n = Period(r.n);
  const int64_t c = r.C(tick);
  int64_t rise_c = 0;  // the first count value after c at which OUT rises
  switch (mode_) {
    case 0:
    case 1:
      if (c >= n) return kNever;
      rise_c = n;
      break;
    case 2:
      rise_c = (c / n + 1) * n;
      break;
    case 3:
      rise_c = ((c + r.phase) / n + 1) * n - r.phase;
      break;
    default:  // 4, 5
      if (c > n) return kNever;
      rise_c = n + 1;
  }
  return r.start_tick + (rise_c - r.c0);
}

int64_t PitCounter::NextRisingEdge(int64_t tick) const {
  if (next_ && tick < next_tick_) {
    int64_t edge = RunNextRise(run_, tick);
    if (edge < next_tick_) return edge;
    if (!OutOf(run_, run_.C(next_tick_ - 1)) && OutOf(*next_, next_->C(next_tick_))) {
      return next_tick_;
    }
    return RunNextRise(*next_, next_tick_);
  }
  return RunNextRise(RunAt(tick), tick);
}

int64_t PitCounter::RunHigh(const Run& r, int64_t from_tick, int64_t to_tick) const {
  if (from_tick >= to_tick) return 0;
  if (!r.counting) return OutOf(r, r.c0) ? to_tick - from_tick : 0;
  int64_t high = 0;
  // Up to the load the count stands at c0.
  const int64_t flat_end = std::min(to_tick, r.start_tick + 1);
  if (from_tick < flat_end) {
    if (OutOf(r, r.c0)) high += flat_end - from_tick;
    from_tick = flat_end;
  }
  if (from_tick >= to_tick) return high;
  const int64_t n = Period(r.n);
  const int64_t ca = r.C(from_tick), cb = r.C(to_tick);
  switch (mode_) {
    case 0:
    case 1:
      return high + std::max<int64_t>(0, cb - std::max(ca, n));
    case 2:  // low only where c % n == n - 1
      return high + (cb - ca) - (cb / n - ca / n);
    case 3: {
      const int64_t half = (n + 1) / 2;
      auto highs_below = [&](int64_t y) { return y / n * half + std::min(y % n, half); };
      return high + highs_below(cb + r.phase) - highs_below(ca + r.phase);
    }
    default:  // 4, 5: low only at c == n
      return high + (cb - ca) - (ca <= n && n < cb ? 1 : 0);
  }
}

int64_t PitCounter::HighClocks(int64_t from_tick, int64_t to_tick) const {
  if (!next_ || to_tick <= next_tick_) return RunHigh(run_, from_tick, to_tick);
  if (from_tick >= next_tick_) return RunHigh(*next_, from_tick, to_tick);
  return RunHigh(run_, from_tick, next_tick_) + RunHigh(*next_, next_tick_, to_tick);
}

// --- the chip ---------------------------------------------------------------------------

Pit::Pit(Machine& machine) : machine_(machine) {
  const int64_t tick = Tick();
  // Port 61h powers up with bit 0 clear: counter 2's gate is low.
  channels_[2].counter.SetGate(false, tick);
  channels_[0].counter.Control(3, tick);
  channels_[0].counter.WriteCount(65536, tick);
  channels_[1].counter.Control(2, tick);
  channels_[1].counter.WriteCount(18, tick);
  // The power-on beep leaves counter 2 in mode 3 with its 896 Hz count.
  channels_[2].counter.Control(3, tick);
  channels_[2].counter.WriteCount(0x533, tick);
  ScheduleIrq0();

  ports_ = machine.ports().Attach(0x40, 0x43,
                                  {.read8 = [this](uint16_t port) -> uint8_t {
                                     return port == 0x43 ? 0xFF : ReadData(port - 0x40);
                                   },
                                   .write8 =
                                       [this](uint16_t port, uint8_t value) {
                                         if (port == 0x43) {
                                           WriteControl(value);
                                         } else {
                                           WriteData(port - 0x40, value);
                                         }
                                       }});
}

Pit::~Pit() {
  machine_.events().Cancel(irq0_event_);
}

uint8_t Pit::ReadData(int index) {
  Channel& ch = channels_[index];
  const int64_t tick = Tick();
  ch.counter.Settle(tick);
  uint16_t value = ch.latched_reads > 0 ? ch.latch : ch.counter.CountAt(tick);
  if (ch.latched_reads > 0) --ch.latched_reads;
  bool high = ch.access == 2;
  if (ch.access == 3) {
    high = ch.read_high;
    ch.read_high = !ch.read_high;
  }
  return static_cast<uint8_t>(high ? value >> 8 : value & 0xFF);
}

void Pit::WriteData(int index, uint8_t value) {
  Channel& ch = channels_[index];
  const int64_t tick = Tick();
  ch.counter.Settle(tick);
  const bool before = ch.counter.OutAt(tick);
  uint32_t count = 0;
  switch (ch.access) {
    case 1:
      count = value;
      break;
    case 2:
      count = uint32_t{value} << 8;
      break;
    default:
      if (!ch.write_high) {
        ch.low_byte = value;
        ch.write_high = true;
        if (ch.counter.mode() != 0) return;
        ch.counter.HoldForWrite(tick);
        Changed(index, before);
        return;
      }
      ch.write_high = false;
      count = ch.low_byte | uint32_t{value} << 8;
  }
  ch.counter.WriteCount(count == 0 ? 65536 : count, tick);
  Changed(index, before);
}

void Pit::WriteControl(uint8_t value) {
  const int index = value >> 6;
  if (index == 3) return;  // read-back command
  Channel& ch = channels_[index];
  const int64_t tick = Tick();
  ch.counter.Settle(tick);
  const uint8_t access = (value >> 4) & 3;
  if (access == 0) {
    // A latch taken before the previous one was read out is ignored.
    if (ch.latched_reads == 0) {
      ch.latch = ch.counter.CountAt(tick);
      ch.latched_reads = ch.access == 3 ? 2 : 1;
    }
    return;
  }
  uint8_t mode = (value >> 1) & 7;
  if (mode >= 6) mode -= 4;
  const bool before = ch.counter.OutAt(tick);
  ch.access = access;
  ch.write_high = false;
  ch.read_high = false;
  ch.latched_reads = 0;
  ch.counter.Control(mode, tick);
  Changed(index, before);
}

void Pit::SetGate(int counter, bool high) {
  Channel& ch = channels_[counter];
  const int64_t tick = Tick();
  ch.counter.Settle(tick);
  if (ch.counter.gate() == high) return;
  const bool before = ch.counter.OutAt(tick);
  ch.counter.SetGate(high, tick);
  Changed(counter, before);
}

bool Pit::Out(int counter) {
  const int64_t tick = Tick();
  PitCounter& c = channels_[counter].counter;
  c.Settle(tick);
  return c.OutAt(tick);
}

const PitCounter& Pit::counter(int index) {
  channels_[index].counter.Settle(Tick());
  return channels_[index].counter;
}

void Pit::SetChangeListener(int counter, std::function<void()> listener) {
  channels_[counter].listener = std::move(listener);
}

void Pit::Changed(int index, bool out_before) {
  if (index == 0) {
    ScheduleIrq0();
    // Reprogramming can raise OUT0 at once (a control word sets it high).
    if (!out_before && Out(0)) machine_.RaiseIrq(0);
  }
  if (channels_[index].listener) channels_[index].listener();
}

void Pit::ScheduleIrq0() {
  machine_.events().Cancel(irq0_event_);
  irq0_event_ = 0;
  const int64_t edge = channels_[0].counter.NextRisingEdge(Tick());
  if (edge == kNever) return;
  irq0_event_ = machine_.events().Schedule(PitTickNs(edge), [this] {
    irq0_event_ = 0;
    channels_[0].counter.Settle(Tick());
    // Schedule first: the interrupt handler may reprogram the counter, which replaces it.
    ScheduleIrq0();
    machine_.RaiseIrq(0);
  });
}

}  // namespace platform
