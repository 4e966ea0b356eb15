// Glyph rendering, character conversion, width look-up and the layout of TEXT records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/codepage.h"
#include "strokefont/strokefont.h"

namespace strokefont {
namespace {

using namespace dos::literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A stroke as the tests write it: from, to, and the two flags.
struct S {
  int x1, y1, x2, y2;
  bool starts_run = false;
  bool overline = false;
  bool operator==(const S&) const = default;
};
void PrintTo(const S& s, std::ostream* os) {
  *os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")" << (s.starts_run ? " run" : "")
      << (s.overline ? " overline" : "");
}

struct Recorder {
  std::vector<S> strokes;
  LineOutput output() {
    return [this](const Stroke& s) {
      strokes.push_back({s.from.x, s.from.y, s.to.x, s.to.y, s.starts_run, s.overline});
    };
  }
};

std::vector<S> glyph_strokes(const GlyphTable& glyphs, std::string_view text, bool mirrored, int advance,
                             int height, Point& at, int cos10 = 10, int sin10 = 0) {
  Recorder rec;
  draw_glyphs(glyphs, mirrored, text, advance, height, at, cos10, sin10, rec.output());
  return rec.strokes;
}

TEST(GridPoint, PositionsOnTheGrid) {
  struct Case {
    char letter;
    int advance, height;
    int x, y;
  };
  const Case cases[] = {
      {'B', 50, 70, 0, 0},     // column 0, row 2: the base line
      {'G', 50, 70, 0, 35},    // row 7
      {'I', 50, 70, 0, 49},    // row 9, the top of capitals: 0.7 H
      {'A', 50, 70, 0, -7},    // row 1, below the base line
      {'@', 50, 70, 0, -14},   // row 0
      {'S', 50, 70, 8, 49},    // column 1: 50 / 6 truncated
      {'Z', 50, 70, 16, 28},   // index 26: column 2, row 6
      {'a', 50, 70, 16, 35},   // index 27: column 2, row 7
      {'p', 50, 70, 33, 0},    // column 4: 200 / 6
      {'z', 50, 70, 41, 0},    // index 52: column 5, row 2
      {'@', 50, 7, 0, -1},     // -14 / 10 truncates towards zero
      {'x', 60, 100, 50, -20}, // column 5, row 0
  };
  for (const Case& c : cases) {
    const std::optional<Point> p = grid_point(c.letter, c.advance, c.height);
    ASSERT_TRUE(p.has_value()) << c.letter;
    EXPECT_EQ(*p, (Point{c.x, c.y})) << c.letter;
  }
  for (const char other : {' ', '[', '`', '{', '0', '?', '\0'}) {
    EXPECT_FALSE(grid_point(other, 50, 70).has_value()) << int(other);
  }
}

TEST(GlyphSlots, CodesReachTheirSlots) {
  EXPECT_EQ(glyph_slot(0x20), 0);
  EXPECT_EQ(glyph_slot(0x7F), 95);
  EXPECT_EQ(glyph_slot(0xA0), 64);  // 0xA0-0xBF share the slots of 0x60-0x7F
  EXPECT_EQ(glyph_slot(0xBF), 95);
  EXPECT_EQ(glyph_slot(0xC0), 96);
  EXPECT_EQ(glyph_slot(0xFF), 159);
  for (const int empty : {0x00, 0x1B, 0x1F, 0x80, 0x9F}) EXPECT_EQ(glyph_slot(empty), -1) << empty;
  EXPECT_EQ(glyph_text(builtin_glyphs(), 0x1B), "");
}

TEST(GlyphSlots, BuiltinRowsAsGiven) {
  const GlyphTable& g = builtin_glyphs();
  EXPECT_EQ(glyph_text(g, ' '), "");
  EXPECT_EQ(glyph_text(g, '.'), "LMWVL");
  EXPECT_EQ(glyph_text(g, '0'), "CHSmvqfLC Bw");
  EXPECT_EQ(glyph_text(g, '1'), "QcVLf");
  EXPECT_EQ(glyph_text(g, 'A'), "BGSmup Es");
  EXPECT_EQ(glyph_text(g, 'H'), "BI Ft wp");
  EXPECT_EQ(glyph_text(g, 'L'), "IBp");
  EXPECT_EQ(glyph_text(g, 'T'), "Iw cV");
  EXPECT_EQ(glyph_text(g, 'g'), "pLCEPtodJ");
  EXPECT_EQ(glyph_text(g, 'p'), "@FjsqfLC");
  EXPECT_EQ(glyph_text(g, 0x7F), "BIwpBqDsFuHw");
  EXPECT_EQ(glyph_text(g, 0xE0), "IB EORcmvqfVMO");  // Ю
  EXPECT_EQ(glyph_text(g, 0xE1), "BDcwp Dr");        // А
  EXPECT_EQ(glyph_text(g, 0xEC), "BDcwp");           // Л
}

TEST(GlyphSlots, EveryBuiltinGlyphButTheSpaceDraws) {
  for (int code = 0x21; code <= 0xFF; ++code) {
    if (glyph_slot(static_cast<unsigned char>(code)) < 0) continue;
    const std::string_view text = glyph_text(builtin_glyphs(), static_cast<unsigned char>(code));
    int grid_letters = 0;
    for (const char c : text) {
      if (c != ' ') {
        EXPECT_TRUE(grid_point(c, 6, 10).has_value()) << "code " << code << " letter " << c;
        ++grid_letters;
      }
    }
    EXPECT_GE(grid_letters, 2) << "code " << code;
  }
}

TEST(ToKoi8, CyrillicLettersKeepTheirLetter) {
  // cp866 runs а..п at 0xA0, р..я at 0xE0, the capitals at 0x80; the font's slots follow the KOI-8 order.
  const std::u32string cp866_order = U"абвгдежзийклмнопрстуфхцчшщъыьэюя";
  const std::u32string koi8_order = U"юабцдефгхийклмнопярстужвьызшэщчъ";
  for (std::size_t i = 0; i < cp866_order.size(); ++i) {
    const unsigned char small = static_cast<unsigned char>(i < 16 ? 0xA0 + i : 0xE0 + i - 16);
    const unsigned char capital = static_cast<unsigned char>(0x80 + i);
    const char32_t letter = cp866_order[i];
    const unsigned char koi8 =
        letter == U'ъ' ? '\'' : static_cast<unsigned char>(0xC0 + koi8_order.find(letter));
    EXPECT_EQ(to_koi8(small), koi8) << i;
    EXPECT_EQ(to_koi8(capital), letter == U'ъ' ? '\'' : koi8 + 0x20) << i;
  }
}

TEST(ToKoi8, OtherCodes) {
  EXPECT_EQ(to_koi8('A'), 'A');
  EXPECT_EQ(to_koi8(0x00), 0x00);
  EXPECT_EQ(to_koi8(0x7F), 0x7F);
  for (const int none : {0xB0, 0xC5, 0xDF, 0xF0, 0xF1, 0xF8, 0xFF}) EXPECT_EQ(to_koi8(none), 0x1B) << none;
  // TEXT records: 0xB0-0xDF are the basic Cyrillic code's А..п and convert like cp866.
  EXPECT_EQ(text_char_to_koi8(0xB0), 0xE1);  // А
  EXPECT_EQ(text_char_to_koi8(0xDF), 0xD0);  // п
  EXPECT_EQ(text_char_to_koi8(0xCA), '\'');  // Ъ
  EXPECT_EQ(text_char_to_koi8(0xE0), 0xD2);  // р, not moved
  EXPECT_EQ(text_char_to_koi8(0xF0), 0x1B);  // Ё
}

TEST(WidthForHeight, BuiltinTable) {
  const WidthTable t = builtin_width_table();
  const std::pair<int, int> cases[] = {{0, 10},   {60, 10},  {61, 10},  {100, 12}, {101, 16},
                                       {160, 20}, {200, 24}, {240, 32}, {241, 0}};
  for (const auto& [height, width] : cases) EXPECT_EQ(width_for_height(t, height), width) << height;
  EXPECT_EQ(width_for_height(WidthTable{}, 10), 0);
}

TEST(WidthForHeight, EndsAtAZeroAndAfter99Entries) {
  WidthTable t;
  t.entries[0] = {50, 8};
  t.entries[1] = {100, 0};
  t.entries[2] = {300, 40};
  EXPECT_EQ(width_for_height(t, 200), 0);

  for (int k = 0; k < kWidthEntries; ++k) t.entries[k] = {static_cast<int16_t>(10 * (k + 1)), 5};
  t.entries[99] = {2000, 7};
  EXPECT_EQ(width_for_height(t, 990), 5);
  EXPECT_EQ(width_for_height(t, 1500), 0);  // entry 99 is never read
}

TEST(DrawGlyphs, CapitalAStrokesAndAdvance) {
  Point at{1000, 2000};
  // "BGSmup Es" with advance 50 and height 70.
  EXPECT_THAT(glyph_strokes(builtin_glyphs(), "A", false, 50, 70, at),
              ElementsAre(S{1000, 2000, 1000, 2035, true}, S{1000, 2035, 1008, 2049}, S{1008, 2049, 1025, 2049},
                          S{1025, 2049, 1033, 2035}, S{1033, 2035, 1033, 2000}, S{1000, 2021, 1033, 2021, true}));
  EXPECT_EQ(at, (Point{1050, 2000}));
}

TEST(DrawGlyphs, MirroredWithinTheCell) {
  Point at{950, 2000};
  EXPECT_THAT(glyph_strokes(builtin_glyphs(), "A", true, 50, 70, at),
              ElementsAre(S{1000, 2000, 1000, 2035, true}, S{1000, 2035, 992, 2049}, S{992, 2049, 975, 2049},
                          S{975, 2049, 967, 2035}, S{967, 2035, 967, 2000}, S{1000, 2021, 967, 2021, true}));
}

TEST(DrawGlyphs, QuarterTurns) {
  // "IBp" (L): I = (0, 49), B = (0, 0), p = (33, 0) with advance 50 and height 70, drawn from (0, 0).
  // Mirrored, x becomes 50 - x within the cell first (I = (50, 49), B = (50, 0), p = (17, 0)),
  // and only then is the point turned.
  struct Case {
    int cos10, sin10;
    bool mirrored;
    std::vector<S> strokes;
    Point next;
  };
  const Case cases[] = {
      {10, 0, false, {{0, 49, 0, 0, true}, {0, 0, 33, 0}}, {50, 0}},
      {0, 10, false, {{-49, 0, 0, 0, true}, {0, 0, 0, 33}}, {0, 50}},
      {-10, 0, false, {{0, -49, 0, 0, true}, {0, 0, -33, 0}}, {-50, 0}},
      {0, -10, false, {{49, 0, 0, 0, true}, {0, 0, 0, -33}}, {0, -50}},
      {0, 10, true, {{-49, 50, 0, 50, true}, {0, 50, 0, 17}}, {0, 50}},
      {-10, 0, true, {{-50, -49, -50, 0, true}, {-50, 0, -17, 0}}, {-50, 0}},
      {0, -10, true, {{49, -50, 0, -50, true}, {0, -50, 0, -17}}, {0, -50}},
  };
  for (const Case& c : cases) {
    Point at{0, 0};
    EXPECT_THAT(glyph_strokes(builtin_glyphs(), "L", c.mirrored, 50, 70, at, c.cos10, c.sin10),
                ElementsAreArray(c.strokes))
        << c.cos10 << "," << c.sin10 << (c.mirrored ? " mirrored" : "");
    EXPECT_EQ(at, c.next);
  }
}

TEST(DrawGlyphs, PenLiftsAndRuns) {
  // "BI Ft wp" (H), advance 60, height 100: three runs of one stroke each.
  Point at{0, 0};
  EXPECT_THAT(glyph_strokes(builtin_glyphs(), "H", false, 60, 100, at),
              ElementsAre(S{0, 0, 0, 70, true}, S{0, 40, 40, 40, true}, S{40, 70, 40, 0, true}));

  GlyphTable g = builtin_glyphs();
  set_glyph(g, 'A' - 0x20, "BIp[Bw");  // a character that is no grid letter lifts the pen too
  set_glyph(g, 'B' - 0x20, "B I Ip I");  // letters standing alone draw nothing
  at = {0, 0};
  EXPECT_THAT(glyph_strokes(g, "AB", false, 60, 100, at),
              ElementsAre(S{0, 0, 0, 70, true}, S{0, 70, 40, 0}, S{0, 0, 40, 70, true}, S{60, 70, 100, 0, true}));
  EXPECT_EQ(at, (Point{120, 0}));
}

TEST(DrawGlyphs, EmptyCellsAdvanceAndTheNulEnds) {
  Point at{0, 0};
  const std::string text = std::string("\x01 \x1B\x85") + '\0' + "A";
  EXPECT_THAT(glyph_strokes(builtin_glyphs(), text, false, 60, 100, at), IsEmpty());
  EXPECT_EQ(at, (Point{240, 0}));
}

// Bytes of a string area followed by the first bytes of the next record, read one at a time.
struct ByteSource {
  std::string bytes;
  std::size_t pos = 0;
  std::function<int()> reader() {
    return [this] { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1; };
  }
  std::string rest() const { return bytes.substr(pos); }
};

TEST(ReadTextString, PaddingToFourBytes) {
  struct Case {
    std::string area;  // characters, NUL, padding
    std::string text;
    bool overline;
  };
  const Case cases[] = {
      {std::string("ABC\0", 4), "ABC", false},              // 3 characters: one group
      {std::string("ABCD\0\0\0\0", 8), "ABCD", false},      // 4 characters: the second group holds the NUL
      {std::string("\0PPP", 4), "", false},                 // padding bytes need not be NUL
      {std::string("AB\0P", 4), "AB", false},
      {std::string("ABCDEFG\0", 8), "ABCDEFG", false},
      {std::string("AB'\0", 4), "AB", true},                // the trailing apostrophe is the overline
      {std::string("AB\x9A\0", 4), "AB", true},             // so is a hard sign
      {std::string("AB\xCA\0", 4), "AB", true},             // and the basic code's hard sign
      {std::string("'\0\0\0", 4), "", true},
      {std::string("A'B\0", 4), "A'B", false},
      {std::string("\x80\xB0\xE0\xF0\0\0\0\0", 8), "\xE1\xE1\xD2\x1B", false},
  };
  for (const Case& c : cases) {
    ByteSource src{c.area + "NEXT"};
    const TextString s = read_text_string(src.reader());
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.overline, c.overline) << c.text;
    EXPECT_EQ(src.rest(), "NEXT") << c.text;
    EXPECT_EQ(s.note, "");
  }
}

TEST(ReadTextString, CutOffByTheEndOfTheFile) {
  ByteSource src{"AB'"};
  const TextString s = read_text_string(src.reader());
  EXPECT_EQ(s.text, "AB");
  EXPECT_TRUE(s.overline);

  ByteSource padded{std::string("ABCD\0P", 6)};  // the padding ends early
  EXPECT_EQ(read_text_string(padded.reader()).text, "ABCD");
}

TEST(ReadTextString, LongerThan999CharactersIsCutAndSkipped) {
  // 1000 characters and the NUL: 1001 bytes, padded with 3 to 1004.
  ByteSource src{std::string(1000, 'A') + std::string(4, '\0') + "NEXT"};
  const TextString s = read_text_string(src.reader());
  EXPECT_EQ(s.text, std::string(999, 'A'));
  EXPECT_EQ(s.note, "Text of 1000 characters cut to 999\n");
  EXPECT_EQ(src.rest(), "NEXT");
}

struct LayoutCase {
  int j, orientation;
  Point start, end;
  int cos10, sin10;
  bool mirrored;
};

TEST(LayoutText, JustificationAndOrientation) {
  // "AB", height 70, advance 50 (L = 100), reference point (1000, 2000).
  const LayoutCase cases[] = {
      {25, 0, {950, 1930}, {1050, 1930}, 10, 0, false},  // centred, top at the point
      {26, 0, {950, 2000}, {1050, 2000}, 10, 0, false},  // centred, on the base line
      {27, 0, {950, 1965}, {1050, 1965}, 10, 0, false},  // centred, half height
      {28, 0, {950, 1965}, {1050, 1965}, 10, 0, false},  // like 27
      {33, 0, {1000, 1930}, {1100, 1930}, 10, 0, false},
      {34, 0, {1000, 2000}, {1100, 2000}, 10, 0, false},
      {35, 0, {1000, 1965}, {1100, 1965}, 10, 0, false},
      {41, 0, {900, 1930}, {1000, 1930}, 10, 0, false},
      {42, 0, {900, 2000}, {1000, 2000}, 10, 0, false},
      {43, 0, {900, 1965}, {1000, 1965}, 10, 0, false},
      {48, 0, {900, 1965}, {1000, 1965}, 10, 0, false},  // V 3, H (48 - 3) / 8 = 5
      {33, 1, {1070, 2000}, {1070, 2100}, 0, 10, false},
      {33, 2, {1000, 2070}, {900, 2070}, -10, 0, false},
      {33, 3, {930, 2000}, {930, 1900}, 0, -10, false},
      {34, 4, {900, 2000}, {1000, 2000}, 10, 0, true},   // mirrored: ends at the point
      {42, 4, {1000, 2000}, {1100, 2000}, 10, 0, true},  // mirrored: starts at it
      {26, 4, {950, 2000}, {1050, 2000}, 10, 0, true},
      {33, 6, {1100, 2070}, {1000, 2070}, -10, 0, true},
  };
  for (const LayoutCase& c : cases) {
    std::string text = "AB";
    const LayoutResult r = layout_text(c.j, c.orientation, 70, 50, {1000, 2000}, text);
    ASSERT_TRUE(r.layout.has_value()) << c.j << "/" << c.orientation;
    EXPECT_EQ(r.layout->start, c.start) << c.j << "/" << c.orientation;
    EXPECT_EQ(r.layout->end, c.end) << c.j << "/" << c.orientation;
    EXPECT_EQ(r.layout->cos10, c.cos10);
    EXPECT_EQ(r.layout->sin10, c.sin10);
    EXPECT_EQ(r.layout->mirrored, c.mirrored);
    EXPECT_EQ(text, c.mirrored ? "BA" : "AB");
    EXPECT_EQ(r.message, "");
  }
}

TEST(LayoutText, HalvesTruncate) {
  std::string text = "ABC";  // L = 75: 37 on either side
  const LayoutResult r = layout_text(27, 0, 71, 25, {1000, 2000}, text);  // half of 71 is 35
  ASSERT_TRUE(r.layout.has_value());
  EXPECT_EQ(r.layout->start, (Point{963, 1965}));
  EXPECT_EQ(r.layout->end, (Point{1037, 1965}));
}

TEST(LayoutText, RefusedJustificationAndOrientation) {
  struct Case {
    int j, orientation;
    std::string message, text_after;
  };
  const Case cases[] = {
      {20, 0, "Неверен j=[20] строка [AB]\n"_cp866, "AB"},
      {24, 0, "Неверен j=[24] строка [AB]\n"_cp866, "AB"},
      {49, 0, "Неверен j=[49] строка [AB]\n"_cp866, "AB"},
      {0, 0, "Неверен j=[0] строка [AB]\n"_cp866, "AB"},
      {20, 9, "Неверен j=[20] строка [AB]\n"_cp866, "AB"},  // justification is checked first
      {34, 9, "Illegal Text R[5] STR[BA]\n", "BA"},
      {34, 8, "Illegal Text R[4] STR[BA]\n", "BA"},
  };
  for (const Case& c : cases) {
    std::string text = "AB";
    const LayoutResult r = layout_text(c.j, c.orientation, 70, 50, {1000, 2000}, text);
    EXPECT_FALSE(r.layout.has_value()) << c.j;
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(text, c.text_after);
  }
}

std::vector<S> text_strokes(const std::string& area, int j, int orientation) {
  ByteSource src{area};
  TextString s = read_text_string(src.reader());
  const LayoutResult r = layout_text(j, orientation, 70, 50, {1000, 2000}, s.text);
  EXPECT_TRUE(r.layout.has_value());
  Recorder rec;
  if (r.layout) draw_text(builtin_glyphs(), *r.layout, s.text, 70, 50, s.overline, rec.output());
  return rec.strokes;
}

TEST(DrawText, TwoLettersFromTheReferencePoint) {
  const std::vector<S> strokes = text_strokes(std::string("AB\0\0", 4), 34, 0);
  ASSERT_GE(strokes.size(), 7u);
  EXPECT_EQ(strokes[0], (S{1000, 2000, 1000, 2035, true}));  // the stem of the A
  // "FjuvmIBfqsj" (B) begins at F = (0, 28), j = (25, 28) of its cell at (1050, 2000).
  EXPECT_EQ(strokes[6], (S{1050, 2028, 1075, 2028, true}));
}

TEST(DrawText, MirroredTwoLettersEndAtTheReferencePoint) {
  const std::vector<S> strokes = text_strokes(std::string("AB\0\0", 4), 34, 4);
  // B A from (900, 2000): the B's cell is 900-950, the A's 950-1000, both glyphs flipped.
  ASSERT_FALSE(strokes.empty());
  EXPECT_EQ(strokes[0], (S{900 + 50, 2028, 900 + 25, 2028, true}));
  EXPECT_EQ(strokes.back(), (S{1000, 2021, 967, 2021, true}));  // the A's bar
  EXPECT_THAT(strokes, ::testing::Contains(S{1000, 2000, 1000, 2035, true}));
}

TEST(DrawText, OverlineFirst) {
  // o = 70 + 70 / 15 = 74 above the base line, from S to E.
  std::vector<S> strokes = text_strokes(std::string("AB'\0", 4), 34, 0);
  ASSERT_FALSE(strokes.empty());
  EXPECT_EQ(strokes[0], (S{1000, 2074, 1100, 2074, false, true}));
  EXPECT_EQ(strokes[1], (S{1000, 2000, 1000, 2035, true}));

  strokes = text_strokes(std::string("AB\x9A\0", 4), 34, 1);  // up is -x for a quarter turn
  ASSERT_FALSE(strokes.empty());
  EXPECT_EQ(strokes[0], (S{926, 2000, 926, 2100, false, true}));
}

TEST(DrawText, EmptyStrings) {
  EXPECT_THAT(text_strokes(std::string("\0\0\0\0", 4), 34, 0), IsEmpty());
  EXPECT_THAT(text_strokes(std::string("\0\0\0\0", 4), 34, 4), IsEmpty());
  EXPECT_THAT(text_strokes(std::string("'\0\0\0", 4), 34, 4), ElementsAre(S{1000, 2074, 1000, 2074, false, true}));
}

}  // namespace
}  // namespace strokefont
