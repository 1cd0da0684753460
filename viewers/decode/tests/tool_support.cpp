/*
 * Gives decoder tests a second opinion: external command-line tools read the same picture, and
 * their output is parsed into plain structs to compare with. The test's files sit in a scratch
 * directory, and the readback functions run gifbuild or convert there. The GIF dump is first
 * parsed image by image and then composed into one screen, while convert does its own composing
 * and leaves a finished PPM. Both parsers set `ok` as their last step, so an early return may
 * carry partly filled fields.
 */
#include "viewers/decode/tests/tool_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace viewers::test {

bool HaveTool(const std::string& program) {
  return RunShell("command -v " + program + " >/dev/null 2>&1");
}

Scratch::Scratch() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, and the name falls back to "decode".
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "decode";
  // Parameterised tests have slashes in their names, which would nest directories; a blank would
  // split the path in a shell command.
  for (char& c : name) {
    if (c == '/' || c == ' ') c = '_';
  }
  // The process id keeps test processes running side by side apart. Within one test the name is
  // the same each time, so hold one Scratch at a time: a second would empty the first's directory.
  dir_ = std::filesystem::path(::testing::TempDir()) /
         ("snx-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

Scratch::~Scratch() {
  // The error_code overload reports a failed removal without throwing, since an exception leaving
  // a destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool RunShell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::error_code error;
  std::vector<uint8_t> bytes(std::filesystem::file_size(path, error));
  if (error) return {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

struct DumpTable {
  std::vector<Rgb> colours;  // on the 0..63 scale
  // From the character that stands for a pixel in the dump's rows to its index in `colours`.
  std::map<char, uint8_t> keys;
};

struct DumpImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool has_table = false;
  DumpTable table;
  std::vector<uint8_t> pixels;
};

// Reads "rgb R G B [is K]" lines up to "end".
bool ReadTable(std::istream& in, DumpTable& table) {
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "end") return true;
    if (word != "rgb") continue;
    int r = 0, g = 0, b = 0;
    words >> r >> g >> b;
    std::string is, key;
    // The key is stored before its colour is appended, so the table's size is still that colour's
    // index. If "rgb 255 128 0 is c" is the third entry, 'c' maps to 2 and the colour becomes 63,
    // 32, 0.
    if (words >> is >> key && is == "is" && key.size() == 1) {
      table.keys[key[0]] = uint8_t(table.colours.size());
    }
    table.colours.push_back({uint8_t(r >> 2), uint8_t(g >> 2), uint8_t(b >> 2)});
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

GifReadback ParseGifDump(const std::string& dump) {
  GifReadback out;
  std::istringstream in(dump);
  DumpTable global;
  std::vector<DumpImage> images;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "screen" && second == "width") {
      words >> out.width;
    } else if (first == "screen" && second == "height") {
      words >> out.height;
    } else if (first == "screen" && second == "map") {
      // ReadTable takes its lines from the same stream, so this loop resumes after the table's
      // "end".
      if (!ReadTable(in, global)) return out;
    } else if (first == "image" && second == "#") {
      images.emplace_back();
    } else if (first == "image" && !images.empty()) {
      DumpImage& image = images.back();
      if (second == "left") {
        words >> image.left;
      } else if (second == "top") {
        words >> image.top;
      } else if (second == "interlaced") {
        out.any_interlaced = true;
      } else if (second == "map") {
        image.has_table = true;
        out.any_local_table = true;
        if (!ReadTable(in, image.table)) return out;
      } else if (second == "bits") {
        std::string by, format;
        words >> image.width >> by >> image.height >> format;
        // Chosen when the rows arrive, so a table must come before the "bits" line that uses it.
        const DumpTable& table = image.has_table ? image.table : global;
        for (int y = 0; y < image.height; ++y) {
          if (!std::getline(in, line)) return out;
          // Hex rows hold two digits per pixel, "1f" giving 31; other rows hold one key character
          // per pixel, looked up in the table.
          if (format == "hex") {
            if (line.size() < size_t(image.width) * 2) return out;
            for (int x = 0; x < image.width; ++x) {
              int hi = HexDigit(line[2 * x]), lo = HexDigit(line[2 * x + 1]);
              if (hi < 0 || lo < 0) return out;
              image.pixels.push_back(uint8_t(hi * 16 + lo));
            }
          } else {
            if (line.size() < size_t(image.width)) return out;
            for (int x = 0; x < image.width; ++x) {
              auto key = table.keys.find(line[x]);
              if (key == table.keys.end()) return out;
              image.pixels.push_back(key->second);
            }
          }
        }
      }
    }
  }

  const DumpTable& palette =
      !images.empty() && images.front().has_table ? images.front().table : global;
  for (size_t i = 0; i < palette.colours.size() && i < out.palette.size(); ++i) {
    out.palette[i] = palette.colours[i];
  }
  // Differs from `palette` when the first image has its own table beside a global one: undrawn
  // pixels still take the global colour 0.
  const DumpTable& base = global.colours.empty() && !images.empty() ? images.front().table : global;
  out.pixels.assign(size_t{out.width} * out.height, 0);
  out.colours.assign(out.pixels.size(), base.colours.empty() ? Rgb{} : base.colours[0]);
  for (const DumpImage& image : images) {
    const DumpTable& table = image.has_table ? image.table : global;
    if (table.colours != palette.colours) out.one_palette = false;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        int sx = image.left + x, sy = image.top + y;
        // Clips at the right and bottom edges: on a screen 320 wide, an image at left 300 loses
        // its columns from x = 20 on.
        if (sx < out.width && sy < out.height) {
          const uint8_t index = image.pixels[size_t(y) * image.width + x];
          out.pixels[size_t(sy) * out.width + sx] = index;
          out.colours[size_t(sy) * out.width + sx] =
              index < table.colours.size() ? table.colours[index] : Rgb{};
        }
      }
    }
  }
  out.images = int(images.size());
  out.ok = true;
  return out;
}

