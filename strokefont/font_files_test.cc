// The key look-up in \ZAVRDRV.SYS and the font files VFONT.FTN and H_W.TBL.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "dos/testing_tempdir.h"
#include "strokefont/strokefont.h"

namespace strokefont {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A drive as a map from DOS names to file contents; remembers what was asked for.
struct FakeDrive {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  // The lambda holds this drive's address, so the drive has to outlive the reader. The size limit
  // is ignored, so these tests can't produce a file refused as too large.
  DosFileReader reader() {
    return [this](std::string_view name, std::size_t) -> std::optional<std::string> {
      // Recorded before the search, so a name that isn't on the drive shows up in asked too;
      // FileEnds relies on that with its empty drive.
      asked.emplace_back(name);
      const auto it = files.find(std::string(name));
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
};

std::optional<std::string> lookup_in(const std::string& zavrdrv, std::string_view key) {
  FakeDrive drive{{{"\\ZAVRDRV.SYS", zavrdrv}}};
  return lookup_key(key, drive.reader());
}

TEST(LookupKey, WordPairs) {
  // The LIB line checks that a run of tabs counts as one separator and that blanks before the key
  // and after the value belong to neither word.
  const std::string sys =
      "SYSTEM SERIAL.DRV\r\n"
      "DISPLAY V7VGA.DRV\r\n"
      "EXE4 C:\\ZAVR\\EXE4\\\r\n"
      "\tLIB\t\tD:\\LIB\\   \r\n";
  EXPECT_EQ(lookup_in(sys, "EXE4"), "C:\\ZAVR\\EXE4\\");
  EXPECT_EQ(lookup_in(sys, "LIB"), "D:\\LIB\\");
  EXPECT_EQ(lookup_in(sys, "SERIAL.DRV"), std::nullopt);  // a value is never a key
  EXPECT_EQ(lookup_in(sys, "INPUT"), std::nullopt);
}

TEST(LookupKey, CaseSensitive) {
  EXPECT_EQ(lookup_in("exe4 C:\\ZAVR\\EXE4\\\r\n", "EXE4"), std::nullopt);
  EXPECT_EQ(lookup_in("EXE4 C:\\ZAVR\\EXE4\\\r\n", "EXE4"), "C:\\ZAVR\\EXE4\\");
}

TEST(LookupKey, AThreeWordLineShiftsThePairs) {
  const std::string sys =
      "SYSTEM SERIAL.DRV COM1\r\n"
      "EXE4 C:\\ZAVR\\EXE4\\\r\n"
      "LIB C:\\LIB\\\r\n";
  EXPECT_EQ(lookup_in(sys, "EXE4"), std::nullopt);
  EXPECT_EQ(lookup_in(sys, "COM1"), "EXE4");
  EXPECT_EQ(lookup_in(sys, "C:\\ZAVR\\EXE4\\"), "LIB");
  EXPECT_EQ(lookup_in(sys, "LIB"), std::nullopt);
}

TEST(LookupKey, FileEnds) {
  EXPECT_EQ(lookup_in("A B C", "C"), std::nullopt);  // a last word without a value
  EXPECT_EQ(lookup_in("LIB X\r\n\x1A" "EXE4 Y\r\n", "EXE4"), std::nullopt);  // Ctrl-Z ends a text file
  EXPECT_EQ(lookup_in("", "EXE4"), std::nullopt);
  FakeDrive none;
  EXPECT_EQ(lookup_key("EXE4", none.reader()), std::nullopt);
  EXPECT_THAT(none.asked, ElementsAre("\\ZAVRDRV.SYS"));
}

TEST(FontFile, AFontFileThatIsThereButCannotBeUsedIsRefused) {
  const DosFileReader read = [](std::string_view name, std::size_t) -> std::optional<std::string> {
    if (name == "\\ZAVRDRV.SYS") return std::string("EXE4 C:\\ZAVR\\\r\n");
    // errno is what separates the two failures: ENOENT counts as a missing file and stays silent,
    // while EISDIR means the file is there but unusable and fills refused.
    errno = name.ends_with("VFONT.FTN") ? EISDIR : ENOENT;  // H_W.TBL is simply not there
    return std::nullopt;
  };
  GlyphTable g = builtin_glyphs();
  WidthTable t = builtin_width_table();
  std::string refused;
  // The silent case runs first because both calls share refused; after load_font the string would
  // no longer be empty.
  EXPECT_THAT(load_width_table(t, read, &refused), IsEmpty());
  EXPECT_EQ(refused, "");
  EXPECT_THAT(load_font(g, read, &refused), IsEmpty());
  // The path is the EXE4 value with the file name put straight after it, so the value has to bring
  // its own trailing backslash.
  EXPECT_EQ(refused, "Can't read font file [C:\\ZAVR\\VFONT.FTN]: a directory, not a file\n");
  EXPECT_EQ(g.slots, builtin_glyphs().slots);
}

// Slots are counted by usable lines, not by file lines: the comment lines, the blank line and the
// line with one quote use up no slot. The last comment takes the line end inside it away, so two
// file lines join into x "BI Ft" y and fill slot 2. Words outside the quotes are dropped.
TEST(FontFile, UsableLinesReplaceSlotsInOrder) {
  const std::string ftn =
      "/* stroke font */\r\n"
      "\"IBp\"\r\n"
      "\r\n"
      "  \"Iw cV\" trailing words\r\n"
      "only \"one quote\r\n"
      "/* a comment line with \"two\" \"quotes\" */\r\n"
      "x \"BI /* a comment that\r\n"
      "ends on the next line */Ft\" y\r\n";
  GlyphTable g = builtin_glyphs();
  EXPECT_THAT(parse_font_file(ftn, g), IsEmpty());
  EXPECT_EQ(glyph_text(g, ' '), "IBp");
  EXPECT_EQ(glyph_text(g, '!'), "Iw cV");
  EXPECT_EQ(glyph_text(g, '"'), "BI Ft");
  for (int slot = 3; slot < kGlyphSlots; ++slot) {
    EXPECT_EQ(g.slots[slot], builtin_glyphs().slots[slot]) << slot;
  }
}

TEST(FontFile, EndOfFile) {
  GlyphTable g = builtin_glyphs();
  parse_font_file("\"AB\"\r\n\"CD\"", g);  // the last line needs no line end
  EXPECT_EQ(glyph_text(g, ' '), "AB");
  EXPECT_EQ(glyph_text(g, '!'), "CD");

  g = builtin_glyphs();
  parse_font_file("\"AB\" /* never closed\r\n\"CD\"\r\n", g);  // the comment runs to the end
  EXPECT_EQ(glyph_text(g, ' '), "AB");
  EXPECT_EQ(glyph_text(g, '!'), glyph_text(builtin_glyphs(), '!'));

  g = builtin_glyphs();
  parse_font_file("\"AB\"\n\"CD\"\r\n\x1A\"EF\"\r\n", g);  // LF alone ends a line; Ctrl-Z the file
  EXPECT_EQ(glyph_text(g, '!'), "CD");
  EXPECT_EQ(glyph_text(g, '"'), glyph_text(builtin_glyphs(), '"'));

  g = builtin_glyphs();
  // Here the file ends inside the quotes. With only one quote the line isn't usable, so slot 1
  // keeps its built-in text, unlike the closed "CD" at the end of the first case.
  parse_font_file("\"AB\"\r\n\"C", g);
  EXPECT_EQ(glyph_text(g, '!'), glyph_text(builtin_glyphs(), '!'));
}

TEST(FontFile, OverlongTextsAreCut) {
  GlyphTable g = builtin_glyphs();
  const std::string ftn = "\"" + std::string(45, 'B') + "\"\r\n" +             // 45 letters
                          "\"IBp\"" + std::string(150, ' ') + "\r\n" +       // a 155-character line
                          "\"" + std::string(150, 'C') + "\"\r\n" +         // its second quote is cut off
                          "\"Iw\"\r\n";
  EXPECT_THAT(parse_font_file(ftn, g),
              ElementsAre("VFONT.FTN line 1: glyph text longer than 39 characters, cut\n",
                          "VFONT.FTN line 2: longer than 119 characters, cut\n",
                          "VFONT.FTN line 3: longer than 119 characters, cut\n"));
  EXPECT_EQ(glyph_text(g, ' '), std::string(39, 'B'));
  EXPECT_EQ(glyph_text(g, '!'), "IBp");
  EXPECT_EQ(glyph_text(g, '"'), "Iw");  // line 3 had no second quote left and did not count
}

TEST(FontFile, MoreLinesThanSlots) {
  std::string ftn;
  // The letters repeat every 27 lines, which 160 is not a multiple of, so a parser that wrapped
  // round would be caught: line k = 160 would put "YZ" into slot 0 in place of "@Z". The last ten
  // lines have to be dropped.
  for (int k = 0; k < 170; ++k) ftn += "\"" + std::string(1, char('@' + k % 27)) + "Z\"\r\n";
  GlyphTable g;
  parse_font_file(ftn, g);
  EXPECT_EQ(std::string(g.slots[0].data()), "@Z");
  EXPECT_EQ(std::string(g.slots[159].data()), std::string(1, char('@' + 159 % 27)) + "Z");
}

TEST(WidthFile, ReplacesTheTable) {
  WidthTable t = builtin_width_table();
  EXPECT_THAT(parse_width_file("/* height width */\r\n\"50 8\"\r\n\"300   40\"\r\n", t), IsEmpty());
  // The heights sit on both sides of each limit: 50 still belongs to the first entry, 51 moves on
  // to the second, and 301 is above the last one and gives 0.
  const std::pair<int, int> cases[] = {{10, 8}, {50, 8}, {51, 40}, {300, 40}, {301, 0}};
  for (const auto& [height, width] : cases) EXPECT_EQ(width_for_height(t, height), width) << height;
}

// The five lines fail or pass for different reasons: no number, only one number, a value too large
// for 16 bits, two numbers with a word after them (accepted), and a second word that is no number.
// Skipped lines leave no gap, so 90/9 becomes the first entry.
TEST(WidthFile, LinesWithoutTwoNumbersAreSkipped) {
  WidthTable t = builtin_width_table();
  EXPECT_THAT(parse_width_file("\"abc\"\r\n\"5\"\r\n\"70000 3\"\r\n\"90 9 mm\"\r\n\"-5 x\"\r\n", t),
              ElementsAre("H_W.TBL line 1: not two numbers from -32768 to 32767, skipped\n",
                          "H_W.TBL line 2: not two numbers from -32768 to 32767, skipped\n",
                          "H_W.TBL line 3: not two numbers from -32768 to 32767, skipped\n",
                          "H_W.TBL line 5: not two numbers from -32768 to 32767, skipped\n"));
  EXPECT_EQ(width_for_height(t, 90), 9);
  // The built-in table would give 12 here, from its entry for 100; the 0 shows that one valid line
  // is enough to replace the whole table.
  EXPECT_EQ(width_for_height(t, 91), 0);
}

TEST(WidthFile, NoEntriesKeepsTheTable) {
  WidthTable t = builtin_width_table();
  parse_width_file("/* nothing */\r\nno quotes\r\n", t);
  EXPECT_EQ(width_for_height(t, 240), 32);
}

TEST(WidthFile, AtMost99Entries) {
  std::string tbl;
  for (int k = 1; k <= 120; ++k) tbl += "\"" + std::to_string(10 * k) + " " + std::to_string(k) + "\"\r\n";
  WidthTable t;
  parse_width_file(tbl, t);
  EXPECT_EQ(width_for_height(t, 990), 99);
  EXPECT_EQ(width_for_height(t, 995), 0);  // line 100 was not read
  // The last entry has to stay zero because a zero entry marks the end of the table.
  EXPECT_EQ(t.entries[99].max_height, 0);
}

TEST(LoadFont, FromTheExe4Directory) {
  FakeDrive drive{{{"\\ZAVRDRV.SYS", "DISPLAY V7.DRV\r\nEXE4 C:\\ZAVR\\EXE4\\\r\n"},
                   {"C:\\ZAVR\\EXE4\\VFONT.FTN", "\"IBp\"\r\n"},
                   {"C:\\ZAVR\\EXE4\\H_W.TBL", "\"50 8\"\r\n"}}};
  GlyphTable g = builtin_glyphs();
  // Starts empty, so the width 8 below can only come from H_W.TBL.
  WidthTable t;
  EXPECT_THAT(load_font(g, drive.reader()), IsEmpty());
  EXPECT_THAT(load_width_table(t, drive.reader()), IsEmpty());
  EXPECT_EQ(glyph_text(g, ' '), "IBp");
  EXPECT_EQ(width_for_height(t, 50), 8);
  // Each loader looks up EXE4 for itself, so ZAVRDRV.SYS is read twice and the two can be called
  // in either order.
  EXPECT_THAT(drive.asked, ElementsAre("\\ZAVRDRV.SYS", "C:\\ZAVR\\EXE4\\VFONT.FTN", "\\ZAVRDRV.SYS",
                                       "C:\\ZAVR\\EXE4\\H_W.TBL"));
}

TEST(LoadFont, MissingPiecesKeepTheBuiltinContents) {
  const std::map<std::string, std::string> drives[] = {
      {},                                                              // no ZAVRDRV.SYS
      {{"\\ZAVRDRV.SYS", "LIB C:\\LIB\\\r\n"}},                      // no EXE4 key
      {{"\\ZAVRDRV.SYS", "EXE4 C:\\ZAVR\\\r\n"}},                    // no font files there
  };
  // Each drive lets the load get one step further: it stops at ZAVRDRV.SYS, then at the key, then
  // at the font file. The tables are made afresh for every drive, so no result carries over.
  for (const auto& files : drives) {
    FakeDrive drive{files};
    GlyphTable g = builtin_glyphs();
    WidthTable t = builtin_width_table();
    EXPECT_THAT(load_font(g, drive.reader()), IsEmpty());
    EXPECT_THAT(load_width_table(t, drive.reader()), IsEmpty());
    EXPECT_EQ(g.slots, builtin_glyphs().slots);
    EXPECT_EQ(width_for_height(t, 240), 32);
  }
}

// The installation's own drive: C: is the directory in ZAVR_ROOT, names are matched without regard to case.
using LoadFontFromDisk = dos::testing::TempDirTest;

TEST_F(LoadFontFromDisk, ThroughTheDriveRoot) {
  write_file("ZAVRDRV.SYS", "EXE4 C:\\ZAVR\\EXE4\\\r\n");
  write_file("zavr/exe4/vfont.ftn", "\"Iw cV\"\r\n");
  set_env("ZAVR_ROOT", dir_.string());

  // No reader is passed, so this goes through dos::read_file. The name \ZAVRDRV.SYS has no drive
  // letter and still resolves below ZAVR_ROOT, as does the C: path, whose capitals match the
  // lower-case names on disk.
  EXPECT_EQ(lookup_key("EXE4"), "C:\\ZAVR\\EXE4\\");
  GlyphTable g = builtin_glyphs();
  load_font(g);
  EXPECT_EQ(glyph_text(g, ' '), "Iw cV");
}

}  // namespace
}  // namespace strokefont
