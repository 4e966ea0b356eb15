#include "pipe/kir.h"

#include <gtest/gtest.h>

#include "dos/codepage.h"

namespace kir {
namespace {

using namespace dos::literals;
using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Version 3, extents (0, 0) .. (10000, 8000), one layer TOP on pen 2.
const Bytes kHeader = {0x4E, 0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x27,
                       0x40, 0x1F, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
                       'T',  'O',  'P',  0x00, 0x00, 0x00, 0x02, 0x01};
const Bytes kLine = {0xA8, 0x80, 0x00, 0x0A, 0x64, 0x00, 0x9C, 0xFF, 0x30, 0x75, 0xD0, 0x8A};

// TEXT at (1000, 2000), orientation 0, the given height and justification, string area `area`.
Bytes text(uint8_t height_lo, uint8_t height_hi, uint8_t j, Bytes area) {
  return cat({{0xA2, 0x80, 0x00, 0x00, 0xE8, 0x03, 0xD0, 0x07, 0x00, height_lo, height_hi, j}, area});
}

struct Converted {
  int status = 0;
  Bytes kir;
  std::string said;  // cp866
};

// Test glyphs: A is one run of four grid letters (three strokes) from the foot up, over and
// down; B the same with a pen lift after the second stroke.
struct TestFonts {
  strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
  strokefont::WidthTable widths{};
  TestFonts() {
    strokefont::set_glyph(glyphs, strokefont::glyph_slot('A'), "BISL");
    strokefont::set_glyph(glyphs, strokefont::glyph_slot('B'), "BIS SLB");
  }
  TestFonts& width(int16_t max_height, int16_t w, int index) {
    widths.entries[static_cast<std::size_t>(index)] = {max_height, w};
    return *this;
  }
};

Converted convert_bytes(const Bytes& plt, const Fonts& fonts) {
  Converted r;
  plot::ByteSource in(plt);
  {
    plot::ByteSink out(r.kir);
    r.status = convert(in, out, fonts, [&](std::string_view s) { r.said += s; });
  }
  return r;
}
Converted convert_bytes(const Bytes& plt, const TestFonts& fonts = TestFonts()) {
  return convert_bytes(plt, Fonts{fonts.glyphs, fonts.widths});
}

const std::string kLayerHeading = "\tИмя слоя        Номер карандаша для рисования\n"_cp866;

TEST(KirNames, BaseNameAndExtension) {
  struct Case {
    const char* arg;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"BOARD", "BOARD.PLT", "BOARD.KIR"},
      {"BOARD.OLD", "BOARD.OLD", "BOARD.KIR"},
      {"A.B.C", "A.B.C", "A.KIR"},
      {"BOARD.", "BOARD.", "BOARD.KIR"},
      {"ABCDEFGHIJKLMNO.PLT", "ABCDEFGHIJKLMNO.PLT", "ABCDEFGHIJKLMNO.KIR"},  // 19 each
  };
  for (const Case& c : cases) {
    const auto n = form_names(c.arg);
    ASSERT_TRUE(n) << c.arg;
    EXPECT_EQ(n->input, c.input);
    EXPECT_EQ(n->output, c.output);
  }
  for (const char* too_long : {"ABCDEFGHIJKLMNOPQR",  // 18-character base
                               "ABCDEFGHIJKLMNOP",    // 16 + ".PLT" = 20
                               "A.PLOTS",             // 6-character extension
                               "A.B.C.D"})
    EXPECT_FALSE(form_names(too_long)) << too_long;
}

TEST(KirCopy, TextFreePlotIsCopiedByteForByte) {
  const Bytes records = cat({
      {0xA9, 0x80, 0x00, 0x02},                                                  // PEN 2
      kLine,                                                                     //
      {0x9E, 0x80, 0x00, 0x05, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00},  // second LINE code
      {0xA6, 0x80, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00},  // RECT
      {0xA7, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00},  // FREC
      {0x7A, 0x80, 0x01, 0x08, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x55, 0xAA, 0x00, 0x00, 0x5A, 0x00},
      {0xA4, 0x80, 0x00, 0x08, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0xA5, 0x80, 0x00, 0x08, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x20, 0x00, 0x10, 0x00, 0x40, 0x00},
      {0xA1, 0x80, 0x07, 0x00, 0xE8, 0x03, 0x18, 0xFC},  // FLASH, first code
      {0x95, 0x80, 0xFF, 0x01, 0xE8, 0x03, 0x18, 0xFC},  // FLASH, second code
      // POLY: a vertex, a contour break, a circle item whose entries look like marks, POLY_END.
      {0xA3, 0x80, 0x09, 0x00, 0x01, 0x00, 0x02, 0x00, 0x7E, 0x80, 0x00, 0x00, 0x7F, 0x80, 0x00,
       0x00, 0x7E, 0x80, 0x00, 0x00, 0x7E, 0x80, 0x34, 0x12, 0x80, 0x80, 0x00, 0x00},
      kLine,
  });
  const Bytes plt = cat({kHeader, records});
  const Converted r = convert_bytes(plt);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.kir, plt);
  EXPECT_EQ(r.said, kLayerHeading + "\tTOP       \t2\n");
}

