#include "hosts/terminal_keys.h"

#include <algorithm>
#include <vector>

#include "platform/input/key_words.h"
#include "platform/video/screen_file.h"

namespace hosts {

namespace {

using platform::InputEvent;
using platform::Key;
using platform::Modifiers;

struct FinalKey {
  char final;
  Key key;
};
// CSI and SS3 sequences ending in a letter.
constexpr FinalKey kLetterKeys[] = {
    {'A', Key::kUp},  {'B', Key::kDown}, {'C', Key::kRight}, {'D', Key::kLeft}, {'H', Key::kHome},
    {'F', Key::kEnd}, {'P', Key::kF1},   {'Q', Key::kF2},    {'R', Key::kF3},   {'S', Key::kF4},
};

struct CodeKey {
  int code;
  Key key;
};
// CSI n ~ (and rxvt's CSI n $ ^ @).
constexpr CodeKey kTildeKeys[] = {
    {1, Key::kHome}, {2, Key::kIns},  {3, Key::kDel},  {4, Key::kEnd},  {5, Key::kPgUp},
    {6, Key::kPgDn}, {7, Key::kHome}, {8, Key::kEnd},  {11, Key::kF1},  {12, Key::kF2},
    {13, Key::kF3},  {14, Key::kF4},  {15, Key::kF5},  {17, Key::kF6},  {18, Key::kF7},
    {19, Key::kF8},  {20, Key::kF9},  {21, Key::kF10}, {23, Key::kF11}, {24, Key::kF12},
};

// The characters that named keys type: a terminal sends them as bytes, or as the character
// of a CSI 27;m;c ~ or CSI c;m u report when modifiers are held.
constexpr CodeKey kCharKeys[] = {
    {0x0D, Key::kEnter},     {0x0A, Key::kEnter},     {0x09, Key::kTab},   {0x1B, Key::kEsc},
    {0x7F, Key::kBackspace}, {0x08, Key::kBackspace}, {0x20, Key::kSpace},
};

const CodeKey* CharKey(int code) {
  for (const CodeKey& k : kCharKeys) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

// Keypad keys in application mode: SS3 then the letter; they type these characters.
constexpr std::pair<char, char> kKeypadChars[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'},
    {'x', '8'}, {'y', '9'}, {'j', '*'}, {'k', '+'}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'X', '='},
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta taken as Alt).
Modifiers ModifiersOf(int param, bool alt) {
  Modifiers m;
  int bits = param > 1 ? param - 1 : 0;
  m.shift = (bits & 1) != 0;
  m.alt = alt || (bits & 2) != 0 || (bits & 8) != 0;
  m.ctrl = (bits & 4) != 0;
  return m;
}

int Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

InputEvent::Button ButtonOf(int low_bits) {
  // Terminals number left, middle, right; the mouse driver left, right, middle.
  constexpr InputEvent::Button kButtons[] = {InputEvent::Button::kLeft, InputEvent::Button::kMiddle,
                                             InputEvent::Button::kRight};
  return kButtons[low_bits % 3];
}

}  // namespace

TerminalDecoder::Step TerminalDecoder::CharWithModifiers(int code, Modifiers mods) {
  uint16_t word = 0;
  if (const CodeKey* k = CharKey(code)) {
    if (platform::KeyWordFor(k->key, mods, word)) EmitKey(word);
    return Step::kDone;
  }
  if (code > 0x20 && code < 0x7F && platform::KeyWordForChar(static_cast<char>(code), mods, word)) {
    EmitKey(word);
  }
  return Step::kDone;
}

void TerminalDecoder::Feed(std::string_view bytes, int64_t now_ns) {
  if (bytes.empty()) return;
  if (pending_.empty()) pending_since_ns_ = now_ns;
  last_feed_ns_ = now_ns;
  pending_.append(bytes);
  Decode(now_ns);
}

bool TerminalDecoder::Next(int64_t now_ns, InputEvent& event) {
  Decode(now_ns);
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

bool TerminalDecoder::HasQuit() const {
  return std::any_of(events_.begin(), events_.end(),
                     [](const InputEvent& e) { return e.kind == InputEvent::Kind::kQuit; });
}

int64_t TerminalDecoder::Deadline() const {
  return pending_.empty() ? platform::kNever : pending_since_ns_ + kEscTimeoutNs;
}

void TerminalDecoder::Decode(int64_t now_ns) {
  while (!pending_.empty()) {
    bool timed_out = finished_ || now_ns - pending_since_ns_ >= kEscTimeoutNs;
    size_t used = 0;
    Step step = DecodeOne(used, timed_out);
    if (step == Step::kNeedMore) {
      if (!timed_out) return;
      used = pending_.size();  // an incomplete sequence that never finished
    }
    pending_.erase(0, used > 0 ? used : 1);
    // What is left came with the last bytes at the latest: its wait starts there.
    pending_since_ns_ = last_feed_ns_;
  }
}

void TerminalDecoder::EmitKey(uint16_t word) {
  if (word == 0x2E03) {  // Ctrl-C
    if (++ctrl_c_run_ >= kQuitCtrlCs) {
      ctrl_c_run_ = 0;
      InputEvent quit;
      quit.kind = InputEvent::Kind::kQuit;
      events_.push_back(quit);
      return;
    }
  } else {
    ctrl_c_run_ = 0;
  }
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.key_word = word;
  events_.push_back(e);
}

void TerminalDecoder::Mouse(InputEvent::Kind kind, InputEvent::Button button, int col, int row) {
  InputEvent e;
  e.kind = kind;
  e.button = button;
  e.in_cells = true;
  e.x = col;
  e.y = row;
  events_.push_back(e);
}

TerminalDecoder::Step TerminalDecoder::DecodeOne(size_t& used, bool timed_out) {
  if (static_cast<uint8_t>(pending_[0]) == 0x1B) return DecodeEscape(used, timed_out);
  return DecodeChar(0, false, used, timed_out);
}

TerminalDecoder::Step TerminalDecoder::DecodeEscape(size_t& used, bool timed_out) {
  uint16_t word = 0;
  if (pending_.size() == 1) {
    if (!timed_out) return Step::kNeedMore;
    platform::KeyWordFor(Key::kEsc, {}, word);
    EmitKey(word);
    used = 1;
    return Step::kDone;
  }
  char next = pending_[1];
  if (next == '[' || next == 'O') {
    if (pending_.size() == 2 && timed_out) {  // Alt-[ or Alt-O typed, nothing follows
      if (platform::KeyWordForChar(next, {.alt = true}, word)) EmitKey(word);
      used = 2;
      return Step::kDone;
    }
    return next == '[' ? DecodeCsi(2, false, used) : DecodeSs3(2, false, used, timed_out);
  }
  if (next == 0x1B) {
    // ESC ESC [ ... is Alt with a sequence (older terminals); otherwise the first ESC is
    // the Esc key and the second starts afresh.
    if (pending_.size() >= 3 && (pending_[2] == '[' || pending_[2] == 'O')) {
      Step step =
          pending_[2] == '[' ? DecodeCsi(3, true, used) : DecodeSs3(3, true, used, timed_out);
      if (step != Step::kNeedMore || !timed_out) return step;
    }
    platform::KeyWordFor(Key::kEsc, {}, word);
    EmitKey(word);
    used = 1;
    return Step::kDone;
  }
  return DecodeChar(1, true, used, timed_out);
}

// One character at `at`, with Alt when an ESC came before it.
TerminalDecoder::Step TerminalDecoder::DecodeChar(size_t at, bool alt, size_t& used,
                                                  bool timed_out) {
  uint8_t b = static_cast<uint8_t>(pending_[at]);
  uint16_t word = 0;
  Modifiers mods{.alt = alt};
  used = at + 1;
  if (b < 0x20 && !CharKey(b)) {
    // Ctrl with a letter or symbol; with Alt too the Alt word wins, as on a PC.
    if (alt) {
      if (platform::KeyWordForChar(static_cast<char>(b | 0x60), mods, word)) EmitKey(word);
    } else {
      EmitKey(platform::KeyWordForChar(static_cast<char>(b)));
    }
    return Step::kDone;
  }
  if (b < 0x80) return CharWithModifiers(b, mods);
  int length = Utf8Length(b);
  if (length == 0) return Step::kSkip;
  if (pending_.size() < at + length) return timed_out ? Step::kSkip : Step::kNeedMore;
  char32_t cp = 0;
  size_t got = 0;
  uint8_t ch = 0;
  if (!platform::DecodeUtf8(std::string_view(pending_).substr(at, length), cp, got)) {
    return Step::kSkip;
  }
  used = at + got;
  if (platform::UnicodeToCp437(cp, ch)) EmitKey(platform::KeyWordForChar(static_cast<char>(ch)));
  return Step::kDone;
}

TerminalDecoder::Step TerminalDecoder::DecodeSs3(size_t at, bool alt, size_t& used,
                                                 bool timed_out) {
  // SS3 [modifier digit] final
  size_t i = at;
  int param = 0;
  while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9' && i < at + 2) {
    param = param * 10 + (pending_[i] - '0');
    ++i;
  }
  if (i >= pending_.size()) return Step::kNeedMore;
  char final = pending_[i];
  used = i + 1;
  Modifiers mods = ModifiersOf(param, alt);
  uint16_t word = 0;
  for (const FinalKey& k : kLetterKeys) {
    if (k.final == final) {
      if (platform::KeyWordFor(k.key, mods, word)) EmitKey(word);
      return Step::kDone;
    }
  }
  if (final == 'M') {
    if (platform::KeyWordFor(Key::kEnter, mods, word)) EmitKey(word);
    return Step::kDone;
  }
  for (const auto& [letter, typed] : kKeypadChars) {
    if (letter == final) {
      EmitKey(platform::KeyWordForChar(typed));
      return Step::kDone;
    }
  }
  return Step::kSkip;
}

TerminalDecoder::Step TerminalDecoder::DecodeCsi(size_t at, bool alt, size_t& used) {
  constexpr size_t kMaxSequence = 48;
  // The Linux console's F1-F5: CSI [ A ... CSI [ E.
  if (at < pending_.size() && pending_[at] == '[') {
    if (at + 1 >= pending_.size()) return Step::kNeedMore;
    used = at + 2;
    char f = pending_[at + 1];
    uint16_t word = 0;
    if (f >= 'A' && f <= 'E') {
      if (platform::KeyWordFor(static_cast<Key>(static_cast<int>(Key::kF1) + (f - 'A')),
                               {.alt = alt}, word)) {
        EmitKey(word);
      }
    }
    return Step::kDone;
  }
  // X10 mouse: CSI M, then button, column, row as bytes offset by 32.
  if (at < pending_.size() && pending_[at] == 'M') {
    if (pending_.size() < at + 4) return Step::kNeedMore;
    used = at + 4;
    int b = static_cast<uint8_t>(pending_[at + 1]) - 32;
    int col = static_cast<uint8_t>(pending_[at + 2]) - 32;
    int row = static_cast<uint8_t>(pending_[at + 3]) - 32;
    if (b < 0 || col < 1 || row < 1 || (b & 64)) return Step::kDone;
    if ((b & 3) == 3) {  // a release says not which button: the one pressed last
      Mouse(b & 32 ? InputEvent::Kind::kMouseMove : InputEvent::Kind::kMouseUp, x10_button_, col,
            row);
    } else if (b & 32) {
      Mouse(InputEvent::Kind::kMouseMove, ButtonOf(b & 3), col, row);
    } else {
      x10_button_ = ButtonOf(b & 3);
      Mouse(InputEvent::Kind::kMouseDown, x10_button_, col, row);
    }
    return Step::kDone;
  }

  // Parameters, intermediates, final byte.
  size_t i = at;
  bool digits_only = true;
  while (true) {
    if (i >= pending_.size()) {
      if (i - at <= kMaxSequence) return Step::kNeedMore;
      used = i;  // longer than any sequence: dropped whole, not typed
      return Step::kSkip;
    }
    uint8_t c = static_cast<uint8_t>(pending_[i]);
    if (c == '$' && digits_only && i > at) break;  // rxvt: Shift with CSI n $
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x7E) {  // not part of a sequence: drop what came so far
      used = i;
      return Step::kSkip;
    }
    if (c < '0' || c > '9') digits_only = false;
    ++i;
  }
  char final = pending_[i];
  used = i + 1;
  std::string_view body = std::string_view(pending_).substr(at, i - at);
  char marker = 0;
  if (!body.empty() && (body[0] == '<' || body[0] == '?' || body[0] == '>' || body[0] == '=')) {
    marker = body[0];
    body.remove_prefix(1);
  }
  std::vector<int> params;
  int value = -1;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 99999) return Step::kDone;
    } else if (c == ';') {
      params.push_back(value);
      value = -1;
    } else if (c != ':') {
      return Step::kDone;  // intermediates: nothing we know
    }
  }
  params.push_back(value);
  auto param = [&](size_t n, int fallback) {
    return n < params.size() && params[n] >= 0 ? params[n] : fallback;
  };

  if (marker == '<') {  // SGR mouse: button;column;row, M press or motion, m release
    if ((final != 'M' && final != 'm') || params.size() != 3) return Step::kDone;
    int b = param(0, 0), col = param(1, 0), row = param(2, 0);
    if (col < 1 || row < 1 || (b & 64)) return Step::kDone;  // wheel: no PC mouse has one
    int low = b & 3;
    if (low == 3) {
      if (b & 32) Mouse(InputEvent::Kind::kMouseMove, InputEvent::Button::kLeft, col, row);
      return Step::kDone;
    }
    InputEvent::Button button = ButtonOf(low);
    InputEvent::Kind kind = final == 'm'    ? InputEvent::Kind::kMouseUp
                            : (b & 32) != 0 ? InputEvent::Kind::kMouseMove
                                            : InputEvent::Kind::kMouseDown;
    Mouse(kind, button, col, row);
    return Step::kDone;
  }
  if (marker != 0) return Step::kDone;

  uint16_t word = 0;
  auto emit = [&](Key key, Modifiers mods) {
    if (platform::KeyWordFor(key, mods, word)) EmitKey(word);
    return Step::kDone;
  };
  for (const FinalKey& k : kLetterKeys) {
    if (k.final == final) return emit(k.key, ModifiersOf(param(1, 1), alt));
  }
  if (final == 'Z') {
    Modifiers mods = ModifiersOf(param(1, 1), alt);
    mods.shift = true;
    return emit(Key::kTab, mods);
  }
  if (final == '~' && param(0, 0) == 27) {  // xterm modifyOtherKeys: 27;modifiers;character
    return CharWithModifiers(param(2, -1), ModifiersOf(param(1, 1), alt));
  }
  if (final == 'u') return CharWithModifiers(param(0, -1), ModifiersOf(param(1, 1), alt));
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    Modifiers mods = ModifiersOf(param(1, 1), alt);
    if (final == '$' || final == '@') mods.shift = true;
    if (final == '^' || final == '@') mods.ctrl = true;
    for (const CodeKey& k : kTildeKeys) {
      if (k.code == param(0, 0)) return emit(k.key, mods);
    }
    return Step::kDone;
  }
  return Step::kDone;  // focus reports, cursor reports, keypad 5 ...: nothing for the PC
}

}  // namespace hosts
