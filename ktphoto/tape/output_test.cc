/*
 * Checks the output layer by what it leaves behind: tape text, log, preview calls and commands.
 * The chord and mode-command cases call free functions and need no tape. The OutputLayer cases
 * share the fixture's config, slide, log, preview and conversion; they change these first, then
 * open() starts the output for one machine and close() gives back the tape. Loops that open
 * several machines first clear the log or preview list they compare, so that one machine's entries
 * do not count for the next.
 */
#include "ktphoto/tape/output.h"

#include "dos/codepage.h"
#include "ktphoto/tape/tapetest.h"

namespace tape {
namespace {

using namespace dos::literals;
using ktphoto::Setting;

// The walk visits 0, 10, ... 360 and repeats its start as the last point, which closes the circle
// with 36 chords. A coordinate is the centre plus radius × table value / 1000: at 10° the values
// 985 and 174 give 5985 and 5174. The table is not symmetric, so replacing it with computed sines
// would change the points.
TEST(Chords, FullCircleHas37PointsFromTheSineTable) {
  const std::vector<Point> p = chord_points(5000, 5000, 1000, 0, 0);
  ASSERT_EQ(p.size(), 37u);
  EXPECT_EQ(p[0], (Point{6000, 5000}));
  EXPECT_EQ(p[1], (Point{5985, 5174}));
  EXPECT_EQ(p[2], (Point{5940, 5341}));   // sin 20° is 341 ...
  EXPECT_EQ(p[16], (Point{4060, 5342}));  // ... and sin 160° 342
  EXPECT_EQ(p[9], (Point{5000, 6000}));
  EXPECT_EQ(p[18], (Point{4000, 5000}));
  EXPECT_EQ(p[27], (Point{5000, 4000}));
  EXPECT_EQ(p[35], (Point{5985, 4826}));
  EXPECT_EQ(p[36], p[0]);
}

// 350 to 20 passes through zero: a1 becomes 380, and the points lie at 350, 360, 370 and 380. 15
// to 44 is rounded down at both ends to 10, 20, 30 and 40. Equal angles other than 0 also make a
// full turn, here 90 to 450.
TEST(Chords, ArcsStartAndEndOnTheTensAtOrBelowTheirAngles) {
  EXPECT_EQ(chord_points(5000, 5000, 1000, 350, 20),
            (std::vector<Point>{{5985, 4826}, {6000, 5000}, {5985, 5174}, {5940, 5341}}));
  EXPECT_EQ(chord_points(5000, 5000, 1000, 15, 44),
            (std::vector<Point>{{5985, 5174}, {5940, 5341}, {5866, 5500}, {5766, 5643}}));
  const std::vector<Point> circle = chord_points(5000, 5000, 1000, 90, 90);
  ASSERT_EQ(circle.size(), 37u);
  EXPECT_EQ(circle.front(), (Point{5000, 6000}));
  EXPECT_EQ(circle.back(), (Point{5000, 6000}));
}

// A radius of 3 makes the truncation visible. At 190° the parts are 2955 / 1000 = 2 and 522 / 1000
// = 0, taken off the centre. Rounding the negative products down instead would give -3 and -1.
TEST(Chords, ProductsAreTruncatedBeforeTheyAreSubtracted) {
  const std::vector<Point> p = chord_points(0, 0, 3, 0, 0);
  EXPECT_EQ(p[0], (Point{3, 0}));
  EXPECT_EQ(p[1], (Point{2, 0}));    // 3 × 985 / 1000, 3 × 174 / 1000
  EXPECT_EQ(p[19], (Point{-2, 0}));  // 190°: minus the truncated parts
  EXPECT_EQ(p[28], (Point{0, -2}));  // 280°
}

// Any odd device sends the tape to the port, so 1 and 3 both yield a command and 0 does not. An
// index of 6 gives the same parity, data bits, stop bits and spooling as 0, but the speed 4800
// instead of 9600, so the speed must not fall back to its first entry.
TEST(ModeCommandText, OnlyForASerialPortThatReceivesTheTape) {
  struct Case {
    int16_t device, port, speed, parity, data, stop, spooling;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {1, 2, 0, 0, 0, 0, 0, "mode COM1:9600,e,7,1,-"},
      {1, 3, 2, 1, 1, 1, 1, "mode COM2:2400,n,8,2,p"},
      {3, 3, 6, 6, 6, 6, 6, "mode COM2:4800,e,7,1,-"},
      {1, 0, 0, 0, 0, 0, 0, std::nullopt},  // LPT1:
      {1, 6, 0, 0, 0, 0, 0, std::nullopt},  // shown as COM1:, counted as parallel
      {0, 2, 0, 0, 0, 0, 0, std::nullopt},  // the tape stays on disk
  };
  for (const Case& c : cases) {
    ktphoto::PhotoConfig config;
    config.setting(Setting::output_device) = c.device;
    config.setting(Setting::port) = c.port;
    config.setting(Setting::com_speed) = c.speed;
    config.setting(Setting::com_parity) = c.parity;
    config.setting(Setting::com_data_bits) = c.data;
    config.setting(Setting::com_stop_bits) = c.stop;
    config.setting(Setting::com_spooling) = c.spooling;
    const std::optional<ModeCommand> m = mode_command(config);
    EXPECT_EQ(m ? std::optional(m->text) : std::nullopt, c.text) << c.port;
  }
}

// Speed 4 has a blank at the end of its text, so the command reads "mode COM2:600 ,e,7,1,-" and
// falls into three words instead of two. The split must keep the pieces apart.
TEST(ModeCommandText, WordsAreSplitAtBlanksAsTheInterpreterSplitsThem) {
  ktphoto::PhotoConfig config;
  config.setting(Setting::output_device) = 1;
  config.setting(Setting::port) = 3;
  EXPECT_EQ(mode_command(config)->words, (std::vector<std::string>{"mode", "COM2:9600,e,7,1,-"}));
  config.setting(Setting::com_speed) = 4;  // "600 "
  EXPECT_EQ(mode_command(config)->words, (std::vector<std::string>{"mode", "COM2:600", ",e,7,1,-"}));
}

class OutputLayer : public test::TapeTest {};

// The order within the log is what counts: the mode command stands before the unit advice that
// comes with opening the tape. The command is logged without a line end, so the advice continues
// on the same line.
TEST_F(OutputLayer, SerialPortIsSetUpBeforeTheTapeOpens) {
  config.setting(Setting::output_device) = 1;
  config.setting(Setting::port) = 2;
  config.output_unit_text = "25.0";
  // Turns the changed text into the number used for the scale, so it has to run after the change
  // and before open().
  ktphoto::set_units_from_texts(config);
  open(ktphoto::kEmma2);
  EXPECT_EQ(log.text, "mode COM1:9600,e,7,1,-*** Рекомендуется Out_unit = 1000.00 т.к. отсчет в мм.\n"_cp866);
  EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"mode", "COM1:9600,e,7,1,-"}}));
}

