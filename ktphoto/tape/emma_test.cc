#include "ktphoto/tape/emma.h"

#include <algorithm>

#include "dos/codepage.h"
#include "ktphoto/tape/tapetest.h"

namespace tape {
namespace {

using namespace dos::literals;
using ktphoto::Param;

class EmmaTape : public test::TapeTest {
 protected:
  // Three strokes that continue one another (the third with another aperture), a zero-length stroke and a
  // drill flash that add nothing, seventeen pad-with-drill flashes at one point and, as the 21st
  // primitive, a stroke from that point.
  void draw_sequence(Output& out) {
    slide[0].light_pad = 5;
    slide[0].light_track = 7;
    slide[0].light_end = 3;
    out.begin_layer(1);
    out.draw_line(1, 10, 1, 2, 3, 2);
    out.draw_line(1, 10, 3, 2, 3, 5);
    out.draw_line(1, 12, 3, 5, 6, 5);
    out.draw_line(1, 10, 6, 5, 6, 5);
    out.flash(1, 33, 7, 7);
    for (int i = 0; i < 17; ++i) out.flash(1, 20, 10, 10);
    out.draw_line(1, 10, 10, 10, 12, 10);
  }
};

TEST_F(EmmaTape, Emma2IsPlainText) {
  draw_sequence(open(ktphoto::kEmma2));
  EXPECT_EQ(close(),
            "R0000M00L05X00100Y00200S22\r\nL07X00300S12\r\nL03S22\r\n"  // positioning, stroke, stroke end
            "L07Y00500S12\r\nL03S22\r\n"                                // continues: no positioning
            "M01L00S22\r\nX00600S12\r\nL00S22\r\n"                       // new aperture: positioning in place
            "M03X01000Y01000S22\r\n"                                     // aperture 20 - 16 - 1
            + times(16, "S22\r\n") +
            "R0001M00L07X01200S12\r\nL03S22\r\n"  // block 1 selects again, the tool is at the start
            "R6000\r\n");
  EXPECT_EQ(log.text, "");
}

TEST_F(EmmaTape, E2IsPunchedWithEvenParity) {
  draw_sequence(open(ktphoto::kE2));
  const std::string tape = close();
  const std::string header = zeros(30) + "R5BOARD" + zeros(1) + "\r\n\r\n\r\n100000/100000\r\n00000/00000\r\nNO\r\n" +
                             zeros(28) + "R5D1     \r\n" + zeros(1);
  EXPECT_EQ(unpunched(tape),
            header +
                "R0004M00L05X00100Y00200S72\r\nL07X00300S12\r\nL03S22\r\n"
                "L07Y00500S12\r\nL03S22\r\n"
                "M01L00S72\r\nX00600S12\r\nL00S22\r\n"
                "M03X01000Y01000S22\r\n" +
                times(16, "S22\r\n") +
                "R0005M00L07X01200S12\r\nL03S22\r\n" + zeros(32) + "R6000\r\n" + zeros(32));
  const std::string trailer = "\xD2\x36\x30\x30\x30\x8D\x0A";
  EXPECT_EQ(tape.substr(tape.size() - 32 - trailer.size(), trailer.size()), trailer);
}

TEST_F(EmmaTape, E30HasModalMotionCodesAndNoLight) {
  draw_sequence(open(ktphoto::kE30));
  EXPECT_EQ(unpunched(close()),
            zeros(15) + "%\r\nC BOARD" + zeros(1) + "\r\n" +
                " R004 I00 S7 X001000 Y002000\r\n S5 X003000\r\n"
                " Y005000\r\n"
                " I01 S7\r\n S5 X006000\r\n"
                " I03 S1 X010000 Y010000\r\n" +
                times(16, "\r\n") + " R005 I00 S5 X012000\r\n" + zeros(32) + "$\r\n" + zeros(32));
}

TEST_F(EmmaTape, E2HeaderNamesTheTapeAndTheShiftedField) {
  struct Case {
    std::string output_name, base;
  };
  const Case cases[] = {{"BOARD.PLO", "BOARD"},
                        {"C:\\TAPES.V1\\BOARD.PLO", "C:\\TAPES"},
                        {"TAPE", "TAPE"},
                        // a longer name is cut at the 19 characters of the header's field
                        {"/home/me/boards/BOARD.PLO", "/home/me/boards/BOA"},
                        {std::string(300, 'N') + ".PLO", std::string(19, 'N')}};
  config.param(Param::field_shift_x) = 10;
  config.param(Param::field_shift_y) = -5;
  conversion.window = {100, 200, 600, 500};
  for (const Case& c : cases) {
    conversion.output_name = c.output_name;
    open(ktphoto::kE2);
    // W = 600 - (100 - 10) + 10, H = 500 - (200 + 5) - 5; the shift itself in hundredths.
    EXPECT_EQ(unpunched(close()), zeros(30) + "R5" + c.base + zeros(1) +
                                      "\r\n\r\n\r\n52000/29000\r\n01000/-00500\r\nNO\r\n" + zeros(28) +
                                      "R5D1     \r\n" + zeros(1) + zeros(32) + "R6000\r\n" + zeros(32));
    EXPECT_EQ(output->window().xmin, 90);
    EXPECT_EQ(output->window().ymin, 205);
  }
}

// The header's base name may hold cp866 letters: bit 7 is already set there and stays set whatever the
// parity of bits 0..6 (П 8F, Л 8B, А 80, Т 92).
TEST_F(EmmaTape, PunchingKeepsBitSevenOfCp866Letters) {
  conversion.output_name = "ПЛАТА.PLO"_cp866;
  config.param(Param::log_encoding) = 1;
  open(ktphoto::kE30);
  EXPECT_EQ(close(), zeros(15) + "\xA5\x8D\x0A\xC3\xA0" "\x8F\x8B\x80\x92\x80" + zeros(1) + "\x8D\x0A" +
                         zeros(32) + "$\x8D\x0A" + zeros(32));
  EXPECT_EQ(log.text, "%\r\nC ПЛАТА\r\n$\r\n"_cp866);
}

// A stroke takes its light levels from the entry at position aperture - 1, not from the entry that has the
// aperture's number; a flash takes light_pad from its own entry.
TEST_F(EmmaTape, LightLevelsComeFromTheSlidePosition) {
  slide[0].number = 3;  // the 10-DBU line aperture, numbered 3
  slide[0].light_pad = 1;
  slide[0].light_track = 2;
  slide[0].light_end = 4;
  slide[2].light_pad = 11;  // position 2: the 14-DBU line aperture
  slide[2].light_track = 12;
  slide[2].light_end = 13;
  slide[16].light_pad = 9;  // pad number 1
  Output& out = open(ktphoto::kEmma2);
  out.draw_line(1, 10, 0, 1, 1, 1);
  out.flash(1, 1, 1, 1);
  EXPECT_EQ(close(), "R0000M02L11Y00100S22\r\nL12X00100S12\r\nL13S22\r\nM00L09S22\r\nR6000\r\n");
}

// A new layer changes nothing on these tapes: blocks go on counting, and aperture, motion code and tool
// position stay known.
TEST_F(EmmaTape, LayersContinueTheBlocksAndTheTool) {
  Output& out = open(ktphoto::kE30);
  out.begin_layer(1);
  for (int i = 0; i < 19; ++i) out.flash(1, 20, 1, 1);
  out.begin_layer(2);
  out.flash(2, 20, 1, 2);
  out.begin_layer(3);
  out.flash(3, 20, 1, 2);
  EXPECT_EQ(unpunched(close()), zeros(15) + "%\r\nC BOARD" + zeros(1) + "\r\n" +
                                    " R004 I03 S1 X001000 Y001000\r\n" + times(18, "\r\n") + " Y002000\r\n" +
                                    " R005 I03 S1\r\n" + zeros(32) + "$\r\n" + zeros(32));
}

TEST_F(EmmaTape, InchDbuOnAMillimetreTape) {
  config.input_unit_text = "25.4";
  ktphoto::set_units_from_texts(config);
  open(ktphoto::kE2).flash(1, 20, 100, 0);
  const std::string text = unpunched(close());
  EXPECT_EQ(text.substr(text.find("R0004"), 22), "R0004M03L00X00254S22\r\n");  // 100 × 0.0254 × 100
  EXPECT_EQ(log.text, "");
}

TEST_F(EmmaTape, EveryModelRecommendsMillimetres) {
  config.output_unit_text = "25.0";
  ktphoto::set_units_from_texts(config);
  for (int16_t type : {ktphoto::kEmma2, ktphoto::kE2, ktphoto::kE30}) {
    log.text.clear();
    open(type);
    EXPECT_EQ(log.text, "*** Рекомендуется Out_unit = 1000.00 т.к. отсчет в мм.\n"_cp866) << type;
  }
}

TEST_F(EmmaTape, PadOffsets) {
  struct Case {
    int16_t number, pad_drill_shift, pad_shift;
    std::string aperture;
  };
  const Case cases[] = {
      {20, 16, 0, "M03"},  // pad with drill
      {5, 16, 2, "M02"},   // pad
      {5, 16, 0, "M04"},
  };
  for (const Case& c : cases) {
    config.param(Param::pad_drill_shift) = c.pad_drill_shift;
    config.param(Param::pad_shift) = c.pad_shift;
    open(ktphoto::kEmma2).flash(1, c.number, 1, 1);
    EXPECT_EQ(close(), "R0000" + c.aperture + "L00X00100Y00100S22\r\nR6000\r\n") << c.number;
  }
}

TEST_F(EmmaTape, LogCopiesThePunchedTextsWhenAsked) {
  config.param(Param::log_encoding) = 1;
  open(ktphoto::kE2).draw_line(1, 10, 0, 0, 0, 1);
  close();
  EXPECT_EQ(log.text, "R5BOARD\r\n\r\n\r\n100000/100000\r\n00000/00000\r\nNO\r\nR5D1     \r\n"
                      "R0004M00L00Y00100S12\r\nL00S22\r\nR6000\r\n");

  log.text.clear();
  open(ktphoto::kEmma2).draw_line(1, 10, 0, 0, 0, 1);
  close();
  EXPECT_EQ(log.text, "");  // the plain text tape is never copied
}

TEST_F(EmmaTape, DrillLayerWritesNothing) {
  conversion.drill_layer = 4;
  for (int16_t type : {ktphoto::kEmma2, ktphoto::kE2, ktphoto::kE30}) {
    Output& out = open(type);
    out.draw_line(4, 10, 0, 0, 5, 5);
    out.flash(4, 20, 5, 5);
    out.draw_arc(4, 10, 100, 100, 50, 0, 0);
    const std::string tape = close();
    open(type);
    EXPECT_EQ(tape, close()) << type;  // as an empty tape
  }
  EXPECT_EQ(preview.calls.back(), "end");
  EXPECT_EQ(preview.calls.size(), 12u);  // begin and end of each tape, nothing drawn
}

TEST_F(EmmaTape, ApertureOutsideTheSlideGetsNoLightLevels) {
  slide[0].number = 100;  // the slide's first line aperture has no entry at position 99
  Output& out = open(ktphoto::kEmma2);
  out.draw_line(1, 10, 0, 0, 1, 0);
  out.draw_line(1, 10, 1, 0, 2, 0);
  EXPECT_EQ(close(), "R0000M99L00X00100S12\r\nL00S22\r\nX00200S12\r\nL00S22\r\nR6000\r\n");
  EXPECT_EQ(log.text, "Apperture [100] вне таблицы слайда, уровень света 0.\n"_cp866);  // once
}

TEST_F(EmmaTape, LongTapesKeepCountingBlocks) {
  Output& out = open(ktphoto::kEmma2);
  for (int i = 0; i < 32781; ++i) out.flash(1, 20, 0, 0);
  // Every block selects aperture and light again; the tape is many times the size of any write buffer.
  std::string expected;
  for (int block = 0; block <= 1639; ++block) {
    const std::string n = std::to_string(block);
    expected += "R0" + std::string(n.size() < 3 ? 3 - n.size() : 0, '0') + n + "M03L00S22\r\n";
    if (block < 1639) expected += times(19, "S22\r\n");
  }
  expected += "R6000\r\n";
  const std::string tape = close();
  EXPECT_EQ(tape.size(), expected.size());
  EXPECT_TRUE(tape == expected) << "first difference at byte "
                                << std::mismatch(tape.begin(), tape.end(), expected.begin(), expected.end()).first - tape.begin();
  EXPECT_EQ(tape.substr(tape.size() - 24), "R01639M03L00S22\r\nR6000\r\n");
}

// Negative numbers in every field: a negative scale for the coordinates, a pad shift past the aperture,
// negative light levels and speed. EMMA-2 counts the minus sign into a field's width, E-2 and E-30 put it
// before the digits.
TEST_F(EmmaTape, NegativeNumbersKeepTheFieldWidths) {
  conversion.scale = -1;
  config.param(Param::pad_shift) = 7;
  config.param(Param::drawing_speed) = -7;
  for (int i = 0; i < ktphoto::kSlideEntries; ++i) slide.entries[static_cast<size_t>(i)].light_pad = -4;
  slide[0].light_track = -6;
  slide[0].light_end = -5;
  const auto draw = [this](int16_t type) {
    Output& out = open(type);
    out.flash(1, 5, 3, 1);            // aperture 5 - 7, written less one
    out.draw_line(1, 10, 3, 1, 4, 1);  // from where the tool is: no positioning
    return type == ktphoto::kEmma2 ? close() : unpunched(close());
  };
  EXPECT_EQ(draw(ktphoto::kEmma2),
            "R0000M-3L-4X-0300Y-0100S2-7\r\n"
            "M00L-6X-0400S1-7\r\nL-5S2-7\r\n"
            "R6000\r\n");
  EXPECT_EQ(draw(ktphoto::kE2), zeros(30) + "R5BOARD" + zeros(1) + "\r\n\r\n\r\n-100000/-100000\r\n00000/00000\r\nNO\r\n" +
                                    zeros(28) + "R5D1     \r\n" + zeros(1) +
                                    "R0004M-03L-04X-00300Y-00100S2-7\r\n"
                                    "M00L-06X-00400S1-7\r\nL-05S2-7\r\n" +
                                    zeros(32) + "R6000\r\n" + zeros(32));
  EXPECT_EQ(draw(ktphoto::kE30), zeros(15) + "%\r\nC BOARD" + zeros(1) + "\r\n" +
                                     " R004 I-03 S1 X-003000 Y-001000\r\n"
                                     " I00 S5 X-004000\r\n" +
                                     zeros(32) + "$\r\n" + zeros(32));
}

TEST_F(EmmaTape, PreviewSeesWhatIsWritten) {
  config.param(Param::field_shift_x) = 10;
  Output& out = open(ktphoto::kE2);
  out.draw_line(1, 12, 1, 2, 3, 4);
  out.draw_line(1, 12, 3, 4, 3, 4);
  out.flash(1, 17, -1, 2);  // shown as 65535
  out.flash(1, 33, 5, 5);
  close();
  EXPECT_EQ(preview.calls,
            (std::vector<std::string>{"begin -10 0 1000 1000", "line 12 1 2 3 4", "flash 32 65535 2", "end"}));
}

}  // namespace
}  // namespace tape
