// Gerber files back through the suite: zavr-gerber's files of the sample boards, and the committed files
// of boards plotted by KiCad and pcb-rnd, imported with zavr-import,
// the plot written out again by zavr-gerber with the slide and unit zavr-import chose, and gerbv's picture of
// every layer (and of the drill file) compared with gerbv's picture of the original over the same window: at
// least 99.5 % of the pixels away from the original's edges agree. The imported plot then goes through
// KTPHOTO to an E-2 and a КПА-1200 tape without a refusal or a polygon it cannot fill.
// Skipped when gerbv is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/testing_tempdir.h"
#include "gerber/gerber.h"
#include "ktphoto/config.h"
#include "machine/frontend/test_run.h"
#include "plot/plot.h"
#include "view/png_testing.h"

namespace {

namespace fs = std::filesystem;
using namespace dos::literals;

constexpr double kDpi = 127;  // five pixels to the millimetre


struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> drawn;
  bool at(int x, int y) const { return drawn[size_t(y) * width + x]; }
  // Whether the pixel or one of its eight neighbours is drawn.
  bool near(int x, int y) const {
    for (int v = y - 1; v <= y + 1; ++v)
      for (int u = x - 1; u <= x + 1; ++u)
        if (at(u, v)) return true;
    return false;
  }
  // Whether the pixel and its eight neighbours are alike: not on an edge.
  bool inside_or_outside(int x, int y) const {
    for (int v = y - 1; v <= y + 1; ++v)
      for (int u = x - 1; u <= x + 1; ++u)
        if (at(u, v) != at(x, y)) return false;
    return true;
  }
};

class RoundTrip : public dos::testing::TempDirTest {
 protected:
  void SetUp() override {
    gerbv_ = frontend::find_on_path("gerbv");
    if (gerbv_.empty()) GTEST_SKIP() << "gerbv is not installed";
    TempDirTest::SetUp();
  }

  // gerbv's picture of files laid over each other, with (x0, y0) millimetres at the lower left corner.
  Mask picture(const std::vector<std::string>& files, double x0, double y0, double width, double height) {
    Mask all = picture(files.front(), x0, y0, width, height);
    for (size_t i = 1; i < files.size(); ++i) {
      const Mask m = picture(files[i], x0, y0, width, height);
      for (size_t p = 0; p < all.drawn.size() && p < m.drawn.size(); ++p) all.drawn[p] |= m.drawn[p];
    }
    return all;
  }
  Mask picture(const std::string& file, double x0, double y0, double width, double height) {
    const frontend::RunResult r = frontend::run_program(
        {gerbv_, "-x", "png", dos::format("--dpi=%g", kDpi), "-B", "0",
         dos::format("--origin=%.6fx%.6f", x0 / 25.4, y0 / 25.4),
         dos::format("--window_inch=%.6fx%.6f", width / 25.4, height / 25.4), "--foreground=#ffffffff",
         "--background=#000000", "-o", "picture.png", file},
        "", {});
    EXPECT_EQ(r.status, 0) << file << r.err;
    const picture::Image img = view::testing::decode_png(read_file("picture.png"));
    fs::remove("picture.png");
    Mask m{img.width, img.height, std::vector<uint8_t>(size_t(img.width) * img.height)};
    for (size_t i = 0; i < m.drawn.size(); ++i)
      m.drawn[i] = std::max({img.rgb[3 * i], img.rgb[3 * i + 1], img.rgb[3 * i + 2]}) >= 0x80;
    return m;
  }

  // A millimetre round the window: an outline drawn on the board's edge lies inside the picture.
  static constexpr double kMargin = 1;

  // The pictures of the originals and of what came back alike, but for the pixels `left_out` marks.
  void expect_alike(const std::vector<std::string>& originals, const std::vector<std::string>& backs, double x0,
                    double y0, double w, double h, const Mask& left_out = {}) {
    const std::string original = originals.front(), back = backs.front();
    constexpr double m = kMargin;
    const Mask a = picture(originals, x0 - m, y0 - m, w + 2 * m, h + 2 * m),
               b = picture(backs, -m, -m, w + 2 * m, h + 2 * m);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    long counted = 0, differ = 0, drawn = 0;
    for (int y = 1; y + 1 < a.height; ++y)
      for (int x = 1; x + 1 < a.width; ++x) {
        drawn += a.at(x, y);
        if (!a.inside_or_outside(x, y) || (!left_out.drawn.empty() && left_out.near(x, y))) continue;
        ++counted;
        differ += a.at(x, y) != b.at(x, y);
      }
    ASSERT_GT(counted, 0);
    const double agree = 1.0 - double(differ) / double(counted);
    EXPECT_GE(agree, 0.995) << original << " against " << back << ": " << differ << " of " << counted << " differ";
    EXPECT_GT(drawn, 0) << original << " draws nothing";
    std::printf("%-24s %8ld of %9ld pixels differ (%.3f %%)\n", original.c_str(), differ, counted, 100 * (1 - agree));
  }

