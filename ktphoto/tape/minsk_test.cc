#include "ktphoto/tape/minsk.h"

#include "dos/clock.h"
#include "dos/codepage.h"
#include "ktphoto/tape/lettering.h"
#include "ktphoto/tape/tapetest.h"

namespace tape {
namespace {

using namespace dos::literals;
using ktphoto::Param;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Text commands as punched: every character with odd parity, each command followed by a blank 0x80.
std::string text(std::initializer_list<std::string> commands) {
  std::string out;
  for (const std::string& c : commands) {
    for (char ch : c) out += static_cast<char>(std::popcount(unsigned{static_cast<uint8_t>(ch)}) % 2 ? ch : ch | 0x80);
    out += '\x80';
  }
  return out;
}

std::string blanks(size_t n) { return std::string(n, '\x80'); }

class MinskTape : public test::TapeTest {
 protected:
  // 25 µm per DBU onto micrometres: one DBU is 25 output units, on the grid.
  void SetUp() override {
    TapeTest::SetUp();
    config.input_unit_text = "25";
    ktphoto::set_units_from_texts(config);
  }
  Output& open_minsk() { return open(ktphoto::kMinsk); }
  void incremental() { config.param(Param::coordinate_mode) = 1; }
  void binary() { config.param(Param::command_set) = 1; }
  static std::string leader() { return blanks(300); }
  static std::string text_leader() { return leader() + text({"D02*"}); }
};

TEST(Round25, ToTheNearestMultiple) {
  struct Case {
    int32_t v, rounded;
  };
  const Case cases[] = {{37, 25},   {38, 50},   {50, 50},   {12, 0},    {13, 25},
                        {0, 0},     {-37, -25}, {-38, -25}, {-12, 0},  // negative values toward 0
                        {INT32_MAX, 2147483625}};
  for (const Case& c : cases) EXPECT_EQ(round25(c.v), c.rounded) << c.v;
}

TEST_F(MinskTape, TextLeaderAndTrailerByteForByte) {
  open_minsk();
  EXPECT_EQ(close(), blanks(300) + bytes({0xC4, 0xB0, 0x32, 0x2A, 0x80}) +  // D02*
                         bytes({0xB0, 0x52, 0xB5, 0x2A, 0x80}) +              // 0R5*
                         bytes({0xB0, 0x52, 0xB9, 0x2A, 0x80}) +              // 0R9*
                         bytes({0xCD, 0xB0, 0xB0, 0x2A, 0x80}));              // M00*
  EXPECT_EQ(log.text, "D02*0R5*0R9*M00*");  // the texts are always copied
}

TEST_F(MinskTape, FlashFromTheOrigin) {
  incremental();
  open_minsk().flash(1, 3, 40, 40);
  EXPECT_EQ(close(), text_leader() + text({"1000R1*", "3R10*", "M10*", "0R5*", "3R9*", "M00*"}));
}

// 25 µm per DBU: DBU 40 is 1000 µm, DBU 41 is 1025 (on the grid already).
TEST_F(MinskTape, DbuOntoTheGrid) {
  open_minsk().flash(1, 3, 40, 41);
  EXPECT_EQ(close(), text_leader() + text({"1000R8*", "1025R2*", "3R10*", "M10*", "0R5*", "0R9*", "M00*"}));
}

TEST_F(MinskTape, AbsoluteDiagonalsAreAsLongAsTheirTargetX) {
  Output& out = open_minsk();
  out.flash(1, 3, 20, 0);   // (500, 0)
  out.flash(1, 3, 60, 40);  // (1500, 1000): one diagonal motion
  out.flash(1, 3, 61, 80);  // (1525, 2000): X, then Y
  EXPECT_EQ(close(), text_leader() + text({"500R8*", "3R10*", "M10*", "1500R1*", "M10*", "1525R8*", "2000R2*", "M10*",
                                           "0R5*", "0R9*", "M00*"}));
}

TEST_F(MinskTape, ApertureValuesInIncrementalMode) {
  incremental();
  Output& out = open_minsk();
  out.flash(1, 3, 0, 0);
  out.flash(1, 5, 0, 0);
  out.flash(1, 2, 0, 0);
  EXPECT_EQ(close(), text_leader() + text({"3R10*", "M10*", "2R10*", "M10*", "3R9*", "M10*", "0R5*", "2R9*", "M00*"}));
}

// An oblique line is a diagonal piece to its knee and an axis-parallel piece from there.
TEST_F(MinskTape, ObliqueLinesAreSplitAtTheKnee) {
  const auto draw = [this] {
    open_minsk().draw_line(1, 14, 0, 0, 120, 40);  // (0, 0) - (3000, 1000)
    return close();
  };
  EXPECT_EQ(draw(), text_leader() + text({"3R10*", "D01*", "1000R1*", "3000R8*", "D02*", "0R5*", "0R9*", "M00*"}));
  EXPECT_EQ(preview.calls, (std::vector<std::string>{"begin 0 0 1000 1000", "line 14 0 0 40 40", "line 14 40 40 120 40",
                                                     "end"}));
  incremental();
  EXPECT_EQ(draw(), text_leader() + text({"3R10*", "D01*", "1000R1*", "2000R8*", "D02*", "0R5*", "3R9*", "M00*"}));
}

// At 25.4 µm per DBU the knee (8450, 8450) is no DBU point: going back to DBU would give 332 and a knee
// off the diagonal again, for ever. The pieces are split on the grid.
TEST_F(MinskTape, InchDbuSplitOnTheGrid) {
  config.input_unit_text = "25.4";
  ktphoto::set_units_from_texts(config);
  open_minsk().draw_line(1, 14, 0, 0, 1000, 333);  // (0, 0) - (25400, 8450)
  EXPECT_EQ(close(), text_leader() + text({"3R10*", "D01*", "8450R1*", "25400R8*", "D02*", "0R5*", "0R9*", "M00*"}));
  EXPECT_EQ(preview.calls[1], "line 14 0 0 332 332");
  EXPECT_EQ(preview.calls[2], "line 14 332 332 1000 333");
  EXPECT_EQ(log.text.find("Error"), std::string::npos);
}

TEST_F(MinskTape, OddScalesEndToo) {
  for (double scale : {0.873, 1.5, 0.1234}) {
    conversion.scale = scale;
    Output& out = open_minsk();
    for (int i = 0; i < 200; ++i)
      out.draw_line(1, 14, static_cast<int16_t>(i * 37 % 3000), static_cast<int16_t>(i * 91 % 3000),
                    static_cast<int16_t>(i * 53 % 3000), static_cast<int16_t>(i * 17 % 3000));
    close();
    // Every line became at most one diagonal and one axis-parallel stroke.
    EXPECT_LE(preview.calls.size(), 2u + 400u) << scale;
    preview.calls.clear();
  }
}

// The light: a positioning along one axis is preceded by D02* (even when the light is off), a diagonal
// one by D02* when the light is on, and a stroke that continues from the head keeps the light as it is.
TEST_F(MinskTape, LightCommands) {
  Output& out = open_minsk();
  out.draw_line(1, 14, 0, 40, 40, 40);      // positioning along Y
  out.draw_line(1, 14, 40, 40, 40, 80);     // continues: light stays on
  out.draw_line(1, 14, 40, 120, 80, 120);   // along Y again
  out.draw_line(1, 14, 120, 160, 160, 160);  // a diagonal positioning
  EXPECT_EQ(close(), text_leader() + text({"D02*", "3R10*", "1000R2*", "D01*", "1000R8*",  //
                                           "2000R2*",                                       //
                                           "D02*", "3000R2*", "D01*", "2000R8*",            //
                                           "D02*", "3000R1*", "D01*", "4000R8*",            //
                                           "D02*", "0R5*", "0R9*", "M00*"}));
}

// A stroke that starts at a flash switches the light on, with or without an aperture change.
TEST_F(MinskTape, AStrokeFromAFlashSwitchesTheLightOn) {
  struct Case {
    int16_t flash_aperture;
    std::vector<std::string> between;
  };
  const Case cases[] = {
      {3, {"M10*", "2R9*", "D01*"}},  // the stroke's aperture 2 is selected after the flash
      {2, {"M10*", "D01*"}},
  };
  for (const Case& c : cases) {
    Output& out = open_minsk();
    out.flash(1, c.flash_aperture, 40, 40);
    out.draw_line(1, 12, 40, 40, 80, 40);
    std::string expected = text_leader() + text({"1000R1*", std::to_string(c.flash_aperture) + "R10*"});
    for (const std::string& t : c.between) expected += text({t});
    EXPECT_EQ(close(), expected + text({"2000R8*", "D02*", "0R5*", "0R9*", "M00*"})) << c.flash_aperture;
  }
}

// A line that rounds to a point still moves the head there.
TEST_F(MinskTape, ZeroLengthLinesPositionTheHead) {
  open_minsk().draw_line(1, 14, 40, 40, 40, 40);
  EXPECT_EQ(close(), text_leader() + text({"3R10*", "1000R1*", "0R5*", "0R9*", "M00*"}));
  EXPECT_EQ(preview.calls[1], "line 14 40 40 40 40");
}

TEST_F(MinskTape, BinaryRecords) {
  binary();
  open_minsk().flash(1, 3, 40, 0);
  EXPECT_EQ(close(), leader() +
                         bytes({0x80, 0x80, 0x01, 0x80, 0x80, 0x80, 0x98, 0x10, 0x89, 0x80, 0x80}) +  // 1000 to +X
                         bytes({0x80, 0x80, 0x04, 0x85, 0x80, 0x80, 0x1A, 0x10, 0x0B, 0x80, 0x80}) +  // 3 × 1500 up
                         bytes({0x04, 0x80, 0x80, 0x80, 0x9B, 0x10, 0x8F, 0x80, 0x80}) +              // flash
                         bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x94, 0x10, 0x04, 0x80, 0x80}) +  // to X 0, -X
                         bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x19, 0x10, 0x89, 0x80, 0x80}) +  // aperture 0
                         bytes({0x80, 0x80, 0x80, 0x80, 0x1F, 0x80, 0x80}));
  EXPECT_EQ(log.text, "");  // records are not copied
}

