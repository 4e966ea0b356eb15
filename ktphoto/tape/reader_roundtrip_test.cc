// Tapes written by the writers and read back: the reader finds the same exposure (strokes with their
// aperture and light, flashes, native arcs) that the writer reported to its preview, for every model and
// coding, on a plot of every record kind converted in each plot style.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

#include "ktphoto/records.h"
#include "ktphoto/tape/minsk.h"
#include "ktphoto/tape/reader.h"
#include "ktphoto/tape/tapetest.h"

namespace tape {
namespace {

using ktphoto::Param;

// An exposure as "stroke x0,y0 x,y a<aperture> L<light>", "flash x,y a.. L..", or an arc with its
// centre; arcs are compared allowing one unit, as the writer rounds their points to whole units.
struct Exposure {
  // One of "stroke", "flash" and "arc"; near() compares it as text, so Exposed and from_preview()
  // must spell it alike.
  std::string kind;
  // For a flash both sides leave the start at 0,0. from_preview() fills in the centre for arcs
  // alone, so a stroke read with any centre but 0,0 counts as different.
  int32_t x0 = 0, y0 = 0, x = 0, y = 0, cx = 0, cy = 0;
  // A light of -1 stands for none; from_preview() expects one for the EMMA-2 and the E-2 and
  // leaves -1 for the other models.
  int aperture = 0, light = -1;
  // The slack covers the six coordinates alone: with a slack of 1, an x of 536 matches 537 but not
  // 538, while kind, aperture and light must agree exactly.
  bool near(const Exposure& o, int32_t slack) const {
    const auto close = [slack](int32_t a, int32_t b) { return std::abs(a - b) <= slack; };
    return kind == o.kind && close(x0, o.x0) && close(y0, o.y0) && close(x, o.x) && close(y, o.y) &&
           close(cx, o.cx) && close(cy, o.cy) && aperture == o.aperture && light == o.light;
  }
};
std::ostream& operator<<(std::ostream& os, const Exposure& e) {
  os << e.kind << " " << e.x0 << "," << e.y0 << " " << e.x << "," << e.y;
  if (e.kind == "arc") os << " about " << e.cx << "," << e.cy;
  return os << " a" << e.aperture << " L" << e.light;
}

// Gathers what a read exposes in the form from_preview() builds, blanking the fields that the
// expected list cannot hold, so that the two lists compare item by item.
struct Exposed : TapeSink {
  explicit Exposed(bool strokes_have_apertures) : apertures(strokes_have_apertures) {}
  void event(const TapeEvent& e) override {
    // Selects and moves expose nothing themselves; their effect shows in the aperture and the
    // start point of the exposure that follows.
    if (e.kind == TapeEvent::select || e.kind == TapeEvent::move) return;
    Exposure x{e.kind == TapeEvent::stroke ? "stroke" : e.kind == TapeEvent::flash ? "flash" : "arc",
               e.x0, e.y0, e.x, e.y, e.cx, e.cy, e.aperture, e.light};
    // A flash has no start, and the expected flash is built with 0,0 there, so whatever the event
    // carries is cleared.
    if (e.kind == TapeEvent::flash) x.x0 = x.y0 = 0;
    // The Admap case passes false here, and from_preview() then puts 0 for the aperture of its
    // strokes too; flashes keep theirs.
    if (e.kind == TapeEvent::stroke && !apertures) x.aperture = 0;
    list.push_back(x);
  }
  bool apertures;
  std::vector<Exposure> list;
};

// The preview's calls, each line with the stroke aperture the slide gives its width at that moment (a
// polygon's band strokes take the mask the fill chose).
struct PreviewWithApertures : test::RecordingPreview {
  // Only a reference is kept: round_trip() assigns a new slide before each plot, and the lookups
  // below must see that one.
  explicit PreviewWithApertures(const ktphoto::Slide& s) : slide(s) {}
  void line(int16_t width, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) override {
    // The aperture goes last, after the five numbers of the line; from_preview() reads the call
    // back in exactly this order.
    add("line", {width, x1, y1, x2, y2, ktphoto::find_aperture(slide, 0, width)});
  }
  void arc(int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) override {
    add("arc", {width, xc, yc, r, a0, a1, ktphoto::find_aperture(slide, 0, width)});
  }
  const ktphoto::Slide& slide;
};

// Passes the converter's primitives unchanged to the output under test, so that the tape and the
// preview both come from the same calls.
struct ToOutput : ktphoto::Primitives {
  explicit ToOutput(Output& o) : out(o) {}
  void line(int16_t c, int16_t w, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override {
    out.draw_line(c, w, x1, y1, x2, y2);
  }
  void arc(int16_t c, int16_t w, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) override {
    out.draw_arc(c, w, xc, yc, r, a0, a1);
  }
  void flash(int16_t c, int16_t n, int16_t x, int16_t y, int16_t mode) override { out.flash(c, n, x, y, mode); }
  Output& out;
};

// Where the lists part, or nothing when they match.
std::string difference(const std::vector<Exposure>& read, const std::vector<Exposure>& shown) {
  // Runs to the length of the longer list, so that an exposure missing at the end is found too:
  // with 3 read and 2 shown, the third is reported with its read side alone.
  for (size_t i = 0; i < std::max(read.size(), shown.size()); ++i) {
    // Strokes and flashes get no slack, since both sides reach their points by the same
    // truncation; an arc's computed points may be one unit off.
    if (i < read.size() && i < shown.size() && read[i].near(shown[i], read[i].kind == "arc" ? 1 : 0))
      continue;
    std::ostringstream os;
    os << "exposure " << i << " of " << read.size() << " read / " << shown.size() << " shown: ";
    if (i < read.size()) os << "read " << read[i];
    if (i < shown.size()) os << ", shown " << shown[i];
    return os.str();
  }
  return "";
}

// A plot: its record stream (from the first record), window and the pens of its layers.
struct Plot {
  std::vector<uint8_t> records;
  Window window;
  // One pen for each layer; round_trip() converts the whole record stream once for every entry, so
  // an empty list would draw nothing.
  std::vector<int16_t> pens;
};

// A plot of every record kind inside a window of 900 DBU.
std::vector<plot::Record> every_record_kind() {
  // Two contours in one polygon: a square of 200 DBU and, after the break, a square of 100 DBU
  // centred inside it.
  plot::PolyBuilder poly;
  poly.vertex(500, 200).vertex(700, 200).vertex(700, 400).vertex(500, 400).contour_break();
  poly.vertex(550, 250).vertex(650, 250).vertex(650, 350).vertex(550, 350);
  return {plot::make_pen(1),
          plot::make_line(10, 100, 100, 400, 100),
          plot::make_line(12, 400, 100, 400, 300),
          plot::make_line(20, 100, 400, 300, 470),
          plot::make_line(16, 500, 500, 600, 600),
          plot::make_line(14, 610, 590, 600, 700),
          plot::make_rect(10, 50, 600, 250, 750),
          plot::make_frec(600, 50, 700, 150),
          plot::make_arc(10, 450, 450, 100, 30, 120),
          plot::make_arc(12, 300, 300, 50, 300, 60),
          plot::make_circ(14, 700, 700, 80),
          plot::make_arcp(10, 200, 200, 300, 200, 200, 300),
          plot::make_flash(17, 800, 100),
          plot::make_flash(17, 800, 100),
          plot::make_flash(20, 820, 300),
          plot::make_flash(1, 830, 400),
          plot::make_flash(33, 840, 500),
          plot::make_flash(25, 850, 850),
          plot::make_text("AB1", 100, 800, 0, 40, 0),
          poly.finish()};
}

// The single pen 1 is the one the first record selects, so the one pass over the layers draws the
// plot.
Plot generated_plot() {
  Plot p{{}, {0, 0, 900, 900}, {1}};
  plot::ByteSink sink(p.records);
  for (const plot::Record& r : every_record_kind()) EXPECT_TRUE(plot::write_record(sink, r));
  sink.flush();
  return p;
}

// Lets the plot reader parse the header and the layers, then takes the bytes behind them as they
// are, since round_trip() feeds raw records to the converter.
Plot sample_plot(const std::string& name) {
  std::ifstream f(std::string(SAMPLES_DIR) + "/" + name, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  plot::ByteSource in(bytes);
  plot::Reader reader(in);
  plot::PltHeader h;
  std::vector<plot::PltLayer> layers;
  EXPECT_TRUE(reader.read_header(h, layers).ok()) << name;
  Plot p{{}, {h.xmin, h.ymin, h.xmax, h.ymax}, {}};
  const size_t start = plot::kHeaderSize + plot::kLayerSize * layers.size();
  // A file shorter than its header and layers leaves the records empty instead of forming a range
  // that starts past the end.
  if (bytes.size() >= start) p.records.assign(bytes.begin() + static_cast<long>(start), bytes.end());
  for (const plot::PltLayer& l : layers) p.pens.push_back(l.pen);
  return p;
}

struct Case {
  const char* name;
  int16_t plotter_type;
  const char* input_unit;  // with its output unit: whole tape units per DBU
  const char* output_unit;
  // Any value but 0 means incremental coordinates, binary commands and a lettered header;
  // round_trip() expects the reader to find the first two by itself.
  int16_t coordinate_mode = 0, command_set = 0, tape_header = 0;
  int16_t flash_rotation = 0, slot_line_extension = 0;  // КПА-1200: aperture 3 is then a 14 x 40 slot
};

// Drives one plot through the writer and back: settings and slide first, then the output, one
// conversion per layer and close(), which gives the tape. The preview calls recorded meanwhile
// become the expected exposures, and the tape is read twice, once for the exposures and once for
// the counts.
class TapeRoundTrip : public test::TapeTest {
 protected:
  // Writes the plot in the plot style, reads the tape back; the exposures the preview saw, in tape units.
  void round_trip(const Case& c, int16_t style, const Plot& plot) {
    SCOPED_TRACE(std::string(c.name) + " style " + std::to_string(style));
    config.input_unit_text = c.input_unit;
    config.output_unit_text = c.output_unit;
    // The numeric units come from the two texts, so this has to follow their assignment.
    ktphoto::set_units_from_texts(config);
    // Everything a case can vary is assigned, zeros included, because the same config serves all
    // the cases of a test and would otherwise keep the values of the case before.
    config.setting(ktphoto::Setting::plot_style) = style;
    config.param(Param::coordinate_mode) = c.coordinate_mode;
    config.param(Param::command_set) = c.command_set;
    config.param(Param::tape_header) = c.tape_header;
    config.param(Param::flash_rotation) = c.flash_rotation;
    config.param(Param::slot_line_extension) = c.slot_line_extension;
    // A shift in X alone lets the header checks below tell X from Y: they expect 40 DBU in one and
    // 0 in the other.
    config.param(Param::field_shift_x) = 40;
    conversion.window = plot.window;
    slide = ktphoto::builtin_slide();
    for (int i = 0; i < ktphoto::kSlideEntries; ++i) {
      // The three lights run through different cycles, 1 to 7, 2 to 6 and 0 to 2, so that a wrong
      // entry or a wrong kind of light is likely to show. Entry 4 gets pad 5, track 6 and end 1.
      slide[i].light_pad = static_cast<int16_t>(i % 7 + 1);
      slide[i].light_track = static_cast<int16_t>(i % 5 + 2);
      slide[i].light_end = static_cast<int16_t>(i % 3);
    }
    if (c.slot_line_extension) slide[2].size_y = 40;
    ktphoto::sort_slide(slide);

    config.setting(ktphoto::Setting::plotter_type) = c.plotter_type;
    output = std::make_unique<Output>(config, slide, log, &shown, [](const std::vector<std::string>&) { return 0; });
    ASSERT_EQ(output->open_output(conversion), std::nullopt);
    Output& out = *output;
    ToOutput prims(out);
    const strokefont::GlyphTable& glyphs = strokefont::builtin_glyphs();
    const strokefont::WidthTable widths = strokefont::builtin_width_table();
    for (size_t layer = 0; layer < plot.pens.size(); ++layer) {  // one pass per layer, as KTPHOTO makes them
      // Every layer needs a fresh source, as the pass before has read the stream to its end.
      plot::ByteSource in(plot.records);
      ktphoto::LayerPass pass{config, slide, prims, log, {}, glyphs, widths, plot.window, plot.pens[layer], false};
      out.begin_layer(static_cast<int16_t>(layer + 1));
      ktphoto::convert_records(pass, in);
    }
    // Taken while the output is still open; from_preview() needs the same scale the writer used.
    const double scale = out.plot_scale();
    const std::string tape = close();

    const auto model = static_cast<ktphoto::PlotterType>(c.plotter_type);
    const std::vector<Exposure> expected = from_preview(model, scale);
    ASSERT_FALSE(expected.empty());  // the plot made a drawing

    Exposed read(model != ktphoto::kAdmap);
    TapeBytes tape_bytes(tape);
    // No options are given, so the reader has to find the model, the coordinate mode and the
    // coding from the tape alone.
    ReadResult r = read_tape(tape_bytes, {}, read);
    ASSERT_EQ(r.error, std::nullopt);
    EXPECT_EQ(r.incremental, c.coordinate_mode != 0);
    EXPECT_EQ(r.binary, c.command_set != 0);
    // Comparing the text with "" makes a failure print the first exposure that differs.
    EXPECT_EQ(difference(read.list, expected), "");

    TapeStatistics stats;
    TapeBytes again(tape);
    read_tape(again, {}, stats);
    // Arcs count as strokes here, as they do in TapeStatistics.
    long strokes = 0, flashes = 0;
    for (const Exposure& e : expected) (e.kind == "flash" ? flashes : strokes)++;
    EXPECT_EQ(stats.strokes, strokes);
    EXPECT_EQ(stats.flashes, flashes);

    if (model == ktphoto::kE2) {  // the field grows by twice the shift of 40 DBU
      EXPECT_EQ(r.header.name, "BOARD");
      // The E-2 header counts in tape units. With a scale of 0.01, a window 900 DBU wide gives
      // (900 + 80) * 0.01 * 100 = 980.
      EXPECT_EQ(r.header.field_x, static_cast<int32_t>((plot.window.xmax - plot.window.xmin + 80) * scale * 100));
      EXPECT_EQ(r.header.field_y, static_cast<int32_t>((plot.window.ymax - plot.window.ymin) * scale * 100));
      EXPECT_EQ(r.header.shift_x, static_cast<int32_t>(40 * scale * 100));
      EXPECT_EQ(r.header.shift_y, 0.0);
    }
    if (c.tape_header) {
      EXPECT_EQ(r.header.name, "BOARD.PLO");
      // The lettered header gives millimetres, not tape units: 40 DBU of 1000 µm come to 40.
      EXPECT_EQ(r.header.shift_x, 40 * config.input_unit / 1000);
      EXPECT_EQ(r.header.shift_y, 0.0);
    }
  }

  // Collects calls until somebody clears it, so the tests empty it after each round trip;
  // left-over calls would be expected of the next tape.
  PreviewWithApertures shown{slide};

  // The preview's lines, flashes and arcs in the units the tape counts in.
  std::vector<Exposure> from_preview(ktphoto::PlotterType model, double scale) {
    const bool emma = model == ktphoto::kEmma2 || model == ktphoto::kE2 || model == ktphoto::kE30;
    // Tape units in one unit of the scaled drawing. With a scale of 0.01 and the 100 of the
    // EMMA-2, a coordinate of 300 DBU becomes 300 on the tape.
    const int m = model == ktphoto::kEmma2 || model == ktphoto::kE2 ? 100
                  : model == ktphoto::kE30 || model == ktphoto::kMinsk ? 1000
                  : model == ktphoto::kAdmap ? 10
                                             : 1;
    const auto u = [&](double v) {
      // The cast below cuts towards zero, so a product that floating point leaves at
      // 2.9999999999999996 would become 2; the small addition brings it to 3.
      const double d = v * scale * m + (model == ktphoto::kAdmap ? 1e-9 : 0);  // Admap counts tenths
      const auto t = static_cast<int32_t>(d);
      return model == ktphoto::kMinsk ? round25(t) : t;
    };
    const bool light = model == ktphoto::kEmma2 || model == ktphoto::kE2;
    std::vector<Exposure> list;
    for (const std::string& call : shown.calls) {
      std::istringstream in(call);
      std::string what;
      in >> what;
      if (what == "line") {
        long w, x1, y1, x2, y2, a;
        in >> w >> x1 >> y1 >> x2 >> y2 >> a;
        Exposure e{"stroke", u(x1), u(y1), u(x2), u(y2)};
        // Two ends can fall on one tape point: at half a unit per DBU, 10 and 11 both become 5.
        // The reader reports no stroke of zero length, so none is expected.
        if (e.x0 == e.x && e.y0 == e.y) continue;  // nothing left after the grid
        e.aperture = model == ktphoto::kAdmap ? 0 : static_cast<int>(a);
        // Apertures count from 1 and slide entries from 0, so aperture 3 takes its light from
        // entry 2.
        if (light) e.light = slide[a - 1].light_track;
        list.push_back(e);
      } else if (what == "flash") {
        // The first number of a flash is the index of its slide entry, unlike the aperture number
        // at the end of a line or an arc.
        long entry, x, y;
        in >> entry >> x >> y;
        const ktphoto::ApertureEntry& s = slide[static_cast<int>(entry)];
        Exposure e{"flash", 0, 0, u(x), u(y)};
        e.aperture = s.number;
        // The EMMA family's tapes carry the number less the shift of the entry's kind; an empty
        // entry keeps its number. A kind matches one of the two lines at most.
        if (emma && s.kind == ktphoto::kPadDrill && !s.empty()) e.aperture -= config.param(Param::pad_drill_shift);
        if (emma && s.kind == ktphoto::kPad && !s.empty()) e.aperture -= config.param(Param::pad_shift);
        if (light) e.light = s.light_pad;
        list.push_back(e);
      } else if (what == "arc") {
        long w, xc, yc, r, a0, a1, a;
        in >> w >> xc >> yc >> r >> a0 >> a1 >> a;
        // An arc through 0 degrees has an end smaller than its start: 300 to 60 becomes 300 to
        // 420. Equal angles become a full turn.
        if (a1 <= a0) a1 += 360;
        const double rad = std::numbers::pi / 180;
        // With one unit per DBU, the arc of radius 100 about (450, 450) starts at 30 degrees, x =
        // 450 + 86.6. The cast makes that 536 where rounding gives 537, hence the slack of one
        // unit for arcs.
        Exposure e{"arc", u(xc + r * std::cos(rad * a0)), u(yc + r * std::sin(rad * a0)),
                   u(xc + r * std::cos(rad * a1)), u(yc + r * std::sin(rad * a1)), u(xc), u(yc)};
        e.aperture = static_cast<int>(a);
        list.push_back(e);
      }
    }
    return list;
  }
};

// After the units come coordinate mode, command set, tape header, flash rotation and slot
// extension, and those left out are 0. So "1, 0, 1" is incremental, text and lettered.
const Case kCases[] = {
    {"EMMA-2", ktphoto::kEmma2, "10", "1000"},
    {"E-2", ktphoto::kE2, "10", "1000"},
    {"E-30", ktphoto::kE30, "10", "1000"},
    {"KPA-1200 absolute", ktphoto::kKpa1200, "10", "10"},
    {"KPA-1200 incremental, lettered", ktphoto::kKpa1200, "10", "10", 1, 0, 1},
    {"KPA-1200 absolute, flash rotation and slots", ktphoto::kKpa1200, "10", "10", 0, 0, 0, 1, 1},
    {"KPA-1200 incremental, flash rotation and slots", ktphoto::kKpa1200, "10", "10", 1, 0, 0, 1, 1},
    {"MINSK text absolute", ktphoto::kMinsk, "1000", "1000"},
    {"MINSK text incremental, lettered", ktphoto::kMinsk, "1000", "1000", 1, 0, 1},
    {"MINSK binary absolute, lettered", ktphoto::kMinsk, "1000", "1000", 0, 1, 1},
    {"MINSK binary incremental", ktphoto::kMinsk, "1000", "1000", 1, 1},
    {"Admap", ktphoto::kAdmap, "2500", "2500"},
};

TEST_F(TapeRoundTrip, EveryModelAndCodingInEveryPlotStyle) {
  const Plot plot = generated_plot();
  for (const Case& c : kCases)
    for (int16_t style = 0; style < 3; ++style) {
      round_trip(c, style, plot);
      // An ASSERT inside round_trip() leaves only that function, so the test has to stop here
      // itself.
      if (HasFatalFailure()) return;
      shown.calls.clear();
      log.text.clear();
    }
}

// The sample boards are up to 20000 DBU wide: the Минск tapes count them at 25 µm per DBU, so that their
// lengths keep within the six digits.
const Case kSampleCases[] = {
    {"EMMA-2", ktphoto::kEmma2, "10", "1000"},
    {"E-2", ktphoto::kE2, "10", "1000"},
    {"E-30", ktphoto::kE30, "10", "1000"},
    {"KPA-1200 absolute", ktphoto::kKpa1200, "10", "10"},
    {"KPA-1200 incremental", ktphoto::kKpa1200, "10", "10", 1},
    {"MINSK text incremental", ktphoto::kMinsk, "25", "1000", 1},
    {"MINSK binary absolute", ktphoto::kMinsk, "25", "1000", 0, 1},
    {"Admap", ktphoto::kAdmap, "2500", "2500"},
};

// Larger plots than the generated one, with a header and layers of their own; plot style 0 alone
// is run.
TEST_F(TapeRoundTrip, TheSampleBoards) {
  if (!std::filesystem::exists(SAMPLES_DIR)) GTEST_SKIP() << "the build made no sample boards";
  for (const char* name : {"BOARD.PLT", "EDGECASES.PLT", "KINDS.PLT", "POLYGONS.PLT", "TEXTS.PLT"}) {
    SCOPED_TRACE(name);
    const Plot plot = sample_plot(name);
    for (const Case& c : kSampleCases) {
      round_trip(c, 0, plot);
      if (HasFatalFailure()) return;
      shown.calls.clear();
      log.text.clear();
    }
  }
}

}  // namespace
}  // namespace tape
