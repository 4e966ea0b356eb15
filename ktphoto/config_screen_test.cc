/*
 * Plays scripted keys into the configuration screens and checks what they leave behind: the screen
 * at each key wait, the configuration, the report log, the bells and the written file. A script is
 * queued first, then the screen function runs until the script has left it, and only then are the
 * results examined. The shot waits[n] is the screen just before key n is taken, counting from 0,
 * so the effect of a key is seen in the shot after it, and now() gives the screen at the end.
 * Tests that loop over cases build a new configuration and script for each, because edits stay in
 * the configuration they were made in.
 */
#include "ktphoto/config_screen.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ktphoto/screen_testing.h"

namespace ktphoto::test {
namespace {

using dos::kKeyDown, dos::kKeyEnter, dos::kKeyEsc, dos::kKeyLeft, dos::kKeyPgDn, dos::kKeyRight, dos::kKeySpace,
    dos::kKeyUp;

// The screen state cs holds references to config and log, so a test sets up and checks those
// members directly and the edits show there. Its other fields start at their defaults: no full
// report and a plot window whose minima are 0.
class ConfigScreenTest : public ScreenTest {
 protected:
  // Runs the device rows and the sub-screen with the keys given; the script must leave both.
  void edit(std::initializer_list<int> k) {
    // A script for this function ends with two Esc: the first goes from the device rows to the
    // sub-screen, the second leaves the sub-screen.
    keys.type(k);
    run([&] { edit_config(screen, cs); });
  }
  // Runs the sub-screen without the device rows, so one Esc ends the script and waits[0] is
  // already a sub-screen shot.
  void edit_params(std::initializer_list<int> k) {
    keys.type(k);
    run([&] { edit_parameters(screen, cs); });
  }

