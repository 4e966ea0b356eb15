#include "ktphoto/tape/kpa.h"

#include "dos/clock.h"
#include "dos/codepage.h"
#include "ktphoto/tape/lettering.h"
#include "ktphoto/tape/tapetest.h"

namespace tape {
namespace {

using namespace dos::literals;
using ktphoto::Param;

// The machine's five-bit code, character by character (cp866 Щ 99, Ш 98, Э 9D).
std::string kpa(const std::string& text) {
  static const std::pair<char, char> kTable[] = {
      {'0', 0x0D}, {'1', 0x1D}, {'2', 0x19}, {'3', 0x10}, {'4', 0x0A}, {'5', 0x01},         {'6', 0x15},
      {'7', 0x1C}, {'8', 0x0C}, {'9', 0x03}, {'\r', 0x02}, {'\x99', 0x05}, {'\x98', 0x0B}, {'?', 0x13},
      {')', 0x09}, {'+', 0x11}, {':', 0x0E}, {'\x9D', 0x16}, {'\n', 0x08}, {',', 0x14},    {'-', 0x18}};
  std::string out;
  for (char c : text) {
    bool found = false;
    for (const auto& [ch, code] : kTable)
      if (ch == c) {
        out += code;
        found = true;
      }
    EXPECT_TRUE(found) << "no code for " << int{static_cast<uint8_t>(c)};
  }
  return out;
}

class KpaTape : public test::TapeTest {
 protected:
  // The machine's own step: 10 µm per DBU and per step, scale 1.
  void SetUp() override {
    TapeTest::SetUp();
    config.input_unit_text = config.output_unit_text = "10";
    ktphoto::set_units_from_texts(config);
  }
  Output& open_kpa() { return open(ktphoto::kKpa1200); }
  // The tape's codes after the 40 blank bytes, as the command texts (cp866) they stand for.
  std::string tape_of(const std::string& texts) { return zeros(40) + kpa(dos::utf8_to_cp866(texts)); }
  std::string closed() { return close(); }
};

TEST_F(KpaTape, LeaderCodesAndTrailerByteForByte) {
  open_kpa().flash(1, 1, 1, 2);  // pad 1 on the first lens
  EXPECT_EQ(close(), zeros(40) +
                         "\x02\x05\x1D\x0D\x0D\x08"                  // CR Щ100 LF
                         "\x02\x05\x1D\x0D\x19\x0D\x0E\x1D\x16\x19\x08"  // CR Щ1020 :1 Э2 LF
                         "\x02\x05\x0A\x0D\x08"                      // CR Щ40 LF
                         "\x02\x05\x19\x0D\x0E\x0D\x16\x0D\x08"      // CR Щ20 :0 Э0 LF
                         "\x02\x14\x08");                            // CR , LF
  EXPECT_EQ(log.text, "");

  open_kpa();
  EXPECT_EQ(close(), zeros(40) + "\x02\x14\x08");  // nothing drawn: no return to the origin
}

TEST_F(KpaTape, StrokesAbsoluteAndIncremental) {
  const auto draw = [this] {
    Output& out = open_kpa();
    out.draw_line(1, 14, 100, 200, 300, 200);  // aperture 3
    out.draw_line(1, 14, 300, 200, 300, 500);  // continues from the tool
    out.draw_line(1, 14, 300, 500, 300, 500);  // zero length: nothing
    return closed();
  };
  EXPECT_EQ(draw(), tape_of("\rЩ100\n\rЩ3020:100Э200\n\rЩ:300Э200\n"
                            "\rЩ:300Э500\n"
                            "\rЩ20:0Э0\n\r,\n"));
  config.param(Param::coordinate_mode) = 1;
  EXPECT_EQ(draw(), tape_of("\rЩ100\n\rЩ3020:100Э200\n\rЩ:200\n"
                            "\rЩЭ300\n"
                            "\rЩ20:-300Э-500\n\r,\n"));
}

TEST_F(KpaTape, ApertureChangesAndLayers) {
  Output& out = open_kpa();
  out.begin_layer(1);
  out.draw_line(1, 14, 0, 0, 10, 0);
  out.draw_line(1, 16, 10, 0, 20, 0);  // aperture 4 from where the tool is
  out.draw_line(1, 16, 30, 0, 40, 0);
  out.begin_layer(2);
  out.draw_line(2, 16, 40, 0, 50, 0);  // the lens and the mask again
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ3000:10Э0\n"
                              "\rЩ4000:20Э0\n"
                              "\rЩ20:30Э0\n\rЩ:40Э0\n"
                              "\rЩ100\n\rЩ4000:50Э0\n"
                              "\rЩ20:0\n\r,\n"));
}

