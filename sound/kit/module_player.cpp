/*
 * Turns the stored event tracks of a module into sample starts, rates, volumes and pannings on the
 * mixer. Render drives it: whenever the current tick has no frames left it runs Tick, then mixes
 * up to the next tick's edge. The first tick of a row reads that row's events for each channel,
 * the later ticks move the effects on, and Apply then sends each sounding voice's state to the
 * mixer. Pitch is held as a period, so a smaller number is a higher note. Play must come first,
 * because it sets the module and mixer that the rest works on.
 */
#include "sound/kit/module_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kit {

namespace {

constexpr int kRows = 64;

// Track commands; values below kNoteLimit are notes.
enum Command : uint8_t {
  // Notes are 0 to 7Eh; 7Fh itself is neither a note nor an effect and falls through to the
  // default case.
  kNoteLimit = 0x7F,
  kInstrument = 0x80,
  kSpeed = 0x81,
  kVolumeSlide = 0x82,
  kSetVolume = 0x83,
  kPortamento = 0x84,
  kTonePortamento = 0x86,
  kTremor = 0x87,
  kArpeggio = 0x88,
  kVibrato = 0x89,
  kToneAndSlide = 0x8A,
  kVibratoAndSlide = 0x8B,
  kPatternBreak = 0x8C,
  kPositionJump = 0x8D,
  kRetrigger = 0x8F,
  kSampleOffset = 0x90,
  kFineVolumeSlide = 0x91,
  kFinePortamento = 0x92,
  kNoteDelay = 0x93,
  kNoteCut = 0x94,
  kTempo = 0x95,
  kExtraFinePortamento = 0x96,
  kPanning = 0x97,
};

constexpr uint8_t kKeepVolume = 0xFF;
// Tested before panning values are clamped, since 100 would otherwise become 64, hard right,
// instead of centre.
constexpr int kSurround = 100;

// Periods are Amiga-style: 428 at the base rate for note 60, scaled by 8363 / base.
constexpr double kPeriodRate = 8363.0 * 428.0;
// Slides keep the period inside these bounds (or where the note already was).
constexpr double kLowestPeriod = 14;
// 6848 is 16 × 428, four octaves below note 60 at the base rate.
constexpr double kHighestPeriod = 6848;

// The vibrato's sine: 64 steps, peak 255.
const std::array<int16_t, 64>& Sine() {
  // Built once, on first use. Entries 0 to 31 are zero or above and 32 to 63 zero or below, with
  // 255 at step 16 and -255 at step 48.
  static const std::array<int16_t, 64> table = [] {
    std::array<int16_t, 64> t{};
    for (int i = 0; i < 64; ++i) t[i] = int16_t(std::lround(255 * std::sin(M_PI * i / 32)));
    return t;
  }();
  return table;
}

// Master level for a song of `channels` channels: 3/8 of full scale a channel, the level
// today's players give a module channel, so that a few loud channels on one side do not
// clip; above eight channels it falls as the root of the count.
constexpr int kChannelLevel = 96;

// Sixteen channels give 96 × sqrt(0.5) = 67.9, cut to 67.
int MasterFor(int channels) {
  if (channels <= 8) return kChannelLevel;
  return int(kChannelLevel * std::sqrt(8.0 / channels));
}

// The channel remap table of versions 9 and 10, when it is a permutation of 0 .. C-1.
bool IsPermutation(const std::array<int8_t, 16>& table, int channels) {
  std::bitset<16> seen;
  // C entries that are all within 0 .. C-1 and all different must cover every channel, so no
  // second pass is needed.
  for (int u = 0; u < channels; ++u) {
    int c = table[u];
    if (c < 0 || c >= channels || seen[c]) return false;
    seen[c] = true;
  }
  return true;
}

// Reads an effect's value as two's complement: FEh is -2, 80h is -128.
int SignedValue(uint8_t value) {
  return int8_t(value);
}

}  // namespace

