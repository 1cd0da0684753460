#pragma once
// The virtual PC. It owns the address space, the clock and its event queue, the port bus,
// the interrupt controllers and vector table, and every device model (as components);
// programs reach all of it through the calls below, each of which lets emulated time move
// and delivers interrupts that have fallen due — the way a real CPU takes an interrupt
// between instructions.
//
// Vectors and their targets are real bytes in memory: a vector holds a far pointer, and a
// native handler (a BIOS service, a driver, a program's own interrupt routine) lives at an
// address of its own. A target that holds only an IRET byte (CFh) does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/input/input.h"
#include "platform/machine/clock.h"
#include "platform/machine/host.h"
#include "platform/machine/memory.h"
#include "platform/machine/pic.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/profile.h"
#include "platform/machine/regs.h"

namespace platform {

using InterruptHandler = std::function<void(Regs&)>;

class VideoOutput;

// A device model or service that the machine owns. Components are found by type.
class Component {
 public:
  virtual ~Component() = default;
};

namespace detail {
size_t NextComponentSlot();
template <class T>
size_t ComponentSlot() {
  static const size_t slot = NextComponentSlot();
  return slot;
}
}  // namespace detail

// Fixed addresses of the BIOS area.
constexpr uint16_t kBiosSegment = 0xF000;
constexpr FarPtr kIretStub{0xF000, 0xFF53};  // a lone IRET, target of unused vectors
constexpr uint32_t kBdaBase = 0x400;         // BIOS data area, segment 0040h

class Machine {
 public:
  Machine(const MachineProfile& profile, ClockMode clock_mode);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineProfile& profile() const { return profile_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Clock& clock() { return clock_; }
  EventQueue& events() { return events_; }
  PortBus& ports() { return ports_; }
  Pic& pic() { return pic_; }
  int64_t now_ns() const { return clock_.now_ns(); }

  // --- components -------------------------------------------------------------------
  template <class T>
  T& Add(std::unique_ptr<T> component) {
    size_t slot = detail::ComponentSlot<T>();
    if (components_.size() <= slot) components_.resize(slot + 1);
    T& ref = *component;
    components_[slot] = std::move(component);
    order_.push_back(slot);
    return ref;
  }
  template <class T>
  T* Find() const {
    size_t slot = detail::ComponentSlot<T>();
    return slot < components_.size() ? static_cast<T*>(components_[slot].get()) : nullptr;
  }
  template <class T>
  T& Get() const {
    return *Find<T>();
  }

  // --- what programs call ------------------------------------------------------------
  uint8_t In8(uint16_t port);
  void Out8(uint16_t port, uint8_t value);
  uint16_t In16(uint16_t port);
  void Out16(uint16_t port, uint16_t value);

  // Software interrupt: calls the handler the vector points at, interrupts disabled
  // during the call as the INT instruction does.
  void Int(uint8_t vector, Regs& regs);
  // Far call to a handler address (chaining to a saved vector, a driver entry point).
  void CallFar(FarPtr target, Regs& regs);

  void Cli();
  void Sti();
  bool interrupts_enabled() const { return interrupts_enabled_; }

  FarPtr GetVector(uint8_t vector) const;
  void SetVector(uint8_t vector, FarPtr target);
  // Places a native handler at a fresh address (or at `at`) and returns that address.
  // A removed handler's address holds an IRET, and a later InstallHandler may reuse it.
  FarPtr InstallHandler(InterruptHandler handler);
  FarPtr InstallHandlerAt(FarPtr at, InterruptHandler handler);
  void RemoveHandler(FarPtr at);

  // Devices raise interrupt lines through the controllers.
  void RaiseIrq(int irq);

  // Lets time catch up (real mode) and runs due events and interrupts.
  void Poll();
  // The processor is busy for duration_ns: emulated time moves on by that much in either
  // mode (in real mode it runs ahead of the host's clock until the host catches up).
  void Spend(int64_t duration_ns);
  // Lets duration_ns of emulated time pass (the console's Delay), sleeping in real mode.
  void Wait(int64_t duration_ns);
  // The program has nothing to do until something happens: time moves on to the next
  // event, input, or what the display or sound sink asks for; the host sleeps meanwhile in
  // real mode (at most kMaxIdleSleepNs). In virtual mode time moves at most by
  // kIdleQuantumNs, so that live input gets a moment to arrive.
  void Idle();
  static constexpr int64_t kIdleQuantumNs = 10 * kNsPerMs;
  static constexpr int64_t kMaxIdleSleepNs = 1000 * kNsPerMs;
  // In real mode (Idle, Wait) the host wakes at most this often for the machine's own events: a
  // device interrupting thousands of times a second has its events run in a batch, each at its own
  // emulated time, instead of a host sleep before each.
  static constexpr int64_t kIdleBatchNs = 2 * kNsPerMs;
  // Emulated cost of one bus access in virtual mode, so that busy-wait loops on status
  // ports see time move.
  static constexpr int64_t kBusCycleNs = 1000;

  // --- input -------------------------------------------------------------------------
  void SetInput(InputSource* source) { input_ = source; }
  InputSource* input() const { return input_; }
  // Called whenever the program looks for input. Hands one due event to the keyboard
  // buffer or the mouse driver when the buffer is empty; when nothing is waiting and
  // may_idle is set, idles. An exhausted input ends the run (its ExhaustedStatus) when the
  // program asks for a key; mouse queries (key_poll false) only end it when a loop keeps
  // polling the mouse alone, so a last look at the buttons after the last key is harmless.
  void PumpInput(bool may_idle, bool key_poll = true);
  static constexpr int kMousePollsAfterScript = 10000;
  // Where mouse events go (the mouse driver sets it; without a driver they are dropped).
  void SetMouseSink(std::function<void(const InputEvent&)> sink) { mouse_sink_ = std::move(sink); }
  // Where disk changes go (DOS sets it): the drive letter whose diskette set moves on.
  void SetDiskSwapSink(std::function<void(char)> sink) { disk_swap_sink_ = std::move(sink); }
  // A quit request from the host (window closed, terminal hung up) ends the program in
  // order at the next input poll.
  bool quit_requested() const { return quit_requested_; }
  // Called during file work (as DOS looks for Ctrl-Break in its calls): at most every
  // kBreakCheckNs of host time, asks the input whether a quit request waits behind the keys
  // it holds, and ends the program in order when one does. A program that reads a long file
  // without looking at the keyboard can still be ended by it.
  void CheckBreak();
  static constexpr int64_t kBreakCheckNs = 20 * kNsPerMs;

  // BIOS keyboard buffer (0040:001A head, 001C tail, 16 words at 001Eh-003Dh).
  bool KeyBufferEmpty() const;
  bool PushKey(uint16_t key_word);  // false when full
  bool PopKey(uint16_t& key_word);
  bool PeekKey(uint16_t& key_word) const;

  // --- host seams --------------------------------------------------------------------
  void SetDisplay(Display* display) { display_ = display; }
  void SetAudio(AudioSink* sink) { audio_ = sink; }
  AudioSink* audio() const { return audio_; }
  void SetVideoOutput(VideoOutput* video) { video_ = video; }
  VideoOutput* video_output() const { return video_; }
  // Shows the screen now (the end of a run, a snapshot point).
  void Present();
  // Called whenever the program looks for a key and none is waiting (the snapshot hook).
  void SetIdleHook(std::function<void()> hook) { idle_hook_ = std::move(hook); }

  // Hooks run at each Poll after events, for devices that render continuously (audio).
  void AddTimeListener(std::function<void(int64_t now_ns)> listener);

 private:
  void Dispatch(FarPtr target, Regs& regs);
  void DeliverInterrupts();
  void RunEventsUntil(int64_t t_ns);
  void BusCycle();
  void MaybePresent();
  void SleepHost(int64_t ns);

  MachineProfile profile_;
  Memory memory_;
  Clock clock_;
  EventQueue events_;
  PortBus ports_;
  Pic pic_;

  bool interrupts_enabled_ = true;
  int dispatching_ = 0;  // depth of event callbacks running (their time is the event's)
  std::unordered_map<uint32_t, InterruptHandler> handlers_;
  // InstallHandler's addresses: F000:1000 upwards, 4 bytes apart, removed ones reused so
  // that handlers that come and go never grow into the BIOS tables above them.
  static constexpr uint16_t kFirstStubOffset = 0x1000;
  uint16_t next_stub_offset_ = kFirstStubOffset;
  std::vector<uint16_t> free_stub_offsets_;

  InputSource* input_ = nullptr;
  std::function<void(const InputEvent&)> mouse_sink_;
  std::function<void(char)> disk_swap_sink_;
  bool quit_requested_ = false;
  int mouse_polls_after_script_ = 0;
  int64_t last_break_check_ns_ = 0;

  Display* display_ = nullptr;
  AudioSink* audio_ = nullptr;
  VideoOutput* video_ = nullptr;
  std::function<void()> idle_hook_;
  int64_t last_present_host_ns_ = 0;
  std::vector<std::function<void(int64_t)>> time_listeners_;

  std::vector<std::unique_ptr<Component>> components_;
  std::vector<size_t> order_;  // components are destroyed in reverse order of adding
};

// Builds the devices, BIOS and DOS of a machine for its profile (assemble.cpp).
void AssembleMachine(Machine& machine);

}  // namespace platform
