// Runs zavr-view itself in a scratch directory (the default configuration and slide): its usage, the
// pictures it writes and what it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "artwork/artwork.h"
#include "dos/codepage.h"
#include "dos/testing_tempdir.h"
#include "machine/frontend/test_run.h"
#include "ktphoto/slide.h"
#include "plot/plot.h"
#include "plot/plot_testing.h"
#include "view/png_testing.h"
#include "view/view.h"

namespace {

namespace fs = std::filesystem;
using namespace dos::literals;

constexpr const char* kUsage =
    "usage: zavr-view BOARD.PLT|TAPE.PLO [-o BOARD.PNG|BOARD.SVG] [--layer NAME] [--dpi N] [--tape MODEL]\n"
    "       [--slide SLD] [--unit UM] [--travel]\n";

// A 100 x 75 mm window (4000 x 3000 DBU of 25 micrometres): a filled rectangle on TOP (pen 1) over
// x 10..30 mm, y 10..20 mm, and one on МАСКА (pen 2) over x 50..70 mm, y 40..60 mm.
std::string two_layer_plot() {
  std::vector<uint8_t> bytes;
  plot::ByteSink sink(bytes);
  plot::PltHeader h;
  h.xmax = 4000;
  h.ymax = 3000;
  // Has to match the number of entries in the layers array below.
  h.layer_count = 2;
  const plot::PltLayer layers[] = {plot::PltLayer::make("TOP", 1, 1), plot::PltLayer::make("МАСКА"_cp866, 2, 2)};
  plot::write_header(sink, h, layers);
  // No pen record comes before this rectangle: it relies on pen 1 being in force at the start.
  // make_pen(2) then moves everything after it, the flash included, to the second layer.
  plot::write_record(sink, plot::make_frec(400, 400, 1200, 800));
  plot::write_record(sink, plot::make_pen(2));
  plot::write_record(sink, plot::make_frec(2000, 1600, 2800, 2400));
  plot::write_record(sink, plot::make_flash(250, 100, 100));  // no such aperture
  sink.flush();
  return std::string(bytes.begin(), bytes.end());
}

// Whether the tags of an XML text are balanced (declarations, comments and self-closed tags aside).
bool balanced_tags(const std::string& xml) {
  std::vector<std::string> open;
  // Group 1 is the slash of a closing tag, group 2 the name, group 3 the slash of a self-closed
  // tag. A name must begin with a letter, which passes over <?xml and <!--.
  const std::regex tag(R"(<(/?)([A-Za-z][\w:.-]*)[^>]*?(/?)>)");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[3] == "/") continue;
    // A closing tag must match the tag opened last. "<g><path/></g>" pushes g, skips path and pops
    // g, so it is balanced; "<g></svg>" fails at the second tag.
    if (m[1] == "/") {
      if (open.empty() || open.back() != m[2]) return false;
      open.pop_back();
    } else {
      open.push_back(m[2]);
    }
  }
  return open.empty();
}

class ViewProgram : public dos::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    write_file("BOARD.PLT", two_layer_plot());
  }
  int view(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), VIEW_PROGRAM);
    env.push_back("TERM=xterm-256color");
    const frontend::RunResult r = frontend::run_program(args, "", env);
    out_ = r.out;
    err_ = r.err;
    return r.status;
  }
  // The files of the scratch directory other than the plot.
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "BOARD.PLT") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string out_, err_;
};

// The plot's last record causes this note on stderr even in runs that succeed.
constexpr const char* kNote = "zavr-view: FLASH of aperture 250 at (100, 100): the slide holds no such aperture; left out\n";

