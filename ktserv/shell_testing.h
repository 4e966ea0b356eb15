// Test fixture of KTSERV's screens: the shared headless screen fixture (drvclient/screen_testing.h) in a
// fresh current directory, with KTSERV's screen, its log and a run state; plots are built from records
// with plot/plot_testing.h.
#pragma once


#include "dos/report_log.h"
#include "dos/testing_tempdir.h"
#include "drvclient/screen_testing.h"
#include "ktserv/messages.h"
#include "ktserv/run_state.h"
#include "plot/model.h"
#include "plot/plot.h"
#include "plot/plot_testing.h"

namespace ktserv::test {

using drvclient::testing::kBlankLine;
using drvclient::testing::row;
using drvclient::testing::runs;
using drvclient::testing::Shot;

class ScreenTest : public drvclient::testing::ScreenTest<dos::testing::TempDirTest> {
 protected:
  void SetUp() override {
    drvclient::testing::ScreenTest<dos::testing::TempDirTest>::SetUp();
    log.open("KTSERV.LOG");
  }
  Screen screen{kit};
  dos::ReportLog log;
  RunState st{screen, log};
};

using plot::testing::Build;

}  // namespace ktserv::test
