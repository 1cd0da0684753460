// The sample player: opening the kit on the configured card, loading the file, the player
// screen and the piano loop.
#include "sound/sample_player.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include "common/format.h"
#include "common/large_buffer.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "sound/kit/kit.h"
#include "sound/output_devices.h"
#include "sound/wave_header.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace sound {

namespace {

using common::IntToStr;
using common::PadRight;

constexpr uint32_t kKitBufferBytes = 2048;
constexpr int kNoteChannels = 2;
constexpr int kFirstLabelLine = 78;
constexpr int kLabelLines = 5;
// Linear address of the BIOS tick count, 0040:006C, a 32-bit value.
constexpr uint32_t kBiosTicks = 0x46C;

// The twelfth root of two as the player keeps it.
constexpr double kSemitone = 1.059463094;
constexpr std::string_view kNoteKeys = "Q2W3ER5T6Y7UI";

// The pieces the mixer may read: the one sounding and the one before it, which a
// retriggered channel may still be fading out. Kept in the run so that an early end of the
// program leaves them alive until the kit's closing has run.
struct Chunk {
  std::vector<int8_t> bytes;
  rtl::HeapCharge charge;  // the heap block the piece occupies while it is handed out
};
struct PlayerRunState {
  Chunk current;
  Chunk previous;
};
// One state per program run, shared by PlayNote, which fills it, and CloseKit, which empties it.
PlayerRunState& PlayerRun() {
  return platform::RunState<PlayerRunState>();
}

// --- the card -------------------------------------------------------------------------

void OpenKit(uint8_t type, uint16_t mix_rate_hz) {
  const OutputDeviceState& list = DeviceList();
  kit::SoundCard card;
  card.type = type;
  card.port = list.sb_port;
  card.irq = static_cast<uint8_t>(list.sb_irq);
  card.dma = static_cast<uint8_t>(list.sb_dma);
  kit::KitInitWithCard(card, mix_rate_hz, kKitBufferBytes, 0);
  kit::KitStartVoices();
  kit::KitOpenChannels(kNoteChannels, 1);
}

// The pieces are dropped only after the mixer is closed; freeing them earlier would leave a
// sounding channel reading released memory. PlaySampleFile calls this on each way out once the kit
// is open.
void CloseKit() {
  kit::KitCloseTimer();
  kit::KitCloseMixer();
  PlayerRunState& run = PlayerRun();
  run.current = {};
  run.previous = {};
}

// --- the file -------------------------------------------------------------------------

struct SampleData {
  // The defaults describe a raw file: it starts at offset 0 and plays at 8800 Hz. LocateSample
  // only fills in what differs.
  uint16_t result = kSampleDone;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint16_t rate_hz = kRawSampleRateHz;
};

// Where the sample lies in the open file and at what rate it plays.
SampleData LocateSample(rtl::File& file, bool wave) {
  SampleData data;
  const uint32_t size = file.FileSize();
  if (!wave) {
    data.length = size;
    return data;
  }
  std::array<uint8_t, kWaveHeaderBytes> head{};
  // The file must be freshly opened, since the header is read from the current position. A file
  // shorter than the header gives a smaller count, and only the bytes really read are passed on.
  const uint32_t got = file.BlockRead(head);
  const WaveHeader header = ReadWaveHeader(std::span(head).first(got));
  data.result = WaveRefusal(header);
  // On a refusal only the result is meaningful; offset, length and rate keep their defaults.
  if (data.result != kSampleDone) return data;
  // The search for the data moves the file position through this callback, so the caller has to
  // seek to the returned offset before loading.
  const WaveData found = FindWaveData(header, size, [&](uint32_t at, std::span<uint8_t> out) {
    file.Seek(at);
    return file.BlockRead(out);
  });
  data.offset = found.offset;
  data.length = found.length;
  data.rate_hz = header.rate_hz;
  return data;
}

// Leaves its window open; PlaySampleFile closes it once the sample is loaded.
void ShowLoading(std::string_view name) {
  toolkit::OpenColorWindow(24, 18, 52, 20, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3,
                           0x1F, 0x1F, 0x1F, 0x07, true);
  toolkit::FastWrite(2, 1, "Loading " + common::FileNameExtOf(name) + "...", 0x1F);
}

// --- the screen -----------------------------------------------------------------------

constexpr uint8_t kBlackKeyAttr = 0x00;
constexpr uint8_t kWhiteKeyAttr = 0xFF;

// Where a piano key shows that it is pressed. Row 12 marks a black key and row 16 a white one, and
// MarkKey tells them apart by that row. The columns must fit the pattern of DrawPiano: the black
// keys sit on its blanks at 5, 8, 13, 16 and 19.
struct KeyMark {
  char key;
  int col, row;
  char mark;
  uint8_t attr;
};
constexpr KeyMark kKeyMarks[] = {
    {'2', 5, 12, '\xDE', 0x0C},  {'3', 8, 12, '\xDE', 0x0C},  {'5', 13, 12, '\xDE', 0x0C},
    {'6', 16, 12, '\xDE', 0x0C}, {'7', 19, 12, '\xDE', 0x0C}, {'Q', 4, 16, '\xDD', 0xFC},
    {'W', 7, 16, '\xDD', 0xFC},  {'E', 10, 16, '\xDD', 0xFC}, {'R', 12, 16, '\xDD', 0xFC},
    {'T', 15, 16, '\xDD', 0xFC}, {'Y', 18, 16, '\xDD', 0xFC}, {'U', 21, 16, '\xDD', 0xFC},
    {'I', 23, 16, '\xDD', 0xFC},
};

// Switching off paints a full block in the key's own colour, which restores what DrawPiano drew
// there. A key of 0, as Space and C give, matches no entry, so nothing is drawn.
void MarkKey(char key, bool on) {
  for (const KeyMark& k : kKeyMarks) {
    if (k.key != key) continue;
    const bool black = k.row == 12;
    if (on) {
      toolkit::PutStringAttr(k.col, k.row, std::string(1, k.mark), k.attr);
    } else {
      toolkit::PutStringAttr(k.col, k.row, "\xDB", black ? kBlackKeyAttr : kWhiteKeyAttr);
    }
  }
}

std::string Repeat(std::string_view group, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += group;
  return s;
}

// The keyboard fills columns 3 to 78 inside the box: one octave is 19 characters wide and is
// repeated four times, 76 in all. Changing a pattern's length breaks the fit with the frame and
// with kKeyMarks.
void DrawPiano() {
  constexpr uint8_t kBox = 0x4F;
  const std::string edge(76, '\xCD');
  toolkit::PutStringAttr(3, 11, edge, kBox);
  toolkit::PutStringAttr(3, 17, edge, kBox);
  for (int row = 12; row <= 16; ++row) {
    toolkit::PutStringAttr(2, row, "\xBA", kBox);
    toolkit::PutStringAttr(79, row, "\xBA", kBox);
  }
  toolkit::PutStringAttr(2, 11, "\xC9", kBox);
  toolkit::PutStringAttr(2, 17, "\xC8", kBox);
  toolkit::PutStringAttr(79, 11, "\xBB", kBox);
  toolkit::PutStringAttr(79, 17, "\xBC", kBox);

  // The blanks of the upper rows are the black keys' gaps.
  constexpr std::string_view kUpper =
      "\xDE\xDB\x20\xDE\xDB\x20\xDE\xDB\xDE\xDB\x20\xDE\xDB\x20\xDE\xDB\x20\xDE\xDB";
  // The lower rows have no blanks: there the white keys touch, divided by half blocks.
  constexpr std::string_view kLower =
      "\xDE\xDB\xDD\xDB\xDB\xDD\xDB\xDB\xDE\xDB\xDD\xDB\xDB\xDD\xDB\xDB\xDD\xDB\xDB";
  for (int row = 12; row <= 16; ++row) {
    toolkit::PutStringAttr(3, row, Repeat(row <= 14 ? kUpper : kLower, 4), 0x0F);
  }
}

// Opens two windows, which PlaySampleFile closes again after the piano loop. The request's
// read_lines must be set, as it is called without a test.
void DrawPlayerScreen(const SamplePlayerRequest& request) {
  toolkit::DrawTitleBar("Sonaxis (" + common::FileNameExtOf(request.file_name) + ")");
  toolkit::OpenColorWindow(1, 9, 80, toolkit::ScreenRows() - 1, "", toolkit::kDoubleFrame,
                           toolkit::kTitleTopCentre, 3, 0x4F, 0x4F, 0x4F, 0x07, false);
  toolkit::OpenColorWindow(1, 2, 80, 8, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3,
                           0x2F, 0x2F, 0x2F, 0x07, false);
  const std::vector<std::string> labels = request.read_lines(kFirstLabelLine, kLabelLines);
  for (int i = 0; i < kLabelLines; ++i) {
    // Labels the source did not return are drawn as empty strings. The values below are written
    // over the label rows from column 16 on, so the labels have to come first.
    toolkit::PutStringAttr(3, 3 + i, i < static_cast<int>(labels.size()) ? labels[i] : "", 0x2F);
  }
  toolkit::PutStringAttr(16, 3, common::FileNameOf(request.file_name), 0x24);
  toolkit::PutStringAttr(16, 5, request.wave ? "WAVE/RIFF File" : "Raw Sample File", 0x20);
  toolkit::PutStringAttr(16, 6, "#" + IntToStr(request.device_index) + ":" + request.device, 0x2B);
  toolkit::PutStringAttr(71, 3, PadRight(IntToStr(request.mix_rate_hz), 5), 0x28);
  toolkit::PutStringAttr(71, 6, "ON ", 0x21);
  toolkit::PutStringAttr(71, 7, "OFF ", 0x20);
  DrawPiano();
}

void DrawNoteState(const PianoState& state) {
  toolkit::PutStringAttr(16, 4, PadRight(IntToStr(state.note_rate), 5), 0x21);
  // The bar has 21 cells, one for three volume steps: volume 64 fills all 21, volume 32 fills 10
  // and leaves 11 in the dim colour, and shows as 050 percent. A volume above 64 could make the
  // second length negative, so ApplyPianoKey keeps it within 0 to 64.
  const int bar = state.note_volume / 3;
  toolkit::PutStringAttr(16, 7, std::string(static_cast<size_t>(bar), '\xDB'), 0x2E);
  toolkit::PutStringAttr(16 + bar, 7, std::string(static_cast<size_t>(21 - bar), '\xDB'), 0x27);
  const auto percent = static_cast<int32_t>(state.note_volume / 64.0 * 100);
  toolkit::PutStringAttr(38, 7, common::IntToStrZero(percent, 3), 0x2E);
}

// Waits for a key, or at most until the BIOS clock ticks (about 55 ms): the screen is kept
// fresh without the loop running flat out.
void WaitForKeyOrTick() {
  platform::Machine& pc = platform::Pc();
  const uint32_t start = pc.memory().Read32(kBiosTicks);
  while (!toolkit::KeyWaiting() && pc.memory().Read32(kBiosTicks) == start) {
  }
}

// --- a note ---------------------------------------------------------------------------

// `length` is the sample's: an XMS store may be a byte longer.
void PlayNote(common::LargeBuffer& store, uint32_t length, const PianoState& state,
              const PianoAction& action) {
  MarkKey(action.note_key, true);
  PlayerRunState& run = PlayerRun();
  // A sample of 150000 bytes is played as pieces of 64000, 64000 and 22000. An empty sample skips
  // the loop and only flashes the key mark.
  for (uint32_t at = 0; at < length;) {
    const uint32_t size = std::min(kNoteChunkBytes, length - at);
    Chunk chunk;
    chunk.charge = rtl::ChargeMem(size);
    // The piece is a copy, so the flip for C changes these bytes and not the store: Space
    // afterwards plays the sample as it was loaded.
    chunk.bytes.assign(size, 0);
    common::ReadLargeBuffer(store, std::span(reinterpret_cast<uint8_t*>(chunk.bytes.data()), size),
                            static_cast<int32_t>(at));
    kit::KitSample sample;
    sample.data = chunk.bytes.data();
    sample.length = size;
    for (int channel = 0; channel < kNoteChannels; ++channel) kit::KitSetSample(channel, sample);
    if (action.convert) {
      kit::KitConvertSample(reinterpret_cast<uint8_t*>(chunk.bytes.data()), size);
    }
    for (int channel = 0; channel < kNoteChannels; ++channel) {
      kit::KitPlaySample(channel, state.note_rate, state.note_volume);
    }
    // The channels now fade the current piece and play this one; the one before is free.
    run.previous = std::move(run.current);
    // Moving a vector keeps its storage, so the pointer given to the kit stays valid. Assigning
    // previous first is what frees the piece before it; the reverse order would lose the one that
    // may still be fading.
    run.current = std::move(chunk);
    bool key = false;
    // Channel 0 stands for both, as they were started with the same piece, rate and volume. A
    // waiting key ends the wait but is not taken from the queue.
    while ((kit::KitChannelStatus(0) & 1) != 0 && !(key = toolkit::KeyWaiting())) {
    }
    run.current.charge.Reset();  // given back to the heap; the bytes stay until replaced
    // The second test catches a key that arrived just as the piece ended. RunPiano then reads that
    // key, so a new note cuts off the old one and Esc works in the middle of a sample.
    if (key || toolkit::KeyWaiting()) break;
    at += size;
  }
  MarkKey(action.note_key, false);
}

// Starts at the file's own rate, full volume and octave factor 1. With no key waiting the state is
// redrawn about once per BIOS tick.
void RunPiano(common::LargeBuffer& store, uint32_t length, uint16_t rate_hz) {
  PianoState state;
  state.note_rate = rate_hz;
  for (;;) {
    DrawNoteState(state);
    if (!toolkit::KeyWaiting()) {
      WaitForKeyOrTick();
      continue;
    }
    const uint16_t key = toolkit::GetKey();
    if (key == toolkit::kKeyEsc) return;
    const PianoAction action = ApplyPianoKey(state, key);
    if (action.play) PlayNote(store, length, state, action);
  }
}

}  // namespace