TEST_F(ViewProgram, UsageErrorsWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"BOARD.PLT", "OTHER.PLT"},
      {"BOARD.PLT", "-o"},
      {"BOARD.PLT", "--layer"},
      {"BOARD.PLT", "-x"},
      {"BOARD.PLT", "-o", "B.PNG", "--dpi", "0"},
      {"BOARD.PLT", "-o", "B.PNG", "--dpi", "-3"},
      {"BOARD.PLT", "-o", "B.PNG", "--dpi", "300x"},
      {"BOARD.PLT", "-o", "B.PNG", "--dpi", ""},
      {"BOARD.PLT", "-o", "B.PNG", "--dpi", "nan"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(view(args), 1) << testing::PrintToString(args);
    // The whole of stderr must be the usage, without kNote: the arguments are refused before the
    // plot's records are reported on.
    EXPECT_EQ(err_, kUsage) << testing::PrintToString(args);
  }
  EXPECT_TRUE(written().empty());
}

TEST_F(ViewProgram, BadInputGetsAClearMessageAndNoPicture) {
  write_file("TEXT.PLT", "not a plot");
  write_file("CUT.PLT", two_layer_plot().substr(0, 50));  // inside the second record
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"TEXT.PLT", "-o", "T.PNG"}, "zavr-view: TEXT.PLT: not a plot file\n"},
      {{"CUT.PLT", "-o", "T.PNG"}, "zavr-view: CUT.PLT: the plot ends inside the record TIP[X80a9] at byte 48\n"},
      {{"NONE.PLT", "-o", "T.PNG"}, "zavr-view: NONE.PLT: "},
      {{"BOARD.PLT", "-o", "T.GIF"}, "zavr-view: T.GIF: the picture's name must end in .PNG or .SVG\n"},
      {{"BOARD.PLT", "-o", "PICS.PNG/T"}, "zavr-view: PICS.PNG/T: the picture's name must end in .PNG or .SVG\n"},
      {{"BOARD.PLT", "-o", "NODIR/T.PNG"}, "zavr-view: NODIR/T.PNG: No such file or directory\n"},
      {{"BOARD.PLT", "-o", "T.PNG", "--dpi", "100000"},
       "zavr-view: at 100000 dpi the picture would be 393701 x 295276 pixels, more than it can be "
       "(at most 32767 each way and 250 million in all)\n"},
      {{"BOARD.PLT", "-o", "T.PNG", "--layer", "BOT"},
       "zavr-view: the plot has no layer BOT (its layers: TOP, МАСКА)\n"},
      {{"BOARD.PLT", "-o", "board.plt"}, "zavr-view: board.plt: the picture's name must end in .PNG or .SVG\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view(c.args), 1) << c.args[0];
    if (err_.starts_with(kNote)) err_.erase(0, std::strlen(kNote));  // read before the failure
    EXPECT_EQ(err_.substr(0, std::min(err_.size(), std::strlen(c.message))), c.message) << c.args[0];
  }
  EXPECT_EQ(err_.find('\n'), err_.size() - 1);  // one line
  const std::vector<std::string> inputs = {"CUT.PLT", "TEXT.PLT"};
  EXPECT_EQ(written(), inputs);
}

// An EMMA-2 tape (hundredths of a millimetre with an output unit of 1000 µm): a stroke of aperture 16
// (152 DBU of 25 µm, 3.8 mm) from (1, 2) to (21, 2) mm and a flash of it at (5, 15) mm.
constexpr const char* kTape = "R0000M15L05X00100Y00200S22\r\nL07X02100S12\r\nL03S22\r\nX00500Y01500S22\r\nR6000\r\n";