  PhotoConfig config;
  tape::test::StringLog log;
  ConfigScreen cs{config, log};
  RunOverrides overrides;
};

// A label at column 5 and its value at column 62.
std::string entry(const std::string& label, const std::string& value) { return row({{5, label}, {62, value}}); }

// The screen line of the highlighted value (colour 11 from column 62), 0 when none.
int highlighted_line(const Shot& s) {
  // Each run of the attribute text is a two-digit colour, a star and a length, so the length
  // starts at offset 3. For "07*61 0B*5 07*14" the first run moves column from 1 to 62, and the
  // second, 0B at 62, is the highlight. A run of colour 0B that starts at another column does not
  // count.
  for (int line = 1; line <= 25; ++line) {
    std::istringstream runs_of_line(s.attr(line));
    int column = 1;
    for (std::string run; runs_of_line >> run; column += std::stoi(run.substr(3)))
      if (run.starts_with("0B*") && column == 62) return line;
  }
  // Screen lines count from 1, so 0 cannot be mistaken for one.
  return 0;
}

TEST_F(ConfigScreenTest, DeviceRowsAsFirstShown) {
  put_text(screen, 7, 8, 1, std::string(80, '#'));  // lines 8 to 25 are blanked first
  put_text(screen, 7, 25, 1, std::string(79, '#'));
  edit({kKeyEsc, kKeyEsc});
  const Shot& s = keys.waits.at(0);
  const std::pair<int, std::string> rows[] = {
      {8, entry("Port ..............................................", "LPT1:")},
      {9, entry("Output device .....................................", "disk")},
      {10, entry("Type of plotter ...................................", "EMMA-2")},
      {11, entry("Default paper size ................................", "A4")},
      {12, entry("Input unit (mkm) ..................................", "25.0")},
      {13, entry("Output unit (mkm) .................................", "25.0")},
      {14, entry("Plot stil .........................................", "fast")},
      {15, kBlankLine},
      {16, entry("COMx: Speed .......................................", "9600")},
      {17, entry("      Checksum enabled ............................", "e")},
      {18, entry("      Data bits ...................................", "7")},
      {19, entry("      Stop bits ...................................", "1")},
      {20, entry("      Spooling ....................................", "-")},
      {21, kBlankLine},
      {22, kBlankLine},
      {23, kBlankLine},
      {24, row({{9, "Press: [Space] for next case; [Enter] to accept; [Esc] - exit"}})},
      {25, kBlankLine},
  };
  for (const auto& [line, text] : rows) EXPECT_EQ(s.line(line), text) << "line " << line;
  // Columns 1 to 61 are normal, the five characters of "LPT1:" are highlighted and the other 14
  // make up 80. The highlight is as long as the value, not a fixed width.
  EXPECT_EQ(s.attr(8), runs({{0x07, 61}, {0x0B, 5}, {0x07, 14}}));
  EXPECT_EQ(s.attr(9), runs({{0x07, 80}}));
  EXPECT_EQ(s.attr(24), runs({{0x02, 78}, {0x07, 2}}));
  EXPECT_EQ(s.cursor_line, 8);
  EXPECT_EQ(s.cursor_column, 62);
}

TEST_F(ConfigScreenTest, RowRangeDependsOnTheSerialPort) {
  const struct {
    const char* name;
    int16_t port;
    std::vector<int> keys;
    std::vector<int> lines;  // highlighted line at each key wait
  } cases[] = {
      {"LPT1: Down from the plot style returns to the port", 0,
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown}, {8, 9, 10, 11, 12, 13, 14, 8}},
      {"LPT1: Up from the port goes to the plot style", 0, {kKeyUp, kKeyUp}, {8, 14, 13}},
      {"COM2: Down goes on to the serial rows", 3,
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
        kKeyDown},
       {8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 8}},
      {"COM1: Up from the port goes to the spooling row", 2, {kKeyUp}, {8, 20}},
      {"index 6 shows COM1: but is a parallel port here", 6, {kKeyUp}, {8, 14}},
      {"choosing COM1: on the port row opens the serial rows", 1, {kKeySpace, kKeyUp}, {8, 8, 20}},
      {"Enter on an ordinary row is Down", 0, {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter},
       {8, 9, 10, 11, 12, 13, 14, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One case changes the port itself, so a shared configuration would carry its choice into the
    // next case.
    PhotoConfig fresh;
    fresh.setting(Setting::port) = c.port;
    ConfigScreen here{fresh, log};
    ScriptedKeys script(m);
    for (int k : c.keys) script.type({k});
    script.type({kKeyEsc, kKeyEsc});
    run_with(script, [&] { edit_config(screen, here); });
    ASSERT_GE(script.waits.size(), c.lines.size());
    // There is one more line than there are keys: the first is the state before any key, and the
    // last is seen while the first closing Esc is awaited.
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(highlighted_line(script.waits[i]), c.lines[i]) << i;
  }
}

// Two Downs lead to the plotter row, where Left, Right and Space take the index from 0 to the last
// choice, back to 0 and on to 1. PgDn changes nothing, and after Down two Spaces bring the paper
// size from 0 to 2.
TEST_F(ConfigScreenTest, ChoicesCycleAndWrap) {
  edit({kKeyDown, kKeyDown, kKeyLeft, kKeyRight, kKeySpace, kKeyPgDn, kKeyDown, kKeySpace, kKeySpace, kKeyEsc,
        kKeyEsc});
  EXPECT_EQ(config.setting(Setting::plotter_type), 1);
  EXPECT_EQ(config.setting(Setting::paper_size), 2);
  EXPECT_EQ(bells(), 1);  // PgDn
  ASSERT_GE(keys.waits.size(), 6u);
  // Left at index 0 wraps to the last of the choices, which for this row is a slot shown as
  // dashes.
  EXPECT_EQ(keys.waits[3].line(10), entry("Type of plotter ...................................", "--------"));
  EXPECT_EQ(keys.waits[4].line(10), entry("Type of plotter ...................................", "EMMA-2"));
  EXPECT_EQ(keys.waits[5].line(10), entry("Type of plotter ...................................", "КПА-1200"));
  // 61 normal columns, the eight characters of "КПА-1200" and 11 more make 80.
  EXPECT_EQ(keys.waits[5].attr(10), runs({{0x07, 61}, {0x0B, 8}, {0x07, 11}}));
  // Leaving the row puts it back in colour 7.
  EXPECT_EQ(keys.waits[7].attr(10), runs({{0x07, 80}}));
  EXPECT_EQ(keys.waits[7].line(11), entry("Default paper size ................................", "A4"));
}

// A unit row has three sources for its number: typed text, the alternative on show, or the unit
// already held. This script goes through the first two, and leaves a typed number once with Enter
// and once with Esc.
TEST_F(ConfigScreenTest, UnitsAreTakenOverOnEnterAndEsc) {
  edit({kKeyDown, kKeyDown, kKeyDown, kKeyDown, '2', '5', '.', '4', kKeyEnter,  // input unit typed
        kKeyRight, kKeyEnter,                                                     // output unit: an alternative shown
        kKeyUp, kKeyUp, '1', '0', kKeyEsc, kKeyEsc});                             // typed, left with Esc
  // Typed 25.4 on the input row: taken over, shown as 25.400 and the next row highlighted.
  const Shot& after_enter = keys.waits.at(9);
  EXPECT_EQ(after_enter.line(12), entry("Input unit (mkm) ..................................", "25.400"));
  EXPECT_EQ(after_enter.attr(12), runs({{0x07, 80}}));
  EXPECT_EQ(highlighted_line(after_enter), 13);
  // The output row showed its alternative 25.4; Enter without typing takes the unit shown into slot 0.
  EXPECT_EQ(keys.waits.at(10).line(13), entry("Output unit (mkm) .................................", "25.4"));
  // Taking over writes the unit into the text of slot 0 and resets the choice to 0, so the row
  // changes from the alternative's "25.4" to the three-decimal form.
  EXPECT_EQ(keys.waits.at(11).line(13), entry("Output unit (mkm) .................................", "25.400"));
  EXPECT_EQ(highlighted_line(keys.waits.at(11)), 14);
  EXPECT_EQ(config.output_unit, 25.4);
  // The unit text is padded to ten characters, here six and four blanks, and the padding is part
  // of what is compared.
  EXPECT_EQ(config.output_unit_text, "25.400    ");
  EXPECT_EQ(config.setting(Setting::output_unit_choice), 0);
  // Back on the input row, 10 typed and left with Esc.
  EXPECT_EQ(config.input_unit, 10.0);
  EXPECT_EQ(config.input_unit_text, "10.000    ");
  EXPECT_EQ(bells(), 0);
}

// The double nearest to 1.2345 lies slightly below it, so three decimals give 1.234. On the second
// Enter nothing is typed and the choice is 0, so the unit is left alone; reading it back from its
// own text would turn it into 1.234.
TEST_F(ConfigScreenTest, UnitShownRoundedKeepsItsValue) {
  edit({kKeyDown, kKeyDown, kKeyDown, kKeyDown, '1', '.', '2', '3', '4', '5', kKeyEnter,  // shown as 1.234
        kKeyUp, kKeyEnter,                                                              // left again untyped
        kKeyEsc, kKeyEsc});
  EXPECT_EQ(config.input_unit_text, "1.234     ");
  EXPECT_EQ(config.input_unit, 1.2345);
  EXPECT_EQ(keys.waits.at(12).line(12), entry("Input unit (mkm) ..................................", "1.234"));
}

TEST_F(ConfigScreenTest, UnitRowsAreNumberFieldsTakenOverOnlyOnEnterOrEsc) {
  // Only Enter and Esc call the take-over on a unit row. Up and Down move away and drop what was
  // typed, unlike in the sub-screen, where they accept it.
  edit({kKeyDown, kKeyDown, kKeyDown, kKeyDown,  // the input unit row
        kKeySpace,                               // no choice stepping in a number field: the bell
        '3', '0', kKeyDown,                      // typed, but left with Down: not taken over
        kKeyUp, kKeyEsc, kKeyEsc});
  EXPECT_EQ(bells(), 1);
  ASSERT_GE(keys.waits.size(), 9u);
  EXPECT_EQ(highlighted_line(keys.waits[5]), 12);  // Space did not end the edit
  // The typed digits echo in the status line's colour over the highlighted value, whose field they blank.
  EXPECT_EQ(keys.waits[7].line(12), entry("Input unit (mkm) ..................................", "30"));
  // The edit field is six columns wide. It covers columns 62 to 67 in colour 2, and one
  // highlighted column of the old value remains to its right: 61 + 6 + 1 + 12 = 80.
  EXPECT_EQ(keys.waits[7].attr(12), runs({{0x07, 61}, {0x02, 6}, {0x0B, 1}, {0x07, 12}}));
  // Down: the row shows its unit as before and the next row is current.
  EXPECT_EQ(keys.waits[8].line(12), entry("Input unit (mkm) ..................................", "25.0"));
  EXPECT_EQ(keys.waits[8].attr(12), runs({{0x07, 80}}));
  EXPECT_EQ(highlighted_line(keys.waits[8]), 13);
  // Esc without typing keeps the unit and shows it as "%3.3f".
  EXPECT_EQ(config.input_unit, 25.0);
  // The value is untouched, but the take-over still rewrites the text, from "25.0" to the padded
  // three-decimal form.
  EXPECT_EQ(config.input_unit_text, "25.000    ");
}

const std::string kSubStatus = row({{9, "Press: [Up & Down] for next case; [Enter] to accept; [Esc] - exit"}});

TEST_F(ConfigScreenTest, SubScreenForEmma2Fast) {
  edit({kKeyEsc, kKeyEsc});
  // Wait 0 belongs to the device rows; wait 1 is the first in the sub-screen.
  const Shot& s = keys.waits.at(1);
  const std::pair<int, std::string> rows[] = {
      {14, entry("Plot stil .........................................", "fast")},
      {15, row({{5, "-----------------------------------------"}})},
      {16, row({{5, "Sub_menu"}})},
      {17, entry("Смещение поля: X (mm) .............................", "  0.000")},
      {18, entry("               Y (mm) .............................", "  0.000")},
      {19, entry("Смещение аппертур для Pad + Drill .................", "     16")},
      {20, entry("                  для Pad .........................", "      0")},
      {21, entry("Скорость вычерчивания [1, 2, 4] ...................", "      2")},
      {22, entry("Пост - фильтр [.../NO] ............................", "     NO")},
      {23, entry("Просмотреть процесс перекодировки [0-нет, 1-да] ...", "      0")},
      {24, kSubStatus},
      {25, kBlankLine},
  };
  for (const auto& [line, text] : rows) EXPECT_EQ(s.line(line), text) << "line " << line;
  EXPECT_EQ(s.attr(15), runs({{0x07, 4}, {0x0E, 41}, {0x07, 35}}));
  EXPECT_EQ(s.attr(16), runs({{0x07, 4}, {0x0E, 8}, {0x07, 68}}));
  // Labels and values are drawn in the colour of the title lines above them; the first value is current.
  EXPECT_EQ(s.attr(17), runs({{0x07, 4}, {0x0E, 51}, {0x07, 6}, {0x0B, 7}, {0x07, 12}}));
  // The label takes columns 5 to 55, six columns stay normal, and the value, right-aligned in
  // seven, takes 62 to 68.
  EXPECT_EQ(s.attr(18), runs({{0x07, 4}, {0x0E, 51}, {0x07, 6}, {0x0E, 7}, {0x07, 12}}));
  // Left, a value is drawn again in colour 7.
  EXPECT_EQ(now().attr(17), runs({{0x07, 4}, {0x0E, 51}, {0x07, 25}}));
  EXPECT_EQ(s.cursor_line, 17);
  EXPECT_EQ(s.cursor_column, 62);
  // Esc redraws the current value in the normal colour before it returns, so no highlight is left
  // behind.
  EXPECT_EQ(highlighted_line(now()), 0);
}

TEST_F(ConfigScreenTest, SubScreenFollowsPlotterStyleAndFullReport) {
  config.setting(Setting::plotter_type) = kKpa1200;
  config.setting(Setting::plot_style) = 5;  // lattice
  config.param(Param::view_conversion) = 1;
  cs.full_report = true;
  edit_params({kKeyUp, kKeyDown, kKeyEsc});
  EXPECT_EQ(config.param(Param::view_conversion), 1);  // hidden, not changed
  const Shot& s = keys.waits.at(0);
  // Twelve parameters: 0, 1, 2, 3, 4, 8, 9, 10, 12, 13, 14, 16.
  EXPECT_EQ(s.line(10), row({{5, "-----------------------------------------"}}));
  EXPECT_EQ(s.line(11), row({{5, "Sub_menu"}}));
  EXPECT_EQ(s.line(12), entry("Маска для обводки контуров (DBU) ..................", "     16"));
  EXPECT_EQ(s.line(13), entry("   Маска для Lattice сетки (DBU) ..................", "     32"));
  EXPECT_EQ(s.line(14), entry("   Шаг Lattice сетки (DBU) ........................", "    100"));
  EXPECT_EQ(s.line(17), entry("Пост - фильтр [.../NO] ............................", "     NO"));
  EXPECT_EQ(s.line(18), entry("Система координат [0-абсолютная, 1-в приращениях] .", "      0"));
  EXPECT_EQ(s.line(19), entry("Номер первой маски для 2 об'ектива ................", "     25"));
  EXPECT_EQ(s.line(22), entry("Наращивание линий для щелевых масок [0-нет,1-да] ..", "      0"));
  EXPECT_EQ(s.line(23), entry("Вывести в LOG текст кодировки [0-нет, 1-да] .......", "      0"));
  // Up from the first wraps to the last, Down from the last to the first.
  EXPECT_EQ(highlighted_line(keys.waits.at(1)), 23);
  EXPECT_EQ(highlighted_line(keys.waits.at(2)), 12);
}

TEST_F(ConfigScreenTest, DrawingSpeedOtherThanOneTwoOrFourIsRefused) {
  edit_params({kKeyDown, kKeyDown, kKeyDown, kKeyDown, '3', kKeyEnter, '4', kKeyEnter, kKeyEsc});
  EXPECT_EQ(config.param(Param::drawing_speed), 4);
  // The log holds this one message, so the accepted 4 added nothing. Logged text is in code page
  // 866, hence the conversion of the literal.
  EXPECT_EQ(log.text, dos::utf8_to_cp866("Попытка ввести несанкционированную скорость.\n"));
  EXPECT_EQ(bells(), 1);
  // Refused: the same parameter again, its value as before.
  EXPECT_EQ(highlighted_line(keys.waits.at(6)), 21);
  EXPECT_EQ(keys.waits.at(6).line(21), entry("Скорость вычерчивания [1, 2, 4] ...................", "      2"));
  EXPECT_EQ(keys.waits.at(6).line(25), kBlankLine);  // the message is the report log's
  EXPECT_EQ(highlighted_line(keys.waits.at(8)), 22);
  EXPECT_EQ(keys.waits.at(8).line(21), entry("Скорость вычерчивания [1, 2, 4] ...................", "      4"));
}

// 32767 is the largest number taken and 32768 the first refused. 65537 is 65536 + 1 and would
// become 1 if cut to 16 bits, a permitted speed, so the range has to be checked before the speed
// is.
TEST_F(ConfigScreenTest, NumbersBeyondSixteenBitsAreRefused) {
  const struct {
    std::string typed;
    bool speed;  // typed for the drawing speed, else for the pad and drill shift
    int16_t value;
    const char* message;
  } cases[] = {
      {"999999", false, 16, "Число [999999] вне диапазона -32768..32767.\n"},
      {"32768", false, 16, "Число [32768] вне диапазона -32768..32767.\n"},
      {"32767", false, 32767, ""},
      {"65537", true, 2, "Число [65537] вне диапазона -32768..32767.\n"},  // not speed 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    PhotoConfig fresh;
    tape::test::StringLog lines;
    ConfigScreen here{fresh, lines};
    ScriptedKeys script(m);
    script.type(c.speed ? std::initializer_list<int>{kKeyDown, kKeyDown, kKeyDown, kKeyDown}
                        : std::initializer_list<int>{kKeyDown, kKeyDown});
    script.type(c.typed);
    script.type({kKeyEnter, kKeyEsc});
    console.clear();
    run_with(script, [&] { edit_parameters(screen, here); });
    // After a refusal the old value stands, 16 for the shift or 2 for the speed, because the
    // closing Esc finds nothing typed and takes nothing over.
    EXPECT_EQ(fresh.param(c.speed ? Param::drawing_speed : Param::pad_drill_shift), c.value);
    EXPECT_EQ(lines.text, dos::utf8_to_cp866(c.message));
    // An empty message marks a number that is taken, which must not ring. The count is for this
    // case alone.
    EXPECT_EQ(bells(), *c.message ? 1 : 0);
    // While the value is edited again, line 25 says why it was refused.
    const std::string said = c.message;
    // The last wait is the one for Esc, while the refused field is open again. The screen shows
    // the message without its line end, so the last character is cut off here.
    EXPECT_EQ(script.waits.back().line(25), *c.message ? row({{1, said.substr(0, said.size() - 1)}}) : kBlankLine);
  }
}

// The two Esc change nothing, and the full report hides the preview parameter. Its 1 must still
// reach the file and come back when configure reads that file again.
TEST_F(ConfigScreenTest, ConfigureUnderTheFullReportKeepsTheHiddenPreviewInTheFile) {
  config.param(Param::view_conversion) = 1;
  cs.full_report = true;
  keys.type({kKeyEsc, kKeyEsc});
  run([&] { EXPECT_EQ(configure(screen, cs, "KTPHOTO", places, overrides), std::nullopt); });
  const std::string file = read_file(cwd / "KTPHOTO.CFP");
  // Lines 15 to 31 are the parameters: view_conversion is line 30.
  EXPECT_NE(file.find("\r\n0\r\n1\r\n0\r\nNO"), std::string::npos) << file;
  EXPECT_EQ(config.param(Param::view_conversion), 1);
}

TEST_F(ConfigScreenTest, FieldShiftMayNotLeaveTheField) {
  const struct {
    int16_t window_min;
    bool y;
    std::string typed;  // millimetres; the unit is 25 mkm per DBU
    bool taken;
    int16_t value;
    const char* message;
    bool said;  // also on line 25 (a shift beyond 16 bits); the field's own refusal is the log's alone
  } cases[] = {
      {0, false, "751", false, 0, "Вышли за диапазон со смещением[30040.000000].\n", false},
      {0, false, "750", true, 30000, "", false},
      {100, false, "751", true, 30040, "", false},
      {2000, true, "820", false, 0, "Вышли за диапазон со смещением[32800.000000].\n", false},
      {10000, false, "820", false, 0, "Вышли за диапазон со смещением[32800.000000].\n", true},  // beyond 16 bits
      {0, true, "1.5", true, 60, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    PhotoConfig fresh;
    tape::test::StringLog lines;
    ConfigScreen here{fresh, lines};
    (c.y ? here.window_ymin : here.window_xmin) = c.window_min;
    ScriptedKeys script(m);
    // The Y shift is the second parameter, one Down below the X shift.
    if (c.y) script.type({kKeyDown});
    script.type(c.typed);
    script.type({kKeyEnter});
    script.type({kKeyEsc});  // a refused field is edited again: Esc leaves it unchanged
    console.clear();
    run_with(script, [&] { edit_parameters(screen, here); });
    EXPECT_EQ(fresh.param(c.y ? Param::field_shift_y : Param::field_shift_x), c.value);
    EXPECT_EQ(lines.text, dos::utf8_to_cp866(c.message));
    EXPECT_EQ(bells(), c.taken ? 0 : 1);
    const std::string message = c.message;
    EXPECT_EQ(script.waits.back().line(25), c.said ? row({{1, message.substr(0, message.size() - 1)}}) : kBlankLine);
  }
}

TEST_F(ConfigScreenTest, PostFilterAndOtherEntries) {
  // Two Ups from the first row wrap to the last and then reach the post filter. Six letters fit,
  // so "NOTHIN" is what arrives, and anything that starts with NO switches the filter off.
  edit_params({kKeyUp, kKeyUp, 'n', 'o', 't', 'h', 'i', 'n', 'g', kKeyEnter,  // NOTHIN: off
               kKeyUp, 'f', 'l', 't', kKeyDown,                               // a command
               kKeyUp, kKeyUp, '5', kKeyRight,                                 // typed, then a refused key
               kKeyUp, '9', kKeyEsc});
  EXPECT_EQ(config.post_filter_command, "FLT");
  EXPECT_EQ(config.param(Param::post_filter), 1);
  // Right is not a key that ends the edit here, so the 5 typed before it is dropped with the bell
  // and the field starts again from 2.
  EXPECT_EQ(config.param(Param::drawing_speed), 2);
  // Esc accepts a typed value before it leaves, so the 9 is kept.
  EXPECT_EQ(config.param(Param::pad_shift), 9);
  EXPECT_EQ(bells(), 2);  // the seventh letter, and Right
  EXPECT_EQ(keys.waits.at(10).line(22), entry("Пост - фильтр [.../NO] ............................", "     NO"));
  EXPECT_EQ(now().line(22), entry("Пост - фильтр [.../NO] ............................", "    FLT"));
  EXPECT_EQ(now().line(20), entry("                  для Pad .........................", "      9"));
}

TEST_F(ConfigScreenTest, ConfigureSavesWhatWasTypedAndReadsItBack) {
  // Enter on the input unit moves to the output unit, so the first Esc leaves from a unit row and
  // takes that unit over as well. This is why the file has 25.000 for it although nothing was
  // typed there.
  keys.type({kKeyDown, kKeyDown, kKeyDown, kKeyDown, '2', '5', '.', '4', kKeyEnter, kKeyEsc, kKeyEsc});
  Error e;
  run([&] { e = configure(screen, cs, "KTPHOTO", places, overrides); });
  EXPECT_EQ(e, std::nullopt);
  std::string expected;
  for (int i = 0; i < 12; ++i) expected += "0\r\n";
  expected += "25.400    \r\n25.000    \r\n";
  for (const char* v : {"16", "32", "100", "0", "0", "16", "0", "2", "0", "0", "25", "0", "0", "0", "0", "0", "0"})
    expected += std::string(v) + "\r\n";
  // The command ends the file without a line end.
  expected += "NO";
  EXPECT_EQ(read_file(cwd / "KTPHOTO.CFP"), expected);
  EXPECT_EQ(config.input_unit, 25.4);
  // The take-over had left this text padded to ten characters. Without the padding it shows that
  // the configuration now comes from the file.
  EXPECT_EQ(config.input_unit_text, "25.400");
  EXPECT_EQ(now().line(24), row({{30, "Reading Config."}}));
}

TEST_F(ConfigScreenTest, ConfigureReportsAFailedSave) {
  // Makes every write through places fail.
  places.write = [](std::string_view, const std::string&) { return false; };
  keys.type({kKeyEsc, kKeyEsc});
  Error e;
  run([&] { e = configure(screen, cs, "KTPHOTO", places, overrides); });
  EXPECT_EQ(e, "Can't open File-Slide [KTPHOTO.CFP]\n");
  // A failed save returns before the file is read again, so the status line still shows the
  // message of the writing step.
  EXPECT_EQ(now().line(24), row({{30, "Writing Config."}}));
}

}  // namespace
}  // namespace ktphoto::test
