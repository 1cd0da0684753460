/*
 * Edits one line of text in place on the screen, in two separate loops. EditLine builds a
 * LineEdit, whose Run draws the field, reads a key and passes it to Apply until a key ends the
 * edit; text longer than the field scrolls sideways. Successive edits share one EditorState, so a
 * caller sets start_column before the call and reads last_key after it. InputField is the other
 * loop: it does not scroll, keeps its mode in a local variable and checks typed characters against
 * a set.
 */
#include "toolkit/line_input.h"

#include <algorithm>

#include "common/text.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/video_access.h"

namespace toolkit {

namespace {

constexpr uint16_t kKeyCtrlY = 25;
constexpr char kFieldFill = ' ';
constexpr uint16_t kCursorInsertField = 0x0912;  // the input field's insert-mode cursor
constexpr int kMaxText = static_cast<int>(common::kMaxStringLength);

// Keys that end an edit only while a list's search runs.
bool EndsSearch(uint16_t key) {
  // Outside a search these keys change nothing and the edit goes on; during one they end it, and
  // the list finds them in last_key.
  switch (key) {
    case kKeyTab:
    case kKeyEsc:
    case kKeyUp:
    case kKeyDown:
    case kKeyPgUp:
    case kKeyPgDn:
      return true;
    default:
      return false;
  }
}

// One EditLine: the text padded to its maximum, the field's cursor column (1..width) and
// the index of its first visible character; position = scroll + cursor - 1.
class LineEdit {
 public:
  LineEdit(int x, int y, int max_length, std::string_view text, int width)
      : x_(x), y_(y), max_(std::clamp(max_length, 0, kMaxText)), width_(std::max(width, 1)) {
    text_ = common::Cut(text, static_cast<size_t>(max_));
    const int start = Editor().start_column;
    // The length is read here, before the padding below makes every text max_ characters long.
    cursor_ = start != 0 ? start : static_cast<int>(text_.size()) + 1;
    if (max_ > static_cast<int>(text_.size())) text_ = common::PadRight(text_, max_);
    // A start beyond the field scrolls the text instead, keeping the position.
    if (cursor_ > width_) {
      // With a width of 10 and a start of 15, scroll_ becomes 6 and cursor_ 10, so Position() is
      // still 6 + 10 - 1 = 15.
      scroll_ = cursor_ - width_ + 1;
      cursor_ = width_;
    }
  }

  std::string Run();

 private:
  int Position() const { return scroll_ + cursor_ - 1; }
  void Show() const {
    FastWrite(x_, y_, common::PadRight(common::TailFrom(text_, scroll_), width_), rtl::TextAttr());
  }
  void Home() { cursor_ = scroll_ = 1; }
  void End();
  void Left();
  void Right();
  void Type(char ch);
  // Applies key; true when it ends the edit.
  bool Apply(uint16_t key);