TEST(KirCopy, TypeWordZeroIsDroppedAndACutRecordStopsTheRunWhereItEnds) {
  const Converted dropped = convert_bytes(cat({kHeader, {0x00, 0x00}, kLine, {0x00, 0x00}}));
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dropped.kir, cat({kHeader, kLine}));

  // A LINE cut after 7 payload bytes is copied as far as it goes and refused; so is a lone byte after
  // a whole LINE, which is no type word.
  const Bytes cut(kLine.begin(), kLine.begin() + 9);
  const Converted line = convert_bytes(cat({kHeader, cut}));
  EXPECT_EQ(line.status, 1);
  EXPECT_EQ(line.kir, cat({kHeader, cut}));
  EXPECT_EQ(line.said, kLayerHeading + "\tTOP       \t2\nInput File ends inside the record TIP[X80a8] at byte 28\n");
  const Converted lone = convert_bytes(cat({kHeader, kLine, {0xA8}}));
  EXPECT_EQ(lone.status, 1);
  EXPECT_EQ(lone.kir, cat({kHeader, kLine}));
  EXPECT_EQ(lone.said, kLayerHeading + "\tTOP       \t2\nInput File ends inside the record TIP[Xa8] at byte 40\n");
}

TEST(KirCopy, HeaderAndTypeErrors) {
  Bytes bad_magic = kHeader;
  bad_magic[1] = 0x81;
  Bytes bad_version = kHeader;
  bad_version[2] = 0x01;
  struct Case {
    const char* what;
    Bytes plt;
    std::string said;
    Bytes kir;
  };
  const Case cases[] = {
      {"wrong magic", bad_magic, "Input File is not PLT-file\n", Bytes(bad_magic.begin(), bad_magic.begin() + 4)},
      {"version 1", bad_version, "Illegal vers. ZAVR not 1.31 or not 2.0 or not 4.50\n",
       Bytes(bad_version.begin(), bad_version.begin() + 4)},
      {"empty file", {}, "Input File ends inside its header, after 0 of its 20 bytes\n", {}},
      {"unknown type word", cat({kHeader, kLine, {0x34, 0x12}, kLine}),
       kLayerHeading + "\tTOP       \t2\n" + "Данный тип примитива в программе неопределен TIP[X1234]\n"_cp866,
       cat({kHeader, kLine})},
      {"the empty type word pipe does not know", cat({kHeader, {0xAA, 0x80}}),
       kLayerHeading + "\tTOP       \t2\n" + "Данный тип примитива в программе неопределен TIP[X80aa]\n"_cp866,
       kHeader},
  };
  for (const Case& c : cases) {
    const Converted r = convert_bytes(c.plt);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.said, c.said) << c.what;
    EXPECT_EQ(r.kir, c.kir) << c.what;
  }
}

TEST(KirCopy, LayerNamesAreListedAsCp866Bytes) {
  // ВЕРХ on pen 3 and a six-letter name on pen 16: %-10s pads the cp866 bytes to ten.
  Bytes plt(kHeader.begin(), kHeader.begin() + 20);
  plt[16] = 2;
  plt = cat({plt, {0x82, 0x85, 0x90, 0x95, 0x00, 0x00, 0x03, 0x01}, {'S', 'I', 'L', 'K', 'T', 'P', 0x10, 0x02}});
  const Converted r = convert_bytes(plt);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.said, kLayerHeading + "\t\x82\x85\x90\x95      \t3\n" + "\tSILKTP    \t16\n");
  EXPECT_EQ(r.kir, plt);
}

TEST(KirCopy, PolyEndsAtItsEndEntryWhateverItsOtherWords) {
  // The attribute word 0x8080 before an entry whose X is 0, and a circle item whose reserved word
  // is 0x8080 before a vertex with X 0: neither is the end entry 80 80 00 00.
  const Bytes poly = {0xA3, 0x80, 0x80, 0x80,                          // attribute 0x8080
                      0x00, 0x00, 0x05, 0x00,                          // vertex (0, 5)
                      0x7F, 0x80, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00,  // CIRCLE_MARK, centre
                      0x30, 0x00, 0x80, 0x80,                          // radius 48, reserved 0x8080
                      0x00, 0x00, 0x07, 0x00,                          // vertex (0, 7)
                      0x80, 0x80, 0x00, 0x00};                         // POLY_END
  const Bytes plt = cat({kHeader, poly, kLine});
  const Converted r = convert_bytes(plt);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.kir, plt);

  // Cut off inside its list, the POLY is copied as far as it goes and refused.
  const Bytes cut = cat({kHeader, Bytes(poly.begin(), poly.begin() + 13)});
  const Converted c = convert_bytes(cut);
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.kir, cut);
  EXPECT_EQ(c.said, kLayerHeading + "\tTOP       \t2\nInput File ends inside the record TIP[X80a3] at byte 28\n");
}