void ModulePlayer::Play(Module& module, Mixer& mixer, bool loop) {
  module_ = &module;
  mixer_ = &mixer;
  loop_ = loop;
  // The conversion is its own inverse, so the flag must be kept with the module: converting again
  // on a second Play would turn the samples back to unsigned.
  if (!module.samples_signed) {
    for (std::vector<uint8_t>& sample : module.samples)
      KitConvertSample(sample.data(), sample.size());
    module.samples_signed = true;
  }
  channels_ = std::min<int>(module.channel_count, mixer.channel_count());
  voices_ = {};
  const bool remap = module.version == 9 || module.version == 10;
  const bool permuted = remap && IsPermutation(module.positions, module.channel_count);
  // Starts from the identity and then inverts the table: positions[u] names the channel that
  // stored column u plays on, while RowEvents needs the column for a channel. With positions[3] =
  // 1, column_[1] becomes 3. A table that is not a permutation leaves the identity in place.
  for (int c = 0; c < kModuleMaxChannels; ++c) column_[c] = c;
  for (int u = 0; u < module.channel_count && permuted; ++u) column_[module.positions[u]] = u;
  for (int c = 0; c < channels_; ++c) {
    int pan = module.positions[c];
    // In these versions the positions hold the remap, not panning, so channels get a fixed left,
    // right, right, left pattern repeated every four.
    if (remap) pan = (c % 4 == 0 || c % 4 == 3) ? -64 : 64;
    voices_[c].pan = pan == kSurround ? 0 : std::clamp(pan, -64, 64);
    mixer.StopChannel(c);
  }
  mixer.SetMasterVolume(MasterFor(module.channel_count) * volume_ / 64);
  tempo_ = module.tempo;
  speed_ = module.speed;
  order_ = row_ = tick_ = 0;
  break_row_ = jump_order_ = -1;
  visited_.reset();
  finishing_ = false;
  frames_left_ = 0;
  frame_remainder_ = 0;
  // An empty order list ends the song here, which keeps Tick from looking up an order that does
  // not exist.
  ended_ = module.order_count == 0;
  playing_ = !ended_;
}

void ModulePlayer::Stop() {
  playing_ = false;
  if (mixer_)
    for (int c = 0; c < channels_; ++c) mixer_->StopChannel(c);
}

void ModulePlayer::EndSong() {
  Stop();
  ended_ = true;
}

// Each octave halves the period: at a base rate of 8363, note 60 gives 428 and note 72 gives 214.
// The voice must already have an instrument, as the index is instrument - 1. A base rate of zero
// gives 0, which Trigger takes as nothing to play.
double ModulePlayer::PeriodOf(const Voice& v, int note) const {
  const Instrument& ins = module_->instruments[v.instrument - 1];
  if (ins.base_rate == 0) return 0;
  return 428.0 * std::exp2((60 - note) / 12.0) * 8363.0 / ins.base_rate;
}

// A number out of range leaves the voice's instrument and volume alone. A valid one also loads the
// instrument's own volume, so it has to run before the note, whose volume may replace it. The
// mixer hears nothing of it until a note is triggered.
void ModulePlayer::SetInstrument(Voice& v, int instrument) {
  if (instrument < 1 || instrument > module_->instrument_count) return;
  v.instrument = instrument;
  v.volume = std::min<int>(module_->instruments[instrument - 1].volume, 64);
}