// With the default split at 25: apertures 1..24 are masks of the first lens, 25..48 masks 1..24 of the
// second; 49 is refused. A refusal leaves lens and mask as they were.
TEST_F(KpaTape, TwoLenses) {
  for (int i : {52, 53}) {
    slide[i].number = static_cast<int16_t>(i - 4);  // pads 48 and 49
    slide[i].size_x = slide[i].size_y = 20;
    slide[i].kind = ktphoto::kPad;
  }
  Output& out = open_kpa();
  out.flash(1, 30, 10, 10);  // mask 6 of the second lens
  out.flash(1, 3, 10, 10);   // back to the first lens, in place
  out.flash(1, 3, 10, 10);   // the same aperture in place: only the exposure
  out.flash(1, 48, 10, 10);
  out.flash(1, 49, 20, 20);  // refused
  out.flash(1, 48, 10, 10);  // still selected
  out.flash(1, 24, 10, 10);  // mask 24 of the first lens: the lens changes
  EXPECT_EQ(closed(), tape_of("\rЩ200\n\rЩ6020:10Э10\n\rЩ40\n"
                              "\rЩ100\n\rЩ3000\n\rЩ40\n"
                              "\rЩ40\n"
                              "\rЩ200\n\rЩ24000\n\rЩ40\n"
                              "\rЩ40\n"
                              "\rЩ100\n\rЩ24000\n\rЩ40\n"
                              "\rЩ20:0Э0\n\r,\n"));
  EXPECT_EQ(log.text, "Номер маски больше [50]\n"_cp866);
}

TEST_F(KpaTape, DrillFlashesAndTheDrillLayerWriteNothing) {
  conversion.drill_layer = 4;
  Output& out = open_kpa();
  out.flash(1, 33, 10, 10);  // a drill aperture
  out.flash(4, 17, 10, 10);
  out.draw_line(4, 14, 0, 0, 10, 10);
  out.draw_arc(4, 14, 100, 100, 50, 0, 90);
  EXPECT_EQ(closed(), tape_of("\r,\n"));
  EXPECT_EQ(preview.calls, (std::vector<std::string>{"begin 0 0 1000 1000", "end"}));
}

// The correction after the exposure, by the flash record's rotation code, when flash_rotation is on.
TEST_F(KpaTape, FlashRotationCorrection) {
  struct Case {
    int16_t mode;
    const char* absolute;
    const char* incremental;
  };
  const Case cases[] = {
      {0, "\rЩ40:200\n\rЩ20:0Э0\n", "\rЩ40:100\n\rЩ20:-200Э-200\n"},
      {1, "\rЩ40Э300\n\rЩ20:0Э0\n", "\rЩ40Э100\n\rЩ20:-100Э-300\n"},
      {2, "\rЩ40:90\n\rЩ20:0Э0\n", "\rЩ40:-10\n\rЩ20:-90Э-200\n"},
      {3, "\rЩ40Э190\n\rЩ20:0Э0\n", "\rЩ40Э-10\n\rЩ20:-100Э-190\n"},
      {4, "\rЩ40\n\rЩ20:0Э0\n", "\rЩ40\n\rЩ20:-100Э-200\n"},
  };
  for (const Case& c : cases) {
    for (int16_t mode_set : {0, 1}) {
      config.param(Param::coordinate_mode) = mode_set;
      config.param(Param::flash_rotation) = 1;
      open_kpa().flash(1, 3, 100, 200, c.mode);
      EXPECT_EQ(closed(), tape_of(std::string("\rЩ100\n\rЩ3020:100Э200\n") + (mode_set ? c.incremental : c.absolute) +
                                  "\r,\n"))
          << c.mode << " " << mode_set;
    }
  }
  // Off by default, and not bound to log_encoding.
  config.param(Param::coordinate_mode) = 0;
  config.param(Param::flash_rotation) = 0;
  config.param(Param::log_encoding) = 1;
  open_kpa().flash(1, 3, 100, 200, 0);
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ3020:100Э200\n\rЩ40\n\rЩ20:0Э0\n\r,\n"));
}