TEST(KirCopy, LayerListingStopsAtACutTable) {
  // Layer count 2, a full GROUND entry (six characters, no NUL) and three bytes of the next.
  Bytes plt(kHeader.begin(), kHeader.begin() + 20);
  plt[16] = 2;
  plt = cat({plt, {'G', 'R', 'O', 'U', 'N', 'D', 0x0C, 0x01}, {'S', 'I', 'L'}});
  const Converted r = convert_bytes(plt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.said, kLayerHeading + "\tGROUND    \t12\nInput File ends inside its layer table, in the entry at byte 28\n");
  EXPECT_EQ(r.kir, plt);
}

// The strokes of A (glyph "BISL") at (1000, 2000) with height 40 (advance 30, width 8):
// (1000,2000)-(1000,2028), (1000,2028)-(1005,2028), (1005,2028)-(1005,2000).
const Bytes kStrokesOfA = {
    0xA8, 0x80, 0x00, 0x08, 0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xEC, 0x07,  // stroke record
    0xA8, 0x80, 0x00, 0x08, 0xE8, 0x03, 0xEC, 0x07, 0xED, 0x03, 0xEC, 0x07,  // stroke record
    0xED, 0x03, 0xEC, 0x07, 0xED, 0x03, 0xD0, 0x07,                          // continuation
};

TEST(KirText, ConnectedStrokesBecomeRecordsThenContinuations) {
  const TestFonts fonts = TestFonts().width(50, 8, 0);
  const Converted a = convert_bytes(cat({kHeader, text(40, 0, 34, {'A', 0, 0, 0}), kLine}), fonts);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.kir, cat({kHeader, kStrokesOfA, kLine}));

  // B: the second run starts where the first ended, so only its first stroke has a record.
  const Converted b = convert_bytes(cat({kHeader, text(40, 0, 34, {'B', 0, 0, 0})}), fonts);
  EXPECT_EQ(b.kir, cat({kHeader,
                        {0xA8, 0x80, 0x00, 0x08, 0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xEC, 0x07,
                         0xA8, 0x80, 0x00, 0x08, 0xE8, 0x03, 0xEC, 0x07, 0xED, 0x03, 0xEC, 0x07,
                         0xA8, 0x80, 0x00, 0x08, 0xED, 0x03, 0xEC, 0x07, 0xED, 0x03, 0xD0, 0x07,
                         0xED, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xD0, 0x07}}));
}

TEST(KirText, OverlineComesFirstAsAStrokeRecord) {
  // "A'" : the apostrophe gives an overline at 40 + 40 / 15 = 42 above the base line, S to E.
  const Converted r = convert_bytes(cat({kHeader, text(40, 0, 34, {'A', '\'', 0, 0})}),
                              TestFonts().width(50, 8, 0));
  EXPECT_EQ(r.kir, cat({kHeader,
                        {0xA8, 0x80, 0x00, 0x08, 0xE8, 0x03, 0xFA, 0x07, 0x06, 0x04, 0xFA, 0x07},
                        kStrokesOfA}));
}