void ModulePlayer::Trigger(int channel, Voice& v, int note, int volume, uint32_t offset) {
  if (volume != kKeepVolume) v.volume = std::min(volume, 64);
  if (note == 0 && volume == 0) {  // note cut
    mixer_->StopChannel(channel);
    v.sounding = false;
    return;
  }
  if (v.instrument == 0) return;
  const Instrument& ins = module_->instruments[v.instrument - 1];
  // Setting the target to the same period leaves a tone portamento with nothing to do until a
  // later note gives it a new target.
  v.period = v.target_period = PeriodOf(v, note);
  v.vibrato_position = 0;
  if (ins.sample.empty() || v.period <= 0) {
    mixer_->StopChannel(channel);
    v.sounding = false;
    return;
  }
  KitSample sample;
  sample.data = reinterpret_cast<const int8_t*>(ins.sample.data());
  // The shorter of the stated length and the stored data, so that the mixer is never told of
  // samples past the end of the buffer.
  sample.length = std::min<uint32_t>(ins.length, uint32_t(ins.sample.size()));
  sample.loop_start = ins.loop_start;
  sample.loop_end = ins.loop_end;
  if (ins.loop_end != 0 && ins.loop_end > ins.loop_start) sample.flags = kSampleLoops;
  mixer_->SetSample(channel, sample);
  mixer_->PlaySample(channel, kPeriodRate / v.period, v.muted ? 0 : v.volume, offset);
  // Set even if the offset lies past the sample's end; Apply asks the mixer at the end of the same
  // tick and clears it.
  v.sounding = true;
}

// Gathers the row's events of one channel's track, then acts on them in a fixed order:
// instrument, note, effects (so a tone portamento stored before its note still works).
void ModulePlayer::RowEvents(int channel, Voice& v) {
  // A null track is an empty row; the per-row state below is still reset for it.
  const StoredTrack* track = module_->orders[order_].tracks[column_[channel]];
  int note = -1, note_volume = kKeepVolume, instrument = 0;
  std::array<std::array<uint8_t, 2>, 8> effects;
  int effect_count = 0;
  if (track) {
    std::span<const uint8_t> events = track->events();
    // Version 1 counts one event less than it stores: the three bytes after the counted
    // events are the track's last event (often its end mark).
    size_t count = track->event_count() + (module_->version == 1 ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = &events[i * 3];
      // Relies on events being stored in row order: the first one of a later row ends the search,
      // and so does a row number of 64 or more, such as an end mark.
      if (e[0] >= kRows || e[0] > row_) break;
      if (e[0] < row_) continue;
      if (e[1] < kNoteLimit) {
        note = e[1];
        note_volume = e[2];
      } else if (e[1] == kInstrument) {
        // Stored numbers count from 0 and the voice's from 1, which leaves 0 to mean that the row
        // names no instrument.
        instrument = e[2] + 1;
      } else if (effect_count < int(effects.size())) {
        effects[effect_count++] = {e[1], e[2]};
      }
    }
  }

  // Vibrato, arpeggio, cut and delay last for one row only, so they are cleared here; the effect
  // memories and the periods carry on to the next row.
  v.effect_count = 0;
  v.period_offset = 0;
  v.arpeggio_semitones = 0;
  v.cut_tick = -1;
  v.delay_tick = -1;
  bool tone = false, tremor = false;
  int delay = 0;
  uint32_t offset = 0;
  // A first pass over the effects, because tone portamento, delay and offset change how the note
  // itself is handled. An offset of 3 starts at sample 768; an offset of 0 uses the last nonzero
  // one.
  for (int i = 0; i < effect_count; ++i) {
    uint8_t command = effects[i][0];
    tone |= command == kTonePortamento || command == kToneAndSlide;
    tremor |= command == kTremor;
    if (command == kNoteDelay) delay = effects[i][1];
    if (command == kSampleOffset) {
      if (effects[i][1]) v.offset_memory = effects[i][1];
      offset = uint32_t(v.offset_memory) * 256;
    }
  }
  if (!tremor) {
    v.tremor_count = 0;
    v.tremor_off = false;
    v.muted = false;
  }

  // Note and instrument wait together for TickEffects. Ticks run from 0 to speed - 1, so a delay
  // of 6 at speed 6 never comes due and the next row drops the note.
  if (delay > 0) {
    v.delay_tick = delay;
    v.delayed_note = note;
    v.delayed_volume = note_volume;
    v.delayed_instrument = instrument;
  } else {
    if (instrument) SetInstrument(v, instrument);
    // Over a sounding note the new one only becomes the target of the slide, and the sample plays
    // on without a restart. If the voice is silent there is nothing to slide from, so the note is
    // triggered normally.
    if (note >= 0 && tone && v.sounding && v.instrument) {
      v.target_period = PeriodOf(v, note);
      if (note_volume != kKeepVolume) v.volume = std::min(note_volume, 64);
    } else if (note >= 0) {
      Trigger(channel, v, note, note_volume, offset);
    }
  }
  // Run after the note, so that a set volume on the same row overrides the note's own volume.
  for (int i = 0; i < effect_count; ++i) RowEffect(channel, v, effects[i][0], effects[i][1]);
}

