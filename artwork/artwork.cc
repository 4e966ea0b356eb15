/*
 * Turns the records of a plot into artwork in millimetres (strokes, arcs, flashes and filled
 * regions) and writes result files whole. BoardReader does the reading: start takes the header and
 * fixes the units, then each next decodes one record through the add_ function for its kind, so
 * start has to succeed before next is called. read_board gathers the items into layers by pen,
 * while read_items hands them on record by record. Settings, units and notes sit in one Reading
 * shared by the whole pass. Output goes to a temporary that takes the target's place only on
 * commit.
 */
#include "artwork/artwork.h"

#include <array>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <utility>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/output_file.h"
#include "dos/path.h"
#include "artwork/area.h"

namespace artwork {

Point Arc::at(double degrees) const {
  const double a = degrees * std::numbers::pi / 180.0;
  return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

// Loads the configuration, slide, glyphs and width table; a refusal of any of them fails the whole
// call. When both a KTPHOTO file and a font file are refused, the KTPHOTO message is the one
// reported.
std::optional<Settings> find_settings(std::string* error) {
  Settings s;
  const ktphoto::Places places;
  ktphoto::Error refused;
  ktphoto::read_config(s.config, "KTPHOTO", places, {}, &refused);
  // The slide is read only after the configuration was accepted, so refused still holds the first
  // message.
  if (!refused) ktphoto::read_slide(s.slide, "KTPHOTO", places, &refused);
  std::string font_refused;
  strokefont::load_font(s.glyphs, dos::read_file, &font_refused);
  strokefont::load_width_table(s.widths, dos::read_file, &font_refused);
  if (refused || !font_refused.empty()) {
    // The messages come in code page 866 and may end in a newline; callers get UTF-8 without it,
    // ready to follow a file name.
    std::string text = dos::cp866_to_utf8(refused ? *refused : font_refused);
    if (text.ends_with('\n')) text.pop_back();
    *error = text;
    return std::nullopt;
  }
  return s;
}

namespace {

// DBU relative to the window's lower left corner, to millimetres.
struct Units {
  double k = 0.025;  // mm per DBU: input_unit (micrometres) / 1000 times the scale
  int32_t shift_x = 0, shift_y = 0;
  // The shift is in DBU and so is added before scaling: with k 0.025 and a shift of 100, x = 300
  // lands at 10 mm.
  Point at(double x, double y) const { return {(x + shift_x) * k, (y + shift_y) * k}; }
  double length(double dbu) const { return dbu * k; }
};

// What one pass over a plot carries from record to record. The settings are held by reference, so
// they must outlive the reader.
struct Reading {
  const Settings& settings;
  plot::PltHeader header;
  Units units;
  std::vector<std::string> notes;
  int self_crossing = 0;  // polygons with a contour that crosses or touches itself
  std::array<int32_t, 2> first_self_crossing{};  // the first one's first vertex, in plot coordinates

  // The window's edges count as inside. Items that fail this test are left out whole, not clipped.
  bool inside(int32_t x, int32_t y) const {
    return header.xmin <= x && x <= header.xmax && header.ymin <= y && y <= header.ymax;
  }
  int32_t rx(int32_t x) const { return x - header.xmin; }
  int32_t ry(int32_t y) const { return y - header.ymin; }
  Point at(int32_t x, int32_t y) const { return units.at(rx(x), ry(y)); }
  // A stroke is at least one DBU wide, so that a width of 0 still exposes a hairline.
  double width(int w) const { return units.length(w < 1 ? 1 : w); }
  // 0 fills polygons, 1 fills and outlines them, 2 outlines them and draws a lattice in place of
  // the fill.
  int style() const { return settings.config.setting(ktphoto::Setting::plot_style) % 3; }

  // The format is argument 2 for the attribute because the implicit this is argument 1.
  void note(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

void Reading::note(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text;
  if (dos::vformat(text, format, args)) notes.push_back(text);
  va_end(args);
}

void outline_box(Items& it, Point lo, Point hi, double width) {
  it.strokes.push_back({lo, {hi.x, lo.y}, width});
  it.strokes.push_back({{hi.x, lo.y}, hi, width});
  it.strokes.push_back({hi, {lo.x, hi.y}, width});
  it.strokes.push_back({{lo.x, hi.y}, lo, width});
}

// LINE, RECT and FREC share a layout: words 0 and 1 are one end or corner, words 2 and 3 the
// opposite one. Both must lie in the window.
void add_segment(const Reading& rd, const plot::Record& r, Items& it) {
  const auto& w = r.words;
  if (!rd.inside(w[0], w[1]) || !rd.inside(w[2], w[3])) return;
  const Point a = rd.at(w[0], w[1]), b = rd.at(w[2], w[3]);
  // The two corners may come in either order; sorted, they make the FREC contour below run
  // counter-clockwise, as a region's outer contour must.
  const Point lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
  switch (r.kind) {
    case plot::Kind::Line: it.strokes.push_back({a, b, rd.width(r.byte3), true}); break;
    case plot::Kind::Rect: outline_box(it, lo, hi, rd.width(r.byte3)); break;
    default:  // FREC; the slow plot style outlines it as KTPHOTO does, with a 20 DBU line
      if (rd.style() == 1) outline_box(it, lo, hi, rd.width(20));
      it.regions.push_back(Region{{{lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}}, {}});
      break;
  }
}

// Brings an angle into the turn from 0 to 360. fmod keeps the sign of its argument, so -450 gives
// -90 first and then 270.
double normal_degrees(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

// Only the centre is tested against the window; the curve itself may reach beyond it.
void add_arc(const Reading& rd, const plot::Record& r, Items& it) {
  const auto& w = r.words;
  if (!rd.inside(w[0], w[1])) return;
  Arc arc;
  arc.centre = rd.at(w[0], w[1]);
  arc.width = rd.width(r.byte3);
  if (r.kind == plot::Kind::Arcp) {
    // ARCP gives points instead of a radius and angles. The start point sets both radius and start
    // angle: at (3, 4) from the centre they are 5 and about 53.13 degrees. The end point sets only
    // an angle, its distance from the centre being ignored.
    const double dx = double(w[2]) - w[0], dy = double(w[3]) - w[1];
    arc.radius = rd.units.length(std::sqrt(dx * dx + dy * dy));
    arc.start = normal_degrees(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
    arc.end = normal_degrees(std::atan2(double(w[5]) - w[1], double(w[4]) - w[0]) * 180.0 / std::numbers::pi);
  } else {
    arc.radius = rd.units.length(std::abs(int{w[2]}));
    arc.start = normal_degrees(r.kind == plot::Kind::Circ ? 0 : w[4]);
    arc.end = normal_degrees(r.kind == plot::Kind::Circ ? 0 : w[5]);
  }
  // Equal angles (and every CIRC) make the whole circle, as the screen's arc does.
  if (arc.end <= arc.start) arc.end += 360.0;
  // Here end lies above start by at most 360: 270 to 90 has become 270 to 450, and a CIRC 0 to
  // 360. An arc of radius 0 is dropped.
  if (arc.radius > 0) it.arcs.push_back(arc);
}

// Looks the aperture up in the slide to get its shape and size. A flash outside the window goes
// without a word, one with an unknown aperture leaves a note.
void add_flash(Reading& rd, const plot::Record& r, Items& it) {
  const int x = r.words[0], y = r.words[1];
  if (!rd.inside(x, y)) return;
  const ktphoto::FlashEntry found = ktphoto::find_flash_entry(rd.settings.slide, static_cast<int16_t>(r.byte2));
  if (!found.index) {
    rd.note("FLASH of aperture %d at (%d, %d): the slide holds no such aperture; left out\n", r.byte2, x, y);
    return;
  }
  const ktphoto::ApertureEntry& e = rd.settings.slide[*found.index];
  Flash f;
  f.at = rd.at(x, y);
  f.aperture = r.byte2;
  f.shape = e.shape == ktphoto::kSquare ? Shape::square : Shape::round;
  f.size_x = rd.units.length(e.size_x);
  // An entry without a positive second size is as high as it is wide.
  f.size_y = rd.units.length(e.size_y > 0 ? e.size_y : e.size_x);
  f.kind = static_cast<ktphoto::ApertureKind>(e.kind);
  it.flashes.push_back(f);
}

// Unpacks the string, lays it out and draws it as strokes, all in DBU relative to the window; only
// the finished strokes are turned into millimetres. A string that cannot be read or laid out adds
// nothing and leaves no note.
void add_text(const Reading& rd, const plot::Record& r, Items& it) {
  if (!rd.inside(r.x, r.y)) return;
  size_t next = 0;
  // The reader pulls one byte at a time and gets -1 once the record's bytes are used up.
  strokefont::TextString s = strokefont::read_text_string(
      [&] { return next < r.area.size() ? int{r.area[next++]} : -1; });
  if (!s.note.empty()) return;
  const double width = rd.width(strokefont::width_for_height(rd.settings.widths, r.height));
  // Characters advance by 5/7 of the height, rounded toward zero: a height of 70 gives 50, a
  // height of 10 gives 7.
  const int advance = static_cast<int>(int32_t{r.height} * 5 / 7);
  const strokefont::Point ref{rd.rx(r.x), rd.ry(r.y)};
  const strokefont::LayoutResult placed = strokefont::layout_text(r.justification, r.orientation, r.height,
                                                                  advance, ref, s.text);
  if (!placed.layout) return;
  strokefont::draw_text(rd.settings.glyphs, *placed.layout, s.text, r.height, advance, s.overline,
                        [&](const strokefont::Stroke& st) {
                          it.strokes.push_back({rd.units.at(st.from.x, st.from.y), rd.units.at(st.to.x, st.to.y),
                                                width});
                        });
}

// A POLY entry list as DBU contours (window-relative) and circles.
struct Polygon {
  // The first is the outer contour, the others are cut-outs. The entries are 32 bits wide because
  // a 16-bit coordinate less the window's corner can leave the 16-bit range.
  std::vector<std::vector<std::array<int32_t, 2>>> contours;
  struct Hole {
    int32_t x, y, r;
  };
  std::vector<Hole> holes;
};

// Walks the entry list, which mixes vertices with marks for a contour break, a circle and the end.
// Returns nothing, with a note, when the outer contour leaves the window or has fewer than three
// vertices; the polygon is then left out with its cut-outs.
std::optional<Polygon> parse_polygon(Reading& rd, const plot::Record& r) {
  Polygon p;
  p.contours.emplace_back();
  // An entry is four bytes, two 16-bit words; an incomplete entry at the end is ignored.
  const size_t n = r.area.size() / 4;
  const auto word = [&](size_t entry, int half) {
    // Low byte first: the bytes 0x2C 0x01 make 300.
    return static_cast<int16_t>(r.area[entry * 4 + half * 2] | r.area[entry * 4 + half * 2 + 1] << 8);
  };
  bool outer = true;
  for (size_t i = 0; i < n; ++i) {
    const auto first = static_cast<uint16_t>(word(i, 0));
    // A mark counts only with a second word of 0, so a vertex whose x happens to equal the mark
    // but whose y is not 0 is still a vertex.
    if (first == plot::kPolyEnd && word(i, 1) == 0) break;
    if (first == plot::kContourBreak && word(i, 1) == 0) {
      outer = false;
      p.contours.emplace_back();
      continue;
    }
    if (first == plot::kCircleMark && word(i, 1) == 0) {
      // From the first break or circle on, vertices are no longer held to the window.
      outer = false;
      // The entry after the mark holds the centre, the one after that the radius in its first
      // word. A circle cut off by the end of the list is dropped. Widening to int first lets even
      // -32768 have an absolute value.
      if (i + 2 < n) p.holes.push_back({rd.rx(word(i + 1, 0)), rd.ry(word(i + 1, 1)), std::abs(int{word(i + 2, 0)})});
      // With the loop's own step this passes all three entries of the circle.
      i += 2;
      continue;
    }
    const int x = word(i, 0), y = word(i, 1);
    if (outer && !rd.inside(x, y)) {
      rd.note("POLY with a vertex at (%d, %d) outside the window: left out\n", x, y);
      return std::nullopt;
    }
    p.contours.back().push_back({rd.rx(x), rd.ry(y)});
  }
  if (p.contours[0].size() < 3) {
    rd.note("POLY without an outer contour: left out\n");
    return std::nullopt;
  }
  // A cut-out of fewer than three vertices opens nothing.
  p.contours.erase(std::remove_if(p.contours.begin() + 1, p.contours.end(), [](const auto& c) { return c.size() < 3; }),
                   p.contours.end());
  return p;
}

// The inside spans of a scan line at `at` across exposed regions (DBU), along X for a horizontal line
// and along Y for a vertical one. The regions' contours and circles are disjoint, so even-odd counts.
std::vector<std::pair<double, double>> spans(const std::vector<Region>& regions, bool horizontal, double at) {
  std::vector<double> cuts;
  for (const Region& r : regions) {
    for (const auto& c : r.contours) {
      for (size_t i = 0; i < c.size(); ++i) {
        const Point& s = c[i];
        const Point& e = c[(i + 1) % c.size()];
        // u is the coordinate across the scan line and v the one along it, so one formula serves
        // both directions. An edge parallel to the line fails the half-open test below, which also
        // keeps u2 - u1 from being 0 in the division.
        const double u1 = horizontal ? s.y : s.x, u2 = horizontal ? e.y : e.x;
        const double v1 = horizontal ? s.x : s.y, v2 = horizontal ? e.x : e.y;
        // Half-open in the cross direction, so that a vertex counts once.
        if ((u1 <= at && at < u2) || (u2 <= at && at < u1)) cuts.push_back(v1 + (at - u1) * (v2 - v1) / (u2 - u1));
      }
    }
    for (const Circle& h : r.holes) {
      const double d = at - (horizontal ? h.centre.y : h.centre.x);
      const double q = h.radius * h.radius - d * d;
      if (q <= 0) continue;
      const double mid = horizontal ? h.centre.x : h.centre.y;
      cuts.push_back(mid - std::sqrt(q));
      cuts.push_back(mid + std::sqrt(q));
    }
  }
  // Once sorted, the cuts alternate between entering and leaving. A box from 0 to 10 with a
  // cut-out from 4 to 6 gives 0, 4, 6, 10 and so the spans 0 to 4 and 6 to 10.
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::pair<double, double>> out;
  for (size_t i = 0; i + 1 < cuts.size(); i += 2) out.emplace_back(cuts[i], cuts[i + 1]);
  return out;
}

// Points are shifted and scaled, radii only scaled.
Region in_millimetres(const Units& units, const Region& dbu) {
  Region r;
  for (const auto& c : dbu.contours) {
    auto& out = r.contours.emplace_back();
    out.reserve(c.size());
    for (const Point& v : c) out.push_back(units.at(v.x, v.y));
  }
  for (const Circle& h : dbu.holes) r.holes.push_back({units.at(h.centre.x, h.centre.y), units.length(h.radius)});
  return r;
}

// The exposed area is computed on a grid of 1/1024 DBU, and circles become polygons within a micrometre.
constexpr double kGrid = 1.0 / 1024;
constexpr double kCircleTolerance = 0.001;  // mm

// Adds a POLY in the configured plot style. The outline follows the contours as they were
// recorded, while fill and lattice follow the area that expose computes from them.
void add_polygon(Reading& rd, const plot::Record& r, Items& it) {
  const std::optional<Polygon> p = parse_polygon(rd, r);
  if (!p) return;
  const int style = rd.style();
  const auto& cfg = rd.settings.config;
  // Since the outline ignores the exposed area, cut-outs are drawn whole even where they overlap
  // or leave the outer contour.
  if (style != 0) {  // the outline with the contour aperture
    const double w = rd.width(cfg.param(ktphoto::Param::contour_mask));
    for (const auto& c : p->contours)
      for (size_t i = 0; i < c.size(); ++i) {
        const auto& s = c[i];
        const auto& e = c[(i + 1) % c.size()];
        it.strokes.push_back({rd.units.at(s[0], s[1]), rd.units.at(e[0], e[1]), w});
      }
    for (const auto& h : p->holes)
      it.arcs.push_back(Arc{rd.units.at(h.x, h.y), rd.units.length(h.r), 0, 360, w});
  }
  std::vector<std::vector<Point>> contours;
  for (const auto& c : p->contours) {
    auto& out = contours.emplace_back();
    for (const auto& v : c) out.push_back({double(v[0]), double(v[1])});
  }
  std::vector<Circle> holes;
  // A circle of radius 0 opens no area, and circle_contour divides by the radius.
  for (const auto& h : p->holes)
    if (h.r > 0) holes.push_back({{double(h.x), double(h.y)}, double(h.r)});
  // The contours are in DBU here, so the tolerance has to be too: 0.001 mm at 0.025 mm per DBU is
  // 0.04.
  const Exposure exposed = expose(contours, holes, kGrid, kCircleTolerance / rd.units.k);
  // Every such polygon is counted, but only the first one's vertex is kept. Adding the window's
  // corner back undoes rx and ry, so that the note names plot coordinates.
  if (exposed.self_crossing && rd.self_crossing++ == 0)
    rd.first_self_crossing = {rd.header.xmin + p->contours[0][0][0], rd.header.ymin + p->contours[0][0][1]};
  if (style != 2) {
    for (const Region& region : exposed.regions) it.regions.push_back(in_millimetres(rd.units, region));
    return;
  }
  // Lattice: lines every lattice_step across the outer contour's box, both ways, cut to the exposed
  // area and pulled in by half the lattice aperture.
  const int a = cfg.param(ktphoto::Param::lattice_mask);
  const int step = cfg.param(ktphoto::Param::lattice_step);
  // The loops below advance by step and would not end with 0 or less.
  if (step <= 0) return;
  int32_t lo[2] = {INT32_MAX, INT32_MAX}, hi[2] = {INT32_MIN, INT32_MIN};
  for (const auto& v : p->contours[0])
    for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
  // w is in millimetres for the strokes, half in DBU like the spans it shortens.
  const double w = rd.width(a), half = a / 2.0;
  // The first pass draws vertical lines stepping in X, the second horizontal ones stepping in Y.
  for (int horizontal = 0; horizontal < 2; ++horizontal) {
    const int k = horizontal ? 1 : 0;  // the coordinate that steps
    // Lines start one step inside the box and stop short of its far edge: 0 to 100 by 25 gives 25,
    // 50 and 75. The 64-bit counter cannot overflow when the last step goes past the box.
    for (int64_t at = int64_t{lo[k]} + step; at < hi[k]; at += step) {
      for (const auto& [from, to] : spans(exposed.regions, horizontal != 0, double(at))) {
        // A span no longer than the aperture has no room for a stroke. Otherwise, with an aperture
        // of 10, the span 10 to 40 becomes a stroke from 15 to 35, whose ends reach 10 and 40
        // again.
        if (to - from <= 2 * half) continue;
        const double f = from + half, t = to - half;
        const Point s = horizontal ? rd.units.at(f, double(at)) : rd.units.at(double(at), f);
        const Point e = horizontal ? rd.units.at(t, double(at)) : rd.units.at(double(at), t);
        it.strokes.push_back({s, e, w});
      }
    }
  }
}

// Copies instead of moving, because several layers may share a pen and take the same items.
template <typename T>
void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

struct BoardReader::State {
  Reading rd;
  plot::Reader reader;
  plot::Record record;
  bool told = false;  // the note on self-crossing contours is made
  int only_pen = 0;   // records of other pens are passed over unread (-1: every one)
};

// Header and units are still defaults here; start fills them in.
BoardReader::BoardReader(plot::ByteSource& in, const Settings& settings)
    : state_(new State{Reading{settings, {}, {}, {}}, plot::Reader(in), {}}) {}
BoardReader::~BoardReader() = default;

// Reads the header and layer table and returns a board with its size and empty layers. The units
// set here place every later record, so nothing can be decoded before.
std::optional<Board> BoardReader::start(std::string* error) {
  Reading& rd = state_->rd;
  std::vector<plot::PltLayer> layers;
  if (const plot::ReadStatus s = state_->reader.read_header(rd.header, layers); !s.ok()) {
    *error = s.cut_short() ? "the plot " + plot::describe_cut(s)
             : s.code == plot::ReadCode::IoError ? std::string("the plot cannot be read")
                                                 : std::string("not a plot file");
    return std::nullopt;
  }
  const Settings& settings = rd.settings;
  rd.units.k = settings.config.input_unit / 1000.0 * settings.scale;
  rd.units.shift_x = settings.config.param(ktphoto::Param::field_shift_x);
  rd.units.shift_y = settings.config.param(ktphoto::Param::field_shift_y);
  Board board;
  // The size is that of the window alone; the field shift moves items but does not enlarge the
  // board.
  board.width = rd.units.length(int32_t{rd.header.xmax} - rd.header.xmin);
  board.height = rd.units.length(int32_t{rd.header.ymax} - rd.header.ymin);
  for (const plot::PltLayer& l : layers) {
    Layer layer;
    layer.name = l.name_string();
    layer.pen = l.pen;
    layer.number = l.layer;
    board.layers.push_back(std::move(layer));
  }
  return board;
}

// Decodes one record into it, replacing what was there. True may come with no items, as for a pen
// record or one left out. False means the end if error is empty and a failure otherwise, so
// callers have to look at error after the loop.
bool BoardReader::next(Items& it, int& pen, std::string* error) {
  Reading& rd = state_->rd;
  plot::Record& r = state_->record;
  it.strokes.clear(), it.arcs.clear(), it.flashes.clear(), it.regions.clear();
  // A record that cannot be read ends the skipping below as well, so its status still reaches the
  // checks that follow.
  plot::ReadStatus s = state_->reader.next(r);
  while (s.ok() && state_->only_pen != 0 && r.pen != state_->only_pen) s = state_->reader.next(r);
  if (s.code == plot::ReadCode::End) {
    // The count is known only at the end, so one note covers all such polygons: with three of them
    // it names the first and says "and 2 more". told keeps a further call from repeating it.
    if (rd.self_crossing > 0 && !state_->told)
      rd.note("POLY at (%d, %d)%s: a contour crosses or touches itself; exposed as the crossing weights give\n",
              rd.first_self_crossing[0], rd.first_self_crossing[1],
              rd.self_crossing > 1 ? dos::format(" and %d more", rd.self_crossing - 1).c_str() : "");
    state_->told = true;
    error->clear();
    return false;
  }
  if (!s.ok()) {
    const auto at = static_cast<unsigned long long>(s.offset);
    *error = s.code == plot::ReadCode::TruncatedRecord ? "the plot " + plot::describe_cut(s)
             : s.code == plot::ReadCode::UnknownType
                 ? dos::format("an unknown record type 0x%04X at byte %llu", s.type, at)
                 : dos::format("the plot cannot be read past byte %llu", at);
    return false;
  }
  pen = r.pen;
  switch (r.kind) {
    case plot::Kind::Line:
    case plot::Kind::Rect:
    case plot::Kind::Frec: add_segment(rd, r, it); break;
    case plot::Kind::Arc:
    case plot::Kind::Circ:
    case plot::Kind::Arcp: add_arc(rd, r, it); break;
    case plot::Kind::Flash: add_flash(rd, r, it); break;
    case plot::Kind::Text: add_text(rd, r, it); break;
    case plot::Kind::Poly: add_polygon(rd, r, it); break;
    case plot::Kind::Pen:
    case plot::Kind::Empty: break;
  }
  return true;
}

// Hands the notes over and leaves the list empty, so that repeated calls do not deliver a note
// twice.
std::vector<std::string> BoardReader::take_notes() { return std::exchange(state_->rd.notes, {}); }
// Takes effect from the next record read; 0 passes over nothing. Polygons of other pens are then
// neither decoded nor counted as self-crossing.
void BoardReader::only(int pen) { state_->only_pen = pen; }

// Reads a whole plot into memory. Items go to every layer with the record's pen, and are dropped
// if no layer has it. A failure part-way discards the board.
std::optional<Board> read_board(plot::ByteSource& in, const Settings& settings, std::string* error) {
  BoardReader reader(in, settings);
  std::optional<Board> board = reader.start(error);
  if (!board) return std::nullopt;
  Items it;
  int pen = 0;
  while (reader.next(it, pen, error))
    for (Layer& l : board->layers) {
      if (l.pen != pen) continue;
      append(l.strokes, it.strokes);
      append(l.arcs, it.arcs);
      append(l.flashes, it.flashes);
      append(l.regions, it.regions);
    }
  if (!error->empty()) return std::nullopt;
  board->notes = reader.take_notes();
  return board;
}

// Passes items on as they are read instead of storing them. frame is filled before the first call
// of take, and the items given to take are overwritten by the next record, so it must copy what it
// keeps. After a failure, take may already have seen the earlier records.
bool read_items(plot::ByteSource& in, const Settings& settings, int pen, Board& frame,
                const std::function<void(int pen, const Items& items)>& take, std::string* error) {
  BoardReader reader(in, settings);
  reader.only(pen);
  std::optional<Board> board = reader.start(error);
  if (!board) return false;
  frame = std::move(*board);
  Items it;
  int from = 0;
  const auto keep_notes = [&] {
    for (std::string& n : reader.take_notes()) frame.notes.push_back(std::move(n));
  };
  while (reader.next(it, from, error)) {
    keep_notes();
    take(from, it);
  }
  // The note on self-crossing contours is made only when next meets the end, after the last round
  // of the loop.
  keep_notes();
  return error->empty();
}

dos::File open_plot(const std::string& plot_name, std::string* error) {
  dos::File f = dos::open_file(plot_name, "rb");
  if (!f) *error = plot_name + ": " + dos::describe_error(plot_name, errno);
  return f;
}

std::optional<BoardFile> open_board(const std::string& plot_name, double scale, std::string* error) {
  std::optional<Settings> settings = find_settings(error);
  if (!settings) return std::nullopt;
  // The scale has to be set before a BoardReader starts, which works it into the units.
  settings->scale = scale;
  BoardFile b{open_plot(plot_name, error), *settings};
  if (!b.file) return std::nullopt;
  return b;
}

// Messages from open_board are passed on as they are, while those from read_board do not name the
// plot and get its name put in front.
std::optional<Board> load_board(const std::string& plot_name, double scale, std::string* error) {
  std::optional<BoardFile> b = open_board(plot_name, scale, error);
  if (!b) return std::nullopt;
  plot::ByteSource in(b->file.get());
  std::optional<Board> board = read_board(in, b->settings, error);
  if (!board) *error = plot_name + ": " + *error;
  return board;
}

// Writes every temporary before committing any, so a failed write leaves all the targets as they
// were. Commits then run in order, and one that fails leaves those before it in place.
bool write_whole_files(const std::vector<std::pair<std::string, std::string>>& files, std::string* error) {
  std::vector<dos::OutputFile> outs;
  for (const auto& [path, bytes] : files) {
    outs.push_back(dos::OutputFile::open_host(path));
    dos::OutputFile& out = outs.back();
    // Flushing here brings out errors in buffered bytes while no target has been replaced yet.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() || std::fflush(out.get()) != 0) {
      *error = path + ": " + (out.error() != 0 ? out.why() : std::strerror(errno));
      return false;  // every temporary is dropped
    }
  }
  for (std::size_t i = 0; i < outs.size(); ++i) {
    if (!outs[i].commit()) {
      *error = files[i].first + ": " + outs[i].why();
      return false;
    }
  }
  return true;
}

// Lets fill produce the contents and commits only if all of it was written. fill may return false
// with its own message; without one, the text for errno is used.
bool write_whole_file(const std::string& host_path, const std::function<bool(std::FILE* f, std::string* error)>& fill,
                      std::string* error) {
  dos::OutputFile out = dos::OutputFile::open_host(host_path);
  if (!out) {
    *error = host_path + ": " + out.why();
    return false;
  }
  std::string failed;
  // fflush pushes out what is still buffered, and ferror catches an earlier failed write that fill
  // did not report.
  if (!fill(out.get(), &failed) || std::fflush(out.get()) != 0 || std::ferror(out.get()) != 0) {
    *error = failed.empty() ? host_path + ": " + std::strerror(errno) : failed;
    return false;  // the temporary is dropped, the old file stays
  }
  if (!out.commit()) {
    *error = host_path + ": " + out.why();
    return false;
  }
  return true;
}

// A constructor cannot return an error, so a failed open is kept in failed_ and reported by
// finish.
FileWriter::FileWriter(const std::string& host_path) : path_(host_path), out_(dos::OutputFile::open_host(host_path)) {
  if (!out_) failed_ = path_ + ": " + out_.why();
}

// The first failure sticks and turns later writes into no-ops, so callers need to check only
// finish. It also keeps fwrite from being given a file that did not open.
void FileWriter::write(std::string_view bytes) {
  if (failed_.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out_.get()) != bytes.size())
    failed_ = path_ + ": " + std::strerror(errno);
}

// Has to succeed before commit is called, since commit does not look at failed_. Being separate
// from it, several writers can all be finished before the first target is replaced.
bool FileWriter::finish(std::string* error) {
  if (failed_.empty() && (std::fflush(out_.get()) != 0 || std::ferror(out_.get()) != 0))
    failed_ = path_ + ": " + std::strerror(errno);
  if (failed_.empty()) return true;
  *error = failed_;
  // Gives up the output, so that the incomplete contents do not replace the target.
  out_.abandon();
  return false;
}

bool FileWriter::commit(std::string* error) {
  if (out_.commit()) return true;
  *error = path_ + ": " + out_.why();
  return false;
}


}  // namespace artwork