TEST(KirText, WholeTextsInTheBuiltinFont) {
  // "1." with an overline ("1.'"), a quarter turn (R = 1), centred at half height (J = 27),
  // height 40 at (1000, 2000): advance 30, L = 60, d = (0, 1), u = (-1, 0), grid x = column * 5,
  // y = (row - 2) * 4, turned to (-y, x). S = (1020, 1970), E = (1020, 2030); the overline lies
  // 40 + 40 / 15 = 42 along u. "1" is "QcVLf" from S, "." is "LMWVL" from (1020, 2000).
  // Then a FLASH, and "L" ("IBp", R = 0, J = 34) at (1020, 1977): its I is (1020, 2005), where
  // the "." ended, so its first stroke counts as connected and its second is a continuation.
  const Bytes first = {0xA2, 0x80, 0x00, 0x00, 0xE8, 0x03, 0xD0, 0x07, 0x01, 40, 0x00, 27, '1', '.', '\'', 0x00};
  const Bytes flash = {0xA1, 0x80, 0x07, 0x00, 0xE8, 0x03, 0x18, 0xFC};
  const Bytes second = {0xA2, 0x80, 0x00, 0x00, 0xFC, 0x03, 0xB9, 0x07, 0x00, 40, 0x00, 34, 'L', 0x00, 0x00, 0x00};
  const Bytes strokes_of_first = {
      0xA8, 0x80, 0x00, 0x08, 0xD2, 0x03, 0xB2, 0x07, 0xD2, 0x03, 0xEE, 0x07,  // overline (978,1970)-(978,2030)
      0xA8, 0x80, 0x00, 0x08, 0xE8, 0x03, 0xB7, 0x07, 0xE0, 0x03, 0xBC, 0x07,  // Q-c (1000,1975)-(992,1980)
      0xA8, 0x80, 0x00, 0x08, 0xE0, 0x03, 0xBC, 0x07, 0xFC, 0x03, 0xBC, 0x07,  // c-V -(1020,1980)
      0xFC, 0x03, 0xBC, 0x07, 0xFC, 0x03, 0xB7, 0x07,                          // V-L -(1020,1975)
      0xFC, 0x03, 0xB7, 0x07, 0xFC, 0x03, 0xC1, 0x07,                          // L-f -(1020,1985)
      0xA8, 0x80, 0x00, 0x08, 0xFC, 0x03, 0xD5, 0x07, 0xF8, 0x03, 0xD5, 0x07,  // L-M (1020,2005)-(1016,2005)
      0xA8, 0x80, 0x00, 0x08, 0xF8, 0x03, 0xD5, 0x07, 0xF8, 0x03, 0xDA, 0x07,  // M-W -(1016,2010)
      0xF8, 0x03, 0xDA, 0x07, 0xFC, 0x03, 0xDA, 0x07,                          // W-V -(1020,2010)
      0xFC, 0x03, 0xDA, 0x07, 0xFC, 0x03, 0xD5, 0x07,                          // V-L -(1020,2005)
  };
  const Bytes strokes_of_second = {
      0xA8, 0x80, 0x00, 0x08, 0xFC, 0x03, 0xD5, 0x07, 0xFC, 0x03, 0xB9, 0x07,  // I-B -(1020,1977)
      0xFC, 0x03, 0xB9, 0x07, 0x10, 0x04, 0xB9, 0x07,                          // B-p -(1040,1977)
  };
  strokefont::WidthTable widths{};
  widths.entries[0] = {50, 8};
  const Converted r =
      convert_bytes(cat({kHeader, first, flash, second}), Fonts{strokefont::builtin_glyphs(), widths});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.kir, cat({kHeader, strokes_of_first, flash, strokes_of_second}));
}

TEST(KirText, HeightIsAWordBothForLayoutAndWidth) {
  // Height 300 (2C 01): advance 225, grid column 1 at 37, row 9 at 210; width 40 from the table.
  const Converted r = convert_bytes(cat({kHeader, text(0x2C, 0x01, 34, {'A', 0, 0, 0})}),
                              TestFonts().width(50, 8, 0).width(300, 40, 1));
  EXPECT_EQ(r.kir, cat({kHeader,
                        {0xA8, 0x80, 0x00, 0x28, 0xE8, 0x03, 0xD0, 0x07, 0xE8, 0x03, 0xA2, 0x08,
                         0xA8, 0x80, 0x00, 0x28, 0xE8, 0x03, 0xA2, 0x08, 0x0D, 0x04, 0xA2, 0x08,
                         0x0D, 0x04, 0xA2, 0x08, 0x0D, 0x04, 0xD0, 0x07}}));
}

TEST(KirText, EmptyWidthTableGivesWidthZero) {
  const Converted r = convert_bytes(cat({kHeader, text(40, 0, 34, {'A', 0, 0, 0})}));
  Bytes expected = kStrokesOfA;
  expected[3] = expected[15] = 0;
  EXPECT_EQ(r.kir, cat({kHeader, expected}));
}

TEST(KirText, InvalidLayoutLeavesNoTraceAndTheRunGoesOn) {
  const Converted j = convert_bytes(cat({kHeader, kLine, text(40, 0, 20, {'A', 'B', 0, 0}), kLine}));
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.kir, cat({kHeader, kLine, kLine}));
  EXPECT_EQ(j.said, kLayerHeading + "\tTOP       \t2\n" + "Неверен j=[20] строка [AB]\n"_cp866);

  // Orientation 9: mirrored, then R = 5 is invalid; the string shows reversed.
  Bytes bad_r = text(40, 0, 34, {'A', 'B', 0, 0});
  bad_r[8] = 9;
  const Converted r = convert_bytes(cat({kHeader, bad_r, kLine}));
  EXPECT_EQ(r.kir, cat({kHeader, kLine}));
  EXPECT_EQ(r.said, kLayerHeading + "\tTOP       \t2\n" + "Illegal Text R[5] STR[BA]\n");
}

}  // namespace
}  // namespace kir
