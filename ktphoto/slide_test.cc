/*
 * Checks the look-ups, the sort and the SLD text of the slide table, largely on the built-in one.
 * The look-ups depend on table order, so index and aperture number must be kept apart: number 10
 * stands at index 9. The format tests work on text in memory, while the SlidePlaces tests go
 * through directories, where write_slide keeps the current order and read_slide sorts.
 */
#include "ktphoto/slide.h"

#include <gtest/gtest.h>

#include "ktphoto/testdir.h"

namespace ktphoto {
namespace {

ApertureEntry entry(int16_t number, int16_t size_x, int16_t size_y, int16_t shape, int16_t kind) {
  ApertureEntry e;
  e.number = number;
  e.size_x = size_x;
  e.size_y = size_y;
  e.shape = shape;
  e.kind = kind;
  return e;
}

TEST(SlideBuiltin, Groups) {
  const Slide s = builtin_slide();
  EXPECT_EQ(s[9].number, 10);
  EXPECT_EQ(s[9].size_x, 56);
  EXPECT_EQ(s[9].shape, kRound);
  EXPECT_EQ(s[20].kind, kPad);
  // A line aperture has the number 5 too, as the width look-up for 20 DBU shows, so a number alone
  // does not name an entry.
  EXPECT_EQ(s[20].number, 5);
  EXPECT_EQ(s[20].shape, kSquare);
  EXPECT_EQ(s[47].number, 32);
  EXPECT_EQ(s[47].size_y, 152);
  EXPECT_EQ(s[47].spare1, 1);
  EXPECT_EQ(s[51].number, 36);
  EXPECT_EQ(s[51].kind, kDrill);
  EXPECT_EQ(s[51].size_x, 10);
  EXPECT_TRUE(s[52].empty());
}

TEST(SlideLookup, ApertureByWidthOnTheBuiltinTable) {
  const Slide s = builtin_slide();
  struct Case {
    int16_t shape, width, number;
  };
  // Numbers 9, 10 and 11 all measure 56, so table order gives 9. Asking for round at 20 meets only
  // a square one of that size and ends at 16, the last line aperture, not at a smaller neighbour.
  const Case cases[] = {
      {0, 56, 9},   // the first of the three 56-DBU apertures
      {0, 50, 8},   // the next smaller one, 48 DBU
      {0, 5, 1},    // below all: the smallest
      {0, 500, 16}, // above all: the largest
      {0, 0, 1},    // width 0: entry 0
      {0, 20, 5},
      {2, 20, 5},   // a shape is asked for and matches
      {1, 20, 16},  // the 20-DBU aperture is square: the scan runs to its end
      {2, 22, 16},  // no exact width
  };
  for (const Case& c : cases) EXPECT_EQ(find_aperture(s, c.shape, c.width), c.number) << c.shape << "/" << c.width;
}

TEST(SlideLookup, RectangularAperturesMatchEitherSide) {
  Slide s;
  s[0] = entry(1, 10, 10, kRound, kLine);
  s[1] = entry(2, 40, 20, kSquare, kLine);
  s[2] = entry(3, 60, 60, kRound, kLine);
  // Entry 1 is 40 by 20, so width 20 matches its size_y. Width 30 below lies between its two sides
  // and gets entry 0 instead.
  EXPECT_EQ(find_aperture(s, 0, 20), 2);
  EXPECT_EQ(find_aperture(s, 1, 40), 2);  // either side, whatever shape was asked for
  EXPECT_EQ(find_aperture(s, 0, 30), 1);  // narrower than the slot: the one before it
  EXPECT_EQ(find_aperture(s, 0, 70), 3);
}

TEST(SlideLookup, PolygonModeUsesTheChosenMask) {
  Slide s = builtin_slide();
  EXPECT_EQ(find_square_mask(s, kSquare, 60, 0), 56);
  // An index, not an aperture number: entry 10 carries number 11, which the next look-up returns
  // although the width asked for is 100.
  EXPECT_EQ(s.chosen_mask, 10);
  s.polygon_mode = true;
  EXPECT_EQ(find_aperture(s, 0, 100), 11);
  s.chosen_mask = 500;  // not an entry: entry 0 instead of a read past the table
  EXPECT_EQ(find_aperture(s, 0, 100), 1);
}

TEST(SlideLookup, SquareMask) {
  Slide s = builtin_slide();
  struct Case {
    int16_t shape, size, exact, result, chosen;
  };
  const Case cases[] = {
      {kSquare, 60, 0, 56, 10},  // the last square 56
      {kSquare, 48, 1, 48, 7},
      {kSquare, 48, 0, 20, 4},   // strictly smaller only
      {kSquare, 40, 1, 20, 4},
      {kRound, 10, 0, 0, 0},     // nothing round below 10
      {kRound, 200, 0, 152, 15},
  };
  for (const Case& c : cases) {
    // Reset to a value that is no entry, so the case without a match shows that chosen_mask is set
    // to 0 there too.
    s.chosen_mask = -1;
    EXPECT_EQ(find_square_mask(s, c.shape, c.size, c.exact), c.result) << c.shape << "/" << c.size;
    EXPECT_EQ(s.chosen_mask, c.chosen) << c.shape << "/" << c.size;
  }
}

TEST(SlideLookup, FlashEntryByNumber) {
  Slide s = builtin_slide();
  EXPECT_EQ(find_flash_entry(s, 17).index, 32);
  EXPECT_EQ(find_flash_entry(s, 1).index, 16);  // line apertures never serve flashes
  EXPECT_EQ(find_flash_entry(s, 40).index, std::nullopt);
  EXPECT_FALSE(find_flash_entry(s, 17).alternative);

  // With a second 17 behind the first, the index stays 32 and only the alternative flag changes.
  s[40].number = 17;
  const FlashEntry twice = find_flash_entry(s, 17);
  EXPECT_EQ(twice.index, 32);
  EXPECT_TRUE(twice.alternative);
}

TEST(SlideSort, CompactsPutsLinesFirstAndSortsLinesAndPads) {
  Slide s;
  s[0] = entry(1, 30, 30, kRound, kPad);
  s[2] = entry(2, 20, 20, kRound, kLine);
  s[3] = entry(3, 50, 50, kRound, kPadDrill);
  s[4] = entry(4, 10, 10, kRound, kLine);
  s[5] = entry(5, 15, 15, kRound, kPad);
  s[6] = entry(6, 5, 5, kRound, kPad);
  s[9] = entry(7, 8, 8, kRound, kDrill);
  sort_slide(s);
  const int16_t expected[] = {4, 2, 3, 6, 5, 1, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s[i].number, expected[i]) << i;
  for (int i = 7; i <= kSlideEntries; ++i) EXPECT_TRUE(s[i].empty()) << i;
}

TEST(SlideSort, EqualSizesKeepTheirOrder) {
  Slide s = builtin_slide();
  sort_slide(s);
  // The 56-DBU apertures 9, 10 and 11 must not change places, since find_aperture returns the
  // first of them.
  for (int i = 0; i < 52; ++i) EXPECT_EQ(s[i].number, builtin_slide()[i].number) << i;
}

constexpr char kEmptyLine[] = "0 0 0 0 0 0 0 0 0 0 0 0.000000\r\n";

TEST(SlideFile, LinesAreWrittenExactly) {
  Slide s;
  s[0] = entry(17, 10, 12, kSquare, kPadDrill);
  s[0].spare1 = 1;
  s[0].light_end = 2;
  s[0].light_track = 3;
  s[0].light_pad = 4;
  s[0].spare2 = -5;
  s[0].spare3 = 6;
  s[0].spare_real = 0.5;
  std::string expected = "17 10 12 2 2 1 2 3 4 -5 6 0.500000\r\n";
  for (int i = 1; i < kSlideEntries; ++i) expected += kEmptyLine;
  EXPECT_EQ(format_slide(s), expected);
}

TEST(SlideFile, AWideRealValueKeepsItsLineWhole) {
  Slide s;
  s[0] = entry(1, 10, 10, kRound, kLine);
  s[0].spare_real = 1e200;  // 201 digits before the point
  const std::string bytes = format_slide(s);
  size_t lines = 0;
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 72u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2 * std::string(kEmptyLine).size()), std::string(kEmptyLine) + kEmptyLine);
  Slide read;
  EXPECT_TRUE(parse_slide(bytes, read).empty());
  EXPECT_DOUBLE_EQ(read[0].spare_real, 1e200);
  // An empty entry 1 shows that the long number was read as one token and did not push the later
  // ones along.
  EXPECT_TRUE(read[1].empty());
}