// Two of the tests look for a part of the name, so names with additions also match. The tests are
// not exclusive and the last match wins: a name holding both parts would be taken as the 16.
uint8_t SampleCardType(std::string_view device) {
  uint8_t type = kit::kCardNone;
  const auto contains = [&](std::string_view text) {
    return device.find(text) != std::string_view::npos;
  };
  if (device == "SoundBlaster") type = kit::kCardSoundBlaster;
  if (contains("SoundBlaster Pro")) type = kit::kCardSoundBlasterPro;
  if (contains("SoundBlaster ASP")) type = kit::kCardSoundBlaster16;
  if (device == "Pro Audio Spectrum Plus") type = kit::kCardProAudioPlus;
  if (device == "Pro Audio Spectrum 16") type = kit::kCardProAudio16;
  if (device == "Aria Sound Card") type = kit::kCardAria;
  return type;
}

uint32_t NoteKeyRate(char key, double octave_factor) {
  const size_t k = kNoteKeys.find(key);
  if (k == std::string_view::npos) return 0;
  double rate = 0;
  if (key == 'Q') {
    rate = 8800;
  } else if (key == 'I') {
    rate = 17600;
  } else if (key == '2') {
    rate = 8800 * kSemitone;
  } else {
    // For example T, at position 7, comes to about 13185 Hz at factor 1 and half of that at factor
    // 2.
    rate = 8800 * std::pow(kSemitone, static_cast<double>(k));
  }
  return static_cast<uint32_t>(std::trunc(rate / octave_factor));
}