  void come_back(const std::vector<std::string>& originals);

  std::string gerbv_;
};

// The configuration KTPHOTO and zavr-gerber are run with: the unit zavr-import chose in, the plotter's own
// step out (an E-2, plotter type 3, counts millimetres; a КПА-1200, type 1, ten micrometres).
void write_config(int plotter, const std::string& unit) {
  ktphoto::PhotoConfig config;
  config.setting(ktphoto::Setting::plotter_type) = int16_t(plotter);
  config.input_unit_text = unit;
  config.output_unit_text = plotter == 3 ? "1000" : "10.0";
  std::ofstream("KTPHOTO.CFP", std::ios::binary) << ktphoto::format_config(config);
}

// gerbv does not draw Excellon's routed slots (the tool down at G00's point, M15, a G01 to each next point,
// up at M16 or M17): it marks only where the tool goes down, so where they lie is left out of the comparison.
// Returns the same slots as G85 slots, which gerbv draws, after the file's own header; "" when it routes none.
std::string routed_slots_as_g85(const std::string& text) {
  std::istringstream in(text);
  std::string line, out, tool, from;
  bool header = true, routing = false, any = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      out += line + "\n";
      header = line != "%" && line != "M95";
    } else if (line.size() > 1 && line[0] == 'T' && line.find('C') == std::string::npos) {
      tool = line;
    } else if (line.starts_with("G00")) {
      from = line.substr(3);
    } else if (line == "M15") {
      routing = true;
    } else if (line == "M16" || line == "M17") {
      routing = false;
    } else if (routing && line.starts_with("G01")) {
      out += tool + "\n" + from + "G85" + line.substr(3) + "\n";
      from = line.substr(3);
      any = true;
    }
  }
  return any ? out + "M30\n" : "";
}