// A corrected flash leaves the head 100 steps further on: the next move of an incremental tape starts
// from there, and a flash at the same point moves back to it.
TEST_F(KpaTape, IncrementalTapeFollowsTheCorrectedHead) {
  config.param(Param::coordinate_mode) = 1;
  config.param(Param::flash_rotation) = 1;
  Output& out = open_kpa();
  out.flash(1, 3, 100, 200, 0);
  out.flash(1, 3, 300, 200, 1);
  out.flash(1, 3, 300, 200, 9);
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ3020:100Э200\n\rЩ40:100\n"
                              "\rЩ20:100\n\rЩ40Э100\n"
                              "\rЩ20Э-100\n\rЩ40\n"
                              "\rЩ20:-300Э-200\n\r,\n"));
  // In absolute mode the coordinates are written again after a correction.
  config.param(Param::coordinate_mode) = 0;
  Output& abs = open_kpa();
  abs.flash(1, 3, 100, 200, 0);
  abs.flash(1, 3, 100, 200, 9);
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ3020:100Э200\n\rЩ40:200\n"
                              "\rЩ20:100Э200\n\rЩ40\n"
                              "\rЩ20:0Э0\n\r,\n"));
}

TEST_F(KpaTape, NativeArcsAndCircles) {
  const auto draw = [this] {
    Output& out = open_kpa();
    out.draw_arc(1, 14, 1000, 1000, 500, 0, 0);    // circle: starts and ends at (1500, 1000)
    out.draw_arc(1, 14, 1000, 1000, 500, 0, 90);   // from the tool, ends at (1000, 1500)
    out.draw_arc(1, 16, 1000, 1000, 500, 90, 180);  // from the tool with a new aperture
    return closed();
  };
  EXPECT_EQ(draw(), tape_of("\rЩ100\n\rЩ3021:1500Э1000\n\rЩ)1000+1000:1500Э1000\n"
                            "\rЩ)1000+1000:1000Э1500\n"
                            "\rЩ4001)1000+1000:500Э1000\n"
                            "\rЩ20:0Э0\n\r,\n"));
  EXPECT_EQ(preview.calls, (std::vector<std::string>{"begin 0 0 1000 1000", "arc 14 1000 1000 500 0 0",
                                                     "arc 14 1000 1000 500 0 90", "arc 16 1000 1000 500 90 180",
                                                     "end"}));
  config.param(Param::coordinate_mode) = 1;
  EXPECT_EQ(draw(), tape_of("\rЩ100\n\rЩ3021:1500Э1000\n\rЩ)-500+0:0Э0\n"
                            "\rЩ)-500+0:-500Э500\n"
                            "\rЩ4001)0+-500:-500Э-500\n"
                            "\rЩ20:-500Э-1000\n\r,\n"));
}

