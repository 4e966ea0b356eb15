#include "ktphoto/records.h"

#include <gmock/gmock.h>

#include "dos/codepage.h"
#include "ktphoto/convert_testing.h"

namespace ktphoto {
namespace {

using namespace dos::literals;
using test::Calls;
using ::testing::Contains;

// The window starts at (100, 200): every point below is given in file coordinates as (100 + x, 200 + y).
class Records : public test::PassTest {};

TEST_F(Records, FilledRectanglesAreCoveredByTheLargestFittingSquareAperture) {
  struct Case {
    const char* what;
    int16_t x1, y1, x2, y2;
    Calls calls;
  };
  const Case cases[] = {
      // m = 40: no square 40, the largest below is 20; inset 10, n = 3, pitch 20 - (60 - 40) / 2 = 10.
      {"100 x 40", 0, 0, 100, 40, {"line 1 20 10 10 90 10", "line 1 20 10 20 90 20", "line 1 20 10 30 90 30"}},
      // w = h: exact 0, a = 20, n = 2, pitch 20 - 10 / 1 = 10.
      {"30 x 30", 0, 0, 30, 30, {"line 1 20 10 10 20 10", "line 1 20 10 20 20 20"}},
      // Taller than wide: vertical strokes.
      {"40 x 100", 50, 60, 90, 160, {"line 1 20 60 70 60 150", "line 1 20 70 70 70 150", "line 1 20 80 70 80 150"}},
      // A side equal to an aperture (48, square) is taken when the sides differ: one stroke.
      {"48 x 60", 0, 0, 60, 48, {"line 1 48 24 24 36 24"}},
      {"8 x 8", 0, 0, 8, 8, {}},
      // Corners in another order fill the same rectangle from its lower left corner.
      {"100 x 40 from the upper right", 100, 40, 0, 0,
       {"line 1 20 10 10 90 10", "line 1 20 10 20 90 20", "line 1 20 10 30 90 30"}},
      {"100 x 40 from the upper left", 0, 40, 100, 0,
       {"line 1 20 10 10 90 10", "line 1 20 10 20 90 20", "line 1 20 10 30 90 30"}},
      {"40 x 100 from the lower right", 90, 60, 50, 160,
       {"line 1 20 60 70 60 150", "line 1 20 70 70 70 150", "line 1 20 80 70 80 150"}},
      {"8 x 8 from the upper right", 8, 8, 0, 0, {}},
  };
  for (const Case& c : cases) {
    out.calls.clear();
    run({plot::make_frec(int16_t(100 + c.x1), int16_t(200 + c.y1), int16_t(100 + c.x2), int16_t(200 + c.y2))});
    EXPECT_EQ(out.calls, c.calls) << c.what;
  }
  EXPECT_EQ(trace, "FREC:Очень малый блок 100/200-108/208 Блок пропущен.\n"
                   "FREC:Очень малый блок 100/200-108/208 Блок пропущен.\n"_cp866);
}

TEST_F(Records, SlowStyleOutlinesAFilledRectangleFirst) {
  config.setting(Setting::plot_style) = 4;  // "slow   ": 4 modulo 3 is 1
  for (const plot::Record& frec : {plot::make_frec(100, 200, 130, 230), plot::make_frec(130, 230, 100, 200)}) {
    out.calls.clear();
    run({frec});
    EXPECT_EQ(out.calls, (Calls{"line 1 20 0 0 30 0", "line 1 20 30 0 30 30", "line 1 20 30 30 0 30",
                                "line 1 20 0 30 0 0", "line 1 20 10 10 20 10", "line 1 20 10 20 20 20"}));
  }
}

TEST_F(Records, OnlyRecordsOfThePassLayerInsideTheWindowAreOutput) {
  window = {100, 200, 1000, 1000};
  const std::vector<plot::Record> records = {
      plot::make_line(12, 110, 210, 120, 220),   // before any PEN: colour 1
      plot::make_line(12, 110, 210, 1001, 220),  // one end outside
      plot::make_pen(2),
      plot::make_line(14, 150, 250, 160, 260),
      plot::make_rect(10, 100, 200, 300, 400),
      plot::make_flash(17, 500, 600),
      plot::make_flash(17, 99, 600),  // outside
      plot::make_pen(1),
      plot::make_flash(20, 100, 200),
  };
  run(records, 1);
  EXPECT_EQ(out.calls, (Calls{"line 1 12 10 10 20 20", "flash 1 20 0 0"}));
  out.calls.clear();
  run(records, 2);
  EXPECT_EQ(out.calls, (Calls{"line 2 14 50 50 60 60", "line 2 10 0 0 0 200", "line 2 10 0 200 200 200",
                              "line 2 10 200 200 200 0", "line 2 10 200 0 0 0", "flash 2 17 400 400"}));
}

// The second byte of a FLASH record goes with its flash to the writers, which may read a rotation code in it.
TEST_F(Records, FlashesCarryTheirRecordsSecondByte) {
  plot::Record turned = plot::make_flash(17, 110, 220);
  turned.byte3 = 3;
  run({turned, plot::make_flash(18, 130, 240)});
  EXPECT_EQ(out.calls, (Calls{"flash 1 17 10 20 3", "flash 1 18 30 40"}));
}

TEST_F(Records, ArcsAreTestedByTheirCentreAndCirclesAreAlwaysWhole) {
  window = {100, 200, 1000, 1000};
  run({plot::make_arc(8, 150, 250, 500, 30, 120),  // leaves the window, centre inside
       plot::make_arc(8, 90, 250, 5, 30, 120),     // centre outside
       plot::make_circ(6, 200, 300, 40),
       plot::make_arcp(4, 500, 500, 500, 600, 400, 500),  // start above the centre, end left of it
       plot::make_arcp(4, 500, 500, 600, 600, 500, 500)});
  EXPECT_EQ(out.calls, (Calls{"arc 1 8 50 50 500 30 120", "arc 1 6 100 100 40 0 0", "arc 1 4 400 300 100 90 180",
                              "arc 1 4 400 300 141 45 180"}));
}

TEST_F(Records, ArcpAnglesFollowTheQuadrantOfThePoint) {
  struct Case {
    int32_t x, y;
    uint16_t angle;
  };
  const Case cases[] = {
      {10, 0, 0},    {10, 10, 45},    {0, 10, 90},     {-10, 10, 135}, {-10, 0, 180},  {-10, -10, 225},
      {0, -10, 270}, {10, -10, 315},  {0, 0, 180},     {1, 1000, 89},  {-1000, -1, 180},  // 180.057 truncated
  };
  for (const Case& c : cases) EXPECT_EQ(arcp_angle(0, 0, c.x, c.y), c.angle) << c.x << " " << c.y;
}

TEST_F(Records, EmptyTypeWordsAreSkippedAndAnUnknownOneEndsThePass) {
  tail = {0x00, 0x00, 0xAA, 0x80};           // the two words without payload
  tail.insert(tail.end(), {0x34, 0x12, 1, 2, 3, 0xAB});  // unknown, then only four bytes before the end
  EXPECT_EQ(run({plot::make_line(1, 100, 200, 101, 201)}), PassEnd::unknown_kind);
  EXPECT_EQ(out.calls, (Calls{"line 1 1 0 0 1 1"}));
  EXPECT_EQ(log.text, "Данный тип примитива в программе неопределен TIP[X1234]\n"_cp866
                      "X1\nX2\nX3\nXab\nXffff\nXffff\nXffff\n");
}

TEST_F(Records, AType0xFFFFEndsThePassLikeTheEndOfTheFile) {
  tail = {0xFF, 0xFF};
  EXPECT_EQ(run({plot::make_line(1, 100, 200, 101, 201)}), PassEnd::end_of_file);
  EXPECT_EQ(out.calls.size(), 1u);
}

TEST_F(Records, TextsAreDrawnWithTheStrokeFontAndTheirHeightsWidth) {
  // Height 70 gives the advance 70 × 5 / 7 = 50 and the width 10; J 34 starts the base line at the point.
  run({plot::make_text("AB", 1100, 2200, 0, 70, 34)});
  EXPECT_THAT(out.calls, Contains("line 1 10 1000 2000 1000 2035"));  // the stem of the A
  for (const std::string& c : out.calls) EXPECT_EQ(c.rfind("line 1 10 ", 0), 0u) << c;
}

TEST_F(Records, TextsArePlacedAndTracedWith16BitPoints) {
  // 10000 - (-30000) = 40000 is -25536 in 16 bits: the trace shows what draw_line is given.
  window = {-30000, -30000, 30000, 30000};
  full_report = true;
  run({plot::make_text("I", 10000, -29000, 0, 70, 34)});
  EXPECT_EQ(trace, "Цвет[1]. Маска[10]. Текст [I]\n x[-25536] y[1000] r[0] h[70] j[34]\n"_cp866);
  ASSERT_FALSE(out.calls.empty());
  for (const std::string& c : out.calls) {
    int x1, y1, x2, y2;
    ASSERT_EQ(std::sscanf(c.c_str(), "line 1 10 %d %d %d %d", &x1, &y1, &x2, &y2), 4) << c;
    EXPECT_TRUE(x1 >= -25536 && x1 < -25536 + 50 && y1 >= 1000 && y1 <= 1049) << c;  // inside the glyph cell
  }
}

TEST_F(Records, TextsOfOtherLayersAreReadToTheEndOfTheirPadding) {
  // 3 characters fill one 4-byte group with the NUL; 4 need a second group of NUL and padding.
  for (const char* text : {"", "ABC", "ABCD", "ABCDEFGHI"}) {
    out.calls.clear();
    run({plot::make_pen(2), plot::make_text(text, 1100, 2200, 0, 70, 34), plot::make_pen(1),
         plot::make_line(3, 100, 200, 110, 200)});
    EXPECT_EQ(out.calls, Calls{"line 1 3 0 0 10 0"}) << text;
  }
}

TEST_F(Records, AHeightAbove255IsAWholeWord) {
  run({plot::make_text("I", 100, 200, 0, 300, 34)});
  ASSERT_FALSE(out.calls.empty());
  // Height 300 is beyond the built-in width table: width 0. The glyph reaches up to 7/10 of 300.
  int top = 0;
  for (const std::string& c : out.calls) {
    EXPECT_EQ(c.rfind("line 1 0 ", 0), 0u) << c;
    int x1, y1, x2, y2;
    ASSERT_EQ(std::sscanf(c.c_str(), "line 1 0 %d %d %d %d", &x1, &y1, &x2, &y2), 4);
    top = std::max({top, y1, y2});
  }
  EXPECT_EQ(top, 7 * 300 / 10);
}

TEST_F(Records, AnInvalidJustificationIsReportedAndNothingDrawn) {
  run({plot::make_text("AB", 1100, 2200, 0, 70, 20), plot::make_line(3, 100, 200, 110, 200)});
  EXPECT_EQ(trace, "Неверен j=[20] строка [AB]\n"_cp866);
  EXPECT_EQ(out.calls, Calls{"line 1 3 0 0 10 0"});
}

TEST_F(Records, AStringOverTheFontLimitIsLoggedAndSkipped) {
  run({plot::make_text(std::string(1000, 'A'), 1100, 2200, 0, 70, 34), plot::make_line(3, 100, 200, 110, 200)});
  EXPECT_EQ(out.calls, Calls{"line 1 3 0 0 10 0"});
  EXPECT_EQ(log.text, "Текст длиннее 999 символов пропущен: x[1000] y[2000].\n"_cp866);
}

TEST_F(Records, TheFullReportTracesEveryRecordBeforeItIsTested) {
  full_report = true;
  run({plot::make_pen(3), plot::make_line(12, 110, 210, 120, 99), plot::make_rect(5, 100, 200, 101, 201),
       plot::make_frec(100, 200, 130, 230), plot::make_flash(7, 150, 250), plot::make_arc(2, 100, 200, 9, 10, 20),
       plot::make_circ(2, 100, 200, 9), plot::make_arcp(2, 100, 200, 110, 200, 100, 210),
       plot::make_text("AB", 1100, 2200, 1, 70, 34)},
      5);
  EXPECT_EQ(trace,
            "Смена цвета[3].\n"
            "Цвет[3]. Линия maska[12] x1[10] y1[10] x2[20] y2[-101]\n"
            "Цвет[3]. Прямоугольник maska[5] x1[0] y1[0] x2[1] y2[1]\n"
            "Цвет[3]. Box  x1[0] y1[0] x2[30] y2[30]\n"
            "Flash Apperture[07] x[50] y[50].\n"
            "Цвет[3]. Дуга t[0] maska[2] x[0] y[0] r[9] sa[10] ea[20]\n"
            "Цвет[3]. Круг t[0] maska[2] x[0] y[0] r[9]\n"
            "Цвет[3]. Дуга(4 Release) t[0] maska[2] x[0] y[0] x2[10] y2[0] x3[0] y3[10]\n"_cp866);
  EXPECT_EQ(out.calls, Calls{});
  trace.clear();
  run({plot::make_text("AB", 1100, 2200, 1, 70, 34)}, 1);
  EXPECT_EQ(trace, "Цвет[1]. Маска[10]. Текст [AB]\n x[1000] y[2000] r[1] h[70] j[34]\n"_cp866);
}

}  // namespace
}  // namespace ktphoto
