// Exact palettes for few colours, median cut for many.
#include "viewers/decode/colour_quantiser.h"

#include <algorithm>
#include <array>

namespace viewers {
namespace {

constexpr size_t kMaxColours = 256;
constexpr int kRefineRounds = 2;

struct Counted {
  std::array<uint8_t, 3> component;
  uint32_t count;
  PackedColour colour;
};

// A run of `colours` [begin, end) and what choosing and splitting it needs.
struct Box {
  size_t begin = 0;
  size_t end = 0;
  double spread = 0;  // count-weighted squared error of all three components
  int widest = 0;     // the component with the largest squared error
};

Box MakeBox(const std::vector<Counted>& colours, size_t begin, size_t end) {
  Box box{begin, end};
  std::array<double, 3> sum{}, squares{};
  double total = 0;
  for (size_t i = begin; i < end; ++i) {
    const double n = colours[i].count;
    total += n;
    for (int c = 0; c < 3; ++c) {
      const double v = colours[i].component[c];
      sum[c] += n * v;
      squares[c] += n * v * v;
    }
  }
  double widest = -1;
  for (int c = 0; c < 3; ++c) {
    const double error = total > 0 ? squares[c] - sum[c] * sum[c] / total : 0;
    box.spread += error;
    if (error > widest) {
      widest = error;
      box.widest = c;
    }
  }
  // A single colour cannot be split, however often it occurs.
  if (end - begin < 2) box.spread = 0;
  return box;
}

// Sorts the box along its widest component and cuts it where half its pixels lie on
// either side; both parts keep at least one colour.
std::pair<Box, Box> SplitBox(std::vector<Counted>& colours, const Box& box) {
  const int c = box.widest;
  std::sort(colours.begin() + long(box.begin), colours.begin() + long(box.end),
            [c](const Counted& a, const Counted& b) {
              return a.component[c] != b.component[c] ? a.component[c] < b.component[c]
                                                      : a.colour < b.colour;
            });
  uint64_t total = 0;
  for (size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
  uint64_t below = 0;
  size_t cut = box.begin + 1;
  for (size_t i = box.begin; i + 1 < box.end; ++i) {
    below += colours[i].count;
    cut = i + 1;
    if (2 * below >= total) break;
  }
  return {MakeBox(colours, box.begin, cut), MakeBox(colours, cut, box.end)};
}

Rgb MeanColour(const std::vector<Counted>& colours, const Box& box) {
  std::array<uint64_t, 3> sum{};
  uint64_t total = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    total += colours[i].count;
    for (int c = 0; c < 3; ++c) sum[c] += uint64_t{colours[i].count} * colours[i].component[c];
  }
  std::array<uint8_t, 3> mean{};
  for (int c = 0; c < 3; ++c) mean[c] = uint8_t(total ? (sum[c] + total / 2) / total : 0);
  return {mean[0], mean[1], mean[2]};
}

// The palette entry closest to a colour (squared distance, the first of equals).
uint8_t Nearest(const std::vector<std::array<int, 3>>& palette, const std::array<uint8_t, 3>& c) {
  int best = 1 << 30;
  size_t best_index = 0;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i][0] - c[0], dg = palette[i][1] - c[1], db = palette[i][2] - c[2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best) {
      best = distance;
      best_index = i;
    }
  }
  return uint8_t(best_index);
}

}  // namespace

ColourMap QuantiseColours(const ColourHistogram& histogram) {
  ColourMap map;
  map.index.assign(kPackedColours, 0);
  std::vector<Counted> colours;
  for (PackedColour colour = 0; colour < kPackedColours; ++colour) {
    const uint32_t count = histogram.Count(colour);
    if (count == 0) continue;
    const Rgb rgb = UnpackColour(colour);
    colours.push_back({{rgb.red, rgb.green, rgb.blue}, count, colour});
  }

  if (colours.size() <= kMaxColours) {
    for (size_t i = 0; i < colours.size(); ++i) {
      map.palette[i] = UnpackColour(colours[i].colour);
      map.index[colours[i].colour] = uint8_t(i);
    }
    map.colours = uint16_t(colours.size());
    return map;
  }

  std::vector<Box> boxes = {MakeBox(colours, 0, colours.size())};
  while (boxes.size() < kMaxColours) {
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& a, const Box& b) { return a.spread < b.spread; });
    if (widest->spread <= 0) break;
    auto [low, high] = SplitBox(colours, *widest);
    *widest = low;
    boxes.push_back(high);
  }
  std::vector<std::array<int, 3>> palette(boxes.size());
  for (size_t b = 0; b < boxes.size(); ++b) {
    const Rgb mean = MeanColour(colours, boxes[b]);
    palette[b] = {mean.red, mean.green, mean.blue};
  }
  // The boxes' means as a start, a few rounds of moving every colour to its nearest entry
  // and every entry to the mean of its colours: far colours in a large box find a better
  // entry than their box's mean.
  std::vector<uint8_t> nearest(colours.size());
  for (int round = 0; round <= kRefineRounds; ++round) {
    for (size_t i = 0; i < colours.size(); ++i) nearest[i] = Nearest(palette, colours[i].component);
    if (round == kRefineRounds) break;
    std::vector<std::array<uint64_t, 4>> sums(palette.size(), {0, 0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i) {
      std::array<uint64_t, 4>& sum = sums[nearest[i]];
      for (int c = 0; c < 3; ++c) sum[c] += uint64_t{colours[i].count} * colours[i].component[c];
      sum[3] += colours[i].count;
    }
    for (size_t b = 0; b < palette.size(); ++b) {
      if (sums[b][3] == 0) continue;
      for (int c = 0; c < 3; ++c) palette[b][c] = int((sums[b][c] + sums[b][3] / 2) / sums[b][3]);
    }
  }
  for (size_t b = 0; b < palette.size(); ++b) {
    map.palette[b] = {uint8_t(palette[b][0]), uint8_t(palette[b][1]), uint8_t(palette[b][2])};
  }
  for (size_t i = 0; i < colours.size(); ++i) map.index[colours[i].colour] = nearest[i];
  map.colours = uint16_t(palette.size());
  return map;
}

}  // namespace viewers