GifReadback ReadBackGif(const Scratch& scratch, const std::string& gif_name) {
  std::string dump = scratch.Path(gif_name + ".txt");
  if (!RunShell("gifbuild -d " + scratch.Path(gif_name) + " > " + dump)) return {};
  return ParseGifDump(ReadText(dump));
}

RgbPicture ParsePpm(std::span<const uint8_t> bytes) {
  RgbPicture out;
  // Header: "P6", width, height, maximum value, each after white space; one white-space
  // byte, then the samples.
  size_t pos = 0;
  auto next_word = [&]() {
    while (pos < bytes.size() && std::isspace(bytes[pos])) ++pos;
    std::string word;
    while (pos < bytes.size() && !std::isspace(bytes[pos])) word += char(bytes[pos++]);
    return word;
  };
  if (next_word() != "P6") return out;
  out.width = uint32_t(std::stoul(next_word()));
  out.height = uint32_t(std::stoul(next_word()));
  if (next_word() != "255") return out;
  // Steps over exactly one byte, where next_word stopped; skipping more white space would swallow
  // samples whose values happen to be 10 or 32.
  ++pos;
  size_t count = size_t{out.width} * out.height * 3;
  if (bytes.size() < pos + count) return out;
  out.rgb.assign(bytes.begin() + pos, bytes.begin() + pos + count);
  out.ok = true;
  return out;
}

RgbPicture ReadBackGifFrame(const Scratch& scratch, const std::string& gif_name, int frame,
                            Rgb background) {
  const std::string out = scratch.Path(gif_name + ".frame");
  // Coalescing comes first so that each frame is a full picture, and the background is set before
  // "-alpha remove" blends with it. The quotes keep the shell off the parentheses, and %d numbers
  // the output files from 0, matching `frame`.
  const std::string command =
      "convert " + scratch.Path(gif_name) + " -coalesce -background 'rgb(" +
      std::to_string(background.red) + "," + std::to_string(background.green) + "," +
      std::to_string(background.blue) + ")' -alpha remove -alpha off " + out + "-%d.ppm";
  if (!RunShell(command)) return {};
  return ParsePpm(ReadBytes(out + "-" + std::to_string(frame) + ".ppm"));
}

}  // namespace viewers::test
