#pragma once
// Name rules of the DOS layer, apart from any file system: which names are host paths,
// how DOS components are cleaned, ASCII case folding, and DOS wildcard matching.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos_names {

// A name with a forward slash, or "~" alone, is a host path; every other name is a DOS
// path.
bool IsHostPath(std::string_view name);

// ASCII letters only; other bytes (CP437 letters, UTF-8) compare as they are.
std::string UpperAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Case-insensitive order, byte order between names that differ only in case.
bool LessNoCase(std::string_view a, std::string_view b);

// Splits at backslashes (and at forward slashes when also_slash), dropping empty pieces.
std::vector<std::string> SplitPath(std::string_view path, bool also_slash);

// A DOS component as DOS keeps it: trailing blanks and dots dropped ("README." is
// "README"), except for "." and "..".
std::string CleanComponent(std::string_view component);
// Characters DOS refuses in a name it creates: wildcards, < > | " and control codes.
bool ValidNewName(std::string_view component);
bool HasWildcards(std::string_view s);

// A name DOS could hold as it is: 1-8 characters, optionally a dot and 1-3 more, all of
// them ASCII characters DOS allows in names (either letter case).
bool IsShortName(std::string_view name);
// The short names that DOS programs see for the other names of one directory, by long
// name, made as long-name file systems make them: up to six characters of the name,
// upper case, "~" and a number, and up to three characters of the last extension
// ("My Song.Module" -> "MYSONG~1.MOD"). Numbers count in name order and skip names
// already taken. names: every entry of the directory.
std::map<std::string, std::string> ShortAliases(const std::vector<std::string>& names);

// DOS wildcard matching of one name against one pattern, without regard to case. Both are
// split at their last dot into a name part and an extension ("." and ".." are whole name
// parts). In each part a '*' matches the rest of that part, a '?' one character or the
// end of the part, anything else itself. So "*.*" matches every name, "*" only names
// without an extension, "A?.TXT" matches "A.TXT" and "AB.TXT".
bool MatchPattern(std::string_view pattern, std::string_view name);

}  // namespace platform::dos_names
