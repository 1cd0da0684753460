#pragma once
// Fixed-width text operations on the suite's strings.
//
// A string of the suite is a std::string of CP437 bytes (never UTF-8). The DOS programs kept
// them length-prefixed: at most 255 characters, and every variable has its own smaller maximum
// (file names 69 or 79, configuration values 70, message lines 80). Code that stores into such
// a variable cuts the value with Cut at the variable's maximum; the operations here do not cut
// on their own.
//
// Positions are 1-based, as everywhere in the suite; counts and positions are int so that a
// caller's computed width (say "window width - text length") may go negative and then simply
// counts as 0.

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// The longest string a length byte can describe.
constexpr std::size_t kMaxStringLength = 255;

// s cut to its first max characters.
std::string Cut(std::string_view s, std::size_t max);

// s with a-z replaced by A-Z; every other byte (CP437 letters too) unchanged.
std::string UpperCase(std::string_view s);
// n copies of ch (none when n <= 0).
std::string FillString(char ch, int n);
// n blanks.
std::string Spaces(int n);
// s cut to its first n characters, then blank-padded on the right (left) to n.
std::string PadRight(std::string_view s, int n);
std::string PadLeft(std::string_view s, int n);
// Removes the trailing blanks of s.
void TrimRight(std::string& s);
// The last character of s; character 0 for the empty string.
char LastChar(std::string_view s);
// Characters from..to of s; to < from gives the empty string, and positions outside
// 1..length of s are left out.
std::string SubString(std::string_view s, int from, int to);
// Characters from..end of s (all of s when from < 1).
std::string TailFrom(std::string_view s, int from);

}  // namespace common