// Changes only the state and reports what to play; the sounding is left to RunPiano. Function and
// arrow keys alter the state without playing, while a note key sets the rate and asks for the
// note.
PianoAction ApplyPianoKey(PianoState& state, uint16_t key) {
  // F4 to F10.
  constexpr double kOctaveFactors[] = {16, 8, 4, 2, 1, 0.5, 0.25};
  constexpr uint16_t kF4 = toolkit::kExtendedKeyBase + 0x3E;
  constexpr uint16_t kCtrlLeft = toolkit::kExtendedKeyBase + 0x73;
  constexpr uint16_t kCtrlRight = toolkit::kExtendedKeyBase + 0x74;
  constexpr uint16_t kMinRate = 500, kMaxRate = 60000;

  PianoAction action;
  if (key >= toolkit::kKeyF1 && key <= toolkit::kKeyF10) {
    // F1 to F3 are swallowed without effect. F4 divides by 16, so Q gives 550 Hz; F8 is the plain
    // octave; F10 multiplies by 4, so Q gives 35200 Hz. The new factor counts from the next note
    // key, not for Space.
    if (key >= kF4) state.octave_factor = kOctaveFactors[key - kF4];
    return action;
  }
  struct Step {
    uint16_t key;
    int delta;
  };
  for (const Step& s : {Step{toolkit::kKeyLeft, -10}, Step{toolkit::kKeyRight, 10},
                        Step{kCtrlLeft, -100}, Step{kCtrlRight, 100}}) {
    if (key != s.key) continue;
    // The limit is tested before the step, so a step may land a little beyond it: 550 less 100
    // gives 450. The 16-bit rate cannot wrap, as the extremes are 401 and 60099.
    if (s.delta < 0 && state.note_rate > kMinRate) state.note_rate += s.delta;
    if (s.delta > 0 && state.note_rate < kMaxRate) state.note_rate += s.delta;
    return action;
  }
  // Zero and the remaining extended codes are dropped here, before the cast to char could make
  // them look like a letter.
  if (key == 0 || key > 255) return action;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (c == '+') {
    state.note_volume = static_cast<uint8_t>(std::min(64, state.note_volume + 1));
  } else if (c == '-') {
    state.note_volume = static_cast<uint8_t>(std::max(0, state.note_volume - 1));
  } else if (c == ' ' || c == 'C') {
    action.play = true;
    action.convert = c == 'C';
  } else if (kNoteKeys.find(c) != std::string_view::npos) {
    // U and I would pass the 16-bit rate two octaves up: they keep the rate there.
    if (!((c == 'U' || c == 'I') && state.octave_factor == 0.25)) {
      // At factor 0.25 the key 7 still fits with about 62700 Hz, while U would need about 66400
      // and I 70400, more than 65535.
      state.note_rate = static_cast<uint16_t>(NoteKeyRate(c, state.octave_factor));
    }
    action.play = true;
    action.note_key = c;
  }
  return action;
}

