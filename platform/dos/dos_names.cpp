/*
 * Classifies, compares, splits and matches file names as plain text, without touching a file
 * system. Two parts build on shared helpers: ShortAliases sorts out the names that already fit 8.3
 * form and invents unique aliases for the rest, and MatchPattern splits pattern and name alike and
 * matches them part by part. Case folding goes through UpperChar, which leaves bytes outside a-z
 * alone, so results do not depend on the locale.
 */
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <set>

namespace platform::dos_names {

namespace {

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

struct Parts {
  std::string_view name, ext;
};

Parts SplitAtLastDot(std::string_view s) {
  if (s == "." || s == "..") return {s, {}};
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// ASCII characters DOS allows in a name besides letters and digits.
bool AllowedInShortName(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Upper-cased allowed characters of s, other characters as '_', blanks and dots dropped.
std::string ShortPart(std::string_view s, size_t max) {
  std::string out;
  for (char c : s) {
    if (out.size() == max) break;
    if (c == ' ' || c == '.') continue;
    out += AllowedInShortName(c) ? UpperChar(c) : '_';
  }
  return out;
}

bool MatchPart(std::string_view pattern, std::string_view part) {
  size_t i = 0;
  for (char p : pattern) {
    // Ends the match at once, so pattern text after the star in the same part is ignored: "A*B"
    // accepts "AXC".
    if (p == '*') return true;
    if (p == '?') {
      if (i < part.size()) ++i;
      continue;
    }
    if (i >= part.size() || UpperChar(part[i]) != UpperChar(p)) return false;
    ++i;
  }
  return i == part.size();
}

}  // namespace

bool IsHostPath(std::string_view name) {
  return name.find('/') != std::string_view::npos || name == "~";
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

bool LessNoCase(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // Compared unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
    unsigned char x = static_cast<unsigned char>(UpperChar(a[i]));
    unsigned char y = static_cast<unsigned char>(UpperChar(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::vector<std::string> SplitPath(std::string_view path, bool also_slash) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : path) {
    if (c == '\\' || (also_slash && c == '/')) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has no specified content, so it must be emptied before the next piece
      // is collected.
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::string CleanComponent(std::string_view component) {
  if (component == "." || component == "..") return std::string(component);
  while (!component.empty() && (component.back() == ' ' || component.back() == '.')) {
    component.remove_suffix(1);
  }
  return std::string(component);
}

bool ValidNewName(std::string_view component) {
  if (component.empty()) return false;
  // Unsigned, or bytes from 0x80 up could turn negative and be refused as control codes.
  for (unsigned char c : component) {
    if (c < 0x20) return false;
    switch (c) {
      case '*':
      case '?':
      case '<':
      case '>':
      case '|':
      case '"':
      case ':':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool HasWildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

bool IsShortName(std::string_view name) {
  if (name == "." || name == "..") return true;
  // Splitting at the first dot makes a second dot part of ext, where it is not an allowed
  // character: "A.B.C" is no short name.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), AllowedInShortName) &&
         std::all_of(ext.begin(), ext.end(), AllowedInShortName);
}

std::map<std::string, std::string> ShortAliases(const std::vector<std::string>& names) {
  std::set<std::string> taken;
  std::vector<std::string> long_names;
  for (const std::string& n : names) {
    if (IsShortName(n)) {
      // Short names are reserved before any alias is made, in upper case because aliases are: an
      // existing "mysong~1.mod" pushes "My Song.Module" on to "MYSONG~2.MOD".
      taken.insert(UpperAscii(n));
    } else {
      long_names.push_back(n);
    }
  }
  // Sorting makes the numbering independent of the order in which the directory was read.
  std::sort(long_names.begin(), long_names.end(), LessNoCase);
  std::map<std::string, std::string> aliases;
  for (const std::string& n : long_names) {
    std::string_view rest = n;
    while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    // Leading dots are gone by now, so ".bashrc" has no extension and becomes "BASHRC~1".
    size_t dot = rest.rfind('.');
    std::string base = ShortPart(rest.substr(0, dot), 6);
    std::string ext =
        dot == std::string_view::npos ? std::string{} : ShortPart(rest.substr(dot + 1), 3);
    // A name of dots and blanks alone leaves nothing to build on; "..." becomes "_~1".
    if (base.empty()) base = "_";
    for (int number = 1;; ++number) {
      std::string tail = "~" + std::to_string(number);
      // The base gives way as the number grows, keeping the name part within eight characters:
      // "MYSONG~9" is followed by "MYSON~10".
      std::string alias = base.substr(0, 8 - tail.size()) + tail + (ext.empty() ? "" : "." + ext);
      if (taken.insert(alias).second) {
        aliases[n] = alias;
        break;
      }
    }
  }
  return aliases;
}

bool MatchPattern(std::string_view pattern, std::string_view name) {
  Parts p = SplitAtLastDot(pattern), n = SplitAtLastDot(name);
  return MatchPart(p.name, n.name) && MatchPart(p.ext, n.ext);
}

}  // namespace platform::dos_names
