#include "ktserv/tools_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ktserv/shell_testing.h"

namespace ktserv::test {
namespace {

using dos::kKeyDown, dos::kKeyEnd, dos::kKeyEnter, dos::kKeyEsc, dos::kKeyF10, dos::kKeyLeft, dos::kKeyPgDn, dos::kKeyPgUp,
    dos::kKeyRight, dos::kKeyUp;

// Pen 1: LINE width 10 twice and 20 once, FLASH aperture 3, one FREC.
Build small_plot() {
  Build p;
  p.header(0, 0, 100, 100);
  p.pen(1)
      .line(10, 0, 0, 100, 0)
      .line(20, 0, 20, 100, 20)
      .line(10, 0, 10, 100, 10)
      .flash(3, 50, 50)
      .line(0, 0, 0, 10, 10, plot::kTypeFrec);
  return p;
}

plot::Tools load_tools(const Build& p, plot::PlotModel& model) {
  EXPECT_TRUE(plot::LoadPlot(p.b, model).ok());
  return model.tools[0];
}

TEST(ToolCells, RefusalsByColumnAndEntry) {
  plot::PlotModel model;
  const plot::Tools t = load_tools(small_plot(), model);
  struct Case {
    int e, column, v, message;
  } cases[] = {
      {1, 0, 0, 0},     {1, 0, 3, 24},    {2, 0, 0, 0},       // Numb: only 0 deletes
      {1, 1, 250, 0},   {1, 1, 251, 25},  {1, 1, 0, 0},       // Wid up to 250
      {1, 3, 255, 0},   {1, 3, 256, 26},  {1, 2, 1, 24},      // Apr up to 255
      {2, 2, 0, 23},    {2, 3, 5, 23},    {3, 1, 5, 23},      // rows beyond a list
      {1, 4, 0, 23},    {1, 11, 5, 23},                       // empty lists (ARC, RECT)
      {1, 12, 0, 23},   {1, 12, 1, 23},   {1, 13, 0, 23},     // the plain counts never
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(t, c.e, c.column, c.v), c.message) << c.e << " " << c.column << " " << c.v;
}

TEST(ToolCells, CellTextsAndStoring) {
  plot::PlotModel model;
  plot::Tools t = load_tools(small_plot(), model);
  EXPECT_EQ(cell_text(t, 1, 0, true), "2   ");
  EXPECT_EQ(cell_text(t, 1, 1, true), "10 ");
  EXPECT_EQ(cell_text(t, 2, 3, false), "   ");
  EXPECT_EQ(cell_text(t, 1, 12, true), "1   ");
  EXPECT_EQ(cell_text(t, 2, 12, false), "    ");
  put_c_tabl(t, 1, 1, 15);
  put_c_tabl(t, 2, 1, 0);
  put_c_tabl(t, 3, 2, 7);  // beyond the FLASH list: nothing
  EXPECT_EQ(cell_text(t, 1, 1, true), "15 ");
  EXPECT_EQ(cell_text(t, 1, 2, true), "0   ");
  EXPECT_EQ(t.lists[1].entries.size(), 1u);
  EXPECT_EQ(t.lists[1].entries[0].w_new, -1);
  EXPECT_EQ(t.lists[0].entries[0].w_new, 15);
  EXPECT_EQ(t.lists[0].entries[0].ndot, 2u);
}

TEST(ToolCells, ScreenColumnsOfTheFifteenCells) {
  const int expected[kToolColumns] = {2, 7, 12, 17, 22, 27, 32, 37, 42, 47, 52, 57, 63, 69, 75};
  for (int c = 0; c < kToolColumns; ++c) EXPECT_EQ(cell_column(c), expected[c]) << c;
}

std::vector<uint8_t> written(const plot::PlotModel& model) {
  std::vector<uint8_t> out;
  {
    plot::ByteSink sink(out);
    EXPECT_TRUE(plot::WritePlot(model, sink, false));
  }
  return out;
}

TEST(ApplyTools, DeletedToolsLeaveTheirRecordsOutAndReplacedOnesRewriteThem) {
  // Pen 2: LINE width 10 five times, 20 twice; FLASH 7 (deleted, with a new aperture too), FLASH 255
  // (untouched, read from the file: written as it is), ARC width 0 changed to 250.
  Build p;
  p.header(0, 0, 100, 100);
  p.pen(2);
  for (int i = 0; i < 5; ++i) p.line(10, i, 0, i, 50);
  p.line(20, 9, 0, 9, 50).line(20, 8, 0, 8, 50).flash(7, 1, 1).flash(255, 2, 2);
  p.arc(plot::kTypeArc, 0, {50, 50, 10, 0, 0, 90});
  plot::PlotModel model;
  ASSERT_TRUE(plot::LoadPlot(p.b, model).ok());
  plot::Tools& t = model.tools[1];
  put_c_tabl(t, 0, 2, 0);    // LINE 20: delete
  put_c_tabl(t, 1, 1, 15);   // LINE 10 -> 15
  put_c_tabl(t, 2, 1, 0);    // FLASH 7: delete ...
  put_c_tabl(t, 3, 1, 9);    // ... and a new aperture, which does not bring it back
  put_c_tabl(t, 5, 1, 250);  // ARC 0 -> 250
  ApplyTools(model);

  Build e;
  e.header(0, 0, 100, 100);
  e.pen(2);
  for (int i = 0; i < 5; ++i) e.line(15, i, 0, i, 50);
  e.flash(255, 2, 2).arc(plot::kTypeArc, 250, {50, 50, 10, 0, 0, 90});
  EXPECT_EQ(written(model), e.b);
  // The statistics of the loaded plot stay as read.
  EXPECT_EQ(model.pen(2).count(plot::Kind::Line), 7u);
}

TEST(ApplyTools, AWidthOfZeroIsAWidthAndAPenWithEverythingDeletedKeepsItsPenRecord) {
  Build p;
  p.header(0, 0, 100, 100);
  p.pen(1).line(10, 0, 0, 5, 5).pen(3).line(4, 1, 1, 2, 2);
  plot::PlotModel model;
  ASSERT_TRUE(plot::LoadPlot(p.b, model).ok());
  put_c_tabl(model.tools[0], 1, 1, 0);
  put_c_tabl(model.tools[2], 0, 1, 0);
  ApplyTools(model);
  Build e;
  e.header(0, 0, 100, 100);
  e.pen(1).line(0, 0, 0, 5, 5).pen(3);
  EXPECT_EQ(written(model), e.b);
}

// ---- The table on the screen -----------------------------------------------------------------------

class ToolTableScreen : public ScreenTest {
 protected:
  void load(const Build& p) { ASSERT_TRUE(plot::LoadPlot(p.b, st.model).ok()); }
  int table(int pen, int mode) {
    int result = -1;
    run([&] { result = ToolTable(st, pen, mode); });
    return result;
  }
};

const std::string kHeading1 = row({{3, "  LINE     FLASH      ARC       ARCP      CIRC      RECT    FREC  TEXT  POLY"}});
const std::string kHeading2 = row({{3, "Numb Wid  Numb Apr  Numb Wid  Numb Wid  Numb Wid  Numb Wid  Numb  Numb  Numb"}});
const std::string kHeading3 = row({{3, "---- ---  ---- ---  ---- ---  ---- ---  ---- ---  ---- ---  ----  ----  ----"}});
const std::string kMsg27 = row({{2, "Введите значение. <ESC> завершить смену. <END> перейти к след. экрану.Стрелки"}});

// Pen 1 with 16 different line widths 1..16, one record each.
Build sixteen_widths() {
  Build p;
  p.header(0, 0, 100, 100);
  p.pen(1);
  for (int w = 1; w <= 16; ++w) p.line(w, 0, w, 100, w);
  return p;
}

TEST_F(ToolTableScreen, ViewModeShowsPageAfterPage) {
  load(sixteen_widths());
  keys.type({' ', 'x'});
  EXPECT_EQ(table(1, 0), 1);
  ASSERT_EQ(keys.waits.size(), 2u);
  const Shot& p1 = keys.waits[0];
  EXPECT_EQ(p1.line(6), kHeading1);
  EXPECT_EQ(p1.line(7), kHeading2);
  EXPECT_EQ(p1.line(8), kHeading3);
  EXPECT_EQ(p1.line(9), row({{3, "1"}, {8, "1"}}));
  EXPECT_EQ(p1.line(23), row({{3, "1"}, {8, "15"}}));
  EXPECT_EQ(p1.line(25), row({{2, "Далее любая клавиша.<Enter>прервать просмотр.<ESC>выдти из подпрограммы."}}));
  const Shot& p2 = keys.waits[1];
  EXPECT_EQ(p2.line(9), row({{3, "1"}, {8, "16"}}));
  for (int line = 10; line <= 24; ++line) EXPECT_EQ(p2.line(line), kBlankLine) << line;
  EXPECT_EQ(p2.line(25), row({{12, "Для продолжения нажмите любую клавишу. <Esc> - выход."}}));
}

TEST_F(ToolTableScreen, ViewModeEnterStopsEscLeaves) {
  load(sixteen_widths());
  keys.type({kKeyEnter});
  EXPECT_EQ(table(1, 0), 1);
  keys.type({' ', kKeyEsc});
  EXPECT_EQ(table(1, 0), 0);
  // A pen without records has one empty page.
  keys.type({kKeyEsc});
  EXPECT_EQ(table(5, 0), 0);
  EXPECT_EQ(keys.waits.back().line(9), kBlankLine);
}

TEST_F(ToolTableScreen, EndOnPageOneShowsPageTwo) {
  load(sixteen_widths());
  keys.type({kKeyEnd, kKeyEsc});
  EXPECT_EQ(table(1, 1), 0);
  ASSERT_EQ(keys.waits.size(), 2u);
  EXPECT_EQ(keys.waits[0].line(23), row({{3, "1"}, {8, "15"}}));
  EXPECT_EQ(keys.waits[0].line(25), kMsg27);
  EXPECT_EQ(keys.waits[1].line(9), row({{3, "1"}, {8, "16"}}));
  EXPECT_EQ(keys.waits[1].attr(9), runs({{0x07, 2}, {0x0B, 4}, {0x07, 74}}));
  EXPECT_EQ(keys.waits[1].line(10), kBlankLine);
}

TEST_F(ToolTableScreen, MovingPastTheLastCellLeavesThePage) {
  load(sixteen_widths());
  keys.type({kKeyPgDn, kKeyRight, kKeyPgDn, kKeyDown});
  EXPECT_EQ(table(1, 1), 1);
  ASSERT_EQ(keys.waits.size(), 4u);
  // PgDn: row 15, column 12 (FREC, screen column 63), still page 1; Right goes past it: page 2.
  EXPECT_EQ(keys.waits[1].attr(23), runs({{0x07, 63}, {0x0B, 4}, {0x07, 13}}));
  EXPECT_EQ(keys.waits[2].line(9), row({{3, "1"}, {8, "16"}}));
  // On the last page, Down from row 15 leaves the table.
  EXPECT_EQ(keys.waits[3].attr(23), runs({{0x07, 63}, {0x0B, 4}, {0x07, 13}}));
}

// A whole tool change on the first pen of small_plot(), key by key.
TEST_F(ToolTableScreen, AToolChangeTypedKeyByKey) {
  load(small_plot());
  // Wait k is the screen before key k.
  keys.type({kKeyRight});                      // 0: (1, 0) -> (1, 1), nothing typed
  keys.type({'1', '5', kKeyEnter});            // 1-3: width 10 becomes 15; on to (1, 2)
  keys.type({kKeyDown, kKeyLeft, kKeyLeft});   // 4-6: (2, 2), (2, 1), (2, 0)
  keys.type({'3', kKeyEnter, 'x'});            // 7-9: refused with message 24, a key
  keys.type({'0', kKeyEnter});                 // 10-11: width 20 deleted; on to (2, 1)
  keys.type({kKeyUp, kKeyUp, kKeyLeft});       // 12-14: (1, 1), Up on row 1 rings, (1, 0)
  keys.type({kKeyPgUp, kKeyLeft});             // 15-16: (1, 0), Left at the first cell rings
  keys.type({kKeyPgDn, '5', kKeyEnter, 'x'});  // 17-20: (15, 12), refused with message 23
  keys.type({kKeyEsc});                        // 21: the editor is left
  EXPECT_EQ(table(1, 1), 0);
  ASSERT_EQ(keys.waits.size(), 22u);
  const auto& w = keys.waits;

  // The page: ndot and widths as read, the FREC count on its first row; the cursor cell in colour 11.
  EXPECT_EQ(w[0].line(6), kHeading1);
  EXPECT_EQ(w[0].line(9), row({{3, "2"}, {8, "10"}, {13, "1"}, {18, "3"}, {64, "1"}}));
  EXPECT_EQ(w[0].line(10), row({{3, "1"}, {8, "20"}}));
  EXPECT_EQ(w[0].line(11), kBlankLine);
  EXPECT_EQ(w[0].attr(9), runs({{0x07, 2}, {0x0B, 4}, {0x07, 74}}));
  EXPECT_EQ(w[0].line(25), kMsg27);
  EXPECT_EQ(w[0].cursor_line, 9);
  EXPECT_EQ(w[0].cursor_column, 3);
  // The Wid cell, "%-3d", the cursor at its start; typing writes over it.
  EXPECT_EQ(w[1].attr(9), runs({{0x07, 7}, {0x0B, 3}, {0x07, 70}}));
  EXPECT_EQ(w[1].cursor_column, 8);
  EXPECT_EQ(w[3].line(9), row({{3, "2"}, {8, "15"}, {13, "1"}, {18, "3"}, {64, "1"}}));
  // Accepted: the new width in colour 7, the FLASH Numb cell next.
  EXPECT_EQ(w[4].line(9), row({{3, "2"}, {8, "15"}, {13, "1"}, {18, "3"}, {64, "1"}}));
  EXPECT_EQ(w[4].attr(9), runs({{0x07, 12}, {0x0B, 4}, {0x07, 64}}));
  EXPECT_EQ(w[5].attr(10), runs({{0x07, 12}, {0x0B, 4}, {0x07, 64}}));  // (2, 2): a blank cell
  EXPECT_EQ(w[7].attr(10), runs({{0x07, 2}, {0x0B, 4}, {0x07, 74}}));   // (2, 0)
  // 3 in a Numb cell: the cell blanked, message 24, a key.
  EXPECT_EQ(w[9].line(10), row({{8, "20"}}));
  EXPECT_EQ(w[9].line(25), row({{2, "Можно только удалить этот об'ект введя 0.    Для продолжения - любую кнопку."}}));
  // Then message 27 again and the same cell.
  EXPECT_EQ(w[10].line(25), kMsg27);
  EXPECT_EQ(w[10].line(10), row({{3, "1"}, {8, "20"}}));
  EXPECT_EQ(w[10].attr(10), runs({{0x07, 2}, {0x0B, 4}, {0x07, 74}}));
  // Deleted: ndot 0.
  EXPECT_EQ(w[12].line(10), row({{3, "0"}, {8, "20"}}));
  EXPECT_EQ(w[12].attr(10), runs({{0x07, 7}, {0x0B, 3}, {0x07, 70}}));
  EXPECT_EQ(w[13].attr(9), runs({{0x07, 7}, {0x0B, 3}, {0x07, 70}}));  // Up: (1, 1)
  EXPECT_EQ(w[14].attr(9), runs({{0x07, 7}, {0x0B, 3}, {0x07, 70}}));  // Up on row 1 rings
  EXPECT_EQ(w[15].attr(9), runs({{0x07, 2}, {0x0B, 4}, {0x07, 74}}));  // Left: (1, 0)
  EXPECT_EQ(w[16].attr(9), runs({{0x07, 2}, {0x0B, 4}, {0x07, 74}}));  // PgUp: (1, 0)
  EXPECT_EQ(w[17].attr(9), runs({{0x07, 2}, {0x0B, 4}, {0x07, 74}}));  // Left at the first cell rings
  // PgDn: row 15, column 12; 5 there is refused with message 23.
  EXPECT_EQ(w[18].attr(23), runs({{0x07, 63}, {0x0B, 4}, {0x07, 13}}));
  EXPECT_EQ(w[20].line(25), row({{2, "Это поле изменять нельзя.     Для продолжения нажать любую кнопку."}}));
  EXPECT_EQ(w[20].line(23), kBlankLine);
  EXPECT_EQ(bells(), 4);  // Up on row 1, Left at the first cell, the two refusals

  const plot::Tools& t = st.model.tools[0];
  EXPECT_EQ(t.lists[0].entries[0].w_new, 15);
  EXPECT_EQ(t.lists[0].entries[0].ndot, 2u);
  EXPECT_EQ(t.lists[0].entries[1].ndot, 0u);
  EXPECT_EQ(t.lists[0].entries[1].w_new, -1);
  EXPECT_EQ(t.lists[1].entries[0].ndot, 1u);

  ApplyTools(st.model);
  Build e;
  e.header(0, 0, 100, 100);
  e.pen(1).line(15, 0, 0, 100, 0).line(15, 0, 10, 100, 10).flash(3, 50, 50).line(0, 0, 0, 10, 10, plot::kTypeFrec);
  EXPECT_EQ(written(st.model), e.b);
}


// ---- The Change Tools operation -----------------------------------------------------------------------

class ChangeToolsOperation : public ToolTableScreen {
 protected:
  void given_files(const Build& p) {
    write_file("IN.PLT", std::string(p.b.begin(), p.b.end()));
    st.input_name = "IN.PLT";
    st.output_name = "OUT.PLT";
    st.set_names_given(2);
  }
  std::string output() {
    std::ifstream f("OUT.PLT", std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(f), {}};
  }
  int change_tools() {
    int result = -1;
    run([&] { result = ChangeTools(st); });
    return result;
  }
};

TEST_F(ChangeToolsOperation, EditsOfSeveralPensAccumulateAndEscWritesThem) {
  Build p;
  p.header(0, 0, 100, 100);
  p.pen(1).line(10, 0, 0, 100, 0).pen(2).flash(3, 5, 5).flash(4, 6, 6);
  given_files(p);
  keys.type({kKeyEnter});                               // pen 1
  keys.type({kKeyRight, '2', '5', kKeyEsc});            // width 10 -> 25
  keys.type({' ', kKeyEnter});                          // pen 2
  keys.type({kKeyRight, kKeyRight, kKeyDown, '0', kKeyEsc});  // (2, 2): aperture 4 deleted
  keys.type({kKeyEsc, 'x'});                            // written; the end's key
  EXPECT_EQ(change_tools(), 0);
  Build e;
  e.header(0, 0, 100, 100);
  e.pen(1).line(25, 0, 0, 100, 0).pen(2).flash(3, 5, 5);
  EXPECT_EQ(output(), std::string(e.b.begin(), e.b.end()));
  // The pen selection under the statistics table, pen 2 highlighted after Space.
  const Shot& pick2 = keys.waits.at(6);
  EXPECT_EQ(pick2.line(10), row({{1, "  2      2      0      2      0      0      0      0      0      0      0"}}));
  EXPECT_EQ(pick2.attr(10), runs({{0x0B, 73}, {0x07, 7}}));
  EXPECT_EQ(keys.waits.back().line(25), row({{17, "Для продолжения нажмите любую клавишу."}}));
}

// F10 leaves without changing anything, from the table and from the pen selection; row 23 says so on
// both screens. The edits are dropped and no output is left.
TEST_F(ChangeToolsOperation, F10LeavesWithoutChangingAnything) {
  Build p;
  p.header(0, 0, 100, 100);
  p.pen(1).line(10, 0, 0, 100, 0);
  const std::string hint = row({{2, "<F10> - выйти без изменений: правки отменяются, файл не записывается."}});
  const std::string hint_colours = runs({{0x07, 1}, {0x02, 69}, {0x07, 10}});
  const struct {
    const char* name;
    std::vector<int> keys;
    size_t table_wait, selection_wait;  // a key wait in the table and one in the pen selection
  } cases[] = {
      {"from the table, a width typed", {kKeyEnter, kKeyRight, '2', '5', kKeyF10}, 1, 0},
      {"from the selection after an edit", {kKeyEnter, kKeyRight, '2', '5', kKeyEsc, kKeyF10}, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    given_files(p);
    keys.waits.clear();
    for (int k : c.keys) keys.type({k});
    EXPECT_EQ(change_tools(), 1);
    EXPECT_FALSE(std::filesystem::exists("OUT.PLT"));
    EXPECT_EQ(st.model.pen(1).ndot(), 0u);  // released
    ASSERT_EQ(keys.waits.size(), c.keys.size());
    EXPECT_EQ(keys.waits[c.table_wait].line(6), kHeading1);
    EXPECT_EQ(keys.waits[c.selection_wait].line(9).substr(0, 3), "  1");
    for (size_t w : {c.table_wait, c.selection_wait}) {
      EXPECT_EQ(keys.waits[w].line(24), hint) << w;
      EXPECT_EQ(keys.waits[w].attr(24), hint_colours) << w;
    }
  }
}

TEST_F(ChangeToolsOperation, APlotWithoutPensToEditEndsWithoutOutput) {
  Build p;
  p.header(0, 0, 100, 100);
  p.pen(16).line(10, 0, 0, 100, 0);
  given_files(p);
  keys.type({'x'});
  EXPECT_EQ(change_tools(), 1);
  EXPECT_EQ(bells(), 1);
  EXPECT_FALSE(std::filesystem::exists("OUT.PLT"));
}

}  // namespace
}  // namespace ktserv::test
