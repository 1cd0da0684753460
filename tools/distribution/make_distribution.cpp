// The distribution builder: reads the list of the 78 files the installer installs (one
// line each: component, the 8.3 name it is installed under, the file it is made from),
// writes the install-archive members (each component's files back to back in list order)
// onto the two diskette directories with the marker DISK2.DSK, and the installer's file
// table as a C++ source, so that the table's sizes are always the members' truth.
//
//   make_distribution LIST DIST_DIR TABLE_CPP NAME=DIR...
//
// A file's source may begin with ${NAME} for one of the directories given.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Row {
  int component = 0;
  std::string name;
  fs::path source;
  std::string bytes;
};

// Components in diskette order, with the number of files each must have.
constexpr struct {
  int component;
  int files;
  int disk;
} kLayout[] = {{1, 23, 1}, {3, 11, 1}, {4, 9, 1}, {2, 4, 2}, {5, 14, 2}, {6, 3, 2}, {7, 14, 2}};

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_distribution: %s\n", message.c_str());
  return 1;
}

bool IsShortName(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) {
    return false;
  }
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) {
      return false;
    }
  }
  return true;
}

bool ReadAll(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Puts bytes into path unless it holds them already; a new file goes in whole by a
// rename, so a reader sees the old bytes or the new ones, never a part.
bool WriteAll(const fs::path& path, const std::string& bytes) {
  std::string old;
  if (ReadAll(path, old) && old == bytes) return true;
  fs::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: make_distribution LIST DIST_DIR TABLE_CPP NAME=DIR...");
  std::map<std::string, std::string> dirs;
  for (int i = 4; i < argc; ++i) {
    std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) return Fail("expected NAME=DIR, not " + arg);
    dirs["${" + arg.substr(0, eq) + "}"] = arg.substr(eq + 1);
  }

  std::ifstream list(argv[1]);
  if (!list) return Fail(std::string("cannot read ") + argv[1]);
  std::vector<Row> rows;
  std::string line;
  for (int number = 1; std::getline(list, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row row;
    std::string source;
    if (!(fields >> row.component >> row.name >> source)) {
      return Fail("line " + std::to_string(number) + ": expected component, name and source");
    }
    for (const auto& [key, dir] : dirs) {
      if (source.rfind(key, 0) == 0) source = dir + source.substr(key.size());
    }
    row.source = source;
    if (!IsShortName(row.name)) return Fail(row.name + ": not a lower-case 8.3 name");
    if (!ReadAll(row.source, row.bytes)) return Fail("cannot read " + row.source.string());
    if (row.bytes.empty()) return Fail(row.source.string() + " is empty");
    rows.push_back(std::move(row));
  }

  // The rows must come in diskette order, each component with its number of files.
  size_t at = 0;
  for (const auto& layout : kLayout) {
    for (int i = 0; i < layout.files; ++i, ++at) {
      if (at >= rows.size() || rows[at].component != layout.component) {
        return Fail("component " + std::to_string(layout.component) + " needs " +
                    std::to_string(layout.files) + " files in a row, at entry " +
                    std::to_string(at + 1));
      }
    }
  }
  if (rows.size() != at) return Fail("more than 78 files");

  const fs::path dist = argv[2];
  std::map<int, std::string> members;
  for (const Row& row : rows) members[row.component] += row.bytes;
  for (const auto& layout : kLayout) {
    const fs::path disk = dist / ("DISK" + std::to_string(layout.disk));
    std::error_code ec;
    fs::create_directories(disk, ec);
    char name[16];
    std::snprintf(name, sizeof name, "SONAXSL.%03d", layout.component);
    if (!WriteAll(disk / name, members[layout.component])) {
      return Fail("cannot write " + (disk / name).string());
    }
  }
  if (!WriteAll(dist / "DISK2" / "DISK2.DSK", "Sonaxis distribution, disk 2\r\n")) {
    return Fail("cannot write DISK2.DSK");
  }

  std::ostringstream table;
  table << "// Made by make_distribution from the distribution's file list; do not edit.\n"
           "#include \"setup/file_table.h\"\n\nnamespace setup {\n\nnamespace {\n\n"
           "constexpr uint8_t kTable[] = {\n";
  for (const Row& row : rows) {
    uint8_t entry[18] = {};
    entry[0] = static_cast<uint8_t>(row.name.size());
    for (size_t i = 0; i < row.name.size(); ++i) entry[1 + i] = static_cast<uint8_t>(row.name[i]);
    entry[13] = static_cast<uint8_t>(row.component);
    const auto size = static_cast<uint32_t>(row.bytes.size());
    for (int i = 0; i < 4; ++i) entry[14 + i] = static_cast<uint8_t>(size >> (8 * i));
    table << "   ";
    for (uint8_t b : entry) table << " " << static_cast<int>(b) << ",";
    table << "  // " << row.name << "\n";
  }
  table << "};\n\n}  // namespace\n\nstd::span<const uint8_t> BuiltInFileTable() {\n"
           "  return kTable;\n}\n\n}  // namespace setup\n";
  if (!WriteAll(argv[3], table.str())) return Fail(std::string("cannot write ") + argv[3]);
  return 0;
}