TEST_F(ViewProgram, ATapeIsDrawnAsTheMachineExposesIt) {
  write_file("T.PLO", kTape);
  ASSERT_EQ(view({"T.PLO", "-o", "T.PNG", "--dpi", "25.4", "--unit", "1000"}), 0);
  EXPECT_EQ(out_, "EMMA-2: strokes 1 (arcs 0), flashes 1, aperture changes 1, exposed 20.000 mm, idle 22.852 mm\n");
  EXPECT_EQ(err_, "");
  const picture::Image img = view::testing::decode_png(read_file("T.PNG"));
  constexpr int kRows = 17;  // to the top of the flash at 16.9 mm; the legend's line follows
  ASSERT_EQ(img.width, 24);  // the stroke's round ends reach from -0.9 to 22.9 mm
  ASSERT_EQ(img.height, kRows + 4 + 24);
  const auto pixel = [](const picture::Image& i, int x_mm, int y_mm) {
    const size_t at = (size_t(kRows - 1 - y_mm) * i.width + x_mm) * 3;
    return uint32_t{i.rgb[at]} << 16 | uint32_t{i.rgb[at + 1]} << 8 | i.rgb[at + 2];
  };
  EXPECT_EQ(pixel(img, 11, 2), view::layer_colour(0));
  EXPECT_EQ(pixel(img, 5, 15), view::layer_colour(0));
  EXPECT_EQ(pixel(img, 15, 12), view::kBackground);
  // With the travel, the light-off moves are hairlines over the background.
  ASSERT_EQ(view({"T.PLO", "-o", "TRAVEL.PNG", "--dpi", "25.4", "--unit", "1000", "--travel"}), 0);
  const picture::Image travel = view::testing::decode_png(read_file("TRAVEL.PNG"));
  ASSERT_EQ(travel.width, img.width);
  ASSERT_EQ(travel.height, kRows + 4 + 2 * 24);
  int moved = 0;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < img.width; ++x)
      moved += pixel(img, x, y) == view::kBackground && pixel(travel, x, y) != view::kBackground;
  EXPECT_GT(moved, 10);
  // Another slide: aperture 16 of 40 DBU (1 mm) makes the stroke's ends reach from 0.5 to 21.5 mm.
  ktphoto::Slide slide = ktphoto::builtin_slide();
  for (int i = 0; i < ktphoto::kSlideEntries; ++i)
    if (slide[i].number == 16) slide[i].size_x = slide[i].size_y = 40;
  write_file("OTHER.SLD", ktphoto::format_slide(slide));
  ASSERT_EQ(view({"T.PLO", "-o", "SLIDE.PNG", "--dpi", "25.4", "--unit", "1000", "--slide", "OTHER.SLD"}), 0);
  EXPECT_EQ(view::testing::decode_png(read_file("SLIDE.PNG")).width, 22);
  // The slide is a file of the run: a picture of its name is refused and the slide stays.
  write_file("OTHER.PNG", ktphoto::format_slide(slide));
  EXPECT_EQ(view({"T.PLO", "-o", "OTHER.PNG", "--slide", "OTHER.PNG"}), 1);
  EXPECT_EQ(err_, "zavr-view: OTHER.PNG: it is one of the files of this run\n");
  EXPECT_EQ(read_file("OTHER.PNG"), ktphoto::format_slide(slide));
  EXPECT_EQ(view({"T.PLO", "-o", "C.PNG", "--slide", "NONE.SLD"}), 1);
  EXPECT_EQ(err_, "zavr-view: NONE.SLD: the slide cannot be read\n");
  // The tape's switches on a plot are refused, not left unused without a word.
  write_file("P.PLT", two_layer_plot());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--slide", "OTHER.SLD"}, {"--unit", "10"}, {"--travel"}}) {
    std::vector<std::string> run{"P.PLT", "-o", "C.PNG"};
    run.insert(run.end(), args.begin(), args.end());
    EXPECT_EQ(view(run), 1) << args[0];
    EXPECT_EQ(err_, "zavr-view: P.PLT is a plot: --slide, --unit and --travel are for tapes\n");
  }
  // A tape that is none of the machine's, or cut short: the reason with the byte, no picture.
  write_file("CUT.PLO", std::string(kTape).substr(0, 15));
  EXPECT_EQ(view({"CUT.PLO", "-o", "C.PNG"}), 1);
  EXPECT_EQ(err_, "zavr-view: CUT.PLO: byte 15: the tape is cut short\n");
  EXPECT_EQ(view({"T.PLO", "-o", "C.PNG", "--tape", "e-30"}), 1);
  EXPECT_EQ(err_, "zavr-view: T.PLO: byte 0: parity error (0x52)\n");
  EXPECT_FALSE(fs::exists(dir_ / "C.PNG"));
}

