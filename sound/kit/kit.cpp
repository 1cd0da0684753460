// The Kit… calls: opening and closing, channels, module files, the timer service.
#include "sound/kit/kit.h"

#include <algorithm>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "sound/kit/kit_state.h"

namespace kit {

namespace detail {
// The state belongs to the program run, so each call fetches it here instead of keeping it in a
// global.
KitState& Kit() {
  return platform::RunState<KitState>();
}
}  // namespace detail

using detail::Kit;

namespace {

constexpr uint32_t kPitHz = 1'193'182;
constexpr uint8_t kTimerVector = 0x08;

// Each close checks its own state first, so this also works when the program has closed some or
// all of them already.
void CloseAll() {
  KitCloseTimer();
  KitCloseMixer();
  KitCloseModulePlayer();
}

void RegisterClosing() {
  auto& kit = Kit();
  if (kit.exit_registered) return;
  kit.exit_registered = true;
  rtl::AddExitProc(CloseAll);
}

// Both bytes must follow the command, low one first. For 100 Hz the divisor is 1193182 / 100 =
// 11931 (2E9Bh), sent as 9Bh and then 2Eh.
void SetTimerDivisor(uint32_t divisor) {
  auto& pc = platform::Pc();
  pc.Out8(0x43, 0x36);  // counter 0, low then high byte, mode 3
  pc.Out8(0x40, static_cast<uint8_t>(divisor & 0xFF));
  pc.Out8(0x40, static_cast<uint8_t>((divisor >> 8) & 0xFF));
}

// IRQ 0 at the service's rate; the old handler (the BIOS clock) is chained each time a
// whole 65536 clocks have gone by, and acknowledges the interrupt then itself.
void OnTimer(platform::Regs& regs) {
  auto& timer = Kit().timer;
  auto& pc = platform::Pc();
  ++timer.ticks;
  // Each tick adds 11931 clocks. The sixth makes 71586, so the old handler runs and 6050 are
  // carried over; the next call then comes after five ticks. Keeping the remainder holds the BIOS
  // clock at its 18.2 calls a second on average.
  timer.bios_count += timer.divisor;
  if (timer.bios_count >= 0x10000) {
    timer.bios_count -= 0x10000;
    pc.CallFar(timer.old_vector, regs);
  } else {
    // The interrupt controller must be told that the interrupt is done, or no further IRQ 0
    // arrives.
    pc.Out8(0x20, 0x20);
  }
}

}  // namespace

void detail::OpenTimer() {
  auto& timer = Kit().timer;
  // A second opening would save our own handler as the old vector, and OnTimer would then chain to
  // itself.
  if (timer.open) return;
  auto& pc = platform::Pc();
  timer.divisor = kPitHz / kTimerRateHz;
  timer.bios_count = 0;
  timer.ticks = 0;
  // No tick may arrive while the vector and the rate are being changed, since OnTimer counts by
  // the new divisor.
  pc.Cli();
  timer.old_vector = pc.GetVector(kTimerVector);
  timer.handler = pc.InstallHandler(OnTimer);
  pc.SetVector(kTimerVector, timer.handler);
  SetTimerDivisor(timer.divisor);
  pc.Sti();
  timer.open = true;
}

namespace {

// Returns 0 when ready and 1 when the driver fails, in which case the timer is not started here.
// Opening again closes the mixer and drops the player, so channels must be opened anew, but a
// running timer goes on with its count.
int Open(const SoundCard& card, uint32_t rate_hz, uint16_t buffer_bytes) {
  auto& kit = Kit();
  RegisterClosing();
  if (kit.driver.open) KitCloseMixer();
  kit.card = card;
  if (!detail::OpenDriver(rate_hz, buffer_bytes)) return 1;
  detail::OpenTimer();
  return 0;
}

}  // namespace

int KitInitDetect(uint32_t rate_hz, uint16_t buffer_bytes, uint16_t /*flags*/) {
  SoundCard card;
  // The first probe that succeeds ends the search, so the order decides which type a card is
  // opened as.
  if (!ProbeSoundBlaster16(card) && !ProbeSoundBlasterPro(card) && !ProbeSoundBlaster(card)) {
    RegisterClosing();
    return 1;
  }
  return Open(card, rate_hz, buffer_bytes);
}

int KitInitWithCard(const SoundCard& card, uint32_t rate_hz, uint16_t buffer_bytes,
                    uint16_t /*flags*/) {
  // A caller's record names one DMA channel; a 16 plays its 16-bit sound on the high one.
  SoundCard given = card;
  if (given.type == kCardSoundBlaster16 && (given.high_dma < 5 || given.high_dma > 7)) {
    given.high_dma = detail::Sb16HighDma(given.port);
  }
  return Open(given, rate_hz, buffer_bytes);
}

const SoundCard& KitCard() {
  return Kit().card;
}

uint32_t KitMixRate() {
  return Kit().driver.open ? Kit().driver.rate_hz : 0;
}

// The driver must be open, because the mixer takes its output format from it. Any `table_kind` but
// 1 uses `table`, and a null one still gives the built-in table.
bool KitOpenChannels(int count, int table_kind, const VolumeTable* table) {
  auto& kit = Kit();
  if (!kit.driver.open) return false;
  const VolumeTable* chosen = table_kind == 1 ? nullptr : table;
  return kit.mixer.Open(count, kit.driver.format, chosen);
}

void KitStartVoices() {
  if (Kit().driver.open) detail::StartDriver();
}

void KitSetSample(int channel, const KitSample& sample) {
  Kit().mixer.SetSample(channel, sample);
}

void KitPlaySample(int channel, uint16_t rate_hz, int volume) {
  Kit().mixer.PlaySample(channel, rate_hz, volume);
}

uint8_t KitChannelStatus(int channel) {
  return Kit().mixer.ChannelStatus(channel);
}

std::unique_ptr<Module> KitLoadModule(std::string_view name, bool skip_unused) {
  auto& kit = Kit();
  bool checking = rtl::IoChecking();
  // With checking off, a failed file call leaves its code for IoResult instead of ending the
  // program. The caller's setting is put back on both the good and the failing path.
  rtl::SetIoChecking(false);
  rtl::File file(name);
  uint8_t mode = rtl::FileMode();
  // Mode 0 opens for reading only, so a write-protected file loads too; the program's own mode
  // returns right after Reset.
  rtl::SetFileMode(0);
  file.Reset();
  rtl::SetFileMode(mode);
  std::vector<uint8_t> bytes;
  int error = rtl::IoResult() != 0 ? kModuleReadError : kModuleLoaded;
  if (error == kModuleLoaded) {
    bytes.resize(file.FileSize());
    uint32_t got = file.BlockRead(bytes);
    if (rtl::IoResult() != 0) error = kModuleReadError;
    // Only the bytes really read go to the parser, not the zeros that resize put behind them.
    bytes.resize(got);
    file.Close();
    // Reading the result clears it, so an error from Close does not show up in the program's next
    // check.
    rtl::IoResult();
  }
  rtl::SetIoChecking(checking);
  if (error != kModuleLoaded) {
    kit.module_error = error;
    return nullptr;
  }
  ModuleLoad load = ReadModule(bytes, skip_unused);
  kit.module_error = load.error;
  return std::move(load.module);
}

int KitModuleError() {
  return Kit().module_error;
}

// Does nothing until KitOpenChannels has succeeded. Interrupts are held off so that none meets a
// half-set player.
void KitPlayModule(Module& module, bool loop) {
  auto& kit = Kit();
  if (!kit.mixer.is_open()) return;
  platform::Pc().Cli();
  kit.player.Play(module, kit.mixer, loop);
  kit.player_used = true;
  platform::Pc().Sti();
}

void KitStopModule() {
  auto& kit = Kit();
  if (kit.player_used && kit.mixer.is_open()) kit.player.Stop();
}

const ModulePlayer& KitPlayer() {
  return Kit().player;
}

namespace {
template <class Change>
void ChangePlayer(Change change) {
  platform::Pc().Cli();
  change(Kit().player);
  platform::Pc().Sti();
}
}  // namespace

void KitPauseModule(bool paused) {
  ChangePlayer([paused](ModulePlayer& p) { p.set_paused(paused); });
}

void KitLoopModule(bool loop) {
  ChangePlayer([loop](ModulePlayer& p) { p.set_loop(loop); });
}

void KitJumpToOrder(int order) {
  ChangePlayer([order](ModulePlayer& p) { p.JumpToOrder(order); });
}

void KitMuteChannel(int channel, bool muted) {
  ChangePlayer([channel, muted](ModulePlayer& p) { p.SetChannelMuted(channel, muted); });
}

void KitSetModuleVolume(int volume) {
  ChangePlayer([volume](ModulePlayer& p) { p.SetVolume(volume); });
}

void KitSetChannelPanning(int channel, int pan) {
  ChangePlayer([channel, pan](ModulePlayer& p) { p.SetChannelPanning(channel, pan); });
}

void KitCloseModulePlayer() {
  auto& kit = Kit();
  // Stopping comes first, while the player still knows its module and mixer.
  KitStopModule();
  kit.player = ModulePlayer{};
  kit.player_used = false;
}

void KitCloseMixer() {
  auto& kit = Kit();
  // The driver goes first, so that no card interrupt asks for sound from a mixer being cleared.
  detail::CloseDriver();
  if (kit.player_used) kit.player = ModulePlayer{};
  kit.player_used = false;
  kit.mixer.Close();
}

void KitCloseTimer() {
  auto& timer = Kit().timer;
  if (!timer.open) return;
  auto& pc = platform::Pc();
  pc.Cli();
  SetTimerDivisor(0);  // 0 counts 65536: the BIOS rate
  // The vector must point back to the old handler before ours is removed, or the next IRQ 0 would
  // go to a handler that is gone.
  pc.SetVector(kTimerVector, timer.old_vector);
  pc.RemoveHandler(timer.handler);
  pc.Sti();
  timer.open = false;
}

bool KitTimerOpen() {
  return Kit().timer.open;
}

// The count stays readable after closing and starts from 0 at the next opening.
uint32_t KitTimerTicks() {
  return Kit().timer.ticks;
}

}  // namespace kit
