/*
 * Splits, compares and matches DOS file names as plain text, without looking at a disk. Case
 * folding goes through UpperChar, which changes only a to z, so results do not depend on the
 * host's locale. MatchPattern cuts pattern and name at their last dot and has MatchPart compare
 * the halves separately.
 */
#include "platform/dos_names.h"

namespace platform::dos_names {

namespace {

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

struct Parts {
  std::string_view name, ext;
};

Parts SplitAtLastDot(std::string_view s) {
  // Kept whole, or ".." would split into the name "." and an empty extension.
  if (s == "." || s == "..") return {s, {}};
  size_t dot = s.rfind('.');
  // No dot means an empty extension, so "*.*" matches "README" but "*" does not match "A.TXT".
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

bool MatchPart(std::string_view pattern, std::string_view part) {
  size_t i = 0;
  for (char p : pattern) {
    // The rest of the pattern is ignored: "A*B" matches "AC".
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
    // Unsigned, so that bytes from 80h up sort after ASCII whatever the sign of char.
    unsigned char x = static_cast<unsigned char>(UpperChar(a[i]));
    unsigned char y = static_cast<unsigned char>(UpperChar(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ only in case are ordered by their bytes, so "A" comes before "a" and only
  // identical names tie.
  return a < b;
}

std::vector<std::string> SplitPath(std::string_view path, bool also_slash) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : path) {
    if (c == '\\' || (also_slash && c == '/')) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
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
  // "A. ." becomes "A", and a name of three dots becomes empty, which ValidNewName refuses.
  while (!component.empty() && (component.back() == ' ' || component.back() == '.')) {
    component.remove_suffix(1);
  }
  return std::string(component);
}

bool ValidNewName(std::string_view component) {
  if (component.empty()) return false;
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

bool MatchPattern(std::string_view pattern, std::string_view name) {
  Parts p = SplitAtLastDot(pattern), n = SplitAtLastDot(name);
  return MatchPart(p.name, n.name) && MatchPart(p.ext, n.ext);
}

}  // namespace platform::dos_names