// The first tick's part of an effect; effects that act on later ticks are kept.
void ModulePlayer::RowEffect(int channel, Voice& v, uint8_t command, uint8_t value) {
  // A voice keeps at most four effects for the later ticks; further ones on the row are dropped.
  auto keep = [&] {
    if (v.effect_count < int(v.effects.size())) v.effects[v.effect_count++] = {command, value};
  };
  // Negative values slide the pitch up: FCh means up by 4. The values 0 and 80h carry no amount,
  // only a direction, down and up, and reuse the remembered one.
  auto porta_memory = [&] {
    if (value == 0) {
      v.porta_up = false;
    } else if (value == 0x80) {
      v.porta_up = true;
    } else {
      v.porta_memory = uint8_t(std::abs(SignedValue(value)));
      v.porta_up = SignedValue(value) < 0;
    }
  };
  switch (command) {
    case kSpeed:
      if (value) speed_ = value;
      break;
    case kVolumeSlide:
    case kToneAndSlide:
    case kVibratoAndSlide:
      if (value) v.slide_memory = value;
      keep();
      break;
    case kSetVolume:
      v.volume = std::min<int>(value, 64);
      break;
    case kPortamento:
      porta_memory();
      keep();
      break;
    case kTonePortamento:
      if (value) v.tone_memory = value;
      keep();
      break;
    case kTremor:
      if (value) v.tremor_memory = value;
      keep();
      TremorStep(v);  // tremor counts the first tick too
      break;
    case kArpeggio:
      if (value) v.arpeggio_memory = value;
      keep();
      break;
    case kVibrato:
      // Speed and depth are remembered separately, so a zero half keeps its old value while the
      // other changes.
      if (value >> 4) v.vibrato_speed = value >> 4;
      if (value & 15) v.vibrato_depth = value & 15;
      keep();
      break;
    case kPatternBreak:
      break_row_ = value < kRows ? value : 0;
      break;
    case kPositionJump:
      // The row is only filled in if no break has set it, so a jump and a break on the same row
      // combine in either order. The target is not checked here; NextRow treats one past the last
      // order as the end of the song.
      jump_order_ = value;
      if (break_row_ < 0) break_row_ = 0;
      break;
    case kRetrigger:
      if (value & 15) v.retrigger_memory = value & 15;
      keep();
      break;
    case kFineVolumeSlide:
      // Applied once, on the row's first tick, and not kept for the later ones.
      if (value) v.fine_slide_memory = value;
      v.volume = std::clamp(v.volume + SignedValue(v.fine_slide_memory), 0, 64);
      break;
    case kFinePortamento:
    case kExtraFinePortamento:
      porta_memory();
      // Also a single step per row; the extra fine form moves a quarter of the amount, so 6 shifts
      // the period by 1.5.
      if (v.period > 0)
        Slide(v, (v.porta_up ? -1.0 : 1.0) * v.porta_memory /
                     (command == kExtraFinePortamento ? 4.0 : 1.0));
      break;
    case kNoteCut:
      // A cut only takes the volume to 0. The sample runs on silently, and a later volume command
      // can make it heard again.
      if (value == 0) {
        v.volume = 0;
      } else {
        v.cut_tick = value;
      }
      break;
    case kTempo:
      if (value >= 32) tempo_ = value;
      break;
    case kPanning: {
      int pan = SignedValue(value);
      v.pan = pan == kSurround ? 0 : std::clamp(pan, -64, 64);
      break;
    }
    default:  // 7Fh, 85h, 8Eh, 98h..FFh: nothing
      break;
  }
}