TEST_F(MinskTape, BinaryIncrementalAndExposingRecords) {
  binary();
  incremental();
  Output& out = open_minsk();
  out.flash(1, 3, 40, 40);
  out.draw_line(1, 14, 40, 40, 80, 40);
  EXPECT_EQ(close(), leader() +
                         bytes({0x80, 0x80, 0x01, 0x80, 0x80, 0x80, 0x91, 0x10, 0x80, 0x80, 0x80}) +  // 1000 +X+Y
                         bytes({0x80, 0x80, 0x04, 0x85, 0x80, 0x80, 0x1A, 0x10, 0x0B, 0x80, 0x80}) +
                         bytes({0x04, 0x80, 0x80, 0x80, 0x9B, 0x10, 0x8F, 0x80, 0x80}) +
                         bytes({0x80, 0x80, 0x01, 0x80, 0x80, 0x80, 0x9B, 0x98, 0x10, 0x92, 0x80, 0x80}) +  // exposing
                         bytes({0x80, 0x80, 0x02, 0x80, 0x80, 0x80, 0x94, 0x10, 0x86, 0x80, 0x80}) +  // 2000 -X
                         bytes({0x80, 0x80, 0x01, 0x80, 0x80, 0x80, 0x16, 0x10, 0x07, 0x80, 0x80}) +  // 1000 -Y
                         bytes({0x80, 0x80, 0x04, 0x85, 0x80, 0x80, 0x19, 0x10, 0x08, 0x80, 0x80}) +  // 3 down
                         bytes({0x80, 0x80, 0x80, 0x80, 0x1F, 0x80, 0x80}));
}

