#pragma once
// The module player: plays a loaded AMF module on the mixer's channels, tick by tick.
//
// Timing: a tick lasts 2.5 / tempo seconds; a row is `speed` ticks; a pattern is 64 rows,
// one stored track per channel, and the order list is played from its first entry. Each
// tick the player works out every channel's sample, rate, volume and panning and sets
// them on the mixer. Render mixes frames and runs the ticks at their exact frame, so a
// caller without a card (CADENZA writing a file, the tests) gets the song at any rate;
// a card driver can call Render to fill its buffer the same way.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "sound/kit/amf_module.h"
#include "sound/kit/mixer.h"

namespace kit {

class ModulePlayer {
 public:
  // Starts `module` from its first order on `mixer`'s channels (the mixer must stay open
  // with the module's channel count; fewer channels play fewer columns). The module's
  // samples are made signed in place the first time. Both must outlive the playing.
  void Play(Module& module, Mixer& mixer, bool loop);
  // Stops every channel; the player stays where it was and ticks no more.
  void Stop();

  // Runs one tick now: the row's events on its first tick, the effects on every tick.
  void Tick();
  // Mixes `frames` frames into `out` (the mixer's format), ticking on the way; once the
  // song has ended or was stopped it goes on mixing the fading channels, then silence.
  // Does nothing before the first Play.
  void Render(void* out, size_t frames);

  // The controls of a player at the keyboard. A paused player renders silence and does not
  // tick; going on plays from the same moment. JumpToOrder starts the order's first row at
  // the next tick (the notes of the row before stop). A muted channel plays on without
  // being heard. The volume scales the player's own level, 0 to 64 (64: as it plays).
  void set_paused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  void JumpToOrder(int order);
  void SetChannelMuted(int channel, bool muted);
  bool channel_muted(int channel) const;
  void SetVolume(int volume);
  int volume() const { return volume_; }
  // A channel's position fixed by the listener, -64..64, over the song's own positions and
  // panning effects; kSongPanning gives it back to the song. Kept across Play.
  static constexpr int kSongPanning = 1000;
  void SetChannelPanning(int channel, int pan);
  int channel_panning(int channel) const;

  bool playing() const { return playing_; }
  // True once the song has run past its last order (or came back to a row it played)
  // with the loop off; the channels are then stopped.
  bool song_ended() const { return ended_; }
  bool loop() const { return loop_; }
  void set_loop(bool loop) { loop_ = loop; }
  int order() const { return order_; }
  int row() const { return row_; }
  int tempo() const { return tempo_; }
  int speed() const { return speed_; }
  // Loudness of each channel, 0..64: its volume while it sounds, else 0.
  std::array<uint8_t, kModuleMaxChannels> ChannelLevels() const;

  // Frames the current tick lasts at the mixer's rate (the fraction carried over).
  double tick_frames() const;

 private:
  struct Voice {
    int instrument = 0;  // 1-based; 0 none chosen yet
    double period = 0;   // 0: no note
    double target_period = 0;
    int volume = 0;
    int pan = 0;
    bool sounding = false;
    // This row's effects that act on later ticks: command and value.
    std::array<std::array<uint8_t, 2>, 4> effects{};
    int effect_count = 0;
    // Effect memory.
    uint8_t slide_memory = 0;
    uint8_t fine_slide_memory = 0;
    uint8_t porta_memory = 0;
    bool porta_up = false;
    uint8_t tone_memory = 0;
    uint8_t vibrato_speed = 0;
    uint8_t vibrato_depth = 0;
    uint8_t tremor_memory = 0;
    uint8_t arpeggio_memory = 0;
    uint8_t retrigger_memory = 0;
    uint8_t offset_memory = 0;
    int vibrato_position = 0;
    int tremor_count = 0;
    bool tremor_off = false;
    // Per tick: what the mixer hears on top of the period and volume.
    double period_offset = 0;  // vibrato
    int arpeggio_semitones = 0;
    bool muted = false;  // tremor's off phase
    // A note held back by note delay, and the tick a cut falls on (-1 none).
    int delay_tick = -1;
    int delayed_note = -1;
    int delayed_volume = -1;
    int delayed_instrument = 0;
    int cut_tick = -1;
  };

  void StartRow();
  void RowEvents(int channel, Voice& v);
  void RowEffect(int channel, Voice& v, uint8_t command, uint8_t value);
  void TickEffects(int channel, Voice& v);
  void Slide(Voice& v, double amount);
  void TremorStep(Voice& v);
  void Trigger(int channel, Voice& v, int note, int volume, uint32_t offset);
  void SetInstrument(Voice& v, int instrument);
  void Apply(int channel, Voice& v);
  void NextRow();
  void EndSong();
  double PeriodOf(const Voice& v, int note) const;

  Module* module_ = nullptr;
  Mixer* mixer_ = nullptr;
  bool playing_ = false;
  bool ended_ = false;
  bool finishing_ = false;  // the song ends on the next tick
  bool loop_ = false;
  bool paused_ = false;
  int volume_ = 64;
  std::bitset<kModuleMaxChannels> muted_;
  std::array<int, kModuleMaxChannels> pan_override_ = MakeNoOverrides();
  static constexpr std::array<int, kModuleMaxChannels> MakeNoOverrides() {
    std::array<int, kModuleMaxChannels> a{};
    a.fill(kSongPanning);
    return a;
  }
  int channels_ = 0;
  int order_ = 0;
  int row_ = 0;
  int tick_ = 0;
  int tempo_ = 125;
  int speed_ = 6;
  int break_row_ = -1;   // row the next pattern starts on after a break, or -1
  int jump_order_ = -1;  // order a position jump goes to, or -1
  // Stored column of each mixer channel (the channel remap of versions 9 and 10).
  std::array<int, kModuleMaxChannels> column_{};
  std::array<Voice, kModuleMaxChannels> voices_{};
  std::bitset<256 * 64> visited_;
  // Frames left in the current tick, and the fraction carried in 1/(2 × tempo) frames.
  size_t frames_left_ = 0;
  uint64_t frame_remainder_ = 0;
};

}  // namespace kit
