#include "ktserv/shell.h"

#include <gtest/gtest.h>

#include "ktserv/shell_testing.h"

namespace ktserv::test {
namespace {

using dos::kKeyDown, dos::kKeyEnter, dos::kKeyEsc, dos::kKeySpace, dos::kKeyUp;

const std::string kMsg1 = row({{16, "Press: [Space] for next mode; [Enter] to accept."}});

// The screen row (1-based line) of each menu item 1..9.
constexpr int kLine[10] = {0, 9, 11, 13, 15, 17, 19, 21, 23, 7};

// The item in colour 11, 0 when none.
int highlighted(const Shot& s) {
  for (int item = 1; item <= 9; ++item) {
    const std::string& a = s.attr(kLine[item]);
    if (a.find("0B*") != std::string::npos) return item;
  }
  return 0;
}

using MenuScreen = ScreenTest;

TEST_F(MenuScreen, TheItemsTheirPlacesAndTheHighlight) {
  keys.type({kKeyEsc});
  int chosen = 0;
  run([&] { chosen = Menu(screen, 1, false); });
  EXPECT_EQ(chosen, kMenuEscape);
  const Shot& s = keys.waits.at(0);
  EXPECT_EQ(s.line(7), row({{21, "Options:"}, {41, "Graph_output: "}, {61, "No "}}));
  EXPECT_EQ(s.attr(7), runs({{0x07, 80}}));
  EXPECT_EQ(s.line(9), row({{31, "Statistics"}}));
  EXPECT_EQ(s.attr(9), runs({{0x07, 30}, {0x0B, 10}, {0x07, 40}}));
  EXPECT_EQ(s.line(11), row({{31, "Change Tools"}}));
  EXPECT_EQ(s.line(13), row({{31, "PLT Reverse"}}));
  EXPECT_EQ(s.line(15), row({{31, "PLT Move"}}));
  EXPECT_EQ(s.line(17), row({{31, "PLT Scale"}}));
  EXPECT_EQ(s.line(19), row({{31, "PLT Rotate"}}));
  EXPECT_EQ(s.line(21), row({{31, "PLT Add"}}));
  EXPECT_EQ(s.line(23), row({{31, "End KT-SERV"}}));
  for (int line : {11, 13, 15, 17, 19, 21, 23}) EXPECT_EQ(s.attr(line), runs({{0x07, 80}})) << line;
  EXPECT_EQ(s.line(25), kMsg1);
  EXPECT_EQ(s.attr(25), runs({{0x07, 1}, {0x02, 79}}));
}

TEST_F(MenuScreen, TheHighlightWrapsBothWays) {
  // Up on item 1 is item 9; Down after 9 is 1; Space moves on like Down; other keys ring.
  keys.type({kKeyUp, kKeyDown, kKeySpace, 'q', kKeyUp, kKeyUp, kKeyEnter});
  int chosen = 0;
  run([&] { chosen = Menu(screen, 1, true); });
  EXPECT_EQ(chosen, 9);
  EXPECT_EQ(bells(), 1);
  const int expected[] = {1, 9, 1, 2, 2, 1, 9};
  ASSERT_EQ(keys.waits.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(highlighted(keys.waits[i]), expected[i]) << i;
  // Item 9 highlighted: "Graph_output: " in colour 11, its state in colour 7.
  EXPECT_EQ(keys.waits[1].line(7), row({{21, "Options:"}, {41, "Graph_output: "}, {61, "Yes"}}));
  EXPECT_EQ(keys.waits[1].attr(7), runs({{0x07, 40}, {0x0B, 14}, {0x07, 26}}));
}

TEST_F(MenuScreen, AnOutOfRangeItemStartsOnStatistics) {
  keys.type({kKeyEnter});
  int chosen = 0;
  run([&] { chosen = Menu(screen, 27, false); });
  EXPECT_EQ(chosen, 1);
}

using MenuLoop = ScreenTest;

TEST_F(MenuLoop, GraphOutputSwitchesThePreviewAndTheMenuStaysOnIt) {
  // Up to item 9, Enter: on; Enter again: off; Enter: on; then Down to item 1 and Up twice to End.
  keys.type({kKeyUp, kKeyEnter, kKeyEnter, kKeyEnter, kKeyUp, kKeyEnter});
  run([&] { RunMenu(st); });
  EXPECT_TRUE(st.preview_on());
  ASSERT_EQ(keys.waits.size(), 6u);
  // The loop starts on a cleared screen with the heading lines.
  EXPECT_EQ(keys.waits[0].line(3), row({{31, "KT-SERV"}}));
  EXPECT_EQ(keys.waits[0].line(24), kBlankLine);
  EXPECT_EQ(keys.waits[0].line(7), row({{21, "Options:"}, {41, "Graph_output: "}, {61, "No "}}));
  EXPECT_EQ(keys.waits[2].line(7), row({{21, "Options:"}, {41, "Graph_output: "}, {61, "Yes"}}));
  EXPECT_EQ(keys.waits[3].line(7), row({{21, "Options:"}, {41, "Graph_output: "}, {61, "No "}}));
  EXPECT_EQ(highlighted(keys.waits[2]), 9);  // the current item stays
  EXPECT_EQ(highlighted(keys.waits[5]), 8);
}

TEST_F(MenuLoop, StatisticsShowsThePensToolTableAndReleasesThePlot) {
  Build p;
  p.header(0, 0, 100, 100);
  p.pen(2).line(10, 0, 0, 100, 0);
  write_file("IN.PLT", std::string(p.b.begin(), p.b.end()));
  st.input_name = "IN.PLT";
  st.set_names_given(1);
  drvclient::KitCanvas canvas(kit, nullptr);
  Shell shell(st, canvas, strokefont::builtin_glyphs());
  // Statistics; Enter on pen 2; any key leaves its one-page tool table; Esc ends the menu.
  keys.type({kKeyEnter, kKeyEnter, 'x', kKeyEsc});
  run([&] { RunMenu(st); });
  ASSERT_EQ(keys.waits.size(), 4u);
  EXPECT_EQ(keys.waits[2].line(9), row({{3, "1"}, {8, "10"}}));
  EXPECT_FALSE(st.model.loaded);
  EXPECT_EQ(st.model.pen(2).ndot(), 0u);
  EXPECT_EQ(highlighted(keys.waits[3]), 1);
  EXPECT_EQ(keys.waits[3].line(9), row({{31, "Statistics"}}));
}

TEST_F(MenuLoop, EscEndsTheLoop) {
  keys.type({kKeyDown, kKeyEsc});
  run([&] { RunMenu(st); });
  EXPECT_EQ(st.mode_flags & kPreview, 0);
}

}  // namespace
}  // namespace ktserv::test
