/*
 * Saves and restores a text-mode screen as a JSON document. CaptureScreen copies a running
 * machine's cells, cursor and mode into a ScreenFile, FormatScreenFile turns that into JSON, and
 * WriteScreenFile stores it. The way back goes through ReadScreenFile and ParseScreenFile, where
 * JsonReader builds a tree of Json values that is then checked field by field, and LoadScreen
 * replays the result through int 10h calls and writes to text memory. Characters are code page 437
 * bytes in the ScreenFile and UTF-8 in the document, so both directions use the conversion
 * functions at the top.
 */
#include "platform/video/screen_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <unordered_set>
#include <utility>

#include "platform/machine/machine.h"
#include "platform/video/cp437.h"
#include "platform/video/video_output.h"

namespace platform {

// --- code page 437 ----------------------------------------------------------------------

namespace {

// Other spellings of a few characters that tables and fonts disagree on.
constexpr std::pair<char16_t, uint8_t> kLookAlikes[] = {
    {0x03B2, 0xE1},  // Greek beta for sharp s
    {0x03BC, 0xE6},  // Greek mu for micro sign
    {0x2126, 0xEA},  // ohm sign for omega
    {0x03D5, 0xED},  // phi symbol
    {0x2205, 0xED},  // empty set
    {0x2208, 0xEE},  // element of
    {0x2211, 0xE4},  // n-ary sum for sigma
};

// kCp437 turned round for binary search: pairs of code point and byte, sorted by code point and
// then by byte. Sorting is what makes the lower_bound in UnicodeToCp437 valid.
struct ReverseTable {
  std::array<std::pair<char16_t, uint8_t>, 256> entries;
  ReverseTable() {
    for (int i = 0; i < 256; ++i) entries[i] = {kCp437[i], static_cast<uint8_t>(i)};
    std::sort(entries.begin(), entries.end());
  }
};

// Each byte's UTF-8 form, encoded once so that Cp437ToUtf8 can hand out views instead of building
// strings.
struct Utf8Table {
  std::array<std::string, 256> forms;
  Utf8Table() {
    for (int i = 0; i < 256; ++i) AppendUtf8(forms[i], kCp437[i]);
  }
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) {
  return kCp437[ch];
}

// Tries three sources in turn: control codes, the exact table, then the look-alikes. The exact
// table comes first, so a look-alike can never displace a real code page entry. On failure ch is
// left as it was.
bool UnicodeToCp437(char32_t code_point, uint8_t& ch) {
  // Control codes and DEL keep their own value, whatever picture the table assigns to those bytes:
  // U+0007 gives byte 07h.
  if (code_point < 0x20 || code_point == 0x7F) {
    ch = static_cast<uint8_t>(code_point);
    return true;
  }
  static const ReverseTable table;
  // Byte 0 is the smallest second half, so the search lands on the first entry for this code
  // point. The cast drops high bits (10041h searches as 0041h), which is why the test below
  // compares against the full code point.
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(),
                             std::pair<char16_t, uint8_t>{static_cast<char16_t>(code_point), 0});
  if (code_point <= 0xFFFF && it != table.entries.end() && it->first == code_point) {
    ch = it->second;
    return true;
  }
  for (const auto& [alike, byte] : kLookAlikes) {
    if (alike == code_point) {
      ch = byte;
      return true;
    }
  }
  return false;
}

// The view points into a table that is built on the first call and kept until the program ends, so
// callers may hold on to it.
std::string_view Cp437ToUtf8(uint8_t ch) {
  static const Utf8Table table;
  return table.forms[ch];
}

// Decodes the one character at the front of text and reports its byte count in length. The lead
// byte gives the length and the first bits, and each further byte adds six: C3 A9 starts with 3,
// then 3 << 6 | 29h = E9h. On failure the two outputs may already have been changed, so use them
// only when the result is true.
bool DecodeUtf8(std::string_view text, char32_t& code_point, size_t& length) {
  if (text.empty()) return false;
  uint8_t lead = static_cast<uint8_t>(text[0]);
  // Smallest code point that needs the chosen length. C0 80 decodes to 0, which is below 80h, and
  // is refused for that reason.
  char32_t min = 0;
  if (lead < 0x80) {
    code_point = lead;
    length = 1;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    code_point = lead & 0x1F;
    length = 2;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    code_point = lead & 0x0F;
    length = 3;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    code_point = lead & 0x07;
    length = 4;
    min = 0x10000;
  } else {
    return false;
  }
  if (text.size() < length) return false;
  for (size_t i = 1; i < length; ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if ((b & 0xC0) != 0x80) return false;
    code_point = (code_point << 6) | (b & 0x3F);
  }
  // No overlong forms, no surrogates, nothing above the Unicode range.
  return code_point >= min && code_point <= 0x10FFFF &&
         !(code_point >= 0xD800 && code_point <= 0xDFFF);
}

// Encodes without checking: the caller must pass a valid code point. U+2588 takes the three-byte
// branch and becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// --- a small JSON reader ----------------------------------------------------------------

namespace {

// Applies both to the bytes read from disk and to text passed straight to ParseScreenFile.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr int kMaxDepth = 8;

// One parsed value of any kind; type tells which of the other fields count. A fresh object is a
// null, and the reader relies on that for "null" and "false", where it leaves the defaults in
// place.
struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  bool integral = false;  // a number without fraction or exponent that fits int64
  int64_t integer = 0;
  std::string text;  // UTF-8
  std::vector<Json> items;
  std::vector<std::string> keys;  // an object's member names, and their values below
  std::vector<Json> values;