TEST_F(MinskTape, BinaryMotionChecksAndSixDigitFields) {
  binary();
  slide[52] = slide[16];
  slide[52].number = 700;
  Output& out = open_minsk();
  out.flash(1, 700, 24001, 0);  // 600025 µm; aperture value 1050000
  const std::string tape = close();
  EXPECT_EQ(tape.substr(300, 22), bytes({0x86, 0x80, 0x80, 0x80, 0x02, 0x85, 0x98, 0x10, 0x89, 0x80, 0x80}) +
                                      bytes({0x80, 0x85, 0x80, 0x80, 0x80, 0x80, 0x1A, 0x10, 0x8F, 0x80, 0x80}));
  EXPECT_EQ(log.text, "*** Error:Превышен максимальный размер перемещения [600025]\n"
                      "*** Error:Значение [1050000] не помещается в 6 цифр, записано [050000]\n"_cp866);
}

// A negative scale gives negative absolute lengths: the sign has no code in either coding.
TEST_F(MinskTape, NegativeLengthsAreReported) {
  conversion.scale = -1;
  open_minsk().flash(1, 3, 40, 0);
  EXPECT_EQ(close(), text_leader() + text({"1000R4*", "3R10*", "M10*", "0R5*", "0R9*", "M00*"}));
  EXPECT_EQ(log.text, "D02*-1000R4**** Error: Команда [-1000R4*]. Неизвестный символ [-]\n3R10*M10*0R5*0R9*M00*"_cp866);

  binary();
  log.text.clear();
  open_minsk().flash(1, 3, 40, 0);
  close();
  EXPECT_EQ(log.text, "Conv_2010: Несанкционированный байт[-]\n"_cp866);
}