// With the output unit at 1000 the result is 2.0 × 25.4 / 1000 = 0.0508.
TEST_F(OutputLayer, ScaleTakesTheUnitsIntoAccount) {
  config.input_unit_text = "25.4";
  ktphoto::set_units_from_texts(config);
  conversion.scale = 2.0;
  open(ktphoto::kEmma2);
  EXPECT_DOUBLE_EQ(output->plot_scale(), 2.0 * 25.4 / 1000.0);
}

// The limits are inclusive: 1000 × 0.99999 = 999.99 passes, 1000 does not. A negative scale costs
// EMMA-2 a digit, while E-2 still takes -990.
TEST_F(OutputLayer, AWindowBeyondTheTapesNumbersIsRefused) {
  // Units of 1000 µm both: the plot scale is the run's. EMMA-2 and E-2 hold five digits of hundredths
  // (EMMA-2's minus sign takes one of them), E-30 six of thousandths; the window is 1000 DBU square.
  // E-2's header also writes the field size, the window plus twice the shift, and the shift.
  // In the unit the machine counts in, a smaller scale is what mends it.
  const std::string smaller = "Give a smaller scale: -s Scale, or at the Scale prompt\n";
  const struct {
    int16_t type;
    double scale;
    int16_t shift_x;
    ktphoto::Error message;
  } cases[] = {
      {ktphoto::kEmma2, 1.0, 0, "Plot does not fit the tape: [1000] units, at most [999.99]\n" + smaller},
      {ktphoto::kEmma2, 0.99999, 0, std::nullopt},
      {ktphoto::kE2, 1.0, 0, "Plot does not fit the tape: [1000] units, at most [999.99]\n" + smaller},
      {ktphoto::kE30, 0.999, 0, std::nullopt},
      {ktphoto::kE30, 1.0, 0, "Plot does not fit the tape: [1000] units, at most [999.999]\n" + smaller},
      {ktphoto::kNoDevice, 1e9, 0, std::nullopt},  // no tape, nothing to hold
      // 1020 × 0.98 = 999.6 fits; 1030 × 0.98 = 1009.4 does not.
      {ktphoto::kE2, 0.98, 10, std::nullopt},
      {ktphoto::kE2, 0.98, 15, "Plot does not fit the tape: [1009.4] units, at most [999.99]\n" + smaller},
      {ktphoto::kE2, 0.98, -15, std::nullopt},  // 970 × 0.98, and the shift -14.7
      {ktphoto::kEmma2, 0.98, 15, std::nullopt},  // EMMA-2 writes no field size
      // Mirrored: -1000 × 0.0999 = -99.9 in four digits; × 0.5 it is -500.
      {ktphoto::kEmma2, -0.0999, 0, std::nullopt},
      {ktphoto::kEmma2, -0.5, 0, "Plot does not fit the tape: [-500] units, at most [99.99]\n" + smaller},
      {ktphoto::kE2, -0.99, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    config.setting(Setting::plotter_type) = c.type;
    config.param(ktphoto::Param::field_shift_x) = c.shift_x;
    // This output is not opened: the check has to answer before a tape exists. The runner does
    // nothing, so no case reaches the command interpreter.
    Output out(config, slide, log, nullptr, [](const std::vector<std::string>&) { return 0; });
    conversion.scale = c.scale;
    EXPECT_EQ(out.check_range(conversion), c.message) << c.type << " " << c.scale << " " << c.shift_x;
  }
  config.param(ktphoto::Param::field_shift_x) = 0;
  config.output_unit_text = "0";  // no output unit: an infinite scale
  ktphoto::set_units_from_texts(config);
  config.setting(Setting::plotter_type) = ktphoto::kEmma2;
  Output out(config, slide, log, nullptr, [](const std::vector<std::string>&) { return 0; });
  conversion.scale = 1.0;
  // In another unit, the advice and where the unit is set.
  EXPECT_EQ(out.check_range(conversion), "Plot does not fit the tape: [inf] units, at most [999.99]\n"
                                         "*** Рекомендуется Out_unit = 1000.00 т.к. отсчет в мм.\n"
                                         "Set Output unit to 1000 (Configure KT-PHOTO, row \"Output unit\"), or -u 1000\n"_cp866);
  EXPECT_FALSE(std::filesystem::exists(conversion.tape_path));
  EXPECT_EQ(log.text, "");
}

// At 350° the point is 500 + 98 and 500 - 17, that is (598, 483), written in hundredths as
// X59800Y48300. Four points make three chords; the second and third begin where the last one
// ended, so their first step carries no coordinates.
TEST_F(OutputLayer, ArcsBecomeChordsForEveryWriterWithoutArcs) {
  Output& out = open(ktphoto::kEmma2);
  out.draw_arc(1, 10, 500, 500, 100, 350, 20);
  EXPECT_EQ(close(),
            "R0000M00L00X59800Y48300S22\r\nX60000Y50000S12\r\nL00S22\r\n"
            "X59800Y51700S12\r\nL00S22\r\n"
            "X59400Y53400S12\r\nL00S22\r\n"
            "R6000\r\n");
}

// With 20 chords to a block, the remaining 16 fit into block 1, so block 2 must not appear.
TEST_F(OutputLayer, ChordsCountTowardsTheBlocks) {
  Output& out = open(ktphoto::kEmma2);
  out.draw_arc(1, 10, 5000, 5000, 1000, 0, 0);  // 36 chords: the 21st starts block 1
  const std::string tape = close();
  EXPECT_NE(tape.find("R0001M00L00X"), std::string::npos);
  EXPECT_EQ(tape.find("R0002"), std::string::npos);
}

// The six messages are one each for open_output, begin_layer, draw_line, draw_arc, flash and
// end_pass. The circle must log once, not once for each of its 36 chords.
TEST_F(OutputLayer, WithoutADeviceEveryStepIsLoggedAndNoTapeIsMade) {
  for (int16_t type : {int16_t{ktphoto::kNoDevice}, int16_t{7}, int16_t{-1}}) {
    log.text.clear();
    Output& out = open(type);
    out.begin_layer(1);
    out.draw_line(1, 10, 0, 0, 5, 5);
    out.draw_arc(1, 10, 100, 100, 50, 0, 0);
    out.flash(1, 17, 5, 5);
    EXPECT_EQ(out.end_pass(), std::nullopt);
    EXPECT_EQ(log.text, times(6, "Неопределен тип устройства\n"_cp866)) << type;
    EXPECT_FALSE(std::filesystem::exists(conversion.tape_path));
  }
}

// Relies on the plotter types being consecutive numbers. Only the missing-writer message is ruled
// out; other log text is allowed.
TEST_F(OutputLayer, EveryModelHasItsWriter) {
  for (int16_t type = ktphoto::kEmma2; type <= ktphoto::kAdmap; ++type) {
    log.text.clear();
    open(type).draw_line(1, 10, 0, 0, 5, 5);
    EXPECT_FALSE(close().empty()) << type;
    EXPECT_EQ(log.text.find("Неопределен"_cp866), std::string::npos) << type;
  }
}

// Only the КПА-1200 draws arcs itself; the others get the chords.
TEST_F(OutputLayer, NativeArcsOnlyWhereTheMachineHasThem) {
  for (int16_t type = ktphoto::kEmma2; type <= ktphoto::kAdmap; ++type) {
    preview.calls.clear();
    open(type).draw_arc(1, 10, 500, 500, 100, 0, 90);
    close();
    if (type == ktphoto::kKpa1200) {
      EXPECT_EQ(preview.calls, (std::vector<std::string>{"begin 0 0 1000 1000", "arc 10 500 500 100 0 90", "end"}));
    } else {
      EXPECT_EQ(preview.calls[1].substr(0, 4), "line") << type;
      // 0 to 90 gives 9 chords, and begin and end add 2 calls. It is a lower bound, so further
      // preview calls do not fail the test.
      EXPECT_GE(preview.calls.size(), 2u + 9u) << type;
    }
  }
}

// Number 40 is not found, so its flash is logged and leaves nothing on the tape. Number 17 is
// found twice: it is flashed once and the second entry is only noted in the log.
TEST_F(OutputLayer, FlashesNeedTheirNumberInTheSlide) {
  slide[40].number = 17;  // a second pad entry for 17
  Output& out = open(ktphoto::kEmma2);
  out.flash(1, 40, 1, 1);
  out.flash(1, 17, 1, 1);
  EXPECT_EQ(close(), "R0000M00L00X00100Y00100S22\r\nR6000\r\n");  // 17 - 16 - 1
  EXPECT_EQ(log.text, "Apperture [40] в слайде неопределена.\n"
                      "Существует альтернативное описание для apperture [17].\n"_cp866);
}

// The parent directory does not exist, so the file cannot be created. The message shows the output
// name, not the host path.
TEST_F(OutputLayer, TapeThatCannotBeCreatedIsFatal) {
  conversion.tape_path = cwd / "missing" / "BOARD.PLO";
  config.setting(Setting::plotter_type) = ktphoto::kE2;
  Output out(config, slide, log);
  EXPECT_EQ(out.open_output(conversion), "Can't open PLO-File [BOARD.PLO]\n");
}

// /dev/full opens normally but fails writes as a full disk does. The tape therefore opens, and
// end_pass has to return the failure, or a cut tape would pass for a complete one.
TEST_F(OutputLayer, TapeThatCannotBeWrittenIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  conversion.tape_path = "/dev/full";
  open(ktphoto::kE2).draw_line(1, 10, 0, 0, 5, 5);
  EXPECT_EQ(output->end_pass(), "Can't write PLO-File [BOARD.PLO]\n");
}

}  // namespace
}  // namespace tape
