#include "ktphoto/tape/exposure.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "dos/testing_tempdir.h"

namespace tape {
namespace {

using ktphoto::PhotoConfig;

TEST(TapeExposure, TheTapeUnitComesFromTheSwitchTheConfigurationOrTheMachine) {
  PhotoConfig emma;
  emma.setting(ktphoto::Setting::plotter_type) = ktphoto::kEmma2;
  emma.output_unit = 25;
  emma.input_unit = 10;
  PhotoConfig kpa = emma;
  kpa.setting(ktphoto::Setting::plotter_type) = ktphoto::kKpa1200;
  struct Case {
    TapeModel model;
    const PhotoConfig& config;
    std::optional<double> unit;
    double unit_mm;
  } cases[] = {
      {TapeModel::emma2, emma, {}, 0.00025},      // the configuration is for this machine: 25 µm / 100
      {TapeModel::emma2, kpa, {}, 0.01},          // another machine's: EMMA-2 counts 1000 µm / 100
      {TapeModel::emma2, emma, 500.0, 0.005},     // the switch
      {TapeModel::e30, kpa, {}, 0.001},
      {TapeModel::kpa1200, emma, {}, 0.01},
      {TapeModel::minsk, emma, {}, 0.001},
      {TapeModel::admap, emma, {}, 0.25},         // tenths of 2.5 mm
  };
  for (const Case& c : cases) {
    const ExposureUnits u = exposure_units(c.model, c.config, c.unit);
    EXPECT_DOUBLE_EQ(u.unit_mm, c.unit_mm) << model_name(c.model);
    EXPECT_DOUBLE_EQ(u.dbu_mm, 0.01);
  }
}

TEST(TapeExposure, ASquareApertureSweepsTheOutlineOfItsTwoEnds) {
  using P = artwork::Point;
  // Along an axis a rectangle; on a diagonal a hexagon; in place the square itself.
  EXPECT_EQ(square_stroke({0, 0}, {4, 0}, 2), (std::vector<P>{{-1, -1}, {5, -1}, {5, 1}, {-1, 1}}));
  EXPECT_EQ(square_stroke({0, 0}, {2, 2}, 2), (std::vector<P>{{-1, -1}, {1, -1}, {3, 1}, {3, 3}, {1, 3}, {-1, 1}}));
  EXPECT_EQ(square_stroke({2, 2}, {0, 0}, 2), (std::vector<P>{{-1, -1}, {1, -1}, {3, 1}, {3, 3}, {1, 3}, {-1, 1}}));
  EXPECT_EQ(square_stroke({0, 4}, {2, 2}, 2), (std::vector<P>{{-1, 3}, {1, 1}, {3, 1}, {3, 3}, {1, 5}, {-1, 5}}));
  EXPECT_EQ(square_stroke({1, 1}, {1, 1}, 2), (std::vector<P>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
}

// A slide of two apertures: 1 round 10 DBU, 2 a square pad of 20 DBU; 25 µm per DBU, 10 µm per tape unit.
class Exposure : public ::testing::Test {
 protected:
  void SetUp() override {
    slide[0].number = 1;
    slide[0].size_x = slide[0].size_y = 10;
    slide[0].shape = ktphoto::kRound;
    slide[1].number = 2;
    slide[1].size_x = slide[1].size_y = 20;
    slide[1].shape = ktphoto::kSquare;
    slide[1].kind = ktphoto::kPad;
  }
  // A stroke on from the end of another, a flash and a stroke of the square pad, a half circle about
  // (400, 200), a flash of an aperture the slide lacks at the origin and a move below and left of it.
  void play(TapeSink& sink) {
    const auto e = [&](TapeEvent::Kind k, int16_t a, int32_t x0, int32_t y0, int32_t x, int32_t y, int32_t cx = 0,
                       int32_t cy = 0) {
      TapeEvent ev;
      ev.kind = k;
      ev.aperture = a;
      ev.x0 = x0, ev.y0 = y0, ev.x = x, ev.y = y, ev.cx = cx, ev.cy = cy;
      sink.event(ev);
    };
    e(TapeEvent::select, 1, 0, 0, 0, 0);
    e(TapeEvent::move, 1, 0, 0, 100, 200);
    e(TapeEvent::stroke, 1, 100, 200, 300, 200);
    e(TapeEvent::stroke, 1, 300, 200, 300, 400);
    e(TapeEvent::select, 2, 300, 400, 300, 400);
    e(TapeEvent::move, 2, 300, 400, 1000, 200);
    e(TapeEvent::flash, 2, 1000, 200, 1000, 200);
    e(TapeEvent::stroke, 2, 1000, 200, 1000, 300);
    e(TapeEvent::move, 1, 1000, 300, 500, 200);
    e(TapeEvent::arc, 1, 500, 200, 300, 200, 400, 200);
    e(TapeEvent::move, 7, 300, 200, 0, 0);
    e(TapeEvent::flash, 7, 0, 0, 0, 0);
    e(TapeEvent::move, 7, 0, 0, -100, -50);
  }
  ktphoto::Slide slide;
  ExposureUnits units{0.01, 0.025};
};

TEST_F(Exposure, BoardOfTheExposureAndItsTravel) {
  BoardSink sink(slide, units, true);
  play(sink);
  const artwork::Board b = sink.finish();
  ASSERT_EQ(b.layers.size(), 2u);
  // Everything moves by (1, 0.5) mm: the last move reaches (-1, -0.5).
  const artwork::Layer& t = b.layers[0];
  ASSERT_EQ(t.strokes.size(), 2u);
  EXPECT_EQ(t.strokes[0].a, (artwork::Point{2, 2.5}));
  EXPECT_EQ(t.strokes[0].b, (artwork::Point{4, 2.5}));
  EXPECT_DOUBLE_EQ(t.strokes[0].width, 0.25);
  ASSERT_EQ(t.regions.size(), 1u);
  EXPECT_EQ(t.regions[0].contours, (std::vector<std::vector<artwork::Point>>{
                                       {{10.75, 2.25}, {11.25, 2.25}, {11.25, 3.75}, {10.75, 3.75}}}));
  ASSERT_EQ(t.arcs.size(), 1u);
  EXPECT_EQ(t.arcs[0].centre, (artwork::Point{5, 2.5}));
  EXPECT_DOUBLE_EQ(t.arcs[0].radius, 1);
  EXPECT_DOUBLE_EQ(t.arcs[0].start, 0);
  EXPECT_DOUBLE_EQ(t.arcs[0].end, 180);
  ASSERT_EQ(t.flashes.size(), 2u);
  EXPECT_EQ(t.flashes[0].at, (artwork::Point{11, 2.5}));
  EXPECT_EQ(t.flashes[0].shape, artwork::Shape::square);
  EXPECT_DOUBLE_EQ(t.flashes[0].size_x, 0.5);
  EXPECT_DOUBLE_EQ(t.flashes[1].size_x, 0);
  EXPECT_EQ(b.layers[1].name, "TRAVEL");
  EXPECT_EQ(b.layers[1].strokes.size(), 5u);
  EXPECT_DOUBLE_EQ(b.width, 11.25);   // from -1 to the flash's far side at 10.25
  EXPECT_DOUBLE_EQ(b.height, 4.625);  // from -0.5 to the stroke's edge at 4.125
  EXPECT_EQ(b.notes, (std::vector<std::string>{"aperture 7 is not on the slide: drawn as a hairline or a point\n"}));
}

TEST_F(Exposure, AStrokeBeforeAnyApertureIsAHairline) {
  // As an Admap tape strokes before its first aperture statement.
  BoardSink sink(slide, units, false);
  TapeEvent e;
  e.kind = TapeEvent::stroke;
  e.x = 100;
  sink.event(e);
  const artwork::Board b = sink.finish();
  ASSERT_EQ(b.layers[0].strokes.size(), 1u);
  EXPECT_EQ(b.layers[0].strokes[0].width, 0);
  EXPECT_EQ(b.notes, (std::vector<std::string>{"exposed before any aperture is selected: drawn as a hairline or a point\n"}));
}

// The picture read in passes holds the same items as the board read whole.
class TapePictureTest : public dos::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    set_env("ZAVR_ROOT", (dir_ / "root").string());  // no ZAVRDRV.SYS: the defaults
  }
};

TEST_F(TapePictureTest, PassesGiveTheItemsOfTheWholeBoard) {
  // EMMA-2: a stroke of aperture 16 from (1, 2) to (21, 2) mm, a flash of it at (5, 15) mm.
  write_file("T.PLO", "R0000M15L05X00100Y00200S22\r\nL07X02100S12\r\nL03S22\r\nX00500Y01500S22\r\nR6000\r\n");
  TapeSwitches switches;
  switches.output_unit_um = 1000;
  std::string error;
  std::optional<OpenTape> t = open_tape("T.PLO", switches, &error);
  ASSERT_TRUE(t) << error;
  BoardSink whole_sink(t->settings.slide, t->units, true);
  ReadResult r;
  ASSERT_TRUE(read_open_tape(*t, "T.PLO", whole_sink, &r, &error)) << error;
  const artwork::Board whole = whole_sink.finish();

  TapePicture picture("T.PLO", switches, true);
  artwork::Board frame;
  std::string statistics;
  ASSERT_TRUE(picture.read_frame(frame, &statistics, &error)) << error;
  EXPECT_EQ(statistics, "EMMA-2: strokes 1 (arcs 0), flashes 1, aperture changes 1, exposed 20.000 mm, idle 22.852 mm");
  EXPECT_EQ(frame.width, whole.width);
  EXPECT_EQ(frame.height, whole.height);
  ASSERT_EQ(frame.layers.size(), 2u);
  EXPECT_TRUE(frame.layers[0].empty());
  for (size_t i = 0; i < 2; ++i) {
    artwork::Items items;
    ASSERT_TRUE(picture.read_layer(i, [&](const artwork::Items& part) {
      items.strokes.insert(items.strokes.end(), part.strokes.begin(), part.strokes.end());
      items.flashes.insert(items.flashes.end(), part.flashes.begin(), part.flashes.end());
    }, &error)) << error;
    const artwork::Layer& l = whole.layers[i];
    ASSERT_EQ(items.strokes.size(), l.strokes.size()) << i;
    for (size_t k = 0; k < l.strokes.size(); ++k) {
      EXPECT_EQ(items.strokes[k].a, l.strokes[k].a);
      EXPECT_EQ(items.strokes[k].b, l.strokes[k].b);
    }
    ASSERT_EQ(items.flashes.size(), l.flashes.size()) << i;
    for (size_t k = 0; k < l.flashes.size(); ++k) EXPECT_EQ(items.flashes[k].at, l.flashes[k].at);
  }
  // Travel: from the origin to the stroke, from its end to the flash.
  EXPECT_EQ(whole.layers[1].strokes.size(), 2u);
  EXPECT_DOUBLE_EQ(whole.layers[0].strokes[0].a.x, 1.9);  // the round end reaches -0.9 mm
}

}  // namespace
}  // namespace tape
