// Directory search (find first / find next). The matching entries are listed once, at
// find first, so a search is not disturbed by files the program creates meanwhile.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_names.h"

namespace platform {

using namespace dos_names;

namespace detail {
struct FindEntry {
  std::string name;
  uint8_t attr = 0;
  DosDateTime stamp;
  uint32_t size = 0;
};
struct FindList {
  std::vector<FindEntry> entries;
};
}  // namespace detail

namespace {

void Take(const detail::FindEntry& entry, FindData& find) {
  find.name = entry.name;
  find.attr = entry.attr;
  find.stamp = entry.stamp;
  find.size = entry.size;
}

// Entries with hidden, system or directory bits need those bits in the mask.
bool AttributesWanted(uint8_t attr, uint8_t mask) {
  return (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

// host_name gives the attributes (a leading dot hides), shown the name the search gives.
detail::FindEntry EntryOf(const std::string& host_name, const std::string& shown,
                          const struct stat& info) {
  return {shown, dos_host::AttributesOf(host_name, info), dos_host::StampOf(info),
          static_cast<uint32_t>(std::min<int64_t>(info.st_size, UINT32_MAX))};
}

}  // namespace

DosError Dos::FindFirst(std::string_view pattern, uint8_t attr_mask, FindData& find) {
  find = FindData{};
  bool host = IsHostPath(pattern);
  size_t cut = host ? pattern.find_last_of("/\\") : pattern.rfind('\\');
  std::string dir, name;
  if (cut != std::string_view::npos) {
    dir = pattern.substr(0, cut + 1);
    name = pattern.substr(cut + 1);
  } else if (!host && pattern.size() >= 2 && pattern[1] == ':') {
    dir = pattern.substr(0, 2);
    name = pattern.substr(2);
  } else {
    dir = ".";
    name = pattern;
  }
  if (!host) name = CleanComponent(name);

  Resolved r;
  if (Resolve(dir, r) != DosError::kNone || r.device || !r.is_dir()) return DosError::kPathNotFound;
  if (name.empty() || attr_mask == kAttrVolume) return DosError::kNoMoreFiles;  // no labels

  auto list = std::make_shared<detail::FindList>();
  // A long name is shown by its short alias; the pattern may match either.
  auto consider = [&](const std::string& entry_name, const std::string& shown,
                      const struct stat& info) {
    detail::FindEntry entry = EntryOf(entry_name, shown, info);
    if (AttributesWanted(entry.attr, attr_mask) &&
        (MatchPattern(name, shown) || MatchPattern(name, entry_name))) {
      list->entries.push_back(std::move(entry));
    }
  };
  if (!r.is_root) {
    consider(".", ".", r.info);
    struct stat parent {};
    if (::stat((r.host / "..").c_str(), &parent) == 0) consider("..", "..", parent);
  }
  size_t first_entry = list->entries.size();
  std::vector<std::string> names;
  if (DIR* d = ::opendir(r.host.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      std::string entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") names.push_back(std::move(entry_name));
    }
    ::closedir(d);
  }
  std::map<std::string, std::string> aliases = ShortAliases(names);
  for (const std::string& entry_name : names) {
    struct stat info {};
    if (::stat((r.host / entry_name).c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) continue;
    auto alias = aliases.find(entry_name);
    consider(entry_name, alias == aliases.end() ? entry_name : alias->second, info);
  }
  std::sort(list->entries.begin() + static_cast<std::ptrdiff_t>(first_entry), list->entries.end(),
            [](const auto& a, const auto& b) { return LessNoCase(a.name, b.name); });
  if (list->entries.empty()) return DosError::kNoMoreFiles;
  Take(list->entries.front(), find);
  find.list = std::move(list);
  find.next = 1;
  return DosError::kNone;
}

DosError Dos::FindNext(FindData& find) {
  if (!find.list || find.next >= find.list->entries.size()) return DosError::kNoMoreFiles;
  Take(find.list->entries[find.next++], find);
  return DosError::kNone;
}

}  // namespace platform
