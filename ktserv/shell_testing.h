// Test fixture of KTSERV's screens: the shared headless screen fixture (drvclient/screen_testing.h) in a
// fresh current directory, with KTSERV's screen, its log and a run state, and plots built from records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "dos/report_log.h"
#include "dos/testing_tempdir.h"
#include "drvclient/screen_testing.h"
#include "ktserv/messages.h"
#include "ktserv/run_state.h"
#include "plot/model.h"
#include "plot/plot.h"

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

// Little-endian bytes of a plot: a header with the extents and no layers, then the records.
class PlotBytes {
 public:
  PlotBytes(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
    for (int w : {0x804E, 4, int(xmin), int(ymin), int(xmax), int(ymax), 0, 0, 0, 0}) word(w);
  }
  PlotBytes& word(int w) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    return *this;
  }
  PlotBytes& pen(int n) { return word(plot::kTypePen).byte(0).byte(n); }
  PlotBytes& byte(int b) {
    bytes.push_back(static_cast<uint8_t>(b));
    return *this;
  }
  // LINE / RECT / FREC: reserved 0, width, two points.
  PlotBytes& segment(uint16_t type, int width, int x1, int y1, int x2, int y2) {
    word(type).byte(0).byte(width);
    for (int w : {x1, y1, x2, y2}) word(w);
    return *this;
  }
  PlotBytes& line(int width, int x1, int y1, int x2, int y2) { return segment(plot::kTypeLine, width, x1, y1, x2, y2); }
  PlotBytes& flash(int aperture, int x, int y) { return word(plot::kTypeFlash).byte(aperture).byte(0).word(x).word(y); }
  PlotBytes& arc(uint16_t type, int width, std::initializer_list<int> six) {
    word(type).byte(0).byte(width);
    for (int w : six) word(w);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace ktserv::test
