// Fuzz harness for the AMF loader and the module player: any bytes load or fail with one
// of the loader's errors; a loaded module's parts stay inside what it owns, and playing
// it for a few hundred ticks (every event of its first orders, with the loop on so jumps
// and breaks keep it going) reads nothing outside them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sound/kit/amf_module.h"
#include "sound/kit/mixer.h"
#include "sound/kit/module_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kit::ModuleLoad load = kit::ReadModule(std::span<const uint8_t>(data, size), false);
  if (load.error != kit::kModuleLoaded) {
    if (load.module || load.error < -3 || load.error > -1) std::abort();
    return 0;
  }
  const kit::Module& m = *load.module;
  if (m.channel_count > kit::kModuleMaxChannels || m.orders.size() != m.order_count ||
      m.instruments.size() != m.instrument_count || m.track_table.size() != m.track_count + 4u)
    std::abort();
  unsigned sum = 0;
  for (const kit::Instrument& ins : m.instruments)
    for (uint8_t byte : ins.sample) sum += byte;
  for (const kit::StoredTrack* track : m.track_table)
    if (track) sum += track->events()[track->event_count() * 3u + 2];

  kit::Mixer mixer;
  mixer.Open(std::max<int>(m.channel_count, 1), {8000, 8, 2});
  kit::ModulePlayer player;
  player.Play(*load.module, mixer, true);
  uint8_t buffer[64];
  for (int tick = 0; tick < 400 && player.playing(); ++tick) {
    player.Tick();
    mixer.Mix(buffer, 32);
  }
  player.Render(buffer, 32);
  return int(sum & 0);
}
