#include "view/view.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

#include "dos/format.h"

namespace view {

namespace {

constexpr double kMmPerInch = 25.4;
// cairo's limit each way, and a bound on the memory of one picture (4 bytes a pixel).
constexpr int kMaxSide = 32767;
constexpr double kMaxPixels = 250e6;
constexpr double kTurn = 2 * std::numbers::pi;

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

void set_colour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void add_circle(cairo_t* cr, artwork::Point c, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, c.x, c.y, radius, 0, kTurn);
  cairo_close_path(cr);
}

// The rows of the picture one drawing covers, in millimetres of Y: items wholly outside are skipped.
// Lines are drawn at least `min_width` wide: in pixels, one pixel, so that no hairline fades away.
struct Band {
  double lo = -INFINITY, hi = INFINITY;
  double min_width = 0;
  bool meets(double from, double to) const { return to >= lo && from <= hi; }
};

bool meets(const Band& band, const artwork::Stroke& s) {
  return band.meets(std::min(s.a.y, s.b.y) - s.width / 2, std::max(s.a.y, s.b.y) + s.width / 2);
}
bool meets(const Band& band, const artwork::Arc& a) {
  return band.meets(a.centre.y - a.radius - a.width / 2, a.centre.y + a.radius + a.width / 2);
}
bool meets(const Band& band, const artwork::Flash& f) {
  const double half = std::max(f.size_x, f.size_y) / 2;
  return band.meets(f.at.y - half, f.at.y + half);
}
bool meets(const Band& band, const artwork::Region& r) {
  double lo = INFINITY, hi = -INFINITY;
  for (const std::vector<artwork::Point>& c : r.contours)
    for (const artwork::Point& p : c) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
  return band.meets(lo, hi);
}

// Round-ended lines, one stroke for each run of equal widths: one path of many short lines costs less
// than a stroke call per line.
template <typename Item, typename AddPath>
void stroke_runs(cairo_t* cr, const Band& band, const std::vector<Item>& items, AddPath add_path) {
  constexpr size_t kRun = 4096;  // lines per stroke call, so that no path grows without bound
  size_t in_path = 0;
  double width = -1;
  for (const Item& it : items) {
    if (!meets(band, it)) continue;
    if (in_path > 0 && (it.width != width || in_path == kRun)) {
      cairo_stroke(cr);
      in_path = 0;
    }
    if (in_path == 0) {
      width = it.width;
      cairo_set_line_width(cr, std::max(width, band.min_width));
    }
    add_path(it);
    ++in_path;
  }
  if (in_path > 0) cairo_stroke(cr);
}

void draw_layer(cairo_t* cr, const Band& band, const artwork::Layer& layer) {
  // Each region alone, even-odd, so that its cut-outs and holes stay open whichever way they run
  // without opening anything of another region.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const artwork::Region& r : layer.regions) {
    if (!meets(band, r)) continue;
    for (const std::vector<artwork::Point>& c : r.contours) {
      if (c.empty()) continue;
      cairo_move_to(cr, c[0].x, c[0].y);
      for (size_t i = 1; i < c.size(); ++i) cairo_line_to(cr, c[i].x, c[i].y);
      cairo_close_path(cr);
    }
    for (const artwork::Circle& h : r.holes) add_circle(cr, h.centre, h.radius);
    cairo_fill(cr);
  }
  // Flashes together: every circle and square runs counter-clockwise, so the winding rule joins them.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (const artwork::Flash& f : layer.flashes) {
    if (!meets(band, f)) continue;
    if (f.shape == artwork::Shape::round)
      add_circle(cr, f.at, f.size_x / 2);
    else
      cairo_rectangle(cr, f.at.x - f.size_x / 2, f.at.y - f.size_y / 2, f.size_x, f.size_y);
  }
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // A stroke from a point to itself is a dot of its width (cairo's round cap of an empty line).
  stroke_runs(cr, band, layer.strokes, [cr](const artwork::Stroke& s) {
    cairo_move_to(cr, s.a.x, s.a.y);
    cairo_line_to(cr, s.b.x, s.b.y);
  });
  stroke_runs(cr, band, layer.arcs, [cr](const artwork::Arc& a) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, a.centre.x, a.centre.y, a.radius, a.start * kTurn / 360, a.end * kTurn / 360);
  });
}

// Draws the board onto a surface whose device space is `height` units high, `per_mm` of them to a
// millimetre; only the items that meet `band` are drawn.
bool draw_board(cairo_surface_t* surface, const artwork::Board& board, const std::vector<size_t>& layers,
                double height, double per_mm, const Band& band, std::string* error) {
  const Context cr(cairo_create(surface));
  set_colour(cr.get(), kBackground);
  cairo_paint(cr.get());
  // Millimetres with Y up from the window's lower left corner.
  cairo_translate(cr.get(), 0, height);
  cairo_scale(cr.get(), per_mm, -per_mm);
  for (size_t i : layers) {
    if (i >= board.layers.size()) continue;
    set_colour(cr.get(), layer_colour(i));
    draw_layer(cr.get(), band, board.layers[i]);
  }
  if (const cairo_status_t s = cairo_status(cr.get()); s != CAIRO_STATUS_SUCCESS) {
    *error = std::string("cannot draw the picture: ") + cairo_status_to_string(s);
    return false;
  }
  return true;
}