// Tremor: x + 1 ticks on, y + 1 ticks off, as S3M-style players count them, from the
// first tick of the row it starts on.
void ModulePlayer::TremorStep(Voice& v) {
  // A memory of 21h gives 3 ticks on and 2 off: counts 0, 1 and 2 sound, 3 and 4 are muted, then
  // the count wraps to 0.
  int on = (v.tremor_memory >> 4) + 1, off = (v.tremor_memory & 15) + 1;
  v.muted = v.tremor_count >= on;
  v.tremor_count = (v.tremor_count + 1) % (on + off);
}

void ModulePlayer::Slide(Voice& v, double amount) {
  // The bounds widen to take in the current period, so a note that starts outside them is not
  // snapped inside. From a period of 10, sliding up stays at 10 and sliding down moves normally.
  double low = std::min(kLowestPeriod, v.period), high = std::max(kHighestPeriod, v.period);
  v.period = std::clamp(v.period + amount, low, high);
}

// The later ticks' part of the row's effects, and the note delay and cut.
void ModulePlayer::TickEffects(int channel, Voice& v) {
  auto volume_slide = [&] { v.volume = std::clamp(v.volume + SignedValue(v.slide_memory), 0, 64); };
  // Lands exactly on the target instead of passing it: from 428 towards 400 in steps of 20 it goes
  // to 408, then 400.
  auto tone_portamento = [&] {
    if (v.period <= 0 || v.target_period <= 0) return;
    if (v.period < v.target_period)
      v.period = std::min(v.period + v.tone_memory, v.target_period);
    else
      v.period = std::max(v.period - v.tone_memory, v.target_period);
  };
  // The swing goes into period_offset and leaves the period itself alone, so the note returns to
  // pitch afterwards. Depth 4 swings by about 8 period units at the peak.
  auto vibrato = [&] {
    v.period_offset = Sine()[v.vibrato_position] * v.vibrato_depth / 128.0;
    v.vibrato_position = (v.vibrato_position + v.vibrato_speed) & 63;
  };
  for (int i = 0; i < v.effect_count; ++i) {
    uint8_t command = v.effects[i][0];
    switch (command) {
      case kVolumeSlide:
        volume_slide();
        break;
      case kPortamento:
        if (v.period > 0) Slide(v, (v.porta_up ? -1.0 : 1.0) * v.porta_memory);
        break;
      case kTonePortamento:
        tone_portamento();
        break;
      case kToneAndSlide:
        tone_portamento();
        volume_slide();
        break;
      case kVibrato:
        vibrato();
        break;
      case kVibratoAndSlide:
        vibrato();
        volume_slide();
        break;
      case kTremor:
        TremorStep(v);
        break;
      case kArpeggio: {
        // A value of 47h plays the note, then 4 and then 7 semitones above it, and repeats every
        // three ticks.
        int step = tick_ % 3;
        v.arpeggio_semitones = step == 0   ? 0
                               : step == 1 ? v.arpeggio_memory >> 4
                                           : v.arpeggio_memory & 15;
        break;
      }
      case kRetrigger:
        // Counted within the row: with a memory of 2 at speed 6 the sample restarts on ticks 2 and
        // 4. The zero test also guards the remainder.
        if (v.retrigger_memory && tick_ % v.retrigger_memory == 0 && v.period > 0) {
          mixer_->PlaySample(channel, kPeriodRate / v.period, v.muted ? 0 : v.volume);
          v.sounding = mixer_->ChannelStatus(channel) != 0;
        }
        break;
      default:
        break;
    }
  }
  // Comes after the effects, so a volume slide on this same tick cannot undo the cut. The idle
  // value -1 never matches a tick.
  if (tick_ == v.cut_tick) v.volume = 0;
  if (tick_ == v.delay_tick) {
    if (v.delayed_instrument) SetInstrument(v, v.delayed_instrument);
    // A delayed note is always triggered from the start of its sample; the row's tone portamento
    // and sample offset do not reach it.
    if (v.delayed_note >= 0) Trigger(channel, v, v.delayed_note, v.delayed_volume, 0);
  }
}

