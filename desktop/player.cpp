// Background playing through the sound kit, and the panel that shows it.
#include "desktop/player.h"

#include <algorithm>
#include <cstring>

#include "common/path_utils.h"
#include "common/text.h"
#include "desktop/desktop.h"
#include "desktop/desktop_state.h"
#include "engine/config_file.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "sound/kit/kit.h"
#include "toolkit/directory.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"

namespace desktop {

using namespace detail;

namespace {

// Plays one module at a time through the sound kit and draws the panel about it, with the state
// kept in Desk().playing. PlaySong loads a file, opens the kit and starts the player; StopSong
// undoes that. SuspendPlaying and ResumePlaying close and reopen only the kit, keeping the module
// and the controls, so StartPlayer can set a fresh kit up from them. PollPlaying has to be called
// again and again: it redraws the panel and notices the song's end, on which NextSong walks the
// play list.
constexpr int kLineFacts = 21;  // 21 to 28: name, type, channels, patterns, position, row,
                                // tempo/speed, time
constexpr int kLinePlaying = 73;
constexpr int kLineModules = 13;
constexpr int kLineChooseModule = 47;
constexpr int kLabelWidth = 14;
constexpr uint16_t kBufferBytes = 4096;
// Text attributes: the high digit is the background, the low one the foreground, so 0x17 is light
// grey on blue.
constexpr uint8_t kPanelAttr = 0x17;
constexpr uint8_t kValueAttr = 0x1F;
constexpr uint8_t kLevelAttr = 0x1A;
constexpr uint8_t kMutedAttr = 0x18;
constexpr uint8_t kFocusFrame = 0x1F;
constexpr uint8_t kOtherFrame = 0x13;
// Volume runs from 0 to 64, so sixteen steps cover the whole range.
constexpr int kVolumeStep = 4;

// The results whose texts report a module that does not play.
constexpr int kResultDriverError = 212;
constexpr int kResultLineOffset = 85;
int LoadResult(int kit_error) {
  switch (kit_error) {
    case -1:
      return 211;  // out of memory
    case -2:
      return 210;  // file error
    case -3:
      return 209;  // invalid module type
    default:
      return 213;  // module file corrupted
  }
}

std::string Message(int line) {
  return engine::ReadMessage(line);
}

// The rate comes from one of two settings, chosen by the mode. It is looked up at each opening of
// the kit, so a change made in the engine's setup takes effect on resuming.
uint32_t MixRate() {
  const engine::PlayerSettings& s = engine::Engine().settings;
  const bool classic = s.sx_mode == 0 || s.sx_mode == 1 || s.sx_mode == 3;
  return classic ? s.c_freq : s.a_freq;
}

std::string ModuleName(const kit::Module& m) {
  // The length is bounded by the array, since a name that fills it need not end in a zero.
  std::string name(m.name.data(), strnlen(m.name.data(), m.name.size()));
  common::TrimRight(name);
  return name;
}

std::string InstrumentName(const kit::Instrument& ins) {
  // The carried bytes: the type, then the name in 32 characters.
  std::string name(reinterpret_cast<const char*>(ins.carried.data()) + 1, 32);
  name.resize(strnlen(name.c_str(), 32));
  // Control characters become blanks before the trimming, so that those at the end go too.
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  common::TrimRight(name);
  return name;
}

std::string TwoDigits(uint32_t n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// While paused the clock stands at paused_at; otherwise it runs with the BIOS ticks. Pauses and
// engine runs are taken out by moving start_tick on, not by counting them here.
uint32_t ElapsedTicks() {
  const Playing& p = Desk().playing;
  const uint32_t now = p.paused ? p.paused_at : BiosTicks();
  return now - p.start_tick;
}

// Cuts and pads to exactly width cells, so a shorter text wipes out what a longer one left there.
void Field(int x, int y, std::string_view text, int width, uint8_t attr) {
  toolkit::PutStringAttr(x, y, common::PadRight(common::Cut(text, width), width), attr);
}

// Needs p.module loaded, as the channels are opened by its count. On failure the mixer and timer
// are closed again and kit_open stays false, so StopSong will not close the kit a second time.
bool OpenKit() {
  Playing& p = Desk().playing;
  if (kit::KitInitDetect(MixRate(), kBufferBytes, 0) != 0) {
    kit::KitCloseMixer();
    kit::KitCloseTimer();
    return false;
  }
  kit::KitStartVoices();
  kit::KitOpenChannels(p.module->channel_count, 1);
  p.kit_open = true;
  return true;
}

// Takes the kit down from the song outwards: module, player, mixer, then timer. p.module must
// still exist here, so callers free it afterwards.
void CloseKit() {
  Playing& p = Desk().playing;
  kit::KitStopModule();
  kit::KitCloseModulePlayer();
  kit::KitCloseMixer();
  kit::KitCloseTimer();
  p.kit_open = false;
}

// The channels' stereo positions: spread evenly from left to right with Spatial Sound on,
// else the panning panel's positions when the setup's Panning is on, else the song's own.
void ApplyPanning() {
  const engine::PlayerSettings& s = engine::Engine().settings;
  const int channels = std::min<int>(Desk().playing.module->channel_count, kit::kModuleMaxChannels);
  // Goes over all the kit's channels and sets kSongPanning explicitly, which is what undoes an
  // earlier spread when Spatial Sound is switched off.
  for (int c = 0; c < kit::kModuleMaxChannels; ++c) {
    int pan = kit::ModulePlayer::kSongPanning;
    if (c < channels && s.spatial_sound) {
      // Four channels get -64, -22, 21 and 64. A single one goes to the middle, which also avoids
      // dividing by zero.
      pan = channels == 1 ? 0 : -64 + 128 * c / (channels - 1);
    } else if (s.panning && c < static_cast<int>(s.panning_values.size())) {
      pan = s.panning_values[size_t(c)];
    }
    kit::KitSetChannelPanning(c, pan);
  }
}

// Starts the module on an open kit with the desktop's controls as they stand.
void StartPlayer(int order) {
  Playing& p = Desk().playing;
  // The module is started first and the controls are laid over it. The pause comes last, so a song
  // suspended while paused comes back paused.
  kit::KitPlayModule(*p.module, p.loop);
  if (order > 0) kit::KitJumpToOrder(order);
  kit::KitSetModuleVolume(p.volume);
  for (int c = 0; c < kit::kModuleMaxChannels; ++c) {
    if (p.mutes & (1u << c)) kit::KitMuteChannel(c, true);
  }
  ApplyPanning();
  kit::KitPauseModule(p.paused);
}

void NextSong() {
  DesktopState& d = Desk();
  const int count = static_cast<int>(d.play_list.size());
  // Read before StopSong, which resets list_index to -1. A song from outside the list gets next =
  // count, so it just stops; with three entries and repeat on, index 2 leads to 3 and wraps to 0.
  int next = d.playing.list_index >= 0 ? d.playing.list_index + 1 : count;
  if (next >= count && d.repeat && d.playing.list_index >= 0) next = 0;
  StopSong();
  // Entries that fail to play are skipped, but at most count are tried, so a repeating list with
  // nothing playable still ends.
  for (int tries = 0; next < count && tries < count; ++tries) {
    if (PlaySong(d.play_list[next], next)) return;
    ++next;
    if (next >= count && d.repeat) next = 0;
  }
}

// Which positions the channels have, for the panel.
std::string_view StereoName() {
  const engine::PlayerSettings& s = engine::Engine().settings;
  if (s.spatial_sound) return "Spatial";
  return s.panning ? "Panning Panel" : "Stereo";
}

}  // namespace

namespace detail {

// The facts of the playing module, or of the browser's selected file.
void DrawPanel() {
  DesktopState& d = Desk();
  const Layout& l = d.layout;
  const int x1 = l.right_x1 + 1, width = l.right_x2 - l.right_x1 - 1;
  const Playing& p = d.playing;
  const kit::Module* m = p.active ? p.module.get() : nullptr;
  std::string title = Message(kLineModules);
  if (p.active) {
    title = Message(kLinePlaying);
  } else {
    // Facts of the selected entry when it is a module.
    std::string entry;
    // top and sel both count from 1: with top 3 and sel 2 the entry is number 4.
    if (d.entry_count > 0) entry = toolkit::GetCellText(d.entries, d.top + d.sel - 1, 1);
    const std::string path = common::AddBackslash(common::CurrentDir()) + entry;
    // The file is loaded only when the selection changes, not at each redraw. facts_for is set
    // before loading, so a file that fails is not tried again while it stays selected.
    if (path != d.facts_for) {
      d.facts_for = path;
      d.facts.reset();
      if (!entry.empty() && IsModuleFile(entry) &&
          toolkit::LookUpEntry(entry).kind == toolkit::EntryKind::kFile) {
        d.facts = kit::KitLoadModule(path, false);
        if (kit::KitModuleError() != 0) d.facts.reset();
      }
    }
    m = d.facts.get();
    if (!entry.empty()) title = entry;
  }
  const uint8_t frame = d.focus == Focus::kPanel ? kFocusFrame : kOtherFrame;
  toolkit::DrawBox(l.right_x1, l.top, l.right_x2, l.panel_bottom, d.focus == Focus::kPanel ? 2 : 1,
                   frame >> 4, frame & 0x0F);
  const std::string text = " " + common::Cut(title, width - 2) + " ";
  // Centred over the whole box, which is width + 2 cells: ten characters in 40 leave 15 on each
  // side.
  toolkit::PutStringAttr(l.right_x1 + (width + 2 - static_cast<int>(text.size())) / 2, l.top, text,
                         frame);

  const kit::ModulePlayer& player = kit::KitPlayer();
  // False while the kit is closed for an engine run; the panel then shows resume_order and the
  // module's own tempo and speed instead of asking the player.
  const bool live = p.active && p.kit_open;
  std::vector<std::string> values(8);
  if (m) {
    values[0] = ModuleName(*m);
    // The version is held in tenths: 14 shows as 1.4.
    values[1] = "AMF " + std::to_string(m->version / 10) + "." + std::to_string(m->version % 10);
    values[2] = std::to_string(m->channel_count);
    if (p.active) values[2] += "   " + std::string(StereoName());
    values[3] = std::to_string(m->order_count);
    const int order = live ? player.order() : (p.active ? p.resume_order : 0);
    values[6] = std::to_string(live ? player.tempo() : m->tempo) + "/" +
                std::to_string(live ? player.speed() : m->speed);
    if (p.active) {
      // Orders count from 0, the display from 1.
      values[4] = std::to_string(order + 1) + "/" + std::to_string(m->order_count);
      values[5] = live ? std::to_string(player.row()) : "";
      // The BIOS clock ticks about 18.2 times a second: 1092 ticks give 10920 / 182 = 60 seconds,
      // shown as 01:00.
      const uint32_t seconds = ElapsedTicks() * 10 / 182;
      values[7] = TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60);
      if (p.paused) values[7] += "  ||";
      if (p.loop) values[7] += "  \x1D";
      values[7] += "  " + std::to_string(p.volume * 100 / 64) + "%";
    }
  }
  const int rows = l.PanelRows();
  const std::vector<std::string> labels = engine::ReadMessages(kLineFacts, 8);
  for (int i = 0; i < rows; ++i) {
    const int y = l.top + 1 + i;
    if (i < 8) {
      Field(x1, y, " " + labels[i], kLabelWidth, kPanelAttr);
      Field(x1 + kLabelWidth, y, " " + values[i], width - kLabelWidth, kValueAttr);
    } else {
      // Rows below the eight facts are blanked first, so no hint, level bar or instrument name of
      // an earlier drawing stays.
      Field(x1, y, "", width, kPanelAttr);
    }
  }
  if (rows <= 8) return;
  int last_row = l.panel_bottom;  // the first row the instrument names may not use
  if (!p.active) {
    // The first step for someone new to the desktop, broken at a word onto two rows when
    // the panel is narrower than the line and has the rows to spare.
    const std::string hint = " " + Message(kLineChooseModule);
    // Looks back from the panel's width for a blank, so the first part fits its row. A cut of 0 is
    // only the leading blank, which means there is no word to break at; the line is then cut off
    // by Field.
    const size_t cut = hint.rfind(' ', static_cast<size_t>(width));
    if (static_cast<int>(hint.size()) <= width || rows < 10 || cut == 0 ||
        cut == std::string::npos) {
      Field(x1, l.panel_bottom - 1, hint, width, kPanelAttr);
      --last_row;
    } else {
      Field(x1, l.panel_bottom - 2, hint.substr(0, cut), width, kPanelAttr);
      Field(x1, l.panel_bottom - 1, " " + hint.substr(cut + 1), width, kPanelAttr);
      last_row -= 2;
    }
  }
  // Checked after the hint, which is wanted most when no module is selected.
  if (!m) return;
  // A level bar per channel, one cell each: its loudness in four steps, '-' when off.
  if (p.active) {
    const auto levels =
        live ? player.ChannelLevels() : std::array<uint8_t, kit::kModuleMaxChannels>{};
    // The width limit keeps the bars from running over the frame when a module has many channels.
    const int channels = std::min<int>({m->channel_count, kit::kModuleMaxChannels, width - 2});
    for (int c = 0; c < channels; ++c) {
      const int level = levels[size_t(c)];
      static constexpr char kSteps[] = {'\xFA', '\xB0', '\xB1', '\xB2', '\xDB'};
      const bool off = p.mutes & (1u << c);
      // Silence is a dot; levels 1 to 16 give the first step, 17 to 33 the second, 34 to 50 the
      // third, and min holds 51 and more at the full block.
      const char ch = off ? '-' : kSteps[level == 0 ? 0 : std::min(4, 1 + level / 17)];
      toolkit::PutStringAttr(x1 + 1 + c, l.top + 9, std::string(1, ch),
                             off ? kMutedAttr : kLevelAttr);
    }
  }
  // The instrument names, two columns, as many as the panel holds.
  const int first_row = l.top + (p.active ? 10 : 9);
  // At width 38 the columns are 18 cells each with one blank between them; they fill row by row,
  // so the third name stands under the first.
  const int col_width = (width - 2) / 2;
  int shown = 0;
  for (const kit::Instrument& ins : m->instruments) {
    const int y = first_row + shown / 2;
    if (y >= last_row) break;
    Field(x1 + 1 + (shown % 2) * (col_width + 1), y, InstrumentName(ins), col_width, kPanelAttr);
    ++shown;
  }
}

}  // namespace detail

// The old song is stopped before loading, so after a failure nothing plays. active is set only
// once the player has started, and the focus moves to the panel so that its keys work at once.
bool PlaySong(const std::string& path, int list_index) {
  DesktopState& d = Desk();
  StopSong();
  Playing& p = d.playing;
  const engine::PlayerSettings& s = engine::Engine().settings;
  p.module = kit::KitLoadModule(path, s.low_quality);
  if (kit::KitModuleError() != 0 || !p.module) {
    const int result = LoadResult(kit::KitModuleError());
    p.module.reset();
    ShowMessage({common::FileNameExtOf(path), Message(result - kResultLineOffset)});
    return false;
  }
  // Loop and volume start from the settings for each song; changes by the panel's keys last only
  // for the current one.
  p.loop = s.loop;
  p.volume = std::clamp<int>(s.volume, 0, 64);
  p.mutes = 0;
  p.paused = false;
  if (!OpenKit()) {
    p.module.reset();
    ShowMessage({Message(kResultDriverError - kResultLineOffset)});
    return false;
  }
  StartPlayer(0);
  p.active = true;
  p.path = path;
  p.list_index = list_index;
  p.start_tick = BiosTicks();
  p.resume_order = 0;
  d.focus = Focus::kPanel;
  return true;
}

// Does nothing harmful when no song plays or the kit is already closed by SuspendPlaying. The kit
// is closed before the module it was started on is freed.
void StopSong() {
  DesktopState& d = Desk();
  Playing& p = d.playing;
  if (p.kit_open) CloseKit();
  p.active = p.paused = p.suspended = false;
  p.module.reset();
  p.list_index = -1;
  // The panel takes no keys of its own without a song, so the focus must not stay there.
  if (d.focus == Focus::kPanel) d.focus = Focus::kBrowser;
}

void SuspendPlaying() {
  Playing& p = Desk().playing;
  if (!p.active || p.suspended) return;
  // The order has to be read while the player is still open. Only the order is kept, so the song
  // resumes at the start of that position, not at the row it had reached.
  p.resume_order = kit::KitPlayer().order();
  p.suspended_at = BiosTicks();
  CloseKit();
  p.suspended = true;
}

void ResumePlaying() {
  Playing& p = Desk().playing;
  if (!p.active || !p.suspended) return;
  p.suspended = false;
  // The time the engine ran does not count as playing time.
  p.start_tick += BiosTicks() - p.suspended_at;
  if (!OpenKit()) {
    StopSong();
    return;
  }
  StartPlayer(p.resume_order);
}

void PollPlaying() {
  DesktopState& d = Desk();
  Playing& p = d.playing;
  // While suspended the kit is closed, so the player must not be asked for the song's end.
  if (!p.active || p.suspended) return;
  if (kit::KitPlayer().song_ended()) {
    // A change of song also changes the focus, the play list's mark and the key help, so the whole
    // desktop is drawn, not just the panel.
    NextSong();
    DrawDesktop();
    return;
  }
  const uint32_t now = BiosTicks();
  // At most one redraw per BIOS tick, however fast the caller loops. The mouse is hidden meanwhile
  // so that its pointer does not disturb the cells written.
  if (now != p.drawn_tick) {
    p.drawn_tick = now;
    toolkit::HideMouse();
    DrawPanel();
    toolkit::ShowMouse();
  }
}

bool PanelKey(uint16_t key) {
  DesktopState& d = Desk();
  Playing& p = d.playing;
  if (!p.active) return false;
  switch (key) {
    case toolkit::kKeyEsc:
      StopSong();
      return true;
    case ' ':
      p.paused = !p.paused;
      if (p.paused) {
        p.paused_at = BiosTicks();
      } else {
        // Moves the start on by the length of the pause, so the time shown continues where it
        // stopped.
        p.start_tick += BiosTicks() - p.paused_at;
      }
      kit::KitPauseModule(p.paused);
      return true;
    case toolkit::kKeyLeft:
    case toolkit::kKeyRight: {
      const int order = kit::KitPlayer().order() + (key == toolkit::kKeyLeft ? -1 : 1);
      // A step past either end is ignored, but the key still counts as used.
      if (order >= 0 && order < p.module->order_count) kit::KitJumpToOrder(order);
      return true;
    }
    case '+':
    case '-':
      p.volume = std::clamp(p.volume + (key == '+' ? kVolumeStep : -kVolumeStep), 0, 64);
      kit::KitSetModuleVolume(p.volume);
      return true;
    case 'l':
    case 'L':
      p.loop = !p.loop;
      kit::KitLoopModule(p.loop);
      return true;
    case 's':
    case 'S': {
      // Saved like the setup's own Spatial Sound, so that the next song and the engine's
      // players have it too.
      engine::PlayerSettings& s = engine::Engine().settings;
      s.spatial_sound = !s.spatial_sound;
      engine::WriteConfig();
      // Moves the channels of the playing song at once, without restarting it.
      ApplyPanning();
      return true;
    }
    case toolkit::kKeyEnter:
      NextSong();
      return true;
    default:
      break;
  }
  if (key >= toolkit::kKeyF1 && key <= toolkit::kKeyF10) {
    // The function keys' codes follow one another: F3 gives channel 2, bit value 4. The bit is
    // kept in mutes so that DrawPanel can show it and StartPlayer can mute the channel again after
    // an engine run.
    const int channel = key - toolkit::kKeyF1;
    p.mutes ^= 1u << channel;
    kit::KitMuteChannel(channel, (p.mutes & (1u << channel)) != 0);
    return true;
  }
  return false;
}

}  // namespace desktop
