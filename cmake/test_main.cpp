// Main of every test program: makes the source tree and the run directory of the build
// known to the tests (unless the caller set them), then runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SNX_SOURCE_DIR", SNX_TEST_SOURCE_DIR, 0);
  setenv("SNX_RUN_DIR", SNX_TEST_RUN_DIR, 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