  // Returns a pointer into values, or null when the name is absent. The pointer holds only while
  // this object lives and its values are not changed.
  const Json* Member(std::string_view name) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == name) return &values[i];
    }
    return nullptr;
  }
};

// Recursive descent over the whole input; the first error sticks and stops the parse.
class JsonReader {
 public:
  // Keeps only a view of the input, so the text must outlive the reader.
  explicit JsonReader(std::string_view in) : in_(in) {}

  bool Parse(Json& root) {
    if (!Value(root, 0)) return false;
    SkipSpace();
    if (pos_ != in_.size()) return Fail("unexpected text after the document");
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  // Works out line and column from pos_ only when an error occurs, so pos_ must still stand at the
  // trouble spot. Columns count bytes, not characters. Returning false lets callers write "return
  // Fail(...)".
  bool Fail(std::string_view what) {
    int line = 1, column = 1;
    for (size_t i = 0; i < pos_ && i < in_.size(); ++i) {
      if (in_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    error_ = "line " + std::to_string(line) + " column " + std::to_string(column) + ": " +
             std::string(what);
    return false;
  }

  void SkipSpace() {
    while (pos_ < in_.size() &&
           (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\n' || in_[pos_] == '\r')) {
      ++pos_;
    }
  }

  // Compares only the word's own length. In "truex" the word is accepted and the leftover x is
  // then refused by whoever reads on, be it Parse, Object or Array.
  bool Literal(std::string_view word) {
    if (in_.substr(pos_, word.size()) != word) return Fail("unknown value");
    pos_ += word.size();
    return true;
  }

  // Chooses the reader from the first character and expects out to be freshly constructed. Object
  // and Array call back here with depth + 1.
  bool Value(Json& out, int depth) {
    // The root has depth 0, so a value may sit inside at most eight containers. The limit bounds
    // the recursion and with it the stack that hostile nesting like "[[[[..." could use.
    if (depth > kMaxDepth) return Fail("nested too deeply");
    SkipSpace();
    if (pos_ >= in_.size()) return Fail("unexpected end, expected a value");
    switch (in_[pos_]) {
      case '{':
        return Object(out, depth);
      case '[':
        return Array(out, depth);
      case '"':
        out.type = Json::Type::kString;
        return String(out.text);
      case 't':
        out.type = Json::Type::kBool;
        out.boolean = true;
        return Literal("true");
      case 'f':
        out.type = Json::Type::kBool;
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return Number(out);
    }
  }

  bool Object(Json& out, int depth) {
    out.type = Json::Type::kObject;
    ++pos_;
    SkipSpace();
    if (pos_ < in_.size() && in_[pos_] == '}') {
      ++pos_;
      return true;
    }
    // The names seen so far, so that a document of many members reads in linear time.
    std::unordered_set<std::string> names;
    while (true) {
      SkipSpace();
      if (pos_ >= in_.size() || in_[pos_] != '"') return Fail("expected a member name");
      std::string key;
      if (!String(key)) return false;
      // Refusing repeats means Member, which returns the first match, can never hide a second
      // value of the same name.
      if (!names.insert(key).second) return Fail("member \"" + key + "\" given twice");
      SkipSpace();
      if (pos_ >= in_.size() || in_[pos_] != ':') return Fail("expected ':'");
      ++pos_;
      Json value;
      if (!Value(value, depth + 1)) return false;
      out.keys.push_back(std::move(key));
      out.values.push_back(std::move(value));
      SkipSpace();
      // After a comma the loop demands another name, so a trailing comma as in {"a":1,} is an
      // error.
      if (pos_ < in_.size() && in_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < in_.size() && in_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  bool Array(Json& out, int depth) {
    out.type = Json::Type::kArray;
    ++pos_;
    SkipSpace();
    if (pos_ < in_.size() && in_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      Json item;
      if (!Value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      SkipSpace();
      if (pos_ < in_.size() && in_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < in_.size() && in_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  bool Hex4(uint32_t& value) {
    if (in_.size() - pos_ < 4) return Fail("short \\u escape");
    value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = in_[pos_++];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return Fail("bad \\u escape");
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }

  // Appends the decoded string to out and leaves pos_ after the closing quote. Escapes are
  // resolved here and raw bytes are checked as UTF-8, so later code sees only valid UTF-8.
  bool String(std::string& out) {
    ++pos_;  // opening quote
    while (true) {
      if (pos_ >= in_.size()) return Fail("unterminated string");
      uint8_t c = static_cast<uint8_t>(in_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        char32_t cp = 0;
        size_t length = 0;
        // Whole characters are copied at a time, so a multi-byte sequence is either complete and
        // valid or stops the parse.
        if (!DecodeUtf8(in_.substr(pos_), cp, length)) return Fail("invalid UTF-8");
        out.append(in_.substr(pos_, length));
        pos_ += length;
        continue;
      }
      if (++pos_ >= in_.size()) return Fail("unterminated string");
      char e = in_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (in_.substr(pos_, 2) != "\\u") return Fail("lone high surrogate");
            pos_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Fail("unknown escape in a string");
      }
    }
  }

  // Checks the JSON number grammar but keeps a value only for plain integers. A fraction or
  // exponent is accepted here and leaves integral false, so Integer rejects it later.
  bool Number(Json& out) {
    out.type = Json::Type::kNumber;
    size_t start = pos_;
    bool negative = false;
    if (pos_ < in_.size() && in_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    auto digits = [&] {
      size_t from = pos_;
      while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    size_t int_start = pos_;
    size_t int_digits = digits();
    if (int_digits == 0) {
      // Step back over a minus sign so that the error points at the start of the token.
      pos_ = start;
      return Fail("expected a value");
    }
    if (int_digits > 1 && in_[int_start] == '0') return Fail("leading zero in a number");
    bool integral = true;
    if (pos_ < in_.size() && in_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return Fail("expected digits after '.'");
      integral = false;
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (digits() == 0) return Fail("expected digits in the exponent");
      integral = false;
    }
    // Any 18-digit number fits int64, so the loop below cannot overflow. Longer ones count as not
    // integral, even those that would still fit.
    out.integral = integral && int_digits <= 18;
    if (out.integral) {
      int64_t v = 0;
      for (size_t i = int_start; i < int_start + int_digits; ++i) v = v * 10 + (in_[i] - '0');
      out.integer = negative ? -v : v;
    }
    return true;
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::string error_;
};

// --- the screen document ----------------------------------------------------------------

bool Integer(const Json& object, std::string_view name, int lo, int hi, int& out,
             std::string& error) {
  // Fetches a required whole number within lo to hi, both included. On failure out is untouched
  // and error names the member.
  const Json* v = object.Member(name);
  std::string quoted = "\"" + std::string(name) + "\"";
  if (!v) {
    error = quoted + " missing";
    return false;
  }
  // integral must be tested before the range: 1.5 leaves integer at 0, which would pass a range
  // starting at 0. The range check also makes the cast to int below lossless.
  if (v->type != Json::Type::kNumber || !v->integral || v->integer < lo || v->integer > hi) {
    error =
        quoted + ": expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  }
  out = static_cast<int>(v->integer);
  return true;
}

// Catches misspelt or foreign members by name. It does not notice absent ones; the code that
// fetches each member does.
bool OnlyMembers(const Json& object, std::initializer_list<std::string_view> names,
                 std::string& error) {
  for (const std::string& key : object.keys) {
    if (std::find(names.begin(), names.end(), key) == names.end()) {
      error = "unknown member \"" + key + "\"";
      return false;
    }
  }
  return true;
}

// Returns the named array once it is known to hold exactly the given number of strings, so callers
// can index it by row without further checks. The pointer belongs to root; null means error is
// set.
const Json* RowList(const Json& root, std::string_view name, int rows, std::string& error) {
  const Json* list = root.Member(name);
  std::string quoted = "\"" + std::string(name) + "\"";
  if (!list || list->type != Json::Type::kArray) {
    error = quoted + ": expected a list of row strings";
    return nullptr;
  }
  if (static_cast<int>(list->items.size()) != rows) {
    error = quoted + ": expected " + std::to_string(rows) + " rows, found " +
            std::to_string(list->items.size());
    return nullptr;
  }
  for (const Json& row : list->items) {
    if (row.type != Json::Type::kString) {
      error = quoted + ": expected a list of row strings";
      return nullptr;
    }
  }
  return list;
}

// Converts each row to code page bytes, appended row after row into s.chars. Width is counted in
// characters, not bytes, since a box-drawing character takes three bytes in UTF-8. s.rows and
// s.cols must be set already.
bool TextRows(const Json& root, ScreenFile& s, std::string& error) {
  const Json* list = RowList(root, "text", s.rows, error);
  if (!list) return false;
  s.chars.clear();
  for (int r = 0; r < s.rows; ++r) {
    std::string_view row = list->items[r].text;
    std::string where = "\"text\" row " + std::to_string(r + 1);
    int count = 0;
    while (!row.empty()) {
      char32_t cp = 0;
      size_t length = 0;
      uint8_t ch = 0;
      DecodeUtf8(row, cp, length);  // the reader let only valid UTF-8 through
      if (!UnicodeToCp437(cp, ch)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
        error = where + ": character " + hex + " is not in code page 437";
        return false;
      }
      // Stops at the first character too many. The count is then cols + 1, so the comparison after
      // the loop reports the row, just as it does a short one.
      if (++count > s.cols) break;
      s.chars.push_back(ch);
      row.remove_prefix(length);
    }
    if (count != s.cols) {
      error = where + ": expected " + std::to_string(s.cols) + " characters";
      return false;
    }
  }
  return true;
}

// Reads two hexadecimal digits per cell, high digit first: "1F" gives 1 * 16 + 15 = 1Fh. Upper and
// lower case both work.
bool AttrRows(const Json& root, ScreenFile& s, std::string& error) {
  const Json* list = RowList(root, "attr", s.rows, error);
  if (!list) return false;
  s.attrs.clear();
  for (int r = 0; r < s.rows; ++r) {
    const std::string& row = list->items[r].text;
    std::string where = "\"attr\" row " + std::to_string(r + 1);
    if (static_cast<int>(row.size()) != 2 * s.cols) {
      error = where + ": expected " + std::to_string(2 * s.cols) + " hexadecimal digits";
      return false;
    }
    for (int c = 0; c < s.cols; ++c) {
      int value = 0;
      for (int k = 0; k < 2; ++k) {
        char h = row[2 * c + k];
        int digit = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
        if (digit < 0) {
          error = where + ": expected hexadecimal digits";
          return false;
        }
        value = value * 16 + digit;
      }
      s.attrs.push_back(static_cast<uint8_t>(value));
    }
  }
  return true;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : utf8) {
    // Unsigned, because where char is signed the bytes of a UTF-8 sequence would be negative and
    // pass for control characters below.
    uint8_t b = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

// Fills a local ScreenFile and moves it out only after every check has passed, so a failed parse
// leaves screen unchanged. Mode, columns and rows are read first because the row checks depend on
// them.
bool ParseScreenFile(std::string_view json, ScreenFile& screen, std::string& error) {
  if (json.size() > kMaxFileBytes) {
    error = "file too large for a screen file";
    return false;
  }
  Json root;
  JsonReader reader(json);
  if (!reader.Parse(root)) {
    error = reader.error();
    return false;
  }
  if (root.type != Json::Type::kObject) {
    error = "expected a JSON object";
    return false;
  }
  if (!OnlyMembers(root, {"mode", "cols", "rows", "cursor", "bright_backgrounds", "text", "attr"},
                   error)) {
    return false;
  }
  ScreenFile s;
  if (!Integer(root, "mode", 0, 255, s.mode, error)) return false;
  if (s.mode != 3 && s.mode != 7) {
    error = "\"mode\": expected 3 or 7 (a text mode)";
    return false;
  }
  // Equal limits make 80 the only width accepted, though the member must still be present.
  if (!Integer(root, "cols", 80, 80, s.cols, error)) return false;
  if (!Integer(root, "rows", 0, 255, s.rows, error)) return false;
  if (s.rows != 25 && s.rows != 28 && s.rows != 43 && s.rows != 50) {
    error = "\"rows\": expected 25, 28, 43 or 50";
    return false;
  }
  const Json* cursor = root.Member("cursor");
  if (!cursor || cursor->type != Json::Type::kObject) {
    error = "\"cursor\": expected an object with col, row, start and end";
    return false;
  }
  // A cursor may sit outside the screen (a way programs hide it): any byte position.
  if (!OnlyMembers(*cursor, {"col", "row", "start", "end"}, error) ||
      !Integer(*cursor, "col", 1, 256, s.cursor_col, error) ||
      !Integer(*cursor, "row", 1, 256, s.cursor_row, error) ||
      !Integer(*cursor, "start", 0, 63, s.cursor_start, error) ||
      !Integer(*cursor, "end", 0, 31, s.cursor_end, error)) {
    error = "\"cursor\" " + error;
    return false;
  }
  const Json* bright = root.Member("bright_backgrounds");
  if (!bright || bright->type != Json::Type::kBool) {
    error = "\"bright_backgrounds\": expected true or false";
    return false;
  }
  s.bright_backgrounds = bright->boolean;
  if (!TextRows(root, s, error) || !AttrRows(root, s, error)) return false;
  screen = std::move(s);
  return true;
}

// Writes the members ParseScreenFile expects, one screen row per line. Cells beyond the end of
// chars or attrs come out as spaces and attribute 07h, so every row has its full width.
std::string FormatScreenFile(const ScreenFile& s) {
  std::string out;
  out += "{\n  \"mode\": " + std::to_string(s.mode) + ",\n";
  out += "  \"cols\": " + std::to_string(s.cols) + ",\n";
  out += "  \"rows\": " + std::to_string(s.rows) + ",\n";
  out += "  \"cursor\": {\"col\": " + std::to_string(s.cursor_col) +
         ", \"row\": " + std::to_string(s.cursor_row) +
         ", \"start\": " + std::to_string(s.cursor_start) +
         ", \"end\": " + std::to_string(s.cursor_end) + "},\n";
  out +=
      std::string("  \"bright_backgrounds\": ") + (s.bright_backgrounds ? "true" : "false") + ",\n";
  static const char kHex[] = "0123456789ABCDEF";
  std::string row_text;
  out += "  \"text\": [\n";
  for (int r = 0; r < s.rows; ++r) {
    row_text.clear();
    for (int c = 0; c < s.cols; ++c) {
      // Cells run row by row: with 80 columns, row 2 column 5 is cell 165.
      size_t i = static_cast<size_t>(r * s.cols + c);
      row_text += Cp437ToUtf8(i < s.chars.size() ? s.chars[i] : ' ');
    }
    out += "    ";
    AppendJsonString(out, row_text);
    out += r + 1 < s.rows ? ",\n" : "\n";
  }
  out += "  ],\n  \"attr\": [\n";
  for (int r = 0; r < s.rows; ++r) {
    out += "    \"";
    for (int c = 0; c < s.cols; ++c) {
      size_t i = static_cast<size_t>(r * s.cols + c);
      uint8_t a = i < s.attrs.size() ? s.attrs[i] : 0x07;
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += r + 1 < s.rows ? "\",\n" : "\"\n";
  }
  out += "  ]\n}\n";
  return out;
}

// Opening truncates the file, so the former content is gone even if writing then fails.
bool WriteScreenFile(const std::filesystem::path& path, const ScreenFile& screen,
                     std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string text = FormatScreenFile(screen);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer. Testing the stream only afterwards catches a failed open, write or
  // flush in one place.
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Puts the path in front of every error, including those passed on from ParseScreenFile.
bool ReadScreenFile(const std::filesystem::path& path, ScreenFile& screen, std::string& error) {
  // Only a regular file: opening a FIFO would wait for a writer that may never come.
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    error = path.string() + ": not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return false;
  }
  std::string text;
  char buffer[4096];
  // The last block is usually short, which makes read fail with gcount above 0. For 5000 bytes the
  // blocks are 4096 and 904, and the next attempt gives 0 and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    // Checked per block, so an oversized file is given up early instead of being read into memory
    // whole.
    if (text.size() > kMaxFileBytes) {
      error = path.string() + ": file too large for a screen file";
      return false;
    }
  }
  if (!ParseScreenFile(text, screen, error)) {
    error = path.string() + ": " + error;
    return false;
  }
  return true;
}

// --- the machine's screen ---------------------------------------------------------------

namespace {
// BIOS data area fields (offsets in segment 0040h).
constexpr uint32_t kBdaMode = kBdaBase + 0x49;
constexpr uint32_t kBdaCols = kBdaBase + 0x4A;
constexpr uint32_t kBdaPageStart = kBdaBase + 0x4E;
constexpr uint32_t kBdaCursorPos = kBdaBase + 0x50;  // column, row per page
constexpr uint32_t kBdaCursorEnd = kBdaBase + 0x60;
constexpr uint32_t kBdaCursorStart = kBdaBase + 0x61;
constexpr uint32_t kBdaPage = kBdaBase + 0x62;
constexpr uint32_t kBdaModeControl = kBdaBase + 0x65;  // bit 5: blink enabled
constexpr uint32_t kBdaRowsMinusOne = kBdaBase + 0x84;

// Mode 7, the monochrome text mode, has its memory at B000h; the colour text modes use B800h.
uint32_t TextMemory(int mode) {
  return mode == 7 ? 0xB0000 : 0xB8000;
}
}  // namespace

// Takes the fields from the BIOS data area first, then lets the video output override mode, size,
// blinking and cells if it is showing text. The cursor comes from the BIOS data area in either
// case.
ScreenFile CaptureScreen(Machine& machine) {
  const Memory& mem = machine.memory();
  ScreenFile s;
  // A column count of zero means no mode has been recorded, and the ScreenFile's own defaults
  // stay.
  if (mem.Read16(kBdaCols) != 0) {  // a BIOS has set a mode
    s.mode = mem.Read8(kBdaMode);
    s.cols = mem.Read16(kBdaCols);
    s.rows = mem.Read8(kBdaRowsMinusOne) + 1;
    s.bright_backgrounds = (mem.Read8(kBdaModeControl) & 0x20) == 0;
  }
  // The mask keeps the index within the eight cursor positions stored two bytes apart.
  uint8_t page = mem.Read8(kBdaPage) & 7;
  uint16_t pos = mem.Read16(kBdaCursorPos + 2u * page);
  // The low byte is the column and the high byte the row, both from 0, while the file counts from
  // 1: 0501h is column 2, row 6.
  s.cursor_col = (pos & 0xFF) + 1;
  s.cursor_row = (pos >> 8) + 1;
  s.cursor_start = mem.Read8(kBdaCursorStart) & 0x3F;
  s.cursor_end = mem.Read8(kBdaCursorEnd) & 0x1F;

  std::vector<uint8_t> cells;
  VideoOutput* video = machine.video_output();
  if (video && video->IsText()) {
    TextView view = video->Text();
    s.mode = view.mode;
    s.cols = view.cols;
    s.rows = view.rows;
    s.bright_backgrounds = !view.blink;
    cells.assign(view.cells.begin(), view.cells.end());
  } else {
    // Without a text view the cells are read from memory, starting at the active page.
    cells.resize(static_cast<size_t>(s.cols) * s.rows * 2);
    mem.ReadBlock(TextMemory(s.mode) + mem.Read16(kBdaPageStart), cells);
  }
  size_t count = static_cast<size_t>(s.cols) * s.rows;
  // Pads or cuts to exactly two bytes per cell, so the loop below stays in bounds whatever size
  // the view had.
  cells.resize(count * 2, 0);
  s.chars.resize(count);
  s.attrs.resize(count);
  for (size_t i = 0; i < count; ++i) {
    s.chars[i] = cells[2 * i];
    s.attrs[i] = cells[2 * i + 1];
  }
  return s;
}

// The order of calls matters. The scan line choice takes effect at the next mode set; the mode set
// clears the screen and resets font, blinking and cursor, so all of those follow it. Registers are
// cleared between calls so that nothing left from one call reaches the next.
void LoadScreen(Machine& machine, const ScreenFile& s) {
  // A VGA shows 43 rows of 8x8 cells on 350 scan lines, the others on 400 (AH = 12h
  // BL = 30h, before the mode set; other adapters ignore it).
  Regs r;
  // 350 lines / 8 gives 43 full rows. 400 lines give 50 rows of 8 lines, 28 of 14 or 25 of 16.
  r.ax = s.rows == 43 ? 0x1201 : 0x1202;
  r.bx = 0x30;
  machine.Int(0x10, r);
  r = {};
  // Masking keeps bit 7 clear; set, it would ask the BIOS to keep the old screen memory.
  r.ax = static_cast<uint16_t>(s.mode & 0x7F);  // AH = 00h set mode
  machine.Int(0x10, r);
  // 25 rows is what the mode set itself gives, so only the other sizes load a font.
  if (s.rows != 25) {
    r = {};
    r.ax = s.rows == 28 ? 0x1111 : 0x1112;  // ROM 8x14 or 8x8 font
    machine.Int(0x10, r);
  }
  r = {};
  r.ax = 0x1003;
  // BL = 1 makes attribute bit 7 blink, and 0 makes it a bright background, hence the inversion.
  r.bx = s.bright_backgrounds ? 0 : 1;
  machine.Int(0x10, r);

  size_t count = static_cast<size_t>(s.cols) * s.rows;
  std::vector<uint8_t> cells(count * 2);
  // Stops at the shorter of the lists; cells past that point stay zero in both bytes.
  for (size_t i = 0; i < count && i < s.chars.size() && i < s.attrs.size(); ++i) {
    cells[2 * i] = s.chars[i];
    cells[2 * i + 1] = s.attrs[i];
  }
  machine.memory().WriteBlock(TextMemory(s.mode), cells);

  r = {};
  r.ax = 0x0100;
  // CH takes the start line and CL the end line.
  r.cx = Word(static_cast<uint8_t>(s.cursor_start), static_cast<uint8_t>(s.cursor_end));
  machine.Int(0x10, r);
  r = {};
  r.ax = 0x0200;
  // Back to counting from 0, with the row in DH and the column in DL. The parser's limit of 256
  // becomes 255, which still fits a byte. BH is 0, so the position applies to page 0, where the
  // cells were written.
  r.dx = Word(static_cast<uint8_t>(s.cursor_row - 1), static_cast<uint8_t>(s.cursor_col - 1));
  machine.Int(0x10, r);
}

}  // namespace platform
