#pragma once
// The sample player of the function codes "6" (a raw 8-bit file at 8800 Hz) and "7" (a
// WAVE/RIFF file): the sample is loaded whole into a LargeBuffer and played through the
// sound kit on the configured Sound Blaster-family card, under a screen with the sample's
// facts and a four-octave piano. One octave of keys (Q 2 W 3 E R 5 T 6 Y 7 U I) plays the
// sample at the pitches of a scale; F4-F10 choose the octave, the arrows step the rate,
// + and - the volume, Space replays, C replays with the sample's bytes flipped between
// unsigned and signed, Esc ends.
//
// A note is played in pieces of at most 64000 bytes on channels 0 and 1. The mixer reads a
// piece while it sounds (and a little longer, while a retriggered channel fades), so the
// pieces live in the program run's state and are let go only when a newer piece has
// replaced them or the kit is closed.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sound {

// Results of the player.
constexpr uint16_t kSampleDone = 0;
constexpr uint16_t kSampleDeviceNotSupported = 200;
constexpr uint16_t kSampleOutOfMemory = 203;

constexpr uint16_t kRawSampleRateHz = 8800;
constexpr uint32_t kNoteChunkBytes = 64000;

struct SamplePlayerRequest {
  std::string file_name;
  bool wave = false;         // code "7"; otherwise raw
  std::string device;        // Device: the card name
  uint16_t mix_rate_hz = 0;  // AFreq
  uint16_t device_index = 0;
  // count message lines from first (the screen's labels are lines 78-82).
  std::function<std::vector<std::string>(int32_t first, int count)> read_lines;
};

// The kit card type of a device name; kit::kCardNone (255) for a device that is no kit card.
uint8_t SampleCardType(std::string_view device);

// Plays the file until Esc and returns the result (0, or 200 to 203).
uint16_t PlaySampleFile(const SamplePlayerRequest& request);

// --- the piano's keys -------------------------------------------------------------------

struct PianoState {
  uint16_t note_rate = 0;  // the rate of the next note
  uint8_t note_volume = 64;
  double octave_factor = 1;
};

// What a key asks for: a note (at the state's rate, with or without the flip) or nothing;
// note_key is the piano key to mark (0 for Space and C).
struct PianoAction {
  bool play = false;
  bool convert = false;
  char note_key = 0;
};

// The rate of note key `key` (one of "Q2W3ER5T6Y7UI") at the octave factor: trunc(8800 x
// s^k / factor) with s the twelfth root of two; 0 for any other key. Q and I are 8800 and
// 17600 divided by the factor.
uint32_t NoteKeyRate(char key, double octave_factor);
// Applies a toolkit key code to the state.
PianoAction ApplyPianoKey(PianoState& state, uint16_t key);

}  // namespace sound
