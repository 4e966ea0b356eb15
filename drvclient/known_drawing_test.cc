// The canvas's known path against the emulated driver: the same drawing calls on two machines, one canvas
// with the host's knowledge of the driver, one under ZAVR_EMULATE_ONLY=1, give the same pixels on every
// display driver of the installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <array>
#include <random>
#include <string>

#include "drvclient/canvas_testing.h"

namespace drvclient_test {
namespace {

using drvclient::testing::BoardScreen;
using drvclient::testing::Display;

bool installed() { return std::filesystem::exists(std::filesystem::path(ZAVR_DATA_DIR) / "DRIVERS/V7VGA.EXE"); }

// Both canvases in graphics, with the settings a preview starts from.
void start(BoardScreen& s) {
  s.canvas.enter_graphics();
  s.canvas.set_clip(0, 0, s.kit.width - 1, s.kit.height - 1);
  s.canvas.set_write_mode(0);
  s.canvas.set_line_style(0);
  s.canvas.set_line_width(1);
  s.canvas.set_color(1);
}

// Both canvases hold drawing back: the known path its changed pixels until show(), the plain one a lone
// pixel until the next call, which a clip window (the one in force) is.
void settle(BoardScreen& s, std::array<int, 4> clip) {
  s.canvas.show();
  s.canvas.set_clip(clip[0], clip[1], clip[2], clip[3]);
}

// Random drawing calls of every kind, most of them on or near the screen, some far off; the settings
// change now and then. Each call is applied to both canvases and written down for the failure message.
class RandomCalls {
 public:
  RandomCalls(unsigned seed, int width, int height) : clip{0, 0, width - 1, height - 1}, rng_(seed), w_(width), h_(height) {}
  std::array<int, 4> clip;  // the window set last