TEST_F(KpaTape, ArcsPastZeroDegrees) {
  Output& out = open_kpa();
  out.draw_arc(1, 14, 1000, 1000, 500, 270, 90);  // through 0: from (1000, 500) to (1000, 1500)
  out.draw_arc(1, 14, 2000, 2000, 100, 90, 90);   // a whole turn from 90 degrees, not "a circle"
  // cos 270° is a little below 0 in doubles: the start's X is truncated to 999.
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ3021:999Э500\n\rЩ)1000+1000:1000Э1500\n"
                              "\rЩ21:2000Э2100\n\rЩ)2000+2000:2000Э2100\n"
                              "\rЩ20:0Э0\n\r,\n"));
  EXPECT_EQ(preview.calls[1], "arc 14 1000 1000 500 270 90");
  EXPECT_EQ(preview.calls[2], "arc 14 2000 2000 100 90 90");
}

// Degrees become radians as (π / 180) × a: a whole turn from 30 degrees about (100, 0) with radius 8
// starts at y = 3.9999999999999996 (written 3) and ends at exactly 4, where π × a / 180 would give
// 3.9999999999999942 (written 3).
TEST_F(KpaTape, RadiansAreTheFactorTimesTheAngle) {
  open_kpa().draw_arc(1, 14, 100, 0, 8, 30, 30);
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ3021:106Э3\n\rЩ)100+0:106Э4\n\rЩ20:0Э0\n\r,\n"));
}

class KpaSlots : public KpaTape {
 protected:
  void SetUp() override {
    KpaTape::SetUp();
    slide[4].size_x = 40;  // aperture 5, drawn for width 20: a 40 × 20 slot
  }
};

TEST_F(KpaSlots, LengthenedOnlyWhenAsked) {
  struct Case {
    int16_t x1, y1, x2, y2;
    const char* lengthened;
  };
  const Case cases[] = {
      {100, 50, 200, 50, "\rЩ5020:90Э50\n\rЩ:210Э50\n"},
      {200, 50, 100, 50, "\rЩ5020:210Э50\n\rЩ:90Э50\n"},
      {60, 300, 60, 100, "\rЩ5020:60Э310\n\rЩ:60Э90\n"},
      {100, 100, 200, 200, "\rЩ5020:92Э92\n\rЩ:207Э207\n"},  // 10 × cos 45° = 7.07 at each end
      {200, 100, 100, 200, "\rЩ5020:207Э92\n\rЩ:92Э207\n"},
  };
  for (const Case& c : cases) {
    config.param(Param::slot_line_extension) = 1;
    open_kpa().draw_line(1, 20, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(closed(), tape_of(std::string("\rЩ100\n") + c.lengthened + "\rЩ20:0Э0\n\r,\n")) << c.x1;
    EXPECT_EQ(preview.calls[1].substr(0, 4), "line");
  }
  config.param(Param::slot_line_extension) = 0;
  open_kpa().draw_line(1, 20, 100, 50, 200, 50);
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ5020:100Э50\n\rЩ:200Э50\n\rЩ20:0Э0\n\r,\n"));
  EXPECT_EQ(log.text, "");
}

TEST_F(KpaSlots, PreviewShowsTheLengthenedLine) {
  config.param(Param::slot_line_extension) = 1;
  open_kpa().draw_line(1, 20, 100, 50, 200, 50);
  closed();
  EXPECT_EQ(preview.calls[1], "line 20 90 50 210 50");
}

TEST_F(KpaSlots, ALengtheningBeyondTheFieldIsRefused) {
  config.param(Param::slot_line_extension) = 1;
  Output& out = open_kpa();
  out.draw_line(1, 20, 5, 50, 100, 50);
  out.draw_line(1, 20, 100, 29995, 100, 29000);
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ5020:5Э50\n\rЩ:100Э50\n"
                              "\rЩ20:100Э29995\n\rЩ:100Э29000\n"
                              "\rЩ20:0Э0\n\r,\n"));
  EXPECT_EQ(log.text, "Не могу удлинить[5]/[50]-[100]/[50], т.к. вышел за макс. пределы\n"
                      "Не могу удлинить[100]/[29995]-[100]/[29000], т.к. вышел за макс. пределы\n"_cp866);
}

