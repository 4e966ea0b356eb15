#include "ktphoto/menu.h"

#include <gtest/gtest.h>

#include "ktphoto/screen_testing.h"

namespace ktphoto::test {
namespace {

using dos::kKeyDown, dos::kKeyEnter, dos::kKeyEsc, dos::kKeySpace, dos::kKeyUp;

using MenuTest = ScreenTest;

const std::string kStatus1 = row({{14, "Press: [Space] for next mode; [Enter] to accept."}});

TEST_F(MenuTest, HighlightMovesAndWraps) {
  keys.type({kKeyDown, kKeySpace, kKeyDown, 'x', kKeyUp, kKeyEnter});
  int chosen = 0;
  run([&] { chosen = main_menu(screen, kMenuConvert, "KTPHOTO"); });
  EXPECT_EQ(chosen, kMenuReport);
  EXPECT_EQ(bells(), 1);
  ASSERT_EQ(keys.waits.size(), 6u);

  const Shot& first = keys.waits[0];
  EXPECT_EQ(first.line(6), row({{50, "Report:KTPHOTO"}}));
  EXPECT_EQ(first.line(8), row({{20, "Options:"}}));
  EXPECT_EQ(first.line(10), row({{30, "Configure KT-PHOTO"}}));
  EXPECT_EQ(first.line(12), row({{30, "Edit aperture list"}}));
  EXPECT_EQ(first.line(14), row({{30, "Convert a file"}}));
  EXPECT_EQ(first.line(16), row({{30, "End KT-PHOTO"}}));
  EXPECT_EQ(first.line(24), kStatus1);
  EXPECT_EQ(first.attr(24), runs({{0x02, 78}, {0x07, 2}}));
  for (int line : {6, 8, 10, 12, 16}) EXPECT_EQ(first.attr(line), runs({{0x07, 80}})) << line;
  EXPECT_EQ(first.attr(14), runs({{0x07, 29}, {0x0B, 14}, {0x07, 37}}));

  // Down: End.
  EXPECT_EQ(keys.waits[1].attr(14), runs({{0x07, 80}}));
  EXPECT_EQ(keys.waits[1].attr(16), runs({{0x07, 29}, {0x0B, 12}, {0x07, 39}}));
  // Space: the report item, highlighted with the report name.
  EXPECT_EQ(keys.waits[2].line(6), row({{50, "Report:KTPHOTO"}}));
  EXPECT_EQ(keys.waits[2].attr(6), runs({{0x07, 49}, {0x0B, 14}, {0x07, 17}}));
  EXPECT_EQ(keys.waits[2].attr(16), runs({{0x07, 80}}));
  // Down after the last item: the first.
  EXPECT_EQ(keys.waits[3].attr(6), runs({{0x07, 80}}));
  EXPECT_EQ(keys.waits[3].attr(10), runs({{0x07, 29}, {0x0B, 18}, {0x07, 33}}));
  // A refused key changes nothing; Up before the first item: the last.
  EXPECT_EQ(keys.waits[4].attr(10), runs({{0x07, 29}, {0x0B, 18}, {0x07, 33}}));
  EXPECT_EQ(keys.waits[5].attr(6), runs({{0x07, 49}, {0x0B, 14}, {0x07, 17}}));
  EXPECT_EQ(keys.waits[5].attr(10), runs({{0x07, 80}}));
}

TEST_F(MenuTest, ReportItemFirstDrawnHighlightedShowsTheNameSelected) {
  keys.type({kKeyEsc});
  int chosen = 0;
  run([&] { chosen = main_menu(screen, kMenuReport, "BOARD"); });
  EXPECT_EQ(chosen, kMenuEscape);
  EXPECT_EQ(keys.waits.at(0).line(6), row({{50, "Report:BOARD"}}));
  EXPECT_EQ(keys.waits.at(0).attr(6), runs({{0x07, 49}, {0x0B, 12}, {0x07, 19}}));
}

TEST_F(MenuTest, ReportNameCannotBeLeftEmpty) {
  put_text(screen, 7, 6, 50, "Report:KTPHOTO");
  keys.type({kKeyEnter, kKeyEsc, 'd', 'x', kKeyEnter});
  std::string name;
  run([&] { name = prompt_report_name(screen); });
  EXPECT_EQ(name, "DX");
  ASSERT_EQ(keys.waits.size(), 5u);
  // The prompt in colour 11 over the old name, the cursor right after it.
  EXPECT_EQ(keys.waits[0].line(6), row({{50, "Report:KTPHOTO"}}));
  EXPECT_EQ(keys.waits[0].attr(6), runs({{0x07, 49}, {0x0B, 7}, {0x07, 24}}));
  EXPECT_EQ(keys.waits[0].cursor_line, 6);
  EXPECT_EQ(keys.waits[0].cursor_column, 57);
  // Nothing typed: the old name is blanked and the prompt asks again.
  EXPECT_EQ(keys.waits[1].line(6), row({{50, "Report:"}}));
  EXPECT_EQ(keys.waits[1].attr(6), runs({{0x07, 49}, {0x0B, 7}, {0x07, 24}}));
  EXPECT_EQ(keys.waits[2].line(6), row({{50, "Report:"}}));
  // Typing echoes upper-cased in the prompt's colour, over the field blanked in it.
  EXPECT_EQ(keys.waits[4].line(6), row({{50, "Report:DX"}}));
  EXPECT_EQ(keys.waits[4].attr(6), runs({{0x07, 49}, {0x0B, 19}, {0x07, 12}}));
  const Shot s = now();
  EXPECT_EQ(s.line(6), row({{50, "Report:DX"}}));
  EXPECT_EQ(s.attr(6), runs({{0x07, 80}}));
  EXPECT_EQ(bells(), 0);
}

// The menu loop with actions that write down what they are asked to do.
class MenuLoopTest : public ScreenTest {
 protected:
  MenuActions actions() {
    MenuActions a;
    a.report_name = [this] { return name; };
    a.begin_round = [this] { events += "round "; };
    a.open_report = [this] { events += "open "; };
    a.configure = [this] { events += "configure "; };
    a.edit_apertures = [this] { events += "apertures "; };
    a.convert = [this] {
      events += "convert ";
      put_text(screen, 7, 20, 1, "left by the conversion");
    };
    a.set_report_name = [this](const std::string& n) {
      events += "name=" + n + " ";
      name = n;
    };
    return a;
  }
  std::string events;
  std::string name = "KTPHOTO";
};

// The highlighted item of a menu screen (by its colour), 0 when none.
int highlighted(const Shot& s) {
  const int lines[] = {0, 10, 12, 14, 16, 6};
  for (int item = 1; item <= 5; ++item)
    if (s.attr(lines[item]) != runs({{0x07, 80}})) return item;
  return 0;
}

TEST_F(MenuLoopTest, ItemsRunTheirActionsAndPickTheNextHighlight) {
  keys.type({kKeyEnter});                        // Convert a file
  keys.type({kKeyUp, kKeyUp, kKeyEnter});        // Configure KT-PHOTO
  keys.type({kKeyEnter});                        // Edit aperture list
  keys.type({kKeyDown, kKeyDown, kKeyEnter, 'n', 'e', 'w', kKeyEnter});  // Report: NEW
  keys.type({kKeyDown, kKeyEnter});              // End KT-PHOTO
  const MenuActions a = actions();
  run([&] { run_main_menu(screen, a); });
  EXPECT_EQ(events,
            "round open convert round open configure round open apertures round name=NEW open round ");
  ASSERT_EQ(keys.waits.size(), 14u);
  EXPECT_EQ(highlighted(keys.waits[0]), kMenuConvert);  // the loop starts on Convert
  EXPECT_EQ(highlighted(keys.waits[1]), kMenuConvert);  // and comes back to it
  EXPECT_EQ(keys.waits[1].line(20), kBlankLine);        // each round starts on a fresh screen
  EXPECT_EQ(keys.waits[1].line(2), row({{34, "KT-PHOTO"}}));
  EXPECT_EQ(highlighted(keys.waits[4]), kMenuApertures);  // after Configure
  EXPECT_EQ(highlighted(keys.waits[5]), kMenuConvert);    // after the editors
  EXPECT_EQ(highlighted(keys.waits[12]), kMenuConvert);   // after a new report name
  EXPECT_EQ(keys.waits[12].line(6), row({{50, "Report:NEW"}}));
  EXPECT_EQ(bells(), 0);
}

TEST_F(MenuLoopTest, EscEndsTheLoop) {
  keys.type({kKeyEsc});
  const MenuActions a = actions();
  run([&] { run_main_menu(screen, a); });
  EXPECT_EQ(events, "round ");
}

}  // namespace
}  // namespace ktphoto::test