  int x_, y_, max_, width_;
  std::string text_;
  int cursor_ = 1;
  int scroll_ = 1;
};

void LineEdit::End() {
  std::string t = text_;
  common::TrimRight(t);
  const int length = static_cast<int>(t.size());
  // The cursor goes one past the last character and needs a free cell there: 14 characters in a
  // field of 10 give scroll_ 6 and cursor_ 10, so characters 6 to 14 show and the last cell is
  // blank.
  if (length < width_) {
    scroll_ = 1;
    cursor_ = length + 1;
  } else {
    scroll_ = length - width_ + 2;
    cursor_ = width_;
  }
}

void LineEdit::Left() {
  if (cursor_ > 1) {
    --cursor_;
  } else if (scroll_ > 1) {
    --scroll_;
  }
}

void LineEdit::Right() {
  // Scrolling stops once the last of max_ characters is in view: with max_ 20 and width_ 10,
  // scroll_ halts at 11.
  if (cursor_ < width_) {
    ++cursor_;
  } else if (scroll_ + width_ - 1 < max_) {
    ++scroll_;
  }
}

void LineEdit::Type(char ch) {
  const auto at = static_cast<size_t>(Position() - 1);
  if (at > text_.size()) text_.resize(at, ' ');  // a field wider than the maximum
  // Inserting makes the padded text one character longer and Cut takes it back to max_, so in a
  // full text the last character drops off.
  if (Editor().overwrite && at < text_.size()) {
    text_[at] = ch;
  } else {
    text_.insert(at, 1, ch);
  }
  text_ = common::Cut(text_, static_cast<size_t>(max_));
  Right();
}

bool LineEdit::Apply(uint16_t key) {
  EditorState& ed = Editor();
  if (key >= ' ' && key <= 0xFF) {
    Type(static_cast<char>(key));
    return false;
  }
  switch (key) {
    case kKeyBackspace:
      if (ed.search_mode && Position() == 1) return true;
      // At the first position there is nothing left of the cursor to remove.
      if (Position() > 1 && Position() - 2 < static_cast<int>(text_.size())) {
        // The cursor's own character has index Position() - 1, so the one to its left has
        // Position() - 2. The appended blank keeps the padded length while the tail moves left.
        text_.erase(static_cast<size_t>(Position() - 2), 1);
        text_ += ' ';
      }
      // Position() falls by one whether the cursor moves or, at the field's first cell, the text
      // scrolls, so the cursor stays on the character that followed the erased one.
      Left();
      return false;
    case kKeyDel:
      if (Position() - 1 < static_cast<int>(text_.size())) {
        text_.erase(static_cast<size_t>(Position() - 1), 1);
        text_ += ' ';
      }
      return false;
    case kKeyCtrlY:
      if (ed.search_mode) return true;
      text_ = common::Spaces(max_);
      Home();
      return false;
    case kKeyHome:
      Home();
      return false;
    case kKeyEnd:
      End();
      return false;
    case kKeyLeft:
      Left();
      return false;
    case kKeyRight:
      Right();
      return false;
    case kKeyIns:
      ed.overwrite = !ed.overwrite;
      return false;
    case kKeyEnter:
      return true;
    default:
      return ed.search_mode && EndsSearch(key);
  }
}

std::string LineEdit::Run() {
  EditorState& ed = Editor();
  uint16_t key = 0;
  do {
    Show();
    SetCursorShape(ed.overwrite ? kCursorBlock : kCursorUnderline);
    rtl::GotoXY(x_ + cursor_ - 1, y_);
    key = GetKey();
  } while (!Apply(key));

  ed.last_key = key;
  // The edit may have ended scrolled, so the field is shown again from the first character.
  FastWrite(x_, y_, common::PadRight(text_, width_), rtl::TextAttr());
  // A field at x = 2 left on its cell 5 gives 2 + 5 - 2 = 5, where the next edit starts unless the
  // caller sets another column.
  ed.start_column = static_cast<uint8_t>(std::clamp(x_ + cursor_ - 2, 0, 255));
  ed.position = static_cast<uint8_t>(std::clamp(Position(), 0, 255));
  if (!ed.search_mode) SetCursorShape(kCursorHidden);
  std::string result = text_;
  // Takes off the padding, and with it any blanks typed at the end.
  common::TrimRight(result);
  return result;
}

}  // namespace

EditorState& Editor() {
  return platform::RunState<EditorState>();
}

std::string EditLine(int x, int y, int max_length, std::string_view text, int width) {
  return LineEdit(x, y, max_length, text, width).Run();
}

std::string InputLine(int max_length, std::string_view text) {
  detail::ClearUnlessFullScreen();
  rtl::GotoXY(1, 1);
  rtl::ClrEol();
  Editor().start_column = 1;
  const int width = std::min(rtl::WindowWidth() - 1, max_length);
  std::string result = EditLine(2, 1, max_length, text, width);
  // Run leaves the cursor visible in search mode, so it is hidden here in either case.
  SetCursorShape(kCursorHidden);
  return result;
}

// --- the installer's input field -----------------------------------------------------------

CharSet DefaultInputChars() {
  CharSet set;
  // FFh stays out, so with this set no typed character can be mistaken for kInputCancelled.
  for (int c = 0x20; c <= 0xFE; ++c) set.set(static_cast<size_t>(c));
  return set;
}

CharSet CharsOf(std::string_view s) {
  CharSet set;
  // Where char is signed, a character above 7Fh is negative and would become a huge index, for
  // which bitset::set throws; the cast keeps it in 0 to 255.
  for (char c : s) set.set(static_cast<uint8_t>(c));
  return set;
}

std::string InputField(int x, int y, std::string_view prompt, int width, const CharSet& allowed,
                       std::string_view text, uint8_t attr) {
  width = std::clamp(width, 0, kMaxText);
  // The conditional yields a temporary set, which this reference keeps alive until the function
  // returns.
  const CharSet& set = allowed.none() ? DefaultInputChars() : allowed;
  std::string t = common::Cut(text, static_cast<size_t>(width));
  common::TrimRight(t);
  // Measures a copy, so blanks typed at the end stay in t during the edit, while Right and End
  // stop after the last non-blank character.
  auto trimmed_length = [&t] {
    std::string s = t;
    common::TrimRight(s);
    return static_cast<int>(s.size());
  };

  WriteAt(x, y, prompt);
  const int field = x + static_cast<int>(prompt.size());
  const uint8_t saved_attr = rtl::TextAttr();
  rtl::SetTextAttr(attr);
  FastFill(field, y, width, kFieldFill, attr);

  // Each branch below keeps i at or under t.size(), which the erase and insert calls rely on.
  int i = 0;  // cursor index: in front of character i + 1
  int end = trimmed_length();
  bool overwrite = true;
  bool done = false;
  while (!done) {
    SetCursorShape(kCursorHidden);
    FastWrite(field, y, t, attr);
    // Erases a character left over after a deletion.
    if (static_cast<int>(t.size()) < width)
      FastWrite(field + static_cast<int>(t.size()), y, std::string(1, kFieldFill), attr);
    // Here the underline means overwrite, whereas EditLine shows the underline for insert.
    SetCursorShape(overwrite ? kCursorUnderline : kCursorInsertField);
    rtl::GotoXY(field + i, y);

    // The editing keys come before the set, so that a set holding control characters
    // cannot turn them into text.
    const uint16_t key = GetKey();
    switch (key) {
      case kKeyBackspace:
        if (i > 0) {
          t.erase(static_cast<size_t>(i - 1), 1);
          --i;
        }
        break;
      case kKeyDel:
        if (i < width && i < static_cast<int>(t.size())) t.erase(static_cast<size_t>(i), 1);
        break;
      case kKeyLeft:
        if (i > 0) --i;
        break;
      case kKeyRight:
        if (i < end) ++i;
        break;
      case kKeyHome:
        i = 0;
        break;
      case kKeyEnd:
        i = end;
        break;
      case kKeyIns:
        overwrite = !overwrite;
        break;
      case kKeyCtrlY:
        t.clear();
        i = 0;
        // The redraw at the top of the loop blanks a single cell after the text, too little once
        // the whole text is gone.
        FastFill(field, y, width, kFieldFill, attr);
        break;
      case kKeyEnter:
        done = true;
        break;
      case kKeyEsc:
        t = std::string(kInputCancelled);
        done = true;
        break;
      // The range test has to come first, because bitset::test throws for an index of 256 or more.
      default:
        // Tab, Shift-Tab, Up, Down and every refused character do nothing.
        if (key > 0xFF || !set.test(key)) break;
        if (overwrite) {
          // Replaces what stands at the cursor, trailing blanks too; appends at the end.
          if (i < static_cast<int>(t.size())) {
            t[static_cast<size_t>(i)] = static_cast<char>(key);
          } else if (i < width) {
            t.push_back(static_cast<char>(key));
          }
          if (i < width) ++i;
        } else if (static_cast<int>(t.size()) < width) {
          // A full field refuses an insertion, unlike EditLine, which drops the last character;
          // trailing blanks in t count as used room.
          t.insert(static_cast<size_t>(i), 1, static_cast<char>(key));
          ++i;
        }
        break;
    }
    end = trimmed_length();
  }

  rtl::SetTextAttr(saved_attr);
  // Clears the full width, since the result may be shorter than the field and the remaining cells
  // would keep the editing attribute.
  FastFill(field, y, width, kFieldFill, saved_attr);
  t.resize(static_cast<size_t>(end));
  FastWrite(field, y, t, saved_attr);
  SetCursorShape(kCursorUnderline);
  return t;
}

}  // namespace toolkit
