#pragma once
// The example animations: FLI files of 320 x 200 in 256 colours, computed frame by frame —
// a plasma whose colours cycle and a ball that bounces over a floor.

#include <vector>

#include "tools/distribution/example_songs.h"

namespace examples {

std::vector<ExampleFile> Animations();

}  // namespace examples