TEST_F(ViewProgram, APictureNamedLikeThePlotIsRefused) {
  // The plot is named .PNG so that the output name passes the check of its ending and reaches the
  // comparison with the input, which must ignore case.
  write_file("SAME.PNG", two_layer_plot());
  EXPECT_EQ(view({"SAME.PNG", "-o", "same.png"}), 1);
  EXPECT_EQ(err_, "zavr-view: same.png: that is the plot itself\n");
  // The plot must survive byte for byte; two_layer_plot() gives the same bytes at each call, so it
  // serves as the expected value.
  EXPECT_EQ(read_file("SAME.PNG"), two_layer_plot());
}

TEST_F(ViewProgram, AnOldPictureOrADeviceSurvivesARunThatDoesNotEndWell) {
  write_file("OLD.PNG", "an old picture");
  make_device("FULL.PNG");
  ASSERT_EQ(mkfifo("PIPE.PNG", 0600), 0);
  fs::create_symlink("/dev/null", "NULL.PNG");
  fs::create_symlink("VICTIM", "OLD.PNG.part");  // the name of a temporary once; no longer followed
  const std::string no_layer = "zavr-view: the plot has no layer BOT (its layers: TOP, МАСКА)\n";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"BOARD.PLT", "-o", "OLD.PNG", "--layer", "BOT"}, no_layer},
      {{"BOARD.PLT", "-o", "NULL.PNG", "--layer", "BOT"}, no_layer},
      {{"BOARD.PLT", "-o", "FULL.PNG"}, "zavr-view: FULL.PNG: No space left on device\n"},
      {{"BOARD.PLT", "-o", "PIPE.PNG"}, "zavr-view: PIPE.PNG: no process reads it\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view(c.args), 1) << c.args[2];
    if (err_.starts_with(kNote)) err_.erase(0, std::strlen(kNote));
    EXPECT_EQ(err_, c.message) << c.args[2];
  }
  EXPECT_EQ(read_file("OLD.PNG"), "an old picture");
  EXPECT_TRUE(is_device("FULL.PNG"));
  EXPECT_TRUE(is_device("NULL.PNG", 1, 3));
  EXPECT_EQ(view({"BOARD.PLT", "-o", "OLD.PNG"}), 0);
  EXPECT_TRUE(read_file("OLD.PNG").starts_with("\x89PNG"));
  EXPECT_FALSE(fs::exists("VICTIM"));
  EXPECT_EQ(written(), (std::vector<std::string>{"FULL.PNG", "NULL.PNG", "OLD.PNG", "OLD.PNG.part", "PIPE.PNG"}));
}

TEST_F(ViewProgram, EveryLayerOrOnlyTheNamedOneAtTheGivenResolution) {
  EXPECT_EQ(view({"BOARD.PLT", "-o", "ALL.PNG", "--dpi", "25.4"}), 0);  // a pixel a millimetre
  EXPECT_EQ(err_, kNote);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(view({"BOARD.PLT", "--layer", "МАСКА", "-o", "mask.png"}), 0);  // 300 dpi
  const std::vector<std::string> files = {"ALL.PNG", "mask.png"};
  EXPECT_EQ(written(), files);

  // TOP (top copper, 0xFF4A3D at 180 / 255) and МАСКА (top mask, 0x40FF9A at 128 / 255) over the
  // background, each channel round((c * a + 0x10..0x18 * (255 - a)) / 255); then the legend: a line
  // of 24 pixels for each (a name of five letters makes an entry 82 pixels wide, so one a line) below
  // 4 pixels, the top layer first, its colour in a square from 6 to 19 and from 5 to 18 down the line.
  const picture::Image all = view::testing::decode_png(read_file("ALL.PNG"));
  ASSERT_EQ(all.width, 100);
  ASSERT_EQ(all.height, 75 + 4 + 2 * 24);
  constexpr uint32_t kTop = 0xB93A32, kMask = 0x288A59, kLegend = 0x1C2228;
  EXPECT_EQ(all.at(20, 75 - 15), kTop);   // x 20 mm, y 15 mm
  EXPECT_EQ(all.at(60, 75 - 50), kMask);  // x 60 mm, y 50 mm
  EXPECT_EQ(all.at(40, 75 - 30), view::kBackground);
  EXPECT_EQ(all.at(2, 75 + 2), kLegend);
  EXPECT_EQ(all.at(12, 75 + 4 + 12), kMask);
  EXPECT_EQ(all.at(12, 75 + 4 + 24 + 12), kTop);
  EXPECT_EQ(all.at(3, 75 + 4 + 12), kLegend);
  // The names in light strokes right of the squares.
  for (int line = 0; line < 2; ++line) {
    int light = 0;
    for (int y = 75 + 4 + 24 * line; y < 75 + 4 + 24 * (line + 1); ++y)
      for (int x = 32; x < 100; ++x) light += (all.at(x, y) & 0xFF) > 0x80;
    EXPECT_GT(light, 20) << line;
  }

  // A layer alone is opaque; its legend is one line.
  const picture::Image only = view::testing::decode_png(read_file("mask.png"));
  ASSERT_EQ(only.width, 1181);  // 100 mm at 300 dpi: 1181.1
  ASSERT_EQ(only.height, 886 + 4 + 24);  // 885.8
  EXPECT_EQ(only.at(236, 886 - 177), view::kBackground);  // where TOP is
  EXPECT_EQ(only.at(709, 886 - 591), 0x40FF9Au);
  EXPECT_EQ(only.at(12, 886 + 4 + 12), 0x40FF9Au);
}

