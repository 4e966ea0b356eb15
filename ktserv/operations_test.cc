// The statistics table and the Move dialog on the headless screen, key by key.
#include <gtest/gtest.h>

#include "ktserv/shell_testing.h"
#include "plot/plot_testing.h"

namespace ktserv::test {
namespace {

using dos::kKeyEnter, dos::kKeyEsc;
using plot::testing::Build;
using plot::testing::Bytes;

class OperationScreen : public ScreenTest {
 protected:
  // Stores the bytes under dir_, zero bytes included, because the string is built from an iterator
  // pair and not from a terminated string. The tests then give Statistics, Move and the others
  // just the bare file name.
  void plot_file(const std::string& name, const Bytes& b) { write_file(dir_ / name, std::string(b.begin(), b.end())); }
};

// Columns passed to row() count from 1. Statistics and Move are both checked against this same
// head, so a change in the table layout shows up in the tests of both.
const std::string kTableHead =
    row({{3, "Pen  Ndot   Line   Flash  Arc    Arcp   Circ   Frec   Rect   Text   Poly"}});
const std::string kTableRule =
    row({{3, "---  -----  -----  -----  -----  ----   -----  -----  -----  -----  -----"}});

TEST_F(OperationScreen, StatisticsShowsPensOneToFifteenAndPicksAPen) {
  Build f;
  f.header(0, 0, 100, 100).line(1, 0, 0, 1, 1).line(2, 0, 0, 1, 1).flash(7, 5, 5).pen(3);
  // This record and the next two are spelled out in words and bytes. They are what pen 3's row
  // counts as one Frec, one Text and one Poly, which gives its Ndot of 3.
  f.w({0x80A7}).by({0, 0}).w({0, 0, 1, 1});
  f.w({0x80A2, 0, 1, 1}).by({0}).w({10}).by({26, 'A', 0, 0, 0});
  f.w({0x80A3, 0, 1, 1, 2, 2, 3, 1, 0x8080, 0});
  f.pen(16).line(1, 0, 0, 0, 0);
  plot_file("B.PLT", f.b);
  st.input_name = "B.PLT";
  st.set_names_given(1);
  // Pen and mode are packed into one number, so 30 means pen 3 with mode 0, and a value still at 0
  // means the hook was not called.
  int viewed = 0;
  st.tool_table = [&](RunState&, int pen, int mode) {
    viewed = pen * 10 + mode;
    return 1;
  };
  // The 'x' steps from pen 1 to pen 3, passing over pen 2 because it has no records; Enter then
  // picks pen 3.
  keys.type({'x', kKeyEnter});
  int status = -1;
  run([&] { status = Statistics(st); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(viewed, 30);  // pen 3's tool table in view mode

  // keys.waits holds one screen for each key awaited, taken before that key acts: index 0 is the
  // first table, index 1 the table after 'x'.
  const Shot& s = keys.waits.at(0);
  EXPECT_EQ(s.line(6), kBlankLine);
  EXPECT_EQ(s.line(7), kTableHead);
  EXPECT_EQ(s.line(8), kTableRule);
  EXPECT_EQ(s.line(9), row({{1, "  1      3      2      1      0      0      0      0      0      0      0"}}));
  EXPECT_EQ(s.attr(9), runs({{0x0B, 73}, {0x07, 7}}));
  EXPECT_EQ(s.line(10), row({{1, "  2      0      0      0      0      0      0      0      0      0      0"}}));
  EXPECT_EQ(s.line(11), row({{1, "  3      3      0      0      0      0      0      1      0      1      1"}}));
  EXPECT_EQ(s.line(23), row({{1, " 15      0      0      0      0      0      0      0      0      0      0"}}));
  EXPECT_EQ(s.line(24), kBlankLine);  // pen 16 has no row; the name row is cleared too
  EXPECT_EQ(s.line(25),
            row({{3, "<Enter> - детализировать информацию о слое.Любая другая-перебор.<Esc>-выход."}}));
  // Any other key: pen 1 back in colour 7, the next pen with records highlighted.
  const Shot& next = keys.waits.at(1);
  EXPECT_EQ(next.attr(9), runs({{0x07, 80}}));
  EXPECT_EQ(next.attr(11), runs({{0x0B, 73}, {0x07, 7}}));
  EXPECT_EQ(bells(), 0);
}

// Pen 1 has no records here, so the selection starts on pen 2. The first space moves it to 15 and
// the second finds nothing further and starts again from the top.
TEST_F(OperationScreen, TheSelectionWrapsFromPenFifteenBackToPenOne) {
  plot_file("B.PLT", Build().header(0, 0, 1, 1).pen(2).line(1, 0, 0, 1, 1).pen(15).line(1, 0, 0, 1, 1).b);
  st.input_name = "B.PLT";
  st.set_names_given(1);
  keys.type({' ', ' ', kKeyEsc});
  run([&] { Statistics(st); });
  // Stops the test here if a wait is missing, since the lines below index the list without a
  // bounds check.
  ASSERT_EQ(keys.waits.size(), 3u);
  EXPECT_EQ(keys.waits[0].attr(10), runs({{0x0B, 73}, {0x07, 7}}));  // pen 2
  EXPECT_EQ(keys.waits[1].attr(23), runs({{0x0B, 73}, {0x07, 7}}));  // pen 15
  EXPECT_EQ(keys.waits[2].attr(10), runs({{0x0B, 73}, {0x07, 7}}));  // pen 2 again
}

// No pen to pick: the message stays until a key (a batch run does not wait).
TEST_F(OperationScreen, APlotWithoutRecordsOnPensOneToFifteenSaysSoUntilAKey) {
  plot_file("B.PLT", Build().header(0, 0, 1, 1).pen(16).line(1, 0, 0, 1, 1).b);
  st.input_name = "B.PLT";
  st.set_names_given(1);
  const std::string message = row({{14, "В PLT файле нет примитивов на перьях 1 - 15."}});
  keys.type({'x'});
  run([&] { EXPECT_EQ(Statistics(st), 0); });
  // Must be read before the batch run below, which reports the same message again.
  EXPECT_EQ(bells(), 1);
  ASSERT_EQ(keys.waits.size(), 1u);
  EXPECT_EQ(keys.waits[0].line(25), message);
  // The second run repeats the first on the same fixture with only the batch flag added, and no
  // key is queued for it.
  st.mode_flags |= kBatch;
  run([&] { EXPECT_EQ(Statistics(st), 0); });
  // Still the one wait of the first run, so the batch run asked for no key. It left no shot
  // either, which is why the message is read from now().
  EXPECT_EQ(keys.waits.size(), 1u);
  EXPECT_EQ(now().line(25), message);
}

// Waits are numbered by keys already typed. Five digits and Enter make 6 for the refusal, and
// three more digits and Enter make 10 for the first visit to Y. The first digit typed after the
// refusal replaces the old value, so the field becomes 100 and not 29001100.
TEST_F(OperationScreen, TheMoveDialogTypedKeyByKey) {
  plot_file("IN.PLT", Build().header(0, 0, 1000, 800).pen(1).line(5, 0, 0, 1000, 800).b);
  st.input_name = "IN.PLT";
  st.output_name = "OUT.PLT";
  st.set_names_given(2);
  // X: 29001 is refused (Xmax 30001), 100 taken; Esc at Y goes back to X, whose 100 Enter keeps; Y 50;
  // then the key after message 4.
  keys.type("29001");
  keys.type({kKeyEnter});
  keys.type("100");
  keys.type({kKeyEnter, kKeyEsc, kKeyEnter});
  keys.type("50");
  keys.type({kKeyEnter, kKeyEnter});
  int status = -1;
  run([&] { status = Move(st); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bells(), 1);

  const Shot& first = keys.waits.at(0);
  EXPECT_EQ(first.line(7), kTableHead);
  EXPECT_EQ(first.line(24), row({{20, "Shift_X:"}, {28, "0"}}));
  // Just the 8 columns of the label, 20 to 27, are highlighted; the value after it stays in 0x07.
  EXPECT_EQ(first.attr(24), runs({{0x07, 19}, {0x0B, 8}, {0x07, 53}}));
  EXPECT_EQ(first.cursor_line, 24);
  EXPECT_EQ(first.cursor_column, 28);
  EXPECT_EQ(first.line(25), row({{22, "Введите смещение по осям в DBU."}}));

  const Shot& refused = keys.waits.at(6);
  EXPECT_EQ(refused.line(25), row({{8, "Превышен размер по X. Максимальные размеры поля -30000 .. +30000."}}));
  EXPECT_EQ(refused.line(24), row({{20, "Shift_X:"}, {28, "29001"}}));

  const Shot& y = keys.waits.at(10);  // the Y field, X shown with its value
  // An accepted value is redrawn differently from a field being edited: the label moves one column
  // right and the number is right-aligned in five places, so 100 follows two spaces.
  EXPECT_EQ(y.line(24), row({{20, " Shift_X:  100"}, {37, "Shift_Y:"}, {45, "0"}}));
  EXPECT_EQ(y.attr(24), runs({{0x07, 36}, {0x0B, 8}, {0x07, 36}}));
  EXPECT_EQ(y.line(25), row({{22, "Введите смещение по осям в DBU."}}));  // the refusal of X is gone

  const Shot& end = keys.waits.back();
  EXPECT_EQ(end.line(24), row({{20, " Shift_X:  100"}, {37, " Shift_Y:   50"}}));
  EXPECT_EQ(end.line(25), row({{17, "Для продолжения нажмите любую клавишу."}}));
  // Every coordinate moves by (100, 50), the header's extents as well as the line: 1000 + 100 =
  // 1100 and 800 + 50 = 850. The line's first argument, 5, stays as it was.
  EXPECT_EQ(read_file(dir_ / "OUT.PLT"),
            [] {
              const Bytes b = Build().header(100, 50, 1100, 850).pen(1).line(5, 100, 50, 1100, 850).b;
              return std::string(b.begin(), b.end());
            }());
  EXPECT_FALSE(st.model.loaded);  // released after the writing, outside a batch run
}

// A batch run still turns to the keyboard when a given shift does not fit. The dialog opens
// directly at Y, with X already shown as accepted.
TEST_F(OperationScreen, ARefusedYShiftFromTheCommandLineIsAskedForAgainWithTheXShiftKept) {
  plot_file("IN.PLT", Build().header(0, 0, 1000, 800).pen(1).line(5, 0, 0, 1000, 800).b);
  st.input_name = "IN.PLT";
  st.output_name = "OUT.PLT";
  st.set_names_given(2);
  st.mode_flags |= kBatch | kMove;
  st.shift_x = 100;
  // 800 + 29201 = 30001, one more than the field allows, while X at 1000 + 100 fits.
  st.shift_y = 29201;  // Ymax 30001
  keys.type("50");
  keys.type({kKeyEnter});
  int status = -1;
  run([&] { status = Move(st); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bells(), 1);
  // The very first wait already shows the refusal and the refused number in the field, so no key
  // was needed to get there.
  const Shot& y = keys.waits.at(0);
  EXPECT_EQ(y.line(25), row({{8, "Превышен размер по Y. Максимальные размеры поля -30000 .. +30000."}}));
  EXPECT_EQ(y.line(24), row({{20, " Shift_X:  100"}, {37, "Shift_Y:"}, {45, "29201"}}));
  EXPECT_EQ(y.cursor_column, 45);
  EXPECT_EQ(read_file(dir_ / "OUT.PLT"), Build().header(100, 50, 1100, 850).pen(1).line(5, 100, 50, 1100, 850).str());
}

// A typed value the dialog does not take rings the bell and says on the status line what it takes; the
// value is asked for again (here Esc twice then abandons).
TEST_F(OperationScreen, RefusedValuesSayWhatIsAllowed) {
  // One input serves all the cases. Its width of 1000 is what makes a scale of 40 too large: 40000
  // is beyond 30000.
  plot_file("IN.PLT", Build().header(0, 0, 1000, 800).pen(1).line(5, 0, 0, 1000, 800).b);
  const struct {
    const char* name;
    int (*operation)(RunState&);
    std::string typed;
    std::string said;
  } cases[] = {
      {"rotate", Rotate, "45", "Угол поворота [45]: поворот только на 90, 180 или 270 градусов."},
      {"reverse", Reverse, "q", "Ось [Q]: введите X или Y."},
      {"scale", Scale, "0", "Масштаб [0]: коэффициент должен быть больше 0."},
      {"scale out of the field", Scale, "40", "Превышен размер по X или Y. Максимальные размеры поля -30000 .. +30000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the names, the recorded waits and the console are set afresh
    // for each; the wait indexes and the bell count below are per case.
    st.input_name = "IN.PLT";
    st.output_name = "OUT.PLT";
    st.set_names_given(2);
    keys.waits.clear();
    console.clear();
    keys.type(c.typed);
    keys.type({kKeyEnter, kKeyEsc, kKeyEsc});
    int status = -1;
    run([&] { status = c.operation(st); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(bells(), 1);
    // One wait for each typed character, then one for Enter and one for each Esc.
    ASSERT_EQ(keys.waits.size(), c.typed.size() + 3);
    // The screen after Enter was refused: for "45" the waits 0 and 1 take the digits, 2 takes
    // Enter and 3 shows the message.
    const Shot& again = keys.waits[c.typed.size() + 1];
    EXPECT_EQ(again.line(25), row({{8, c.said}}));
    EXPECT_EQ(again.cursor_line, 24);
  }
}

// Giving up returns 1, where a finished move returns 0, and must leave no partial OUT.PLT behind.
// A header without records is enough input, since nothing is moved.
TEST_F(OperationScreen, EscTwiceAbandonsTheMoveAndRemovesTheOutput) {
  plot_file("IN.PLT", Build().header(0, 0, 10, 10).b);
  st.input_name = "IN.PLT";
  st.output_name = "OUT.PLT";
  st.set_names_given(2);
  keys.type({kKeyEsc, kKeyEsc});
  int status = -1;
  run([&] { status = Move(st); });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(exists(dir_ / "OUT.PLT"));
}

}  // namespace
}  // namespace ktserv::test