  std::string next(drvclient::Canvas& a, drvclient::Canvas& b) {
    const int kind = pick(0, 99);
    std::string text;
    const auto both = [&](auto f, std::string what) {
      f(a);
      f(b);
      text = std::move(what);
    };
    auto x = [&] { return coordinate(w_); };
    auto y = [&] { return coordinate(h_); };
    if (kind < 5) {
      static constexpr int kColours[] = {1, 1, 1, 9, 0, 7, 15, 0x21};
      const int c = kColours[pick(0, 7)];
      both([&](drvclient::Canvas& k) { k.set_color(c); }, "colour " + std::to_string(c));
    } else if (kind < 12) {
      static constexpr int kWidths[] = {0, 1, 1, 2, 3, 4, 5, 7, 10, 16, 25, 40, 63, -3};
      const int v = pick(0, 4) == 0 ? pick(0, 120) : kWidths[pick(0, 13)];
      both([&](drvclient::Canvas& k) { k.set_line_width(v); }, "width " + std::to_string(v));
    } else if (kind < 15) {
      const int v = pick(0, 5);
      both([&](drvclient::Canvas& k) { k.set_line_style(v); }, "style " + std::to_string(v));
    } else if (kind < 17) {
      const bool full = pick(0, 2) != 0;
      const int x0 = full ? 0 : x(), y0 = full ? 0 : y(), x1 = full ? w_ - 1 : x(), y1 = full ? h_ - 1 : y();
      both([&](drvclient::Canvas& k) { k.set_clip(x0, y0, x1, y1); }, call("clip", {x0, y0, x1, y1}));
      clip = {x0, y0, x1, y1};
    } else if (kind < 18) {
      const int m = pick(0, 6) == 0 ? 2 : 0;  // any mode but 1 replaces
      both([&](drvclient::Canvas& k) { k.set_write_mode(m); }, "mode " + std::to_string(m));
    } else if (kind < 55) {
      int x0 = x(), y0 = y(), x1, y1;
      switch (pick(0, 5)) {
        case 0: x1 = x0, y1 = y(); break;                   // vertical
        case 1: x1 = x(), y1 = y0; break;                   // horizontal
        case 2: { const int d = pick(-300, 300); x1 = x0 + d, y1 = y0 + (pick(0, 1) ? d : -d); break; }
        case 3: x1 = x0 + pick(-3, 3), y1 = y0 + pick(-3, 3); break;
        default: x1 = x(), y1 = y();
      }
      both([&](drvclient::Canvas& k) { k.line(x0, y0, x1, y1); }, call("line", {x0, y0, x1, y1}));
    } else if (kind < 75) {
      const int xc = x(), yc = y(), r = pick(0, 9) == 0 ? pick(-5, 2000) : pick(0, 120);
      static constexpr int kAngles[] = {0, 0, 45, 90, 135, 180, 270, 315, 359, 360, 361, -10};
      const int a0 = pick(0, 1) ? kAngles[pick(0, 11)] : pick(0, 400);
      const int a1 = pick(0, 2) == 0 ? a0 : pick(0, 1) ? kAngles[pick(0, 11)] : pick(0, 400);
      both([&](drvclient::Canvas& k) { k.arc(xc, yc, r, a0, a1); }, call("arc", {xc, yc, r, a0, a1}));
    } else if (kind < 88) {
      const int px = x(), py = y();
      both([&](drvclient::Canvas& k) { k.pixel(px, py); }, call("pixel", {px, py}));
    } else {
      const int x0 = x(), y0 = y(), x1 = pick(0, 5) ? x0 + pick(-5, 200) : x(), y1 = y0 + pick(-5, 200);
      both([&](drvclient::Canvas& k) { k.fill_rect(x0, y0, x1, y1); }, call("fill", {x0, y0, x1, y1}));
    }
    return text;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // mostly on the screen, some beyond its edges, a few far off
  int coordinate(int extent) {
    const int k = pick(0, 19);
    if (k == 0) return pick(-32768, 32767);
    if (k < 4) return pick(-150, extent + 150);
    return pick(0, extent - 1);
  }
  static std::string call(const char* what, std::initializer_list<int> args) {
    std::string s = what;
    for (int v : args) s += " " + std::to_string(v);
    return s;
  }

  std::mt19937 rng_;
  int w_, h_;
};

class KnownDrawing : public ::testing::TestWithParam<Display> {
 protected:
  void SetUp() override {
    if (!installed()) GTEST_SKIP() << "no installed driver files in " << ZAVR_DATA_DIR;
  }
};

TEST_P(KnownDrawing, RandomCallsGiveTheEmulatedPixels) {
  // The Clipper board draws, clips and fills by itself, at a cost of its own: one sequence there.
  const unsigned seeds = GetParam() == Display::clipper ? 1 : 4;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    BoardScreen fast(ZAVR_DATA_DIR, GetParam(), false), emulated(ZAVR_DATA_DIR, GetParam(), true);
    start(fast);
    start(emulated);
    RandomCalls calls(seed, fast.kit.width, fast.kit.height);
    const int every = seed == 1 ? 250 : 1;  // compared at the end only, or every ten calls
    std::string recent;
    for (int i = 0; i < 250; ++i) {
      recent += calls.next(fast.canvas, emulated.canvas) + "\n";
      if (i % every != every - 1) continue;
      settle(fast, calls.clip);
      settle(emulated, calls.clip);
      const auto at = fast.first_difference(emulated);
      ASSERT_FALSE(at) << "seed " << seed << ", pixel " << (*at)[0] << " " << (*at)[1] << ": "
                       << fast.colour((*at)[0], (*at)[1]) << " against " << emulated.colour((*at)[0], (*at)[1])
                       << " after the calls\n"
                       << recent;
      recent.clear();
    }
  }
}

// The previews' own case: thick strokes with round ends over and over the same ground in colour 1.
TEST_P(KnownDrawing, OverpaintedStrokesGiveTheEmulatedPixels) {
  BoardScreen fast(ZAVR_DATA_DIR, GetParam(), false), emulated(ZAVR_DATA_DIR, GetParam(), true);
  for (BoardScreen* s : {&fast, &emulated}) {
    start(*s);
    s->canvas.set_line_style(1);
    for (int row = 0; row < 30; ++row) {
      const int y = 100 + row * 3;
      s->canvas.set_line_width(5);
      s->canvas.arc(100, y, 2, 0, 0);
      s->canvas.arc(400, y + row, 2, 0, 0);
      s->canvas.set_line_width(9);
      s->canvas.line(100, y, 400, y + row);
      s->canvas.fill_rect(90 + row, y - 4, 110 + row, y + 4);
      s->canvas.pixel(250, y);
    }
    settle(*s, {0, 0, s->kit.width - 1, s->kit.height - 1});
  }
  EXPECT_FALSE(fast.first_difference(emulated));
}

// Exclusive-or drawing is the driver's alone; the screen is known again once graphics is entered anew.
TEST_P(KnownDrawing, ExclusiveOrAndANewGraphicsScreen) {
  BoardScreen fast(ZAVR_DATA_DIR, GetParam(), false), emulated(ZAVR_DATA_DIR, GetParam(), true);
  for (BoardScreen* s : {&fast, &emulated}) {
    start(*s);
    s->canvas.set_line_width(5);
    s->canvas.line(20, 20, 500, 300);
    s->canvas.set_write_mode(1);
    s->canvas.line(20, 300, 500, 20);
    s->canvas.arc(260, 160, 40, 0, 0);
    s->canvas.set_write_mode(0);
    s->canvas.line(20, 160, 500, 160);
  }
  EXPECT_FALSE(fast.first_difference(emulated));
  for (BoardScreen* s : {&fast, &emulated}) {
    start(*s);
    s->canvas.line(30, 40, 400, 40);
    s->canvas.arc(100, 100, 20, 90, 10);
    settle(*s, {0, 0, s->kit.width - 1, s->kit.height - 1});
  }
  EXPECT_FALSE(fast.first_difference(emulated));
}

INSTANTIATE_TEST_SUITE_P(Drivers, KnownDrawing,
                         ::testing::Values(Display::v7vga, Display::acer1024, Display::acer800, Display::clipper),
                         [](const ::testing::TestParamInfo<Display>& p) {
                           const std::string file = drvclient::testing::display_file(p.param);
                           return file.substr(0, file.find('.'));
                         });

// A call that changes no pixel costs the emulated CPU nothing; a driver file that differs from the ones
// this build assembled by one byte is drawn emulated, call by call.
// The known path spends no emulated instruction on drawing until show() sends what changed, and nothing on
// drawing that changes no pixel; a driver file that differs from the ones this build assembled by one byte
// is drawn emulated, call by call.
TEST(KnownDrawingDriver, OnlyTheBuiltFilesAreKnown) {
  if (!installed()) GTEST_SKIP();
  // Emulated instructions of: a thick line, a ring, show(), the line and the ring again, show().
  const auto costs = [](BoardScreen& s) {
    start(s);
    s.canvas.set_line_width(7);
    std::array<uint64_t, 6> cost{};
    for (size_t i = 0; i < cost.size(); ++i) {
      const uint64_t before = s.m.instructions_executed();
      if (i % 3 == 0) s.canvas.line(10, 10, 300, 200);
      if (i % 3 == 1) s.canvas.arc(50, 50, 3, 0, 0);
      if (i % 3 == 2) s.canvas.show();
      cost[i] = s.m.instructions_executed() - before;
    }
    return cost;
  };
  BoardScreen own(ZAVR_DATA_DIR, Display::v7vga, false);
  const auto known = costs(own);
  EXPECT_EQ(known[0] + known[1], 0u);
  EXPECT_GT(known[2], 0u);
  EXPECT_EQ(known[3] + known[4] + known[5], 0u);
  // The file ends in a release text: with "4.51" in it the driver draws the same, but is not ours.
  BoardScreen changed(ZAVR_DATA_DIR, Display::v7vga, false, [](std::vector<char>& bytes) { bytes[bytes.size() - 4] ^= 1; });
  BoardScreen emulated(ZAVR_DATA_DIR, Display::v7vga, true);
  const auto plain = costs(emulated);
  EXPECT_EQ(costs(changed), plain);
  for (size_t i : {0, 1, 3, 4}) EXPECT_GT(plain[i], 0u) << i;
  EXPECT_EQ(plain[2] + plain[5], 0u);
}

}  // namespace
}  // namespace drvclient_test