TEST(SlideFile, ShortFileLeavesTheRestEmpty) {
  const std::string full = format_slide(builtin_slide());
  Slide s;
  s[60] = entry(9, 9, 9, kRound, kLine);
  // An empty line is 32 bytes and entries 52..71 make 20 of them, so cutting 640 bytes ends the
  // text after entry 51.
  EXPECT_TRUE(parse_slide(full.substr(0, full.size() - 20 * std::string(kEmptyLine).size()), s).empty());
  EXPECT_EQ(s[51].number, 36);
  for (int i = 52; i <= kSlideEntries; ++i) EXPECT_TRUE(s[i].empty()) << i;
  // empty() looks at size_x alone; a zero number shows that the rest of the old entry was cleared
  // as well.
  EXPECT_EQ(s[60].number, 0);
}

TEST(SlideFile, IncompleteLastEntryIsLeftEmpty) {
  Slide s;
  // The text stops after a number and two sizes. The report counts entries from 1, so index 1 is
  // called entry 2.
  const std::vector<std::string> report = parse_slide("1 10 10 1 0 0 0 0 0 0 0 0.0\n2 20 20", s);
  EXPECT_EQ(s[0].size_x, 10);
  EXPECT_TRUE(s[1].empty());
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0], "SLD: entry 2 incomplete (3 of 12 values), left empty\n");
}

