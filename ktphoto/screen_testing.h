// Test fixture of KTPHOTO's screens: the shared screen fixture (drvclient/screen_testing.h) over KTPHOTO's
// temporary directories, with KTPHOTO's screen state.
#pragma once

#include "drvclient/screen_testing.h"
#include "ktphoto/screen.h"
#include "ktphoto/tape/tape.h"
#include "ktphoto/tape/tapetest.h"
#include "ktphoto/testdir.h"

namespace ktphoto::test {

using drvclient::testing::KeysRanOut;
using drvclient::testing::kBlankLine;
using drvclient::testing::ProgramEnded;
using drvclient::testing::row;
using drvclient::testing::runs;
using drvclient::testing::ScriptedKeys;
using drvclient::testing::shoot;
using drvclient::testing::Shot;

class ScreenTest : public drvclient::testing::ScreenTest<TempDirs> {
 protected:
  Screen screen{kit};
};

}  // namespace ktphoto::test
