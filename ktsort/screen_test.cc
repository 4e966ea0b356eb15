#include "ktsort/screen.h"

#include <gtest/gtest.h>

#include "dos/codepage.h"
#include "dos/keyboard.h"
#include "dos/testing_tempdir.h"
#include "drvclient/screen_testing.h"
#include "ktsort/plot_testing.h"
#include "ktsort/run.h"

namespace ktsort {
namespace {

using drvclient::testing::row;
using drvclient::testing::runs;
using drvclient::testing::Shot;
using dos::kKeyEnter, dos::kKeyEsc, dos::kKeySpace;

// Combines the scripted screen with a temporary directory, which the session needs for its plots
// and log.
class RunScreen : public drvclient::testing::ScreenTest<dos::testing::TempDirTest> {};

const std::string kNames = "Input PLT   :";
const std::string kOutputLabel = "Output PLT  :";

// Checked at the first prompt, at the chooser and at the end, which shows that later steps leave
// the titles alone. The attributes are the Colour values in hex: 0x0E is kTitleColour, 0x02
// kStatusColour.
void expect_titles(const Shot& s) {
  EXPECT_EQ(s.line(2), row({{30, "KT-SORT  V4.504"}}));
  EXPECT_EQ(s.attr(2), runs({{0x07, 29}, {0x0E, 15}, {0x07, 36}}));
  EXPECT_EQ(s.line(4), row({{22, "Оптимизация перемещения инструмента"}}));
  EXPECT_EQ(s.attr(4), runs({{0x07, 21}, {0x02, 35}, {0x07, 24}}));
}

TEST_F(RunScreen, NamesChooserReportAndEnd) {
  using namespace ktsort::testing;
  const std::string head = header(0, 0, 100, 100, 1) + layer("TOP", 1, 1);
  write_file("IN.PLT", head + pen(1) + flash(30, 0) + flash(10, 0));
  // With no wait at the title page, the first key read belongs to the input name.
  set_env("ZAVR_NO_TITLE_WAIT", "1");

  // Enter with nothing typed (a bell); IN; Esc at the output name goes back to the input name; IN again,
  // OUT; the chooser moves on twice to Bubble; a key at the end.
  keys.type({kKeyEnter});
  keys.type("in");
  keys.type({kKeyEnter, kKeyEsc});
  keys.type("in");
  keys.type({kKeyEnter});
  keys.type("out");
  keys.type({kKeyEnter, kKeySpace, 'x', kKeyEnter, 'q'});
  int status = -1;
  // A default RunState has no names and no algorithm given, so every prompt appears.
  run([&] { status = run_session(kit, RunState{}); });
  EXPECT_EQ(status, 0);
  // One shot per key, taken before that key acts: 0 to 3 input name, 4 output name, 5 to 7 input
  // again, 8 to 11 output, 12 to 14 chooser, 15 the end pause.
  ASSERT_EQ(keys.waits.size(), 16u);
  // The bell comes from the empty Enter at the start; Esc at the output name rings none.
  EXPECT_EQ(bells(), 1);

  const Shot& first = keys.waits[0];
  expect_titles(first);
  EXPECT_EQ(first.line(24), row({{7, kNames}}));
  EXPECT_EQ(first.attr(24), runs({{0x07, 6}, {0x0B, 13}, {0x07, 61}}));
  // The status line is first written once both names are accepted.
  EXPECT_EQ(first.line(25), drvclient::testing::kBlankLine);
  EXPECT_EQ(first.cursor_line, 24);
  EXPECT_EQ(first.cursor_column, 22);

  const Shot& output = keys.waits[4];  // the output name asked for
  EXPECT_EQ(output.line(24), row({{7, kNames}, {22, "IN.PLT"}, {40, kOutputLabel}}));
  // The input label is back to normal and only the output label is lit: 39 + 13 + 28 = 80 columns.
  EXPECT_EQ(output.attr(24), runs({{0x07, 39}, {0x0B, 13}, {0x07, 28}}));
  EXPECT_EQ(output.cursor_column, 55);

  const Shot& again = keys.waits[5];  // back at the input name, which shows as it stands
  EXPECT_EQ(again.line(24), row({{7, kNames}, {22, "IN.PLT"}, {40, kOutputLabel}}));
  // Both labels are lit, because Esc left the output prompt without redrawing its label.
  EXPECT_EQ(again.attr(24), runs({{0x07, 6}, {0x0B, 13}, {0x07, 20}, {0x0B, 13}, {0x07, 28}}));

  const Shot& chooser = keys.waits[12];
  expect_titles(chooser);
  EXPECT_EQ(chooser.line(24), row({{7, kNames}, {22, "IN.PLT"}, {32, "SORT-C"}, {40, kOutputLabel}, {55, "OUT.PLT"}}));
  EXPECT_EQ(chooser.attr(24), runs({{0x07, 31}, {0x0B, 6}, {0x07, 43}}));
  EXPECT_EQ(chooser.line(25), row({{1, "SORT - перебор, SORT-C - смена начала и конца для линий. <Enter> - выбрать."}}));
  EXPECT_EQ(chooser.attr(25), runs({{0x02, 80}}));
  // Offset 31 is column 32. The two blanks matter: the name is drawn over "SORT-C" without
  // clearing, so a shorter text has to be padded.
  EXPECT_EQ(keys.waits[13].line(24).substr(31, 6), "SORT  ");
  EXPECT_EQ(keys.waits[14].line(24).substr(31, 6), "Bubble");

  const Shot& end = keys.waits[15];
  expect_titles(end);
  EXPECT_EQ(end.line(6), row({{2, std::string(kReportHeader)}}));
  EXPECT_EQ(end.line(7), row({{2, std::string(kReportRule)}}));
  // Pen 1 from (0,0): (10,0), then (30,0): 30 against 50 in file order.
  EXPECT_EQ(end.line(8), row({{1, "              1      2        2         50           30      40"}}));
  EXPECT_EQ(end.line(9), row({{1, "              2      0        0          0            0       0"}}));
  EXPECT_EQ(end.line(22), row({{1, "             15      0        0          0            0       0"}}));
  // Pen 16 would stand here, at row 16 + 7.
  EXPECT_EQ(end.line(23), drvclient::testing::kBlankLine);  // no layer names pen 16
  // No highlight from the prompts, the chooser or the sorting progress may remain.
  for (int r = 6; r <= 24; ++r) EXPECT_EQ(end.attr(r), runs({{0x07, 80}})) << r;
  EXPECT_EQ(end.line(24), row({{7, kNames}, {22, "IN.PLT"}, {32, "Bubble"}, {40, kOutputLabel}, {55, "OUT.PLT"}}));
  EXPECT_EQ(end.line(25), row({{28, "Press: Any keys."}}));
  EXPECT_EQ(end.attr(25), runs({{0x02, 80}}));

  EXPECT_EQ(read_file("OUT.PLT"), head + pen(1) + flash(10, 0) + flash(30, 0));
}

// An input named on the command line is shown, not asked; Esc at the output name asks for the input
// after all (the label highlighted, the field empty for typing), and the name typed there is the one read.
TEST_F(RunScreen, EscAtTheOutputNameAsksForTheInputTheCommandLineNamed) {
  using namespace ktsort::testing;
  write_file("IN.PLT", header(0, 0, 100, 100, 1) + layer("TOP", 1, 1) + pen(1) + flash(30, 0));
  set_env("ZAVR_NO_TITLE_WAIT", "1");
  keys.type({kKeyEsc});
  keys.type("in");
  keys.type({kKeyEnter});
  keys.type("out");
  keys.type({kKeyEnter, kKeyEnter, 'q'});
  RunState st;
  st.names = {"MISSING.PLT", "", 1};
  int status = -1;
  run([&] { status = run_session(kit, st); });
  EXPECT_EQ(status, 0);
  ASSERT_GE(keys.waits.size(), 2u);

  const Shot& output = keys.waits[0];  // the output name asked for, the given input beside it
  EXPECT_EQ(output.line(24), row({{7, kNames}, {22, "MISSING.PLT"}, {40, kOutputLabel}}));
  EXPECT_EQ(output.attr(24), runs({{0x07, 39}, {0x0B, 13}, {0x07, 28}}));
  const Shot& input = keys.waits[1];  // back at the input name, asked for now
  EXPECT_EQ(input.attr(24), runs({{0x07, 6}, {0x0B, 13}, {0x07, 20}, {0x0B, 13}, {0x07, 28}}));
  EXPECT_EQ(input.cursor_line, 24);
  EXPECT_EQ(input.cursor_column, 22);
  EXPECT_TRUE(exists("OUT.PLT"));
}

// Wide numbers widen the row; the progress fields stay where the row has them.
TEST_F(RunScreen, WideRowsAndProgressFields) {
  // Never opened here; neither function called below writes to it.
  dos::ReportLog log;
  Screen s{kit, log};
  PenStats p;
  // Seven digits in a five-wide column push everything after it by two.
  p.primitive_count = 1234567;
  p.placed_count = 1000000;
  p.run_travel = 12345678901;
  p.opt_travel = 3;
  // Wider than its four columns too, but as the last field it moves nothing.
  p.saving_percent = -12345;
  EXPECT_EQ(pen_row(7, p), "              7  1234567   1000000 12345678901            3    -12345");
  show_pen_progress(s, kHighlight, 7, p);
  // Placed starts at 26 + 2. Optimised travel starts at 46 + 4: two from the primitive count and
  // one each from the placed count and the run travel.
  EXPECT_EQ(now().line(14), row({{26 + 2, "1000000"}, {46 + 4, "         3"}}));
  // Only the 7 and 10 cells of the two fields change colour, so the rest of the row was not
  // touched.
  EXPECT_EQ(now().attr(14), runs({{0x07, 27}, {0x0B, 7}, {0x07, 15}, {0x0B, 10}, {0x07, 21}}));
}

}  // namespace
}  // namespace ktsort