// The sides come from the aperture's own entry: aperture 30 is a slot on the second lens (mask 6), while
// aperture 6 of the first lens is round.
TEST_F(KpaSlots, ASecondLensSlotTakesItsOwnSides) {
  slide[4].number = 30;
  config.param(Param::slot_line_extension) = 1;
  open_kpa().draw_line(1, 20, 100, 50, 200, 50);
  EXPECT_EQ(closed(), tape_of("\rЩ200\n\rЩ6020:90Э50\n\rЩ:210Э50\n\rЩ20:0Э0\n\r,\n"));
}

// 25 µm per DBU onto the machine's 10 µm steps: 2.5 steps per DBU, truncated.
TEST_F(KpaTape, RecommendedUnits) {
  config.input_unit_text = "25";
  ktphoto::set_units_from_texts(config);
  open_kpa().draw_line(1, 14, 101, 200, 300, 201);
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ3020:252Э500\n\rЩ:750Э502\n\rЩ20:0Э0\n\r,\n"));
  EXPECT_EQ(log.text, "");

  config.output_unit_text = "1000";
  ktphoto::set_units_from_texts(config);
  open_kpa();
  EXPECT_EQ(log.text, "*** Рекомендуется Out_unit = 10.00 т.к. это шаг станка.\n"_cp866);
}

// The numbers are counts of steps in 32 bits: a conversion is refused only beyond them.
TEST_F(KpaTape, NumbersUpTo32Bits) {
  conversion.scale = 3000000;  // the 1000-DBU window is 3,000,000,000 steps
  config.setting(ktphoto::Setting::plotter_type) = ktphoto::kKpa1200;
  EXPECT_EQ(Output(config, slide, log).check_range(conversion),
            "Plot does not fit the tape: [3e+09] units, at most [2.14748e+09]\n"
            "Give a smaller scale: -s Scale, or at the Scale prompt\n");
  conversion.scale = 2000000;
  EXPECT_EQ(Output(config, slide, log).check_range(conversion), std::nullopt);
  open_kpa().draw_line(1, 14, 0, 0, 1000, 0);
  EXPECT_EQ(closed(), tape_of("\rЩ100\n\rЩ3000:2000000000Э0\n\rЩ20:0\n\r,\n"));
}

TEST_F(KpaTape, LogCopiesTheCommandsWhenAsked) {
  config.param(Param::log_encoding) = 1;
  open_kpa().draw_line(1, 14, 0, 0, 0, 10);
  closed();
  EXPECT_EQ(log.text, "\rЩ100\n\rЩ3000:0Э10\n\rЩ20Э0\n\r,\n"_cp866);
}

TEST_F(KpaTape, HeaderBeforeTheLeader) {
  config.param(Param::tape_header) = 1;
  conversion.output_name = "board.plo";
  dos::set_fake_time(dos::DosDateTime{1992, 12, 21, 11, 24, 16});
  open_kpa();
  const std::string tape = closed();
  TapeState state(config, slide, log);
  state.output_name = "board.plo";
  const std::string header = punch_header(state, "КПА 1200"_cp866, dos::dos_now());
  dos::set_fake_time(std::nullopt);
  EXPECT_EQ(tape, header + zeros(40) + kpa("\r,\n"));
  EXPECT_EQ(log.text, "");
}

TEST_F(KpaTape, TapeErrors) {
  conversion.tape_path = cwd / "missing" / "BOARD.PLO";
  config.setting(ktphoto::Setting::plotter_type) = ktphoto::kKpa1200;
  Output out(config, slide, log);
  EXPECT_EQ(out.open_output(conversion), "Can't open PLO-File [BOARD.PLO]\n");
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  conversion.tape_path = "/dev/full";
  open_kpa().draw_line(1, 10, 0, 0, 5, 5);
  EXPECT_EQ(output->end_pass(), "Can't write PLO-File [BOARD.PLO]\n");
}

}  // namespace
}  // namespace tape
