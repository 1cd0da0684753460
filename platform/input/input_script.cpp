/*
 * Turns script text into a list of timed steps and plays that list back against the machine's
 * clock. The parser cuts the text at white space, lets a quoted text find its own end, and appends
 * a step for each event. A wait makes no step of its own at first: it adds to a pending delay that
 * the next event carries away. Playback keeps an index into the list and the time of the last
 * delivery, and both move together when a step is taken.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <thread>

#include "platform/input/key_words.h"
#include "platform/video/screen_file.h"

namespace platform {

namespace {

// At 86,400,000 ms the product with kNsPerMs is 8.64e13, far inside int64_t.
constexpr int64_t kMaxWaitMs = 24LL * 3600 * 1000;
// Waits in a row add up to at most this (about 146 years), so that due times stay far from
// the end of the clock however long a script is.
constexpr int64_t kMaxDelayNs = kNever / 2;
constexpr int kMaxCell = 255;
constexpr int kMaxPixel = 32767;

// The prefix must be given in lower case, because only the characters of s are folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// The whole of s must be digits of the base: "12x" fails because parsing stops at the x. out may
// already be overwritten when the range test fails.
bool ParseNumber(std::string_view s, int base, int64_t lo, int64_t hi, int64_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && p == s.data() + s.size() && out >= lo && out <= hi;
}

// Splits at the first comma, so "10,5,3" fails on its second half "5,3". a and b are written only
// once both numbers have passed.
bool ParsePair(std::string_view s, int64_t lo, int64_t hi, int& a, int& b) {
  size_t comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  int64_t x = 0, y = 0;
  if (!ParseNumber(s.substr(0, comma), 10, lo, hi, x) ||
      !ParseNumber(s.substr(comma + 1), 10, lo, hi, y)) {
    return false;
  }
  a = static_cast<int>(x);
  b = static_cast<int>(y);
  return true;
}

struct MouseToken {
  std::string_view prefix;
  InputEvent::Kind kind;
  InputEvent::Button button;
  bool in_cells;
};

// No prefix here begins another one, so the order of the rows does not matter.
constexpr MouseToken kMouseTokens[] = {
    {"click:", InputEvent::Kind::kClick, InputEvent::Button::kLeft, true},
    {"rclick:", InputEvent::Kind::kClick, InputEvent::Button::kRight, true},
    {"mclick:", InputEvent::Kind::kClick, InputEvent::Button::kMiddle, true},
    {"pclick:", InputEvent::Kind::kClick, InputEvent::Button::kLeft, false},
    {"rpclick:", InputEvent::Kind::kClick, InputEvent::Button::kRight, false},
    {"move:", InputEvent::Kind::kMouseMove, InputEvent::Button::kLeft, true},
    {"pmove:", InputEvent::Kind::kMouseMove, InputEvent::Button::kLeft, false},
};

// Good for one script: the token count and the pending delay run on from token to token. The
// vector and the error string belong to the caller and must outlive the parser.
class ScriptParser {
 public:
  ScriptParser(std::vector<ScriptStep>& steps, std::string& error) : steps_(steps), error_(error) {}

  bool Parse(std::string_view text) {
    size_t pos = 0;
    while (true) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos >= text.size()) break;
      ++token_number_;
      size_t end = pos;
      // A quoted text may hold spaces, so it cannot be cut at white space like other tokens; Text
      // moves end past the closing quote.
      if (text[pos] == '"') {
        if (!Text(text, end)) return false;
      } else {
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (!Token(text.substr(pos, end - pos))) return false;
      }
      pos = end;
    }
    // A wait with no event after it still needs a step, or the script would count as exhausted
    // before the time had passed.
    if (pending_delay_ns_ > 0) {
      ScriptStep step;
      step.delay_ns = pending_delay_ns_;
      step.has_event = false;
      steps_.push_back(step);
    }
    return true;
  }

 private:
  // Returns false so that a caller can report and give up in one statement.
  bool Fail(std::string_view token, std::string_view expected) {
    error_ = "token " + std::to_string(token_number_) + " \"" + std::string(token) +
             "\": " + std::string(expected);
    return false;
  }

  // The delay goes to this step alone: after wait:500 the text "ab" gives a 500 ms delay to a and
  // none to b.
  void Add(const InputEvent& event) {
    ScriptStep step;
    step.delay_ns = pending_delay_ns_;
    step.event = event;
    steps_.push_back(step);
    pending_delay_ns_ = 0;
  }

  void AddKey(uint16_t word) {
    InputEvent event;
    event.kind = InputEvent::Kind::kKey;
    event.key_word = word;
    Add(event);
  }

  // A quoted text starting at `pos`; on return `pos` is just past the closing quote.
  bool Text(std::string_view text, size_t& pos) {
    // start stays on the opening quote so that errors can quote the text from there.
    size_t start = pos++;
    std::string typed;
    while (true) {
      if (pos >= text.size()) return Fail(text.substr(start), "text without its closing quote");
      char c = text[pos];
      if (c == '"') break;
      if (c == '\\') {
        // A backslash at the very end of the script yields 0 here and so fails the test below.
        char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
        if (next != '"' && next != '\\') {
          return Fail(text.substr(start, pos + 2 - start), "only \\\" and \\\\ may follow \\");
        }
        typed += next;
        pos += 2;
        continue;
      }
      char32_t cp = 0;
      size_t length = 0;
      uint8_t ch = 0;
      if (!DecodeUtf8(text.substr(pos), cp, length)) {
        return Fail(text.substr(start, pos - start), "text that is not valid UTF-8");
      }
      if (!UnicodeToCp437(cp, ch)) {
        return Fail(text.substr(start, pos + length - start),
                    "a character that is not in code page 437");
      }
      typed += static_cast<char>(ch);
      pos += length;
    }
    ++pos;
    // Something joined to the closing quote, as in "ab"Enter, is refused rather than taken as a
    // new token.
    if (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) {
      return Fail(text.substr(start, pos + 1 - start), "white space after the closing quote");
    }
    // An empty text adds no step, and a wait before it stays pending for the next event.
    for (char ch : typed) AddKey(KeyWordForChar(ch));
    return true;
  }

  bool Token(std::string_view token) {
    if (StartsWithNoCase(token, "wait:")) {
      int64_t ms = 0;
      if (!ParseNumber(token.substr(5), 10, 0, kMaxWaitMs, ms)) {
        return Fail(token, "expected wait:N with N milliseconds (up to a day)");
      }
      // Waits in a row add up: wait:200 wait:300 leaves 500,000,000 ns. The sum cannot overflow
      // before it is capped, since the old value is at most half of kNever.
      pending_delay_ns_ = std::min(pending_delay_ns_ + ms * kNsPerMs, kMaxDelayNs);
      return true;
    }
    if (StartsWithNoCase(token, "swap:")) {
      std::string_view letter = token.substr(5);
      if (letter.size() != 1 || (std::toupper(static_cast<unsigned char>(letter[0])) != 'A' &&
                                 std::toupper(static_cast<unsigned char>(letter[0])) != 'B')) {
        return Fail(token, "expected swap:A or swap:B");
      }
      InputEvent event;
      event.kind = InputEvent::Kind::kSwapDisk;
      event.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
      Add(event);
      return true;
    }
    // The length test makes this an exact match. It must come before KeyToken, which would strip
    // "ctrl-" and find no key called "break".
    if (token.size() == 10 && StartsWithNoCase(token, "ctrl-break")) {
      InputEvent event;
      event.kind = InputEvent::Kind::kBreak;
      Add(event);
      return true;
    }
    if (StartsWithNoCase(token, "key:")) {
      std::string_view rest = token.substr(4);
      size_t colon = rest.find(':');
      int64_t scan = 0, ch = 0;
      // Each half has one or two digits, an empty half being refused by ParseNumber: key:1C:0D
      // gives the word 1C0Dh.
      if (colon == std::string_view::npos || colon > 2 || rest.size() - colon - 1 > 2 ||
          !ParseNumber(rest.substr(0, colon), 16, 0, 0xFF, scan) ||
          !ParseNumber(rest.substr(colon + 1), 16, 0, 0xFF, ch)) {
        return Fail(token, "expected key:SS:CC with two hexadecimal bytes");
      }
      AddKey(static_cast<uint16_t>(scan << 8 | ch));
      return true;
    }
    for (const MouseToken& m : kMouseTokens) {
      if (!StartsWithNoCase(token, m.prefix)) continue;
      InputEvent event;
      event.kind = m.kind;
      event.button = m.button;
      event.in_cells = m.in_cells;
      // Cells count from 1 and pixels from 0, hence the two lower bounds.
      bool ok = m.in_cells
                    ? ParsePair(token.substr(m.prefix.size()), 1, kMaxCell, event.x, event.y)
                    : ParsePair(token.substr(m.prefix.size()), 0, kMaxPixel, event.x, event.y);
      if (!ok) {
        return Fail(token, m.in_cells ? "expected a 1-based column and row, as in click:10,5"
                                      : "expected a pixel, as in pclick:80,40");
      }
      Add(event);
      return true;
    }
    return KeyToken(token);
  }

  bool KeyToken(std::string_view token) {
    static constexpr std::pair<std::string_view, bool Modifiers::*> kPrefixes[] = {
        {"shift-", &Modifiers::shift}, {"ctrl-", &Modifiers::ctrl}, {"alt-", &Modifiers::alt}};
    Modifiers mods;
    bool any = false;
    std::string_view rest = token;
    // Modifiers may come in any order, so the prefixes are tried again after each pass that found
    // one. Each flag can be set once, which ends the loop; a repeated "shift-" stays in rest and
    // is refused as an unknown token.
    for (bool found = true; found;) {
      found = false;
      for (const auto& [prefix, flag] : kPrefixes) {
        // Something must remain after the prefix, so "ctrl--" leaves "-" as the key and gives
        // 0C1Fh.
        if (rest.size() > prefix.size() && StartsWithNoCase(rest, prefix) && !(mods.*flag)) {
          mods.*flag = true;
          any = found = true;
          rest.remove_prefix(prefix.size());
        }
      }
    }
    uint16_t word = 0;
    Key key{};
    if (KeyFromName(rest, key)) {
      if (!KeyWordFor(key, mods, word)) return Fail(token, "a PC keyboard has no such combination");
      AddKey(word);
      return true;
    }
    // A single character counts as a key only after a modifier: Ctrl-Y has scan code 15h and
    // character 19h, giving 1519h.
    if (any && rest.size() == 1 && rest[0] > 0x20 && rest[0] < 0x7F) {
      if (!KeyWordForChar(rest[0], mods, word)) {
        return Fail(token, "a PC keyboard has no such combination");
      }
      AddKey(word);
      return true;
    }
    if (!any && token.size() == 1) {
      return Fail(token, "unknown token (type characters as \"text\")");
    }
    return Fail(token, "unknown token");
  }

  std::vector<ScriptStep>& steps_;
  std::string& error_;
  int token_number_ = 0;
  int64_t pending_delay_ns_ = 0;
};

}  // namespace

// Parses into a local list, so steps keeps its old contents on failure and is replaced, not
// extended, on success.
bool ParseInputScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
  std::vector<ScriptStep> parsed;
  ScriptParser parser(parsed, error);
  if (!parser.Parse(text)) return false;
  steps = std::move(parsed);
  return true;
}

// Takes at most one step per call. False can also mean that a trailing wait was just used up,
// after which Exhausted turns true.
bool ScriptInput::Take(int64_t now_ns, InputEvent& event) {
  if (next_ >= steps_.size()) return false;
  const ScriptStep& step = steps_[next_];
  if (now_ns < last_delivery_ns_ + step.delay_ns) return false;
  ++next_;
  // The actual time counts, not the due time: a step due at 500 ms but taken at 620 puts a
  // following 100 ms step at 720.
  last_delivery_ns_ = now_ns;
  if (!step.has_event) return false;
  event = step.event;
  return true;
}

// The result may lie before now_ns when a step is overdue.
int64_t ScriptInput::NextDueNs(int64_t now_ns) const {
  if (next_ >= steps_.size()) return kNever;
  return last_delivery_ns_ + steps_[next_].delay_ns;
}

// Nothing can arrive early from a script, so the whole timeout is slept.
void ScriptInput::WaitForInput(int64_t timeout_ns) {
  if (timeout_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(timeout_ns));
}

}  // namespace platform
