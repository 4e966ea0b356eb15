/*
 * Runs the table editors on scripted keys and checks the screen they paint and the Slide they
 * leave. numbered_slide derives its values from the entry index, so expected rows can be worked
 * out by hand. Scripts end with Esc, the only way out of the editor loop; waits holds the screen
 * at the key waits, while now() gives it after the run. The last tests take edit_apertures through
 * saving and reading back.
 */
#include "ktphoto/slide_editor.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ktphoto/screen_testing.h"

namespace ktphoto::test {
namespace {

using dos::kKeyDel, dos::kKeyDown, dos::kKeyEnter, dos::kKeyEsc, dos::kKeyLeft, dos::kKeyPgDn, dos::kKeyPgUp,
    dos::kKeyRight, dos::kKeySpace, dos::kKeyUp;

// Entry i: number i + 1, sizes 10 (i + 1) by 5 (i + 1), round and square in turn, the four uses in
// turn, light levels i, 2i, 3i; the first `count` entries are filled.
Slide numbered_slide(int count) {
  Slide slide;
  for (int i = 0; i < count; ++i) {
    ApertureEntry& a = slide[i];
    a.number = static_cast<int16_t>(i + 1);
    // The largest entry, index 71, gets 720 by 360, so the sizes still fit the three characters of
    // a cell.
    a.size_x = static_cast<int16_t>(10 * (i + 1));
    a.size_y = static_cast<int16_t>(5 * (i + 1));
    a.shape = i % 2 ? kSquare : kRound;
    a.kind = static_cast<int16_t>(i % 4);
    a.light_end = static_cast<int16_t>(i);
    a.light_track = static_cast<int16_t>(2 * i);
    a.light_pad = static_cast<int16_t>(3 * i);
  }
  return slide;
}

// Where the highlighted cell is.
struct Spot {
  int line = 0, column = 0;
  bool operator==(const Spot&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Spot& s) { return o << "(" << s.line << ", " << s.column << ")"; }

// Walks the colour runs of a line, written as colour, star and length, adding up the lengths to
// get the column. With "02*4 0B*3" the column is 1 + 4 = 5 when the highlight colour 0B is met.
// Without a highlight the result is {0, 0}, which no cell has.
Spot highlighted(const Shot& s) {
  for (int line = 1; line <= 25; ++line) {
    std::istringstream runs_of_line(s.attr(line));
    int column = 1;
    for (std::string run; runs_of_line >> run; column += std::stoi(run.substr(3)))
      if (run.starts_with("0B*")) return {line, column};
  }
  return {};
}

using SlideEditorTest = ScreenTest;

TEST_F(SlideEditorTest, SlidePageAsFirstShown) {
  Slide slide = numbered_slide(13);
  slide[14] = slide[0];  // after the first empty entry: not drawn
  put_text(screen, 7, 21, 1, "kept");
  keys.type({kKeyEsc});
  run([&] { edit_slide(screen, slide); });
  const Shot& s = keys.waits.at(0);
  const std::pair<int, std::string> rows[] = {
      {2, row({{34, "KT-PHOTO"}})},
      {5, row({{28, "Editing of Slide"}})},
      {6, row({{2, "     #   sizeX  sizeY    shape   flash    #   sizeX  sizeY    shape   flash"}})},
      {7, row({{2, "    --   -----  -----    ------  -----   --   -----  -----    ------  -----"}})},
      {8, kBlankLine},
      {9, row({{5, "  1"}, {12, " 10"}, {19, "  5"}, {27, "round "}, {35, "line "},
               {42, " 13"}, {49, "130"}, {56, " 65"}, {64, "round "}, {72, "line "}})},
      {10, row({{5, "  2"}, {12, " 20"}, {19, " 10"}, {27, "square"}, {35, "pad  "}})},
      {11, row({{5, "  3"}, {12, " 30"}, {19, " 15"}, {27, "round "}, {35, "p + d "}})},
      {12, row({{5, "  4"}, {12, " 40"}, {19, " 20"}, {27, "square"}, {35, "drill "}})},
      {20, row({{5, " 12"}, {12, "120"}, {19, " 60"}, {27, "square"}, {35, "drill "}})},
      {21, kBlankLine},  // blanked with the rest of the screen below the headings
      {24, row({{1, "Press:[Left,Down,Right,Up,Page_Up,Page_D]-move; [Space]-next shape; [Esc]-exit"}})},
  };
  for (const auto& [line, text] : rows) EXPECT_EQ(s.line(line), text) << "line " << line;
  EXPECT_EQ(s.attr(5), runs({{0x07, 27}, {0x0E, 16}, {0x07, 37}}));
  // The page is blanked in the status line's colour, then its cells are written in colour 7.
  EXPECT_EQ(s.attr(9), runs({{0x02, 4}, {0x0B, 3}, {0x02, 4}, {0x07, 3}, {0x02, 4}, {0x07, 3}, {0x02, 5},
                             {0x07, 6}, {0x02, 2}, {0x07, 5}, {0x02, 2}, {0x07, 3}, {0x02, 4}, {0x07, 3},
                             {0x02, 4}, {0x07, 3}, {0x02, 5}, {0x07, 6}, {0x02, 2}, {0x07, 5}, {0x02, 4}}));
  EXPECT_EQ(s.attr(21), runs({{0x02, 80}}));
  EXPECT_EQ(s.attr(22), runs({{0x07, 80}}));
  EXPECT_EQ(s.attr(24), runs({{0x02, 78}, {0x07, 2}}));
  EXPECT_EQ(s.cursor_line, 9);
  EXPECT_EQ(s.cursor_column, 5);
}

TEST_F(SlideEditorTest, LightLevelPage) {
  Slide slide = numbered_slide(2);
  keys.type({kKeyEsc});
  run([&] { edit_light_levels(screen, slide); });
  const Shot& s = keys.waits.at(0);
  EXPECT_EQ(s.line(5), row({{25, "Editing of Light Level"}}));
  EXPECT_EQ(s.line(6), row({{2, "     #   L_end  L_trek   L_pad   flash    #   L_end  L_trek   L_pad   flash"}}));
  // All three light levels of entry 0 are zero, yet it is drawn: only size_x decides whether an
  // entry is empty.
  EXPECT_EQ(s.line(9), row({{5, "  1"}, {12, "  0"}, {19, "  0"}, {27, "  0"}, {35, "line "}}));
  EXPECT_EQ(s.line(10), row({{5, "  2"}, {12, "  1"}, {19, "  2"}, {27, "  3"}, {35, "pad  "}}));
  EXPECT_EQ(s.line(11), kBlankLine);
}

TEST_F(SlideEditorTest, CursorMovesAcrossHalvesAndPages) {
  // The spot is where the highlight stands before the closing Esc, and bells counts the rings of
  // the whole key list. Six PgDn from the start give the last cell of page 0, page 1, its last
  // cell, page 2, its last cell, then one ring; the first number shown there is 2 * 24 + 1 = 49.
  const struct {
    const char* name;
    std::vector<int> keys;
    Spot at;
    int first_number;  // number of the page's first entry, shown on line 9
    int bells;
  } cases[] = {
      {"Right along an entry", {kKeyRight, kKeyRight, kKeyRight, kKeyRight}, {9, 35}, 1, 0},
      {"Right from a left entry's last cell: same line, right half",
       {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight}, {9, 42}, 1, 0},
      {"Left from a right entry's first cell: same line, left half",
       {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyLeft}, {9, 35}, 1, 0},
      {"Right from a right entry's last cell: next entry of the right half",
       {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight},
       {10, 42}, 1, 0},
      {"Left from a left entry's first cell: the entry above, last cell", {kKeyDown, kKeyLeft}, {9, 35}, 1, 0},
      {"Left at the first cell rings", {kKeyLeft}, {9, 5}, 1, 1},
      {"Up on the first line rings", {kKeyRight, kKeyUp}, {9, 12}, 1, 1},
      {"Down from the left half's last line: right half, first line",
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
        kKeyDown},
       {9, 42}, 1, 0},
      {"PgDn: the page's last cell", {kKeyDown, kKeyRight, kKeyPgDn}, {20, 72}, 1, 0},
      {"Down on the last line rings", {kKeyPgDn, kKeyDown}, {20, 72}, 1, 1},
      {"Right from the page's last cell: the next page", {kKeyPgDn, kKeyRight}, {9, 5}, 25, 0},
      {"PgDn twice from the middle: the next page's first cell", {kKeyDown, kKeyDown, kKeyRight, kKeyPgDn, kKeyPgDn},
       {9, 5}, 25, 0},
      {"PgDn at the last cell of the last page rings and stays",
       {kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn}, {20, 72}, 49, 1},
      {"PgUp: the page's first cell, then the page before",
       {kKeyPgDn, kKeyPgDn, kKeyRight, kKeyPgUp, kKeyPgUp}, {9, 5}, 1, 0},
      {"PgUp on the first cell of the first page rings", {kKeyPgUp}, {9, 5}, 1, 1},
      {"Enter steps to the next cell, across entries", {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyEnter},
       {10, 5}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All 72 entries are filled, because draw_page stops at an empty one and the first entry of
    // each page must be visible.
    Slide slide = numbered_slide(kSlideEntries);
    // A new script for each case, so waits.back() belongs to this key list; the console is cleared
    // for the same reason, as bells() must count this case alone.
    ScriptedKeys script(m);
    for (int k : c.keys) script.type({k});
    script.type({kKeyEsc});
    console.clear();
    run_with(script, [&] { edit_slide(screen, slide); });
    ASSERT_FALSE(script.waits.empty());
    // Taken while waiting for Esc, after the case's own keys had taken effect.
    const Shot& last = script.waits.back();
    EXPECT_EQ(highlighted(last), c.at);
    EXPECT_EQ(last.line(9).substr(4, 3), (c.first_number < 10 ? "  " : " ") + std::to_string(c.first_number));
    EXPECT_EQ(bells(), c.bells);
    EXPECT_EQ(slide[0].size_x, 10);  // moving stores the shown values unchanged
  }
}

TEST_F(SlideEditorTest, CellsStoreTypedNumbersAndStepCodes) {
  Slide slide = numbered_slide(3);
  slide[0].size_x = slide[0].size_y = 56;
  // A use code outside the enum: stepping must bring it back to line, not on to 8.
  slide[1].kind = 7;
  keys.type({kKeyEnter});                             // number: kept
  keys.type({'7', kKeyEnter});                        // size_x: 7
  keys.type({kKeyEnter});                             // size_y: 56 kept
  keys.type({kKeySpace, kKeySpace, kKeySpace});       // shape: square, round, square
  keys.type({kKeyRight});                             // to the use
  // The use starts at line, so four Spaces go round the full cycle and the fifth leaves pad.
  keys.type({kKeySpace, kKeySpace, kKeySpace, kKeySpace, kKeySpace});  // line pad p+d drill line pad
  // Two Lefts lead from the use over the shape to size_y. The input 5.6 is cut to 5 when Down
  // stores it.
  keys.type({kKeyLeft, kKeyLeft, '5', '.', '6', kKeyDown});           // size_y: 5; down to entry 1
  keys.type({kKeyRight, kKeyRight, kKeySpace});       // entry 1's use 7 becomes line
  // Back on entry 1's size_y: Del ends the input without a store, so the 10 stays and the cursor
  // does not move.
  keys.type({kKeyLeft, kKeyLeft, '3', kKeyDel});      // Del: nothing stored
  keys.type({' ', '9', kKeyEsc});                     // Space rings in a number cell; Esc drops the 9
  run([&] { edit_slide(screen, slide); });
  EXPECT_EQ(slide[0].number, 1);
  EXPECT_EQ(slide[0].size_x, 7);
  EXPECT_EQ(slide[0].size_y, 5);
  EXPECT_EQ(slide[0].shape, kSquare);
  EXPECT_EQ(slide[0].kind, kPad);
  EXPECT_EQ(slide[1].kind, kLine);
  EXPECT_EQ(slide[1].size_y, 10);
  EXPECT_EQ(bells(), 1);
  // The stored size shown in colour 7 once the cursor left it; the shape as stepped.
  EXPECT_EQ(keys.waits.at(3).line(9), row({{5, "  1"}, {12, "  7"}, {19, " 56"}, {27, "round "}, {35, "line "}}));
  // A wait is recorded for each key, characters included, so shot 5 comes after five keys, the
  // last of them the first Space on the shape.
  EXPECT_EQ(keys.waits.at(5).line(9), row({{5, "  1"}, {12, "  7"}, {19, " 56"}, {27, "square"}, {35, "line "}}));
  EXPECT_EQ(highlighted(keys.waits.at(5)), (Spot{9, 27}));
  const Shot s = now();
  EXPECT_EQ(s.line(9), row({{5, "  1"}, {12, "  7"}, {19, "  5"}, {27, "square"}, {35, "pad  "}}));
  EXPECT_EQ(s.line(10), row({{5, "  2"}, {12, " 20"}, {19, " 10"}, {27, "square"}, {35, "line "}}));
  // Esc takes effect only after the cell was repainted in colour 7, so no highlight is left.
  EXPECT_EQ(highlighted(s), (Spot{}));
}

TEST_F(SlideEditorTest, LightLevelCellsAreNumbers) {
  Slide slide = numbered_slide(1);
  // The first Right passes the number cell. The fourth cell is a number here, not the shape, so 12
  // can be typed into it. Space changes the use in the entry at once, so the Esc after it loses
  // nothing.
  keys.type({kKeyRight, '4', kKeyRight, '5', kKeyRight, '1', '2', kKeyRight, kKeySpace, kKeyEsc});
  run([&] { edit_light_levels(screen, slide); });
  EXPECT_EQ(slide[0].light_end, 4);
  EXPECT_EQ(slide[0].light_track, 5);
  EXPECT_EQ(slide[0].light_pad, 12);
  EXPECT_EQ(slide[0].kind, kPad);
  EXPECT_EQ(slide[0].shape, kRound);
  EXPECT_EQ(slide[0].size_x, 10);
}

TEST_F(SlideEditorTest, ZeroSizeEmptiesTheEntryOnTheNextDrawing) {
  Slide slide = numbered_slide(kSlideEntries);
  keys.type({kKeyDown, kKeyRight, '0', kKeyEnter});  // entry 1's size_x := 0
  // Two PgDn lead over the last cell to page 1. PgUp there, on cell 0, redraws page 0, which is
  // what makes the zero size visible; the last PgUp only rings.
  keys.type({kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyPgUp, kKeyEsc});
  run([&] { edit_slide(screen, slide); });
  EXPECT_EQ(slide[1].size_x, 0);
  const Shot s = now();
  EXPECT_EQ(s.line(9), row({{5, "  1"}, {12, " 10"}, {19, "  5"}, {27, "round "}, {35, "line "}}));
  // Drawing ends at entry 1, so entries 2..23 vanish from both halves though the slide still holds
  // them.
  for (int line = 10; line <= 20; ++line) EXPECT_EQ(s.line(line), kBlankLine) << line;
}

class AperturesTest : public ScreenTest {
 protected:
  Slide slide = numbered_slide(3);
  PhotoConfig config;
  tape::test::StringLog log;
};

TEST_F(AperturesTest, LightLevelsFollowForEmma2AndE2Only) {
  for (int16_t type : {kEmma2, kKpa1200, kE2, kE30}) {
    SCOPED_TRACE(type);
    drvclient::ts_init(drivers);  // as the menu does before each action
    config.setting(Setting::plotter_type) = type;
    const bool light = type == kEmma2 || type == kE2;
    ScriptedKeys script(m);
    script.type({kKeyEsc});
    if (light) script.type({kKeyEsc});
    Error e;
    run_with(script, [&] { e = edit_apertures(screen, slide, config, log, "KTPHOTO", places); });
    EXPECT_EQ(e, std::nullopt);
    EXPECT_EQ(script.waits.back().line(5), row({{light ? 25 : 28, light ? "Editing of Light Level" : "Editing of Slide"}}));
    EXPECT_TRUE(std::filesystem::exists(cwd / "KTPHOTO.SLD"));
    // load_slide shows this message only when the read was not refused, so finding it last means
    // the whole chain ran.
    EXPECT_EQ(now().line(24), row({{30, "Sort of Slide."}}));
  }
}

TEST_F(AperturesTest, FailedSaveEndsAtOnce) {
  places.write = [](std::string_view, const std::string&) { return false; };
  keys.type({kKeyEsc});
  Error e;
  run([&] { e = edit_apertures(screen, slide, config, log, "KTPHOTO", places); });
  EXPECT_EQ(e, "Can't open File-Slide [KTPHOTO.SLD]\n");
  // The error returns before the plotter type is looked at or the file read: one Esc is enough,
  // and the saving message is still on the status line.
  EXPECT_EQ(now().line(24), row({{30, "Writing Slide."}}));
}

}  // namespace
}  // namespace ktphoto::test