void ModulePlayer::Apply(int channel, Voice& v) {
  if (!v.sounding) return;
  // Vibrato can outweigh a short period: depth 15 swings by nearly 30, more than a period of 14.
  // The floor of 1 keeps the division from a zero or negative period.
  double period = std::max(v.period + v.period_offset, 1.0);
  double rate = kPeriodRate / period * std::exp2(v.arpeggio_semitones / 12.0);
  mixer_->SetRate(channel, rate);
  mixer_->SetVolume(channel, v.muted || muted_[size_t(channel)] ? 0 : v.volume);
  const int fixed = pan_override_[size_t(channel)];
  mixer_->SetPanning(channel, fixed == kSongPanning ? v.pan : fixed);
  // A sample without a loop may have run out. Clearing the flag makes the next tone portamento
  // note start afresh instead of sliding a silent channel.
  if (!mixer_->ChannelStatus(channel)) v.sounding = false;
}

void ModulePlayer::StartRow() {
  visited_.set(size_t(order_) * kRows + size_t(row_));
  for (int c = 0; c < channels_; ++c) RowEvents(c, voices_[c]);
}

void ModulePlayer::NextRow() {
  int order = order_, row = row_;
  if (jump_order_ >= 0 || break_row_ >= 0) {
    // A break without a jump goes to the following order; a jump takes its own target.
    order = jump_order_ >= 0 ? jump_order_ : order + 1;
    row = std::max(break_row_, 0);
  } else if (++row == kRows) {
    row = 0;
    ++order;
  }
  jump_order_ = break_row_ = -1;
  // With the loop off the song ends past its last order or on coming back to a row it
  // played; the end waits for the tick that would start that row, so the last row sounds
  // to its end and the position stays on it.
  if (order >= module_->order_count) {
    if (!loop_) {
      finishing_ = true;
      return;
    }
    order = 0;
  }
  if (visited_[size_t(order) * kRows + size_t(row)]) {
    if (!loop_) {
      finishing_ = true;
      return;
    }
    // With the loop on, coming back to a played row begins a new lap, and the record of rows
    // starts over with it.
    visited_.reset();
  }
  order_ = order;
  row_ = row;
}

void ModulePlayer::Tick() {
  if (!playing_) return;
  if (finishing_) {
    EndSong();
    return;
  }
  if (tick_ == 0) {
    StartRow();
  } else {
    for (int c = 0; c < channels_; ++c) TickEffects(c, voices_[c]);
  }
  // Done after every channel's events or effects, so the mixer gets one final state per tick.
  // NextRow runs only after that, since it moves the position on.
  for (int c = 0; c < channels_; ++c) Apply(c, voices_[c]);
  if (++tick_ >= speed_) {
    tick_ = 0;
    NextRow();
  }
}

double ModulePlayer::tick_frames() const {
  // At 44100 Hz and tempo 125 a tick is 882 frames; before the first Play it is 0.
  return mixer_ ? mixer_->format().rate_hz * 2.5 / tempo_ : 0;
}

void ModulePlayer::JumpToOrder(int order) {
  if (!module_ || !playing_ || module_->order_count == 0) return;
  order_ = std::clamp(order, 0, module_->order_count - 1);
  row_ = tick_ = 0;
  break_row_ = jump_order_ = -1;
  finishing_ = false;
  // Forgets the rows played so far, so that jumping back with the loop off does not end the song
  // at once.
  visited_.reset();
  // Makes the next Render tick immediately instead of finishing the old tick's frames.
  frames_left_ = 0;
  for (int c = 0; c < channels_; ++c) {
    mixer_->StopChannel(c);
    voices_[c].sounding = false;
  }
}