TEST_F(MinskTape, DrillAndLineAperturesAreNotFlashed) {
  conversion.drill_layer = 4;
  Output& out = open_minsk();
  out.flash(1, 33, 40, 40);
  out.flash(4, 3, 40, 40);
  out.draw_line(4, 14, 0, 0, 40, 40);
  EXPECT_EQ(close(), text_leader() + text({"0R5*", "0R9*", "M00*"}));
}

// The output layer never flashes a line aperture (its flash entries are pads); the writer skips one too.
TEST_F(MinskTape, ALineApertureIsNotFlashed) {
  TapeState state(config, slide, log);
  state.output_name = conversion.output_name;
  state.tape_path = conversion.tape_path;
  state.scale = 0.025;
  MinskWriter writer(state);
  ASSERT_EQ(writer.open(), std::nullopt);
  ASSERT_EQ(slide[0].kind, ktphoto::kLine);
  writer.flash(1, 0, slide[0].number, 40, 40);
  writer.close();
  ASSERT_TRUE(state.out.close());
  EXPECT_EQ(read_file(conversion.tape_path), text_leader() + text({"0R5*", "0R9*", "M00*"}));
}

TEST_F(MinskTape, RecommendedUnits) {
  config.input_unit_text = "25.4";
  ktphoto::set_units_from_texts(config);
  open_minsk().flash(1, 3, 123, 50);  // 3124.2 and 1270 µm: 3125 and 1275 on the grid
  EXPECT_EQ(close(), text_leader() + text({"3125R8*", "1275R2*", "3R10*", "M10*", "0R5*", "0R9*", "M00*"}));
  EXPECT_EQ(log.text.find("***"), std::string::npos);

  config.output_unit_text = "25";
  ktphoto::set_units_from_texts(config);
  log.text.clear();
  open_minsk();
  EXPECT_EQ(log.text, "*** Рекомендуется Out_unit = 1000.00 т.к. значения отсчитываются в mm.\nD02*"_cp866);
}

TEST_F(MinskTape, HeaderBeforeTheLeader) {
  config.param(Param::tape_header) = 1;
  dos::set_fake_time(dos::DosDateTime{2026, 12, 25, 6, 0, 0});
  open_minsk();
  const std::string tape = close();
  TapeState state(config, slide, log);
  state.output_name = conversion.output_name;
  const std::string header = punch_header(state, "МИНСК"_cp866, dos::dos_now());
  dos::set_fake_time(std::nullopt);
  EXPECT_EQ(tape.substr(0, header.size()), header);
  EXPECT_EQ(tape.substr(header.size()), text_leader() + text({"0R5*", "0R9*", "M00*"}));
}

TEST_F(MinskTape, ArcsArriveAsChords) {
  open_minsk().draw_arc(1, 14, 400, 400, 40, 0, 90);
  close();
  // Nine chords, split at their knees: the first, from (440, 400) to (439, 406), is (11000, 10000) to
  // (10975, 10150) on the tape, with its knee at (10975, 10025).
  EXPECT_GE(preview.calls.size(), 2u + 9u);
  EXPECT_LE(preview.calls.size(), 2u + 18u);
  EXPECT_EQ(preview.calls[1], "line 14 440 400 439 401");
  EXPECT_EQ(preview.calls[2], "line 14 439 401 439 406");
}

}  // namespace
}  // namespace tape
