// The main of every test binary: GoogleTest, with ZAVR_SOURCE_DIR and ZAVR_BINARY_DIR in the
// environment (unless already set) so that tests and the programs they start find the source tree
// and the build's bin/ and share/zavr/.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  setenv("ZAVR_SOURCE_DIR", ZAVR_TEST_SOURCE_DIR, 0);
  setenv("ZAVR_BINARY_DIR", ZAVR_TEST_BINARY_DIR, 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