void ModulePlayer::SetChannelMuted(int channel, bool muted) {
  if (channel < 0 || channel >= kModuleMaxChannels) return;
  muted_[size_t(channel)] = muted;
  // Pushes the change to the mixer now instead of at the next tick. Apply moves no effect on, so
  // the extra call does not disturb the song.
  if (mixer_ && channel < channels_) Apply(channel, voices_[channel]);
}

void ModulePlayer::SetChannelPanning(int channel, int pan) {
  if (channel < 0 || channel >= kModuleMaxChannels) return;
  // kSongPanning lies outside the clamp's range and has to pass around it, or it would turn into
  // hard right.
  pan_override_[size_t(channel)] = pan == kSongPanning ? pan : std::clamp(pan, -64, 64);
  if (mixer_ && channel < channels_) Apply(channel, voices_[channel]);
}

int ModulePlayer::channel_panning(int channel) const {
  return channel >= 0 && channel < kModuleMaxChannels ? pan_override_[size_t(channel)]
                                                      : kSongPanning;
}

bool ModulePlayer::channel_muted(int channel) const {
  return channel >= 0 && channel < kModuleMaxChannels && muted_[size_t(channel)];
}

void ModulePlayer::SetVolume(int volume) {
  volume_ = std::clamp(volume, 0, 64);
  if (mixer_ && module_) mixer_->SetMasterVolume(MasterFor(module_->channel_count) * volume_ / 64);
}

void ModulePlayer::Render(void* out, size_t frames) {
  if (!mixer_) return;
  uint8_t* bytes = static_cast<uint8_t*>(out);
  const size_t frame_bytes = mixer_->format().FrameBytes();
  // Returns before any counter moves, so playing resumes in the middle of the same tick.
  if (paused_) {
    // Silence in the mixer's format: 80h for unsigned 8-bit, 0 for signed 16-bit.
    std::memset(bytes, mixer_->format().bits == 8 ? 0x80 : 0, frames * frame_bytes);
    return;
  }
  while (frames > 0) {
    if (playing_ && frames_left_ == 0) {
      // The tick runs before its length is worked out, so a tempo command on a row already sets
      // the length of that row's first tick.
      Tick();
      // rate × 2.5 / tempo frames, the remainder kept in 1/(2 × tempo) frames.
      uint64_t units = uint64_t(mixer_->format().rate_hz) * 5 + frame_remainder_;
      frames_left_ = size_t(units / (2 * uint64_t(tempo_)));
      // At 44100 Hz and tempo 130 a tick is 220500 / 260 = 848 frames with 20 left over; after 13
      // ticks the leftovers add up to one extra frame.
      frame_remainder_ = units % (2 * uint64_t(tempo_));
    }
    // Once playing stops, possibly in the Tick just above, no more ticks divide the buffer and the
    // rest is mixed in one go.
    size_t n = playing_ ? std::min(frames, frames_left_) : frames;
    mixer_->Mix(bytes, n);
    bytes += n * frame_bytes;
    frames -= n;
    if (playing_) frames_left_ -= n;
  }
}

std::array<uint8_t, kModuleMaxChannels> ModulePlayer::ChannelLevels() const {
  std::array<uint8_t, kModuleMaxChannels> levels{};
  if (!mixer_) return levels;
  for (int c = 0; c < channels_; ++c) {
    const Voice& v = voices_[c];
    // Asks the mixer as well, since a sample can run out between ticks. The level is the voice's
    // set volume, not a measurement of the sound.
    if (mixer_->ChannelStatus(c) && !v.muted && !muted_[size_t(c)]) levels[c] = uint8_t(v.volume);
  }
  return levels;
}

}  // namespace kit