TEST(SlideFile, ACtrlZEndsTheFile) {
  Slide s;
  // The literal is split after the Ctrl-Z because a hex escape takes in the hex digits that follow
  // it, and the 2 would become part of it.
  EXPECT_TRUE(parse_slide("1 10 10 1 0 0 0 0 0 0 0 0.500000\r\n\x1A" "2 20 20 1 0 0 0 0 0 0 0 0.0\r\n", s).empty());
  EXPECT_EQ(s[0].size_x, 10);
  EXPECT_DOUBLE_EQ(s[0].spare_real, 0.5);
  EXPECT_TRUE(s[1].empty());
}

TEST(SlideFile, ExtraEntriesAreIgnored) {
  std::string bytes;
  for (int i = 0; i < 80; ++i) bytes += std::to_string(i + 1) + " 10 10 1 0 0 0 0 0 0 0 0\n";
  Slide s;
  EXPECT_TRUE(parse_slide(bytes, s).empty());
  EXPECT_EQ(s[71].number, 72);
  EXPECT_TRUE(s[kSlideEntries].empty());  // the sentinel stays empty
}

TEST(SlideFile, ShownTexts) {
  EXPECT_EQ(shape_text(1), "round ");
  // Codes outside the enums still get a text: shape 0 reads square, and use 7 below reads drill.
  EXPECT_EQ(shape_text(0), "square");
  EXPECT_EQ(kind_text(0), "line ");
  EXPECT_EQ(kind_text(2), "p + d ");
  EXPECT_EQ(kind_text(7), "drill ");
}

class SlidePlaces : public test::TempDirs {};

TEST_F(SlidePlaces, WrittenSlideReadsBackSorted) {
  Slide written = builtin_slide();
  std::swap(written[0], written[5]);  // written in the current order, sorted after reading
  written[3].light_pad = 7;
  written[3].spare_real = 2.25;
  EXPECT_FALSE(write_slide(written, "KTPHOTO", places));
  // The first line is 34 bytes long and holds number 6, which the swap put in front: saving does
  // not sort.
  EXPECT_EQ(read_file(cwd / "KTPHOTO.SLD").substr(0, 34), "6 24 24 1 0 0 0 0 0 0 0 0.000000\r\n");

  Slide read;
  EXPECT_TRUE(read_slide(read, "KTPHOTO", places).empty());
  for (int i = 0; i < 52; ++i) EXPECT_EQ(read[i].number, builtin_slide()[i].number) << i;
  EXPECT_EQ(read[3].light_pad, 7);
  EXPECT_DOUBLE_EQ(read[3].spare_real, 2.25);
}

TEST_F(SlidePlaces, FromTheExe4DirectoryWhenNotLocal) {
  write_file(exe4 / "BOARD.SLD", "5 40 40 1 0 0 0 0 0 0 0 0\r\n");
  // Starting from a full table shows that a one-entry file replaces it whole, as entry 1 is empty
  // afterwards.
  Slide s = builtin_slide();
  read_slide(s, "BOARD", places);
  EXPECT_EQ(s[0].number, 5);
  EXPECT_TRUE(s[1].empty());
}

TEST_F(SlidePlaces, UncreatableFileStopsWithTheSlideName) {
  places.write = [](std::string_view, const std::string&) { return false; };
  EXPECT_EQ(write_slide(builtin_slide(), "BOARD", places), "Can't open File-Slide [BOARD.SLD]\n");
}

}  // namespace
}  // namespace ktphoto