// Pixels are drawn in bands of rows side by side, one thread each, every band a surface on its rows of
// the picture: a large board takes a fraction of the time. A pixel's colour does not depend on the band.
bool draw_bands(cairo_surface_t* picture, const artwork::Board& board, const std::vector<size_t>& layers,
                double per_mm, std::string* error) {
  constexpr int kMinRows = 64;
  const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int bands = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                               std::max(1, std::min(8, height / kMinRows)));
  std::vector<std::string> errors(bands);
  std::vector<char> done(bands, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < bands; ++i) {
    const int top = height * i / bands, bottom = height * (i + 1) / bands;
    // A pixel more each way, so that no rounding drops an item that touches the band's rows.
    const Band band{(height - bottom - 1) / per_mm, (height - top + 1) / per_mm, 1 / per_mm};
    auto draw = [&, i, top, bottom, band] {
      Surface rows(cairo_image_surface_create_for_data(data + size_t(top) * stride, CAIRO_FORMAT_RGB24, width,
                                                       bottom - top, stride));
      cairo_surface_set_device_offset(rows.get(), 0, -top);
      done[i] = draw_board(rows.get(), board, layers, height, per_mm, band, &errors[i]);
    };
    if (i + 1 == bands)
      draw();
    else
      threads.emplace_back(draw);
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < bands; ++i)
    if (!done[i]) {
      *error = errors[i];
      return false;
    }
  return true;
}

std::optional<Surface> raster(const artwork::Board& board, const std::vector<size_t>& layers, double dpi,
                              std::string* error) {
  const std::optional<PixelSize> size = pixel_size(board, dpi, error);
  if (!size) return std::nullopt;
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size->width, size->height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
    *error = dos::format("no memory for a picture of %d x %d pixels", size->width, size->height);
    return std::nullopt;
  }
  cairo_surface_flush(s.get());
  if (!draw_bands(s.get(), board, layers, dpi / kMmPerInch, error)) return std::nullopt;
  cairo_surface_mark_dirty(s.get());
  return s;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool has_window(const artwork::Board& board, std::string* error) {
  if (board.width > 0 && board.height > 0) return true;
  *error = "the plot window is empty";
  return false;
}

}  // namespace

uint32_t layer_colour(size_t index) {
  // Hues a golden angle apart, from orange on; full value, a little short of full saturation.
  const double hue = std::fmod(30.0 + 137.508 * static_cast<double>(index), 360.0) / 60.0;
  const double s = 0.7;
  const double f = hue - std::floor(hue);
  const double p = 1 - s, q = 1 - s * f, t = 1 - s * (1 - f);
  double rgb[3];
  switch (static_cast<int>(hue) % 6) {
    case 0: rgb[0] = 1, rgb[1] = t, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = 1, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = 1, rgb[2] = t; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = 1; break;
    case 4: rgb[0] = t, rgb[1] = p, rgb[2] = 1; break;
    default: rgb[0] = 1, rgb[1] = p, rgb[2] = q; break;
  }
  uint32_t out = 0;
  for (double c : rgb) out = out << 8 | static_cast<uint32_t>(std::lround(c * 255));
  return out;
}

std::vector<size_t> all_layers(const artwork::Board& board) {
  std::vector<size_t> all(board.layers.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

std::optional<PixelSize> pixel_size(const artwork::Board& board, double dpi, std::string* error) {
  if (!has_window(board, error)) return std::nullopt;
  const double w = std::max(1.0, std::round(board.width / kMmPerInch * dpi));
  const double h = std::max(1.0, std::round(board.height / kMmPerInch * dpi));
  if (!(w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels)) {
    *error = dos::format("at %g dpi the picture would be %.0f x %.0f pixels, more than it can be "
                         "(at most %d each way and %.0f million in all)",
                         dpi, w, h, kMaxSide, kMaxPixels / 1e6);
    return std::nullopt;
  }
  return PixelSize{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<picture::Image> draw_image(const artwork::Board& board, const std::vector<size_t>& layers,
                                         double dpi, std::string* error) {
  const std::optional<Surface> s = raster(board, layers, dpi, error);
  if (!s) return std::nullopt;
  picture::Image img;
  img.width = cairo_image_surface_get_width(s->get());
  img.height = cairo_image_surface_get_height(s->get());
  img.rgb.resize(size_t(img.width) * img.height * 3);
  const unsigned char* data = cairo_image_surface_get_data(s->get());
  const int stride = cairo_image_surface_get_stride(s->get());
  uint8_t* out = img.rgb.data();
  for (int y = 0; y < img.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < img.width; ++x) {
      *out++ = uint8_t(row[x] >> 16);
      *out++ = uint8_t(row[x] >> 8);
      *out++ = uint8_t(row[x]);
    }
  }
  return img;
}

std::optional<std::string> png_file(const artwork::Board& board, const std::vector<size_t>& layers, double dpi,
                                    std::string* error) {
  const std::optional<Surface> s = raster(board, layers, dpi, error);
  if (!s) return std::nullopt;
  std::string bytes;
  if (const cairo_status_t st = cairo_surface_write_to_png_stream(s->get(), append_bytes, &bytes);
      st != CAIRO_STATUS_SUCCESS) {
    *error = std::string("cannot make the PNG: ") + cairo_status_to_string(st);
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> svg_file(const artwork::Board& board, const std::vector<size_t>& layers,
                                    std::string* error) {
  if (!has_window(board, error)) return std::nullopt;
  std::string bytes;
  {
    // In millimetres: the surface's size is given in its document unit.
    Surface s(cairo_svg_surface_create_for_stream(append_bytes, &bytes, board.width, board.height));
    cairo_svg_surface_set_document_unit(s.get(), CAIRO_SVG_UNIT_MM);
    if (!draw_board(s.get(), board, layers, board.height, 1, Band{}, error)) return std::nullopt;
    cairo_surface_finish(s.get());
    if (const cairo_status_t st = cairo_surface_status(s.get()); st != CAIRO_STATUS_SUCCESS) {
      *error = std::string("cannot make the SVG: ") + cairo_status_to_string(st);
      return std::nullopt;
    }
  }
  return bytes;
}

}  // namespace view
