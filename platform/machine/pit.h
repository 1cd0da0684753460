#pragma once
// The 8253/8254 programmable interval timer: three 16-bit down counters clocked at
// 1 193 182 Hz. Counter 0 drives IRQ0, counter 1 is the DRAM refresh timer (modelled, but
// nothing listens to it), counter 2 drives the PC speaker and its gate is port 61h bit 0.
//
//   port 40h-42h   counter 0-2 data (count writes, count reads)
//   port 43h       control word, write only:
//                    7-6  counter 0-2 (11 = read-back, an 8254 extra, ignored)
//                    5-4  00 latch the count, 01 low byte, 10 high byte, 11 low then high
//                    3-1  mode 0-5 (6 and 7 alias 2 and 3)
//                    0    BCD (ignored: counting is always binary)
//
// Nothing ticks. A counter remembers when its present run of counting began and derives
// its count and output for any later clock from that, so reads cost nothing and time may
// jump. The one thing scheduled is the next rising edge of OUT0, which raises IRQ0 on its
// exact clock. Every other observer (port 61h bit 5, the speaker) evaluates a counter when
// it needs to.
//
// Mode summary (N = count, 0 meaning 65536; c = clocks counted since the count loaded,
// which is one clock after it was written):
//   0  OUT low; high from c = N on; the count wraps to FFFFh and goes on. Gate low pauses.
//   1  like 0, but the count starts on a rising gate edge (retriggerable); OUT high before.
//   2  OUT high, low for the one clock at count 1, then reloads: a rising edge every N.
//   3  OUT high for ceil(N/2) clocks, low for floor(N/2); the count runs down by 2, twice.
//   4  OUT high; low for the one clock at count 0, once.
//   5  like 4, but started by a rising gate edge.
// In modes 2 and 3 a low gate holds OUT high and stops counting, and its rising edge
// restarts the period; a new count written while counting takes effect at the next reload
// (mode 2: end of the period; mode 3: end of the half period). A count of 1 is not legal
// in modes 2 and 3; it behaves as 2 here.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"

namespace platform {

constexpr int64_t kPitClockHz = 1'193'182;
constexpr double kPitClockNs = 1e9 / kPitClockHz;

// The timer clock's edges at or before t_ns, and the emulated time of edge `tick`.
inline int64_t PitTicksAt(int64_t t_ns) {
  return TicksAt(t_ns, kPitClockHz);
}
inline int64_t PitTickNs(int64_t tick) {
  return TickNs(tick, kPitClockHz);
}

// One counter's state as a value, so that an observer can keep a copy and evaluate the
// output it had over a stretch of time after the counter itself has moved on.
class PitCounter {
 public:
  uint8_t mode() const { return mode_; }
  bool gate() const { return gate_; }

  // Programming, each at clock tick `tick` (the last edge before the access).
  void Control(uint8_t mode, int64_t tick);
  void WriteCount(uint32_t count, int64_t tick);  // count 1..65536
  void HoldForWrite(int64_t tick);  // mode 0: the first byte of a two-byte count stops it
  void SetGate(bool high, int64_t tick);
  // Applies a pending reload that has come due by `tick`.
  void Settle(int64_t tick);

  bool OutAt(int64_t tick) const;
  uint16_t CountAt(int64_t tick) const;
  // The first tick after `tick` at which OUT rises; kNever when it will not rise.
  int64_t NextRisingEdge(int64_t tick) const;
  // How many of the clock periods [from_tick, to_tick) have OUT high.
  int64_t HighClocks(int64_t from_tick, int64_t to_tick) const;

 private:
  // A stretch of counting with fixed parameters. c(t) = c0 up to start_tick, then grows
  // by one per clock while counting.
  struct Run {
    int64_t start_tick = 0;
    int64_t c0 = 0;
    uint32_t n = 65536;
    uint32_t phase = 0;  // mode 3: clocks into the period at c = 0
    bool counting = false;
    int8_t forced = -1;  // -1: OUT follows the count; 0 or 1: OUT held there (frozen)
    int64_t C(int64_t t) const { return counting && t > start_tick ? c0 + (t - start_tick) : c0; }
  };

  uint32_t Period(uint32_t n) const;
  bool OutOf(const Run& r, int64_t c) const;
  uint16_t CountOf(const Run& r, int64_t c) const;
  int64_t RunNextRise(const Run& r, int64_t tick) const;
  int64_t RunHigh(const Run& r, int64_t from_tick, int64_t to_tick) const;
  const Run& RunAt(int64_t tick) const { return next_ && tick >= next_tick_ ? *next_ : run_; }
  Run Started(int64_t tick) const;  // a fresh run of count_ loading on the next clock

  uint8_t mode_ = 0;
  bool gate_ = true;
  bool has_count_ = false;  // a count was written since the control word
  uint32_t count_ = 65536;  // the count register: what the next load or reload uses
  Run run_;
  std::optional<Run> next_;  // a reload with a new count, due at next_tick_
  int64_t next_tick_ = 0;
};

class Pit : public Component {
 public:
  // Programs the counters as the BIOS leaves them: counter 0 mode 3 with count 65536
  // (the 18.2065 Hz tick), counter 1 mode 2 with count 18 (refresh, 15 us).
  explicit Pit(Machine& machine);
  ~Pit() override;

  // Counter 2's gate (port 61h bit 0); gates 0 and 1 are tied high.
  void SetGate(int counter, bool high);
  // The output level now.
  bool Out(int counter);
  // The counter's state now (settled), to evaluate or to keep as a copy.
  const PitCounter& counter(int index);
  // Called after every change of a counter's programming or gate, with the state already
  // changed; the speaker records counter 2's changes this way.
  void SetChangeListener(int counter, std::function<void()> listener);

 private:
  struct Channel {
    PitCounter counter;
    uint8_t access = 3;       // control bits 5-4
    bool write_high = false;  // access 3: the next write is the high byte
    bool read_high = false;   // access 3: the next read is the high byte
    uint8_t low_byte = 0;     // access 3: the low byte written so far
    int latched_reads = 0;    // reads still to be served from latch
    uint16_t latch = 0;
    std::function<void()> listener;
  };

  int64_t Tick() const { return PitTicksAt(machine_.now_ns()); }
  uint8_t ReadData(int index);
  void WriteData(int index, uint8_t value);
  void WriteControl(uint8_t value);
  // Runs after every change: IRQ0 scheduling and the listeners.
  void Changed(int index, bool out_before);
  void ScheduleIrq0();

  Machine& machine_;
  std::array<Channel, 3> channels_;
  EventId irq0_event_ = 0;
  PortHandle ports_;
};

}  // namespace platform
