#pragma once
// A graphics picture in a terminal with 24-bit colour, or the 256-colour palette's nearest
// entries: each cell shows two pixels, the upper half block U+2580 in the upper one's
// colour on the lower one's. Terminal cells are
// about twice as high as wide, so the half cells are square and the picture keeps its 4:3
// shape in the largest box of cols x 2 rows half cells that fits (centred, black around).
// Each half cell is the average colour of the source pixels it covers. Only the cells that
// changed since the last update are sent.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/video_output.h"

namespace hosts {

class HalfBlockPicture {
 public:
  enum class Colors { kTrue, k256 };
  explicit HalfBlockPicture(Colors colors = Colors::kTrue) : colors_(colors) {}

  // Appends to out the escape sequences that bring the terminal (cols x rows) to the
  // picture; false when nothing changed.
  bool Update(const platform::GraphicsView& picture, int cols, int rows, std::string& out);
  // The terminal shows something else now: the next update draws every cell.
  void Invalidate() { valid_ = false; }

 private:
  Colors colors_;
  bool valid_ = false;
  int cols_ = 0, rows_ = 0;
  std::vector<uint32_t> shown_;  // upper and lower colour of every cell
};

// The picture reduced to w x h pixels by averaging (what each half cell shows).
void AveragePicture(const platform::GraphicsView& picture, int w, int h,
                    std::vector<uint32_t>& out);

}  // namespace hosts