// The card is checked before anything is opened. From OpenKit on, every return has to close the
// kit, and the file too while it is open.
uint16_t PlaySampleFile(const SamplePlayerRequest& request) {
  const uint8_t type = SampleCardType(request.device);
  if (type == kit::kCardNone) return kSampleDeviceNotSupported;
  OpenKit(type, request.mix_rate_hz);

  const std::string name = common::Cut(request.file_name, common::kMaxStringLength);
  rtl::File file(name);
  file.Reset();
  const SampleData data = LocateSample(file, request.wave);
  if (data.result != kSampleDone) {
    file.Close();
    CloseKit();
    return data.result;
  }
  common::LargeBuffer store;
  // Marked failed beforehand, so a length that does not fit the buffer's signed 32-bit size takes
  // the same way out as a failed allocation.
  store.failed = true;
  if (data.length <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    store =
        common::NewLargeBuffer(static_cast<int32_t>(data.length), common::BufferKind::kAutomatic);
  }
  if (store.failed) {
    file.Close();
    CloseKit();
    return kSampleOutOfMemory;
  }

  ShowLoading(name);
  // LocateSample left the position behind the header or wherever its search ended.
  file.Seek(data.offset);
  common::LoadLargeBuffer(store, file, 0, static_cast<int32_t>(data.length));
  file.Close();
  toolkit::CloseWindow();

  SamplePlayerRequest shown = request;
  shown.file_name = name;
  DrawPlayerScreen(shown);
  RunPiano(store, data.length, data.rate_hz);
  // The two windows of DrawPlayerScreen; the loading window was closed before they were opened.
  toolkit::CloseWindow();
  toolkit::CloseWindow();
  toolkit::DrawTitleBar("Sonaxis");

  common::DisposeLargeBuffer(store);
  CloseKit();
  return kSampleDone;
}

}  // namespace sound
