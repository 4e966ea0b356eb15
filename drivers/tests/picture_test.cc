/*
 * Draws through the graphics driver calls and checks the resulting picture as pixels, as a PNG
 * read back from disk and as terminal output. The first three tests share one lazily made screen,
 * so a test that closes graphics must reopen it and draw again before it ends. The last test
 * builds its own machine and feeds command words straight to the second board. Drawing coordinates
 * count y from the bottom, while image rows count from the top.
 */
#include "machine/picture/picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>

#include "drivers/tests/gs_fixture.h"

namespace {

using gs_fixture::Screen;

// The test drawing: a red frame, a blue diagonal, a thick green arc and a grey box.
void test_drawing(drvclient::Drivers& d) {
  // Colour and line width stay in force until changed, so both are set before the lines they apply
  // to. The frame keeps 20 pixels from every edge: 1023 - 1003 and 767 - 747 are both 20.
  drvclient::gs_set_color(d, 2);
  drvclient::gs_set_line_width(d, 3);
  for (const auto [x0, y0, x1, y1] : {std::array{20, 20, 1003, 20}, {1003, 20, 1003, 747},
                                      {1003, 747, 20, 747}, {20, 747, 20, 20}})
    drvclient::gs_draw_line(d, x0, y0, x1, y1);
  drvclient::gs_set_color(d, 4);
  drvclient::gs_set_line_width(d, 0);
  drvclient::gs_draw_line(d, 40, 40, 980, 700);
  drvclient::gs_set_color(d, 1);
  drvclient::gs_set_line_width(d, 12);
  drvclient::gs_draw_arc(d, 512, 384, 200, 30, 300);
  drvclient::gs_set_color(d, 8);
  drvclient::gs_fill_rect(d, 100, 500, 300, 650);
}

Screen& drawn_screen() {
  // Built on first use and kept for later calls. The second static is initialised after the screen
  // it draws on, and only once, so repeated calls don't draw again.
  static Screen s(gs_fixture::kV7);
  static bool drawn = (test_drawing(s.d()), true);
  (void)drawn;
  return s;
}

TEST(Picture, RendersPlanesThroughPaletteAndDac) {
  Screen& s = drawn_screen();
  const picture::Image img = picture::render(s.board());
  ASSERT_EQ(img.width, 1024);
  ASSERT_EQ(img.height, 768);
  // default palette: 2 red F00h (register 24h), 4 blue 00Fh (09h), 8 grey 777h (38h)
  EXPECT_EQ(img.at(21, 767 - 20), 0xFF0000u);
  // The start of the diagonal, drawing point (40, 40), is in image row 727.
  EXPECT_EQ(img.at(40, 767 - 40), 0x0000FFu);
  // A point inside the grey box. Register 38h sets only the three low-intensity bits, each worth a
  // third of full brightness, hence 55h per channel.
  EXPECT_EQ(img.at(200, 767 - 600), 0x555555u);
  // Inside the arc's radius but clear of its stroke and of the diagonal, so still background.
  EXPECT_EQ(img.at(600, 767 - 300), 0x000000u);
  drvclient::gs_close(s.d());
  EXPECT_TRUE(picture::render(s.board()).empty()) << "text mode has no picture";
  // Puts the shared screen back as the other tests expect it, in graphics mode with the drawing on
  // it.
  drvclient::gs_enter_graphics(s.d());
  test_drawing(s.d());
}

TEST(Picture, SnapshotWritesThePngIntoTheSnapshotFolder) {
  const std::filesystem::path dir = std::filesystem::path(ZAVR_BINARY_DIR_FOR_SNAPSHOTS);
  std::filesystem::create_directories(dir);
  setenv("ZAVR_SNAPSHOT_DIR", dir.c_str(), 1);
  Screen& s = drawn_screen();
  const std::optional<std::string> path = picture::snapshot(s.board());
  // Removed straight after the snapshot, so that the last check in this test runs with no folder
  // set.
  unsetenv("ZAVR_SNAPSHOT_DIR");
  ASSERT_TRUE(path);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, path->c_str())) << *path;
  // Chosen between the two read calls, because the buffer size depends on it: 1024 * 768 * 3 =
  // 2359296 bytes.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(png.width, 1024u);
  EXPECT_EQ(png.height, 768u);
  EXPECT_EQ(pixels, picture::render(s.board()).rgb);
  EXPECT_FALSE(picture::snapshot(s.board())) << "no folder, no snapshot";
}

TEST(Picture, TerminalOutputUsesColouredCellsOrPixels) {
  const picture::Image img = picture::render(drawn_screen().board());
  // A writable array, because the environment is passed as a null-terminated list of char
  // pointers.
  char term_plain[] = "TERM=xterm-256color";
  char* plain[] = {term_plain, nullptr};
  const std::string cells = picture::to_terminal(img, 80, 24, plain);
  EXPECT_NE(cells.find("\x1b["), std::string::npos);
  char term_kitty[] = "TERM=xterm-kitty";
  char* kitty[] = {term_kitty, nullptr};
  // This prefix starts a kitty graphics command, so the picture goes out as pixels and not as
  // coloured cells.
  EXPECT_NE(picture::to_terminal(img, 80, 24, kitty).find("\x1b_G"), std::string::npos);
  EXPECT_EQ(picture::to_terminal(picture::Image{}, 80, 24, plain), "");
}

// With the Clipper board beside the VGA, its display is the picture while it is switched on.
TEST(Picture, ClipperDisplayIsThePictureWhileSwitchedOn) {
  machine::Machine m;
  vga::Vga board(m, vga::Board::vga_and_clipper());
  clipper::Clipper& c = *board.clipper();
  for (int w : {0xEE, 2, 15, 8, 0, 0x06, 2, 0x10, 5, 0, 0x08}) c.write_word(uint16_t(w));
  EXPECT_FALSE(picture::view(board).shown) << "the PC's adapter, in text";
  EXPECT_TRUE(picture::render(board).empty());
  // Kept to show that switching the display on changes the generation, even though nothing is
  // drawn in between.
  const uint64_t before = picture::view(board).generation;
  c.write_word(0xD0);
  const picture::View on = picture::view(board);
  EXPECT_TRUE(on.shown);
  EXPECT_NE(on.generation, before);
  EXPECT_TRUE(picture::drawn(board));
  const picture::Image img = picture::render(board);
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 1024);
  EXPECT_EQ(img.at(5, 1023), 0xFF8800u) << "the board's y = 0 is the bottom line";
  EXPECT_EQ(img.at(5, 0), 0u);
  // The same word toggles the display, so sending it a second time switches it off.
  c.write_word(0xD0);
  EXPECT_FALSE(picture::view(board).shown);
}

}  // namespace