// The sample board's PNG is the same bytes on one thread, two and many.
TEST_F(ViewProgram, ThePngIsTheSameWhateverTheNumberOfThreads) {
  fs::copy_file(fs::path(SAMPLES_DIR) / "BOARD.PLT", "SAMPLE.PLT");
  std::vector<std::string> pngs;
  for (const char* threads : {"1", "2", "16"}) {
    const std::string name = std::string("T") + threads + ".PNG";
    EXPECT_EQ(view({"SAMPLE.PLT", "-o", name, "--dpi", "127"}, {std::string("ZAVR_VIEW_THREADS=") + threads}), 0);
    pngs.push_back(read_file(name));
  }
  ASSERT_GT(pngs[0].size(), 1000u);
  EXPECT_TRUE(pngs[1] == pngs[0]);
  EXPECT_TRUE(pngs[2] == pngs[0]);
}

// 112,500 short lines, more than one part of the plot read a part at a time (4 MB of 40-byte
// strokes), on 1500 x 1500 mm at a pixel a millimetre, 2.5 mm long and 5 mm from one start to the next
// along X, 3.75 mm apart in Y, so that no two share a pixel: the PNG's board is the picture of the
// board read whole, line for line.
TEST_F(ViewProgram, AManyPartPlotIsDrawnWhole) {
  std::vector<uint8_t> bytes;
  plot::ByteSink sink(bytes);
  plot::PltHeader h;
  h.xmin = h.ymin = -30000;
  h.xmax = h.ymax = 30000;
  h.layer_count = 1;
  const plot::PltLayer layers[] = {plot::PltLayer::make("TOP", 1, 1)};
  plot::write_header(sink, h, layers);
  for (int row = 0; row < 375; ++row)
    for (int column = 0; column < 300; ++column) {
      const auto x = static_cast<int16_t>(-29900 + column * 200), y = static_cast<int16_t>(-29900 + row * 150);
      plot::write_record(sink, plot::make_line(10, x, y, static_cast<int16_t>(x + 100), y));
    }
  sink.flush();
  write_file("MANY.PLT", std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(view({"MANY.PLT", "-o", "MANY.PNG", "--dpi", "25.4"}), 0) << err_;

  std::string error;
  const std::optional<artwork::Board> board = artwork::load_board("MANY.PLT", 1.0, &error);
  ASSERT_TRUE(board) << error;
  ASSERT_EQ(board->layers[0].strokes.size(), 112500u);
  const std::optional<picture::Image> whole = view::draw_image(*board, {0}, 25.4, &error);
  ASSERT_TRUE(whole) << error;
  const picture::Image png = view::testing::decode_png(read_file("MANY.PNG"));
  ASSERT_EQ(png.width, 1500);
  ASSERT_EQ(png.height, 1500 + 4 + 24);
  EXPECT_TRUE(std::equal(whole->rgb.begin(), whole->rgb.end(), png.rgb.begin()));
  // The first line, from x 2.5 to 5 mm at y 2.5 mm, a pixel wide: the pixel from 3 to 4 mm, 2 to 3 mm.
  EXPECT_EQ(png.at(3, 1500 - 3), 0xFF4A3Du);
  EXPECT_EQ(png.at(3, 1500 - 4), view::kBackground);
}

TEST_F(ViewProgram, AnSvgDrawingIsWellFormedAndInMillimetres) {
  EXPECT_EQ(view({"BOARD.PLT", "-o", "BOARD.SVG"}), 0);
  const std::string svg = read_file("BOARD.SVG");
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ")) << svg;
  EXPECT_NE(svg.find("width=\"100mm\" height=\"75mm\" viewBox=\"0 0 100 75\""), std::string::npos) << svg;
  EXPECT_TRUE(balanced_tags(svg)) << svg;
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // The two rectangles in millimetres, Y turned up: TOP from y 10 to 20 is 55 to 65 from the top.
  EXPECT_NE(svg.find("d=\"M 10 65 L 30 65 L 30 55 L 10 55 Z"), std::string::npos) << svg;
  EXPECT_NE(svg.find("d=\"M 50 35 L 70 35 L 70 15 L 50 15 Z"), std::string::npos) << svg;
  // A layer group each, laid as the PNG lays them, the names in UTF-8.
  const size_t top = svg.find("<g id=\"layer1\" inkscape:groupmode=\"layer\" inkscape:label=\"TOP\" "
                              "opacity=\"0.706\" fill=\"#ff4a3d\"");
  const size_t mask = svg.find("<g id=\"layer2\" inkscape:groupmode=\"layer\" inkscape:label=\"МАСКА\" "
                               "opacity=\"0.502\" fill=\"#40ff9a\"");
  EXPECT_NE(top, std::string::npos) << svg;
  EXPECT_NE(mask, std::string::npos) << svg;
  EXPECT_LT(top, mask);
  EXPECT_NE(svg.find("xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\""), std::string::npos);
}

TEST_F(ViewProgram, WithoutOutputThePictureGoesToTheTerminal) {
  EXPECT_EQ(view({"BOARD.PLT", "--layer", "TOP"}), 0);
  // The flash belongs to МАСКА, yet the note appears with TOP alone chosen: it does not depend on
  // which layers are drawn.
  EXPECT_EQ(err_, kNote);
  EXPECT_NE(out_.find("\x1b["), std::string::npos);  // coloured character cells: no terminal size here
  EXPECT_EQ(out_.back(), '\n');
  EXPECT_TRUE(written().empty());
}

// zavr-view and zavr-gerber read the whole plot before they write: a cut one is refused, with where it ends.
TEST_F(ViewProgram, APlotCutShortIsRefusedWithWhereItEndsByBothPrograms) {
  const std::string kinds = read_file(fs::path(SAMPLES_DIR) / "KINDS.PLT");
  for (const plot::testing::Cut& c : plot::testing::cuts_inside(kinds)) {
    write_file("CUT.PLT", kinds.substr(0, c.length));
    write_file("CUT.PNG", "the picture of an earlier run");
    const std::string where = "CUT.PLT: the plot " + plot::testing::cut_text(c) + "\n";
    EXPECT_EQ(view({"CUT.PLT", "-o", "CUT.PNG"}), 1) << c.length;
    EXPECT_EQ(err_, "zavr-view: " + where) << c.length;
    EXPECT_EQ(read_file("CUT.PNG"), "the picture of an earlier run") << c.length;
    const frontend::RunResult g = frontend::run_program({GERBER_PROGRAM, "CUT.PLT", "-o", "out"}, "", {});
    EXPECT_EQ(g.status, 1) << c.length;
    EXPECT_EQ(g.err, "zavr-gerber: " + where) << c.length;
    EXPECT_FALSE(fs::exists(dir_ / "out")) << c.length;
  }
}

}  // namespace