// zavr-import of the original files (in the current directory), zavr-gerber of the plot with the
// import's slide and unit, gerbv's pictures of each file and its layer alike; then both tapes.
void RoundTrip::come_back(const std::vector<std::string>& originals) {
  std::vector<std::string> args{IMPORT_PROGRAM};
  args.insert(args.end(), originals.begin(), originals.end());
  args.insert(args.end(), {"-o", "IMPORT.PLT"});
  const frontend::RunResult imported = frontend::run_program(args, "", {});
  ASSERT_EQ(imported.status, 0) << imported.err;

  // The unit, where DBU (0, 0) lies, and each file's layer, from the report.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(imported.out, m, std::regex("DBU: ([0-9.]+) micrometres")));
  const std::string unit_text = m[1];
  const double unit = std::stod(unit_text) / 1000;
  ASSERT_TRUE(std::regex_search(imported.out, m, std::regex(R"(DBU \(0, 0\) at \((-?[0-9.]+), (-?[0-9.]+)\) mm)")));
  const double ox = std::stod(m[1]), oy = std::stod(m[2]);
  std::map<std::string, std::string> layer_of;
  const std::regex layer_line(R"(layer (\S+) \(pen \d+\) from (\S+):)");
  for (auto it = std::sregex_iterator(imported.out.begin(), imported.out.end(), layer_line); it != std::sregex_iterator(); ++it)
    layer_of[(*it)[2]] = (*it)[1];
  ASSERT_EQ(layer_of.size(), originals.size()) << imported.out;
  EXPECT_EQ(imported.out.find("could not be cut"), std::string::npos) << imported.out;

  const std::string bytes = read_file("IMPORT.PLT");
  plot::ByteSource src({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  plot::Reader reader(src);
  plot::PltHeader header;
  std::vector<plot::PltLayer> layers;
  ASSERT_TRUE(reader.read_header(header, layers).ok());

  // zavr-gerber again, with the slide and unit of the import.
  fs::copy_file("IMPORT.SLD", "KTPHOTO.SLD", fs::copy_options::overwrite_existing);
  write_config(6, unit_text);
  const frontend::RunResult back = frontend::run_program({GERBER_PROGRAM, "IMPORT.PLT", "-o", "back"}, "", {});
  ASSERT_EQ(back.status, 0) << back.err;
  const double x0 = ox + header.xmin * unit, y0 = oy + header.ymin * unit;
  const double w = (header.xmax - header.xmin) * unit, h = (header.ymax - header.ymin) * unit;
  // Every layer against its file; the holes of every drill file together against the plated and
  // non-plated files they come back as.
  std::vector<std::string> drill_originals, drill_backs;
  for (const char* name : {"back/IMPORT-PTH.drl", "back/IMPORT-NPTH.drl"})
    if (fs::exists(name)) drill_backs.push_back(name);
  for (const std::string& original : originals) {
    const std::string& layer = layer_of[original];
    if (layer.starts_with("DRILL")) {
      drill_originals.push_back(original);
      continue;
    }
    const std::string file = "back/" + gerber::layer_file_name(layer, 0) + ".gbr";
    if (!fs::exists(file)) {  // zavr-gerber writes no file for a layer with nothing on it
      const Mask a = picture(original, x0, y0, w, h);
      EXPECT_EQ(std::count(a.drawn.begin(), a.drawn.end(), 1), 0) << original << " came back as no " << file;
      continue;
    }
    expect_alike({original}, {file}, x0, y0, w, h);
  }
  if (!drill_originals.empty()) {
    ASSERT_FALSE(drill_backs.empty()) << "the holes came back in no drill file";
    Mask slots;
    for (const std::string& original : drill_originals) {
      const std::string g85 = routed_slots_as_g85(read_file(original));
      if (g85.empty()) continue;
      std::ofstream("slots.drl", std::ios::binary) << g85;
      const Mask these = picture("slots.drl", x0 - kMargin, y0 - kMargin, w + 2 * kMargin, h + 2 * kMargin);
      ASSERT_GT(std::count(these.drawn.begin(), these.drawn.end(), 1), 0) << original << ": its routed slots draw nothing";
      if (slots.drawn.empty()) slots = these;
      for (size_t p = 0; p < these.drawn.size(); ++p) slots.drawn[p] |= these.drawn[p];
    }
    expect_alike(drill_originals, drill_backs, x0, y0, w, h, slots);
    if (!slots.drawn.empty()) {  // the slots came back: what comes back draws them as their G85 form does
      const Mask returned = picture(drill_backs, -kMargin, -kMargin, w + 2 * kMargin, h + 2 * kMargin);
      ASSERT_EQ(returned.drawn.size(), slots.drawn.size());
      long inside = 0, missing = 0;
      for (int y = 1; y + 1 < slots.height; ++y)
        for (int x = 1; x + 1 < slots.width; ++x)
          if (slots.at(x, y) && slots.inside_or_outside(x, y)) ++inside, missing += !returned.at(x, y);
      ASSERT_GT(inside, 0);
      EXPECT_LE(missing, inside / 200) << missing << " of the " << inside << " pixels inside the routed slots missing";
    }
  }

  // Both tapes, with nothing refused.
  for (int plotter : {3, 1}) {
    SCOPED_TRACE(plotter);
    write_config(plotter, unit_text);
    fs::remove("KTPHOTO.LOG");
    const frontend::RunResult r = frontend::run_program({KTPHOTO_PROGRAM, "-r", "-s", "1", "IMPORT.PLT", "TAPE.PLO"}, "",
                                                        {"ZAVR_NO_TITLE_WAIT=1", "ZAVR_HEADLESS=1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(fs::exists("TAPE.PLO") ? fs::file_size("TAPE.PLO") : 0, 1000u);
    const std::string log = read_file("KTPHOTO.LOG");
    const std::string refusals[] = {"does not fit", "POLY:", std::string("Превышен"_cp866),
                                    std::string("не влез"_cp866), "Apperture ["};
    for (const std::string& bad : refusals) EXPECT_EQ(log.find(bad), std::string::npos) << dos::cp866_to_utf8(log);
    fs::remove("TAPE.PLO");
  }
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    // A job file draws nothing; SOURCE says how a set was made.
    if (e.path().extension() != ".gbrjob" && e.path().filename() != "SOURCE") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(RoundTrip, TheSampleBoardsComeBackFromTheirGerberFiles) {
  for (const char* sample : {"BOARD", "KINDS", "TEXTS", "POLYGONS"}) {
    SCOPED_TRACE(sample);
    fs::remove_all("work");
    fs::create_directories("work");
    fs::current_path("work");
    const std::string plot = std::string(sample) + ".PLT";
    fs::copy_file(fs::path(SAMPLES_DIR) / plot, plot);
    ASSERT_EQ(frontend::run_program({GERBER_PROGRAM, plot, "-o", "orig"}, "", {}).status, 0);
    come_back(files_in("orig"));
    fs::current_path("..");
  }
}

// Every board of testdata/gerber: KiCad's demos plotted by KiCad itself, pcb-rnd's examples and a board
// of its own format exported by pcb-rnd (tools/make-gerber-fixtures made them).
TEST_F(RoundTrip, BoardsOfKiCadAndPcbRndComeBack) {
  std::vector<fs::path> boards;
  for (const auto& e : fs::directory_iterator(CAD_SETS_DIR))
    if (e.is_directory()) boards.push_back(e.path());
  std::sort(boards.begin(), boards.end());
  ASSERT_FALSE(boards.empty());
  for (const fs::path& board : boards) {
    SCOPED_TRACE(board.filename().string());
    fs::remove_all("work");
    fs::create_directories("work/orig");
    fs::copy(board, "work/orig", fs::copy_options::recursive);
    fs::current_path("work");
    come_back(files_in("orig"));
    fs::current_path("..");
  }
}

}  // namespace
