/*
 * Checks Admap tapes as whole byte strings: a test sets window, units or scale, draws through an
 * Output, closes it and compares the result with 20 blank bytes followed by the expected
 * statements in odd parity. Units must be set before the tape is opened, because opening already
 * writes the window size. Some tests also compare the log, the preview calls or the error texts.
 */
#include "ktphoto/tape/admap.h"

#include "dos/codepage.h"
#include "ktphoto/tape/tapetest.h"

namespace tape {
namespace {

using namespace dos::literals;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Statements as punched: every character with odd parity.
std::string odd(const std::string& text) {
  std::string out;
  // An even bit count gets bit 7 set: "0" (0x30, two bits) becomes 0xB0, while "1" (0x31, three
  // bits) stays. The uint8_t cast keeps a negative char from adding sign bits to the count.
  for (char c : text) out += static_cast<char>(std::popcount(unsigned{static_cast<uint8_t>(c)}) % 2 ? c : c | 0x80);
  return out;
}

class AdmapTape : public test::TapeTest {
 protected:
  // 25 µm per DBU onto steps of 2.5 mm: a DBU is a hundredth of a step.
  void SetUp() override {
    TapeTest::SetUp();
    config.input_unit_text = "25";
    config.output_unit_text = "2500";
    ktphoto::set_units_from_texts(config);
  }
  Output& open_admap() { return open(ktphoto::kAdmap); }
  // The 1000 × 1000 window's header, then the statements, then the return to the origin and the end.
  std::string tape_of(const std::string& statements) {
    // The blank leader stays outside odd(), which would turn 0x00 into 0x80.
    return zeros(20) + odd("\r\n\r\n:10,10,\r\n\r\n" + statements + "T:0,0,\r\n\r\nV");
  }
};

TEST_F(AdmapTape, HeaderAndTrailerByteForByte) {
  conversion.window = {100, 200, 1100, 700};
  open_admap();
  // The punched codes are spelled out here, so this test does not lean on odd(). The window is
  // 1000 × 500 DBU, which at 0.01 gives "10,5,".
  EXPECT_EQ(close(), zeros(20) + bytes({0x0D, 0x8A, 0x0D, 0x8A, 0xBA, 0x31, 0xB0, 0x2C, 0xB5, 0x2C, 0x0D, 0x8A, 0x0D, 0x8A}) +
                         bytes({0x54, 0xBA, 0xB0, 0x2C, 0xB0, 0x2C, 0x0D, 0x8A, 0x0D, 0x8A, 0xD6}));
  EXPECT_EQ(log.text, "\r\n\r\n:10,5,\r\n\r\nT:0,0,\r\n\r\nV");  // always copied
}

TEST_F(AdmapTape, StrokesAreTheirTwoEnds) {
  Output& out = open_admap();
  out.draw_line(1, 14, 100, 100, 150, 100);
  out.draw_line(1, 99, 150, 100, 150, 100);  // zero length
  EXPECT_EQ(close(), tape_of("T:1,1, T:1.5,1,\r\n\r\n"));
}

TEST_F(AdmapTape, ApertureStatementsOnlyWhenTheApertureChanges) {
  Output& out = open_admap();
  out.begin_layer(1);
  out.flash(1, 17, 100, 200);
  out.begin_layer(2);
  // The new layer does not repeat "(N:17)"; the aperture in force is forgotten only when a tape is
  // opened.
  out.flash(2, 17, 300, 200);
  out.flash(2, 3, 300, 200);
  out.flash(2, 33, 300, 200);  // drill
  EXPECT_EQ(close(), tape_of("(N:17)\r\n\r\nN:1,2,\r\n\r\nN:3,2,\r\n\r\n(N:3)\r\n\r\nN:3,2,\r\n\r\n"));
}

// Numbers by scale; window-relative coordinates are unsigned, so a point left of the window (-5) is 65531.
TEST_F(AdmapTape, NumberFormat) {
  struct Case {
    const char* input_unit;
    int16_t v;
    const char* text;
  };
  // Tenths are truncated, not rounded: 32767 × 0.01 = 327.67 gives "327.6,", and 246 × 0.01016 =
  // 2.499 gives "2.4,". At 120 × 0.01 the writer's small allowance secures "1.2,".
  const Case cases[] = {
      {"25", 0, "0,"},        {"25", 100, "1,"},        {"25", 150, "1.5,"},       {"25", 120, "1.2,"},
      {"25", 32767, "327.6,"}, {"25", -32768, "327.6,"}, {"25", -5, "655.3,"},      {"25", 7, "0,"},
      {"25.4", 1000, "10.1,"}, {"25.4", 250, "2.5,"},    {"25.4", 246, "2.4,"},     {"25.4", 12, "0.1,"},
  };
  for (const Case& c : cases) {
    config.input_unit_text = c.input_unit;
    ktphoto::set_units_from_texts(config);
    open_admap().flash(1, 17, c.v, 0);
    const std::string header = c.input_unit == std::string("25") ? "10,10," : "10.1,10.1,";
    EXPECT_EQ(close(), zeros(20) + odd("\r\n\r\n:" + header + "\r\n\r\n(N:17)\r\n\r\nN:" + c.text +
                                       "0,\r\n\r\nT:0,0,\r\n\r\nV"))
        << c.input_unit << " " << c.v;
  }
}

TEST_F(AdmapTape, WideWindowsKeepPositiveSizes) {
  // 40000 does not fit int16_t but does fit the uint16_t the writer takes, so the width comes out
  // as 400 and not negative.
  conversion.window = {-20000, -100, 20000, 30000};  // 40000 × 30100 DBU
  open_admap();
  EXPECT_EQ(close(), zeros(20) + odd("\r\n\r\n:400,301,\r\n\r\nT:0,0,\r\n\r\nV"));
}

// Numbers are written in full; a conversion is refused only beyond their 32 bits.
TEST_F(AdmapTape, NumbersUpTo32Bits) {
  conversion.scale = 300000000;  // 1,000,000 large steps per DBU at 25 / 2500: the window is 3e9
  config.setting(ktphoto::Setting::plotter_type) = ktphoto::kAdmap;
  EXPECT_EQ(Output(config, slide, log).check_range(conversion),
            "Plot does not fit the tape: [3e+09] units, at most [2.14748e+09]\n"
            "Give a smaller scale: -s Scale, or at the Scale prompt\n");
  // Each DBU is now 100000000 × 0.01 = 1000000 steps, so the window's 1000 DBU reach 1e9, below
  // the limit of 2147483647.
  conversion.scale = 100000000;
  EXPECT_EQ(Output(config, slide, log).check_range(conversion), std::nullopt);
  open_admap().flash(1, 17, 1000, 3);
  EXPECT_EQ(close(), zeros(20) + odd("\r\n\r\n:1000000000,1000000000,\r\n\r\n(N:17)\r\n\r\nN:1000000000,3000000,"
                                     "\r\n\r\nT:0,0,\r\n\r\nV"));
}

TEST_F(AdmapTape, NegativeScalesGiveOneSign) {
  conversion.scale = -1;
  // The 3 becomes -0.03, whose tenths truncate to 0, and is written "0," without a sign; 150
  // becomes "-1.5,", signed once in front.
  open_admap().draw_line(1, 14, 150, 0, 250, 3);
  EXPECT_EQ(close(), zeros(20) + odd("\r\n\r\n:-10,-10,\r\n\r\nT:-1.5,0, T:-2.5,0,\r\n\r\nT:0,0,\r\n\r\nV"));
}

TEST_F(AdmapTape, ArcsArriveAsChords) {
  // The arc starts at 600,500 ("6,5,") and ends near 594,534 ("5.9,5.3,"); the second chord begins
  // where the first ended.
  open_admap().draw_arc(1, 14, 500, 500, 100, 0, 20);
  EXPECT_EQ(close(), tape_of("T:6,5, T:5.9,5.1,\r\n\r\nT:5.9,5.1, T:5.9,5.3,\r\n\r\n"));
}

TEST_F(AdmapTape, DrillLayerAndUnits) {
  conversion.drill_layer = 4;
  Output& out = open_admap();
  out.draw_line(4, 14, 0, 0, 10, 10);
  out.flash(4, 17, 10, 10);
  EXPECT_EQ(close(), tape_of(""));
  EXPECT_EQ(log.text.find("***"), std::string::npos);

  config.output_unit_text = "1000";
  ktphoto::set_units_from_texts(config);
  // Drops the first tape's text, so the comparison sees just the new header, 1000 × 0.025 = 25,
  // and the advice that follows it.
  log.text.clear();
  open_admap();
  EXPECT_EQ(log.text, "\r\n\r\n:25,25,\r\n\r\n*** Значение большего шага = 2500.00, маленького 250.0\n"_cp866);
}

TEST_F(AdmapTape, PreviewSeesWhatIsWritten) {
  config.param(ktphoto::Param::field_shift_x) = 10;
  Output& out = open_admap();
  out.draw_line(1, 12, 1, 2, 3, 4);
  out.flash(1, 17, 5, 6);
  close();
  // The preview receives the stroke width, which the tape lacks, and the slide entry 32 instead of
  // aperture number 17. The field shift of 10 appears as the origin -10.
  EXPECT_EQ(preview.calls,
            (std::vector<std::string>{"begin -10 0 1000 1000", "line 12 1 2 3 4", "flash 32 5 6", "end"}));
}

TEST_F(AdmapTape, TapeErrors) {
  conversion.tape_path = cwd / "missing" / "BOARD.PLO";
  config.setting(ktphoto::Setting::plotter_type) = ktphoto::kAdmap;
  Output out(config, slide, log);
  EXPECT_EQ(out.open_output(conversion), "Can't open Out_File [BOARD.PLO]\n");
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // On Linux this device opens normally but refuses writes for lack of space, so the error
  // surfaces at the end of the pass.
  conversion.tape_path = "/dev/full";
  open_admap().draw_line(1, 10, 0, 0, 5, 5);
  EXPECT_EQ(output->end_pass(), "Can't write Out_File [BOARD.PLO]\n");
}

}  // namespace
}  // namespace tape
