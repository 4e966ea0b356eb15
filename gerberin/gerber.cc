// The Gerber reader: one pass over the bytes, a data block (up to '*') at a time; extended commands
// between '%' signs. Coordinates are integers of the %FS format, turned into millimetres once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numbers>

#include "gerberin/gerberin.h"
#include "gerberin/macro.h"

namespace gerberin {

// The order is fixed: mirror, turn counter-clockwise, scale. With mirror_x, a rotation of 90 and a
// scale of 2, (1, 0) becomes (-1, 0), then (0, -1), then (0, -2). Another order would move the
// point elsewhere, and compose() relies on this one.
Point Transform::apply(Point p) const {
  if (mirror_x) p.x = -p.x;
  if (mirror_y) p.y = -p.y;
  if (rotation != 0) {
    const double a = rotation * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    // Both new coordinates are worked out from the old p before the assignment; setting p.x first
    // would spoil the sum for p.y.
    p = {p.x * c - p.y * s, p.x * s + p.y * c};
  }
  return {p.x * scale, p.y * scale};
}

namespace {

// Apertures sit in a vector indexed by D-code, so this bound also limits how far one definition
// can make that vector grow.
constexpr int kMaxDcode = 100000;
// The largest size, offset or scale taken, in units of the file: far beyond any board, small enough that
// nanometres of it stay inside the polygon library's range.
constexpr double kLargest = 1e9;

// Thrown by coordinate(), whose empty result already means a malformed number; data_block() turns
// it back into the reason string that the other methods return.
struct Failure {
  std::string reason;
};

bool is_blank(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

// Modal state machine for one file. run() sends bytes after a '%' to extended() and the rest to
// data_block(); both change the modal fields or append objects to targets_.back(), which is the
// image's list or that of the innermost open block. Methods that return a string report failure by
// a non-empty reason, and an empty one means success. A reader serves one run(), since nothing
// resets its fields.
class GerberReader {
 public:
  explicit GerberReader(std::string_view bytes) : in_(bytes) {}

  // Fills image as it goes, so after a false result it holds whatever was read up to the error;
  // read_gerber() then drops it. The reader keeps pointers into image, which must stay in place
  // during the run.
  bool run(Image& image, Error* error) {
    image_ = &image;
    targets_.push_back(&image.objects);
    std::string word;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (is_blank(c)) {
        if (c == '\n') ++line_;
        ++pos_;
        continue;
      }
      // read_word() moves line_ on over line breaks inside a statement, so the line where the
      // statement begins is kept here for the error.
      const int at_line = line_;
      std::string reason;
      if (c == '%') {
        ++pos_;
        reason = extended();
      } else {
        if (!read_word(word)) {
          reason = "the file ends inside a statement";
        } else {
          reason = data_block(word);
        }
      }
      if (!reason.empty()) {
        error->line = at_line;
        error->reason = reason;
        return false;
      }
      // Bytes after the end statement are not looked at.
      if (ended_) break;
    }
    std::string reason;
    if (!ended_) reason = "the file ends without M02";
    else if (region_) reason = "a region (G36) is not closed by G37";
    else if (targets_.size() > 1) reason = "a block aperture (%AB) is not closed";
    if (!reason.empty()) {
      error->line = line_;
      error->reason = reason;
      return false;
    }
    // A step and repeat still open at the end of the file is laid out here; without this call its
    // copies would be missing.
    end_step_repeat();
    return true;
  }

 private:
  // The bytes up to the next '*', newlines left out and counted. False when the file ends first.
  bool read_word(std::string& word) {
    word.clear();
    size_t star = pos_;
    bool breaks = false;
    while (star < in_.size() && in_[star] != '*') {
      breaks |= in_[star] == '\n' || in_[star] == '\r';
      ++star;
    }
    // pos_ and line_ are still untouched here, so a failed read consumes nothing.
    if (star == in_.size()) return false;
    const std::string_view w = in_.substr(pos_, star - pos_);
    // A word without line breaks, the common case, is copied in one go. Otherwise '\n' is counted
    // and both '\n' and '\r' are dropped, so a CR LF pair counts as one line.
    if (!breaks) {
      word.assign(w);
    } else {
      for (const char c : w) {
        if (c == '\n') ++line_;
        if (c != '\n' && c != '\r') word += c;
      }
    }
    pos_ = star + 1;
    return true;
  }

  // ---- Coordinates ----

  // A coordinate value of the %FS format at word[i..], moved past it. Unset on a malformed number.
  std::optional<double> coordinate(const std::string& w, size_t& i, bool is_y) {
    // Without the format the number of decimals is unknown, and the digits could not be given a
    // size.
    if (!format_set_) throw Failure{"a coordinate before the format statement (%FS)"};
    size_t j = i;
    bool negative = false;
    if (j < w.size() && (w[j] == '+' || w[j] == '-')) negative = w[j++] == '-';
    const size_t digits_at = j;
    int64_t v = 0;
    bool decimal_point = false;
    double fraction = 0, scale = 1;
    while (j < w.size() && (std::isdigit(static_cast<unsigned char>(w[j])) || w[j] == '.')) {
      if (w[j] == '.') {
        decimal_point = true;
      } else if (decimal_point) {
        scale /= 10;
        // Digits after a point are added with falling weight: for 1.25, v is 1 and fraction grows
        // to 0.2, then 0.25.
        fraction += (w[j] - '0') * scale;
      } else {
        v = v * 10 + (w[j] - '0');
        // Checked after each digit, so v is at most INT32_MAX before the next multiplication by
        // ten and the 64-bit value cannot overflow.
        if (v > INT32_MAX) throw Failure{"a coordinate beyond 32 bits"};
      }
      ++j;
    }
    const size_t ndigits = j - digits_at;
    // i has not moved yet, so the caller still sees the position of the malformed number.
    if (ndigits == 0) return std::nullopt;
    i = j;
    double value;
    if (decimal_point) {
      // A number with a decimal point is in file units and ignores the digit counts of %FS, so it
      // is scaled by unit_ rather than by resolution_.
      value = (double(v) + fraction) * unit_;
    } else {
      const int total = (is_y ? y_int_ : x_int_) + decimals_;
      // The missing zeros are put back at the right end. With two integer digits and four
      // decimals, "015" has three of six digits, so 15 becomes 15000, which is 1.5 units. Leading
      // zeros count towards the digits written, hence ndigits and not the size of v. When leading
      // zeros are omitted instead, the integer is already right.
      if (trailing_zeros_omitted_ && int(ndigits) < total) {
        for (int k = int(ndigits); k < total; ++k) {
          v *= 10;
          if (v > INT32_MAX) throw Failure{"a coordinate beyond 32 bits"};
        }
      }
      value = double(v) * resolution_;
    }
    return negative ? -value : value;
  }

  // ---- Data blocks ----

  std::string data_block(const std::string& w) {
    try {
      ++image_->statements;
      return statement(w);
    } catch (const Failure& f) {
      return f.reason;
    }
  }

  // A G code may stand alone or lead a longer block: in G01X100D01 the G part sets the
  // interpolation, then the rest is read as an operation from position i.
  std::string statement(const std::string& w) {
    size_t i = 0;
    if (w.empty()) return {};
    if (w[0] == 'G') {
      int g = 0;
      i = 1;
      if (!number(w, i, g)) return "a G code without its number";
      switch (g) {
        case 4: return {};  // a comment
        case 1: interpolation_ = 1; break;
        case 2: interpolation_ = 2; break;
        case 3: interpolation_ = 3; break;
        case 74: multi_quadrant_ = false; break;
        case 75: multi_quadrant_ = true; break;
        case 36:
          if (region_) return "G36 inside a region";
          region_ = true;
          contours_.clear();
          break;
        case 37:
          if (!region_) return "G37 without G36";
          // The last contour has no D02 after it to close it, so it is closed before the region is
          // stored.
          close_contour();
          region_ = false;
          // A region that gathered no contour leaves no object behind.
          if (!contours_.empty()) {
            image_->regions.push_back(std::move(contours_));
            Object o;
            o.kind = Object::Kind::region;
            o.polarity = polarity_;
            o.region = int(image_->regions.size()) - 1;
            targets_.back()->push_back(o);
          }
          contours_.clear();
          break;
        case 54: case 55: break;  // select / prepare flash, the D code follows
        case 70: set_unit(25.4); break;
        case 71: set_unit(1.0); break;
        case 90: incremental_ = false; break;
        case 91: incremental_ = true; break;
        default: return "an unknown G code G" + std::to_string(g);
      }
      if (i == w.size()) return {};
    }
    if (w[i] == 'M') {
      int m = 0;
      ++i;
      if (!number(w, i, m) || i != w.size() || m > 2) return "an unknown statement " + w;
      ended_ = true;  // M00 and M01 stop the plot as M02 ends it
      return {};
    }
    if (w[i] == 'D') {
      int d = 0;
      ++i;
      if (!number(w, i, d) || i != w.size()) return "a malformed D code " + w;
      // Codes from 10 up pick an aperture; the lower ones are operations, here at the current
      // point because no coordinates were given.
      if (d >= 10) return select(d);
      return operation(d, {}, {}, {}, {});
    }
    // Coordinates, then the operation code (or the last one, in older files).
    std::optional<double> x, y, ci, cj;
    while (i < w.size() && w[i] != 'D') {
      const char axis = w[i++];
      std::optional<double> v = coordinate(w, i, axis == 'Y' || axis == 'J');
      if (!v) return "a malformed coordinate in " + w;
      switch (axis) {
        case 'X': x = v; break;
        case 'Y': y = v; break;
        case 'I': ci = v; break;
        case 'J': cj = v; break;
        default: return "an unknown statement " + w;
      }
    }
    // The operation is modal: after X100D01, a plain X200 draws again. last_d_ is 0 until the
    // first operation, which the check below turns into an error.
    int d = last_d_;
    if (i < w.size()) {
      ++i;
      if (!number(w, i, d) || i != w.size()) return "a malformed D code in " + w;
    }
    if (d == 0) return "coordinates without an operation (D01, D02 or D03)";
    return operation(d, x, y, ci, cj);
  }

  // Reads at most nine digits, so the value fits an int. Further digits stay at i, where callers
  // that demand the end of the word reject them. On failure i and out are unchanged.
  static bool number(const std::string& w, size_t& i, int& out) {
    size_t j = i;
    long v = 0;
    while (j < w.size() && std::isdigit(static_cast<unsigned char>(w[j])) && j - i < 9) v = v * 10 + (w[j++] - '0');
    if (j == i) return false;
    i = j;
    out = int(v);
    return true;
  }

  // Unit and decimals may come in either order, so the resolution is worked out again whenever one
  // of them changes: inches with four decimals give 25.4 / 10000 = 0.00254 mm.
  void set_unit(double mm) {
    unit_ = mm;
    resolution_ = mm * std::pow(10.0, -decimals_);
    image_->resolution = resolution_;
  }

  std::string select(int d) {
    // The vector also has entries for numbers skipped by the file, so an index within its size is
    // not enough: the shape must be set too.
    if (d >= int(image_->apertures.size()) || image_->apertures[d].shape == Aperture::Shape::none)
      return "the aperture D" + std::to_string(d) + " is not defined";
    aperture_ = d;
    return {};
  }

  // Carries out one D01, D02 or D03. An omitted axis keeps its current value, or adds nothing in
  // incremental mode. The current point moves whatever the operation is, so the old one is saved
  // in from before it is overwritten.
  std::string operation(int d, std::optional<double> x, std::optional<double> y, std::optional<double> ci,
                        std::optional<double> cj) {
    if (d < 1 || d > 3) return "an unknown operation D0" + std::to_string(d);
    last_d_ = d;
    Point to = current_;
    if (incremental_) {
      to.x += x.value_or(0);
      to.y += y.value_or(0);
    } else {
      if (x) to.x = *x;
      if (y) to.y = *y;
    }
    const Point offset{ci.value_or(0), cj.value_or(0)};
    const Point from = current_;
    current_ = to;
    if (d == 2) {
      if (region_) {
        // A move inside a region ends the contour under way and begins the next, which is how one
        // region comes to hold several contours.
        close_contour();
        contour_open_ = true;
        contour_.start = to;
      }
      return {};
    }
    if (region_) {
      if (d == 3) return "a flash (D03) inside a region";
      // A region may start drawing without a D02; its contour then begins at the point where the
      // previous operation ended.
      if (!contour_open_) {
        contour_open_ = true;
        contour_.start = from;
      }
      Segment s;
      s.to = to;
      if (interpolation_ != 1) {
        s.arc = true;
        s.ccw = interpolation_ == 3;
        std::string reason = arc_centre(from, to, offset, s.ccw, s.centre);
        if (!reason.empty()) return reason;
      }
      contour_.segments.push_back(s);
      return {};
    }
    // Checked after moves and region segments have returned, since neither needs an aperture.
    if (aperture_ < 0) return "an operation before any aperture is selected";
    Object o;
    o.polarity = polarity_;
    o.aperture = aperture_;
    o.transform = transform_;
    o.to = to;
    if (d == 3) {
      o.kind = Object::Kind::flash;
      return flash(o);
    }
    o.from = from;
    if (interpolation_ == 1) {
      o.kind = Object::Kind::line;
    } else {
      // This test comes first, so an arc with a block aperture is refused here and the block test
      // further down is left for straight draws.
      if (image_->apertures[aperture_].shape != Aperture::Shape::circle)
        return "an arc drawn with an aperture that is not a circle";
      o.kind = Object::Kind::arc;
      o.ccw = interpolation_ == 3;
      std::string reason = arc_centre(from, to, offset, o.ccw, o.centre);
      if (!reason.empty()) return reason;
    }
    if (image_->apertures[aperture_].shape == Aperture::Shape::block) return "a draw with a block aperture";
    targets_.back()->push_back(o);
    return {};
  }

  std::string flash(const Object& o) {
    const Aperture& a = image_->apertures[o.aperture];
    if (a.shape != Aperture::Shape::block) {
      targets_.back()->push_back(o);
      return {};
    }
    // A block is laid out at the flash point, each of its objects with its own polarity (turned over
    // when the block is flashed clear).
    if (std::find(open_blocks_.begin(), open_blocks_.end(), a.block) != open_blocks_.end())
      return "a block aperture flashed inside its own definition";
    const std::vector<Object> objects = image_->blocks[a.block].objects;
    for (Object b : objects) {
      if (o.polarity == Polarity::clear)
        b.polarity = b.polarity == Polarity::dark ? Polarity::clear : Polarity::dark;
      // The transform in force turns the whole block about its origin, and each object's aperture with it.
      translate(b, o.to, o.transform);
      // translate() has placed the object's points; this gives its aperture the same turn,
      // mirroring and scale, on top of the transform it had inside the block.
      b.transform = compose(o.transform, b.transform);
      targets_.back()->push_back(b);
    }
    return {};
  }

  // `outer` after `inner`, as one transform: a mirror in Y is a mirror in X turned half round, and a turn
  // after a mirror is the opposite turn before it.
  static Transform compose(const Transform& outer, const Transform& inner) {
    // Brings a transform to at most one mirror in X followed by a turn. A mirror in Y becomes a
    // mirror in X plus 180 degrees; both mirrors together become a plain turn of 180.
    const auto normal = [](const Transform& t) {
      return std::pair{t.mirror_x != t.mirror_y, t.rotation + (t.mirror_y ? 180.0 : 0.0)};
    };
    const auto [m1, r1] = normal(inner);
    const auto [m2, r2] = normal(outer);
    Transform t;
    t.mirror_x = m1 != m2;
    // An inner turn of 30 degrees under an outer mirror in Y gives 180 - 30 = 150 degrees, with
    // mirror_x set. Two mirrors cancel out, which is why mirror_x is set just when one of the two
    // sides mirrors.
    t.rotation = std::fmod(r2 + (m2 ? -r1 : r1), 360.0);
    t.scale = inner.scale * outer.scale;
    return t;
  }

  // Moves an object by `by`, turned first by `t` about the origin; a region gets a moved copy.
  void translate(Object& b, Point by, const Transform& t = {}) {
    const bool identity = t.identity();
    const auto move = [&](Point& p) {
      if (!identity) p = t.apply(p);
      p.x += by.x, p.y += by.y;
    };
    // One mirror reverses the sense of an arc; two amount to a half turn and leave it alone.
    const bool flips = t.mirror_x != t.mirror_y;
    move(b.from), move(b.to), move(b.centre);
    if (flips) b.ccw = !b.ccw;
    if (b.kind == Object::Kind::region) {
      // Objects refer to regions by index, so moving the contours in place would also move the
      // object this one was copied from. The copy is finished before the push_back below, which
      // may move the stored regions.
      std::vector<Contour> copy = image_->regions[b.region];
      for (Contour& c : copy) {
        move(c.start);
        for (Segment& s : c.segments) {
          move(s.to), move(s.centre);
          if (flips) s.ccw = !s.ccw;
        }
      }
      image_->regions.push_back(std::move(copy));
      b.region = int(image_->regions.size()) - 1;
    }
  }

  // The centre of an arc from I and J: the offset itself in multi-quadrant mode; in single-quadrant
  // mode the signs that give an arc of at most 90 degrees with the two radii nearest alike.
  std::string arc_centre(Point from, Point to, Point offset, bool ccw, Point& centre) {
    if (multi_quadrant_) {
      centre = {from.x + offset.x, from.y + offset.y};
      return {};
    }
    double best = INFINITY;
    for (int sx : {1, -1})
      for (int sy : {1, -1}) {
        const Point c{from.x + sx * std::abs(offset.x), from.y + sy * std::abs(offset.y)};
        const double a1 = std::atan2(from.y - c.y, from.x - c.x), a2 = std::atan2(to.y - c.y, to.x - c.x);
        double sweep = ccw ? a2 - a1 : a1 - a2;
        while (sweep < 0) sweep += 2 * std::numbers::pi;
        // The small allowance keeps an exact quarter circle from being lost to rounding in atan2.
        if (sweep > std::numbers::pi / 2 + 1e-9) continue;
        const double diff = std::abs(std::hypot(from.x - c.x, from.y - c.y) - std::hypot(to.x - c.x, to.y - c.y));
        if (diff < best) best = diff, centre = c;
      }
    if (best == INFINITY) return "a single-quadrant arc (G74) of more than 90 degrees";
    return {};
  }

  // Ends the contour under way, adding a straight segment when it does not end exactly at its
  // start: points (0, 0), (10, 0), (10, 10) get a last segment back to (0, 0). A contour without
  // segments is dropped, so a D02 followed by another D02 leaves nothing.
  void close_contour() {
    if (contour_open_ && !contour_.segments.empty()) {
      if (!(contour_.segments.back().to == contour_.start)) {
        Segment s;
        s.to = contour_.start;
        contour_.segments.push_back(s);
      }
      contours_.push_back(std::move(contour_));
    }
    // The contour may have been moved from just above, so it is given a fresh value before the
    // next one starts.
    contour_ = {};
    contour_open_ = false;
  }

  // ---- Extended commands ----

  std::string extended() {
    std::string word;
    bool first = true;
    std::string command;
    for (;;) {
      while (pos_ < in_.size() && is_blank(in_[pos_])) {
        if (in_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= in_.size()) return "the file ends inside an extended command (%)";
      if (in_[pos_] == '%') {
        ++pos_;
        if (first) return {};
        break;
      }
      if (!read_word(word)) return "the file ends inside an extended command (%)";
      ++image_->statements;
      if (first) {
        if (word.size() < 2) return "an unknown extended command %" + word;
        command = word.substr(0, 2);
        if (command == "AM") {
          std::string reason = macro_definition(word.substr(2));
          if (!reason.empty()) return reason;
          // macro_definition() has already consumed the closing '%', so the loop must not look for
          // another.
          return {};
        }
        try {
          std::string reason = parameter(command, word);
          if (!reason.empty()) return reason;
        } catch (const Failure& f) {
          return f.reason;
        }
        first = false;
      } else if (command != "TF" && command != "TA" && command != "TO" && command != "TD") {
        // Some writers put several data blocks into one parameter; the old ones are read alike.
        try {
          // Each further word is read by its own first two letters: in %FSLAX24Y24*MOIN*% the
          // second word sets the unit. Words shorter than two characters are passed over, as
          // parameter() needs two.
          std::string reason = word.size() >= 2 ? parameter(word.substr(0, 2), word) : "";
          if (!reason.empty()) return reason;
        } catch (const Failure& f) {
          return f.reason;
        }
      }
    }
    return {};
  }

  std::string macro_definition(const std::string& name) {
    std::string body, word;
    for (;;) {
      while (pos_ < in_.size() && is_blank(in_[pos_])) {
        if (in_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= in_.size()) return "the file ends inside the aperture macro " + name;
      if (in_[pos_] == '%') {
        ++pos_;
        break;
      }
      if (!read_word(word)) return "the file ends inside the aperture macro " + name;
      ++image_->statements;
      // read_word() strips the '*', so it is put back to keep the macro's blocks apart for
      // parse_macro().
      body += word;
      body += '*';
    }
    std::string reason;
    std::optional<Macro> m = parse_macro(body, &reason);
    if (!m) return "the aperture macro " + name + ": " + reason;
    // A later macro of the same name replaces this one. Apertures already made from it keep their
    // primitives, because those were evaluated when the aperture was defined.
    macros_[name] = std::move(*m);
    return {};
  }

  static std::optional<double> decimal(std::string_view s, size_t& i) {
    char* end = nullptr;
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    const std::string copy(s.substr(i));
    const double v = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) return std::nullopt;
    i += size_t(end - copy.c_str());
    return v;
  }

  // The values "a X b X c" of an aperture definition.
  static bool values(std::string_view s, std::vector<double>& out) {
    out.clear();
    // No values is a valid list, as for a macro aperture without parameters; the standard shapes
    // check their own counts afterwards.
    if (s.empty()) return true;
    size_t i = 0;
    for (;;) {
      std::optional<double> v = decimal(s, i);
      // strtod also reads "nan" and "inf". Written as a negated <=, the test refuses both, since a
      // comparison with NaN is false.
      if (!v || !(std::abs(*v) <= kLargest)) return false;
      out.push_back(*v);
      if (i == s.size()) return true;
      if (s[i] != 'X') return false;
      ++i;
    }
  }

  std::string parameter(const std::string& command, const std::string& w) {
    // The word must have at least two characters, or substr throws; extended() checks this before
    // both of its calls.
    const std::string_view rest = std::string_view(w).substr(2);
    if (command == "FS") return format(rest);
    if (command == "MO") {
      if (rest == "MM") set_unit(1.0);
      else if (rest == "IN") set_unit(25.4);
      else return "an unknown unit %MO" + std::string(rest);
      return {};
    }
    if (command == "AD") return aperture_definition(rest);
    if (command == "LP") {
      if (rest == "D") polarity_ = Polarity::dark;
      else if (rest == "C") polarity_ = Polarity::clear;
      else return "an unknown polarity %LP" + std::string(rest);
      return {};
    }
    if (command == "LM") {
      if (rest != "N" && rest != "X" && rest != "Y" && rest != "XY") return "an unknown mirroring %LM" + std::string(rest);
      // The mirroring is replaced, not added to the previous one, so N switches both axes off.
      transform_.mirror_x = rest.find('X') != std::string_view::npos;
      transform_.mirror_y = rest.find('Y') != std::string_view::npos;
      return {};
    }
    if (command == "LR" || command == "LS") {
      size_t i = 0;
      std::optional<double> v = decimal(rest, i);
      if (!v || i != rest.size() || !(std::abs(*v) <= kLargest) || (command == "LS" && !(*v >= 1e-6 && *v <= 1e6)))
        return "a malformed %" + w;
      (command == "LR" ? transform_.rotation : transform_.scale) = *v;
      return {};
    }
    if (command == "SR") return step_repeat(rest);
    if (command == "AB") return block(rest);
    if (command == "TF") {
      if (rest.starts_with(".FileFunction,")) image_->file_function = std::string(rest.substr(14));
      return {};
    }
    if (command == "TA" || command == "TO" || command == "TD" || command == "IN" || command == "LN") return {};
    if (command == "IP") return rest == "POS" ? std::string() : "a negative image (%IPNEG) cannot be plotted";
    if (command == "AS") return rest == "AXBY" ? std::string() : "exchanged axes (%AS" + std::string(rest) + ")";
    if (command == "IR") return rest == "0" ? std::string() : "a rotated image (%IR" + std::string(rest) + ")";
    if (command == "OF" || command == "SF") {
      std::vector<double> v;
      const double neutral = command == "OF" ? 0 : 1;
      size_t i = 0;
      std::string_view s = rest;
      // Takes A and B values in sequence, such as A0B0, and accepts them if they change nothing;
      // no values at all pass too.
      while (i < s.size()) {
        if (s[i] != 'A' && s[i] != 'B') return "a malformed %" + w;
        ++i;
        std::optional<double> d = decimal(s, i);
        if (!d) return "a malformed %" + w;
        if (*d != neutral) return "%" + w + ": only the default " + (command == "OF" ? "offset 0" : "scale 1") + " is read";
      }
      return {};
    }
    return "an unknown extended command %" + w;
  }

  // Reads for example LAX24Y24: leading zeros omitted, absolute, two integer digits and four
  // decimals on both axes. The fields may be half written when it fails, which does no harm
  // because the error ends the run.
  std::string format(std::string_view s) {
    size_t i = 0;
    trailing_zeros_omitted_ = false;
    if (i < s.size() && (s[i] == 'L' || s[i] == 'T' || s[i] == 'D')) trailing_zeros_omitted_ = s[i++] == 'T';
    if (i < s.size() && (s[i] == 'A' || s[i] == 'I')) incremental_ = s[i++] == 'I';
    // Old writers put N, G, D or M counts here.
    while (i < s.size() && s[i] != 'X') ++i;
    if (i + 3 > s.size() || s[i] != 'X') return "a malformed format statement %FS" + std::string(s);
    // Gives -1 for a missing or non-digit character, so one check below covers all four digits.
    const auto digit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9' ? s[k] - '0' : -1; };
    x_int_ = digit(i + 1);
    const int xd = digit(i + 2);
    i += 3;
    if (i + 3 > s.size() || s[i] != 'Y') return "a malformed format statement %FS" + std::string(s);
    y_int_ = digit(i + 1);
    decimals_ = digit(i + 2);
    // One decimals_ serves both axes, so X and Y must agree on it; their integer digits may
    // differ.
    if (x_int_ < 0 || xd < 0 || y_int_ < 0 || decimals_ < 0 || xd != decimals_ || decimals_ > 8)
      return "a malformed format statement %FS" + std::string(s);
    format_set_ = true;
    // The unit stays as it is; the call works out the resolution for the new number of decimals.
    set_unit(unit_);
    return {};
  }

  std::string aperture_definition(std::string_view s) {
    if (s.empty() || s[0] != 'D') return "a malformed aperture definition %AD" + std::string(s);
    size_t i = 1;
    long d = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && d <= kMaxDcode) d = d * 10 + (s[i++] - '0');
    // i still at 1 means no digit was read. The loop above stops once d passes the limit, so a
    // long run of digits cannot overflow it.
    if (i == 1 || d < 10 || d > kMaxDcode) return "an aperture number out of range in %AD" + std::string(s);
    const size_t comma = s.find(',', i);
    const std::string name(s.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
    std::vector<double> v;
    if (!values(comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1), v))
      return "malformed values in %AD" + std::string(s);
    Aperture a;
    const auto need = [&](size_t lo, size_t hi) { return v.size() >= lo && v.size() <= hi; };
    for (double x : v)
      if (x < 0 && name.size() == 1) return "a negative size in %AD" + std::string(s);
    if (name == "C") {
      if (!need(1, 2)) return "a circle takes a diameter and a hole: %AD" + std::string(s);
      a.shape = Aperture::Shape::circle;
      // Sizes are turned into millimetres with the unit in force now, so a later change of unit
      // leaves this aperture as it is.
      a.x = a.y = v[0] * unit_;
      a.hole = v.size() > 1 ? v[1] * unit_ : 0;
    } else if (name == "R" || name == "O") {
      if (!need(2, 3)) return "a rectangle or obround takes two sides and a hole: %AD" + std::string(s);
      a.shape = name == "R" ? Aperture::Shape::rectangle : Aperture::Shape::obround;
      a.x = v[0] * unit_, a.y = v[1] * unit_;
      a.hole = v.size() > 2 ? v[2] * unit_ : 0;
    } else if (name == "P") {
      // The count is tested first, so v[1] exists when it is read; the floor test makes the later
      // conversion to int exact.
      if (!need(2, 4) || v[1] < 3 || v[1] > 12 || v[1] != std::floor(v[1]))
        return "a polygon takes a diameter, 3 to 12 vertices, a rotation and a hole: %AD" + std::string(s);
      a.shape = Aperture::Shape::polygon;
      a.x = a.y = v[0] * unit_;
      a.vertices = int(v[1]);
      // An angle in degrees, so unlike the sizes it is not multiplied by the unit.
      a.rotation = v.size() > 2 ? v[2] : 0;
      a.hole = v.size() > 3 ? v[3] * unit_ : 0;
    } else {
      const auto m = macros_.find(name);
      if (m == macros_.end()) return "the aperture macro " + name + " is not defined";
      std::string reason;
      std::optional<std::vector<Primitive>> p = evaluate_macro(m->second, v, unit_, &reason);
      if (!p) return "the aperture D" + std::to_string(d) + " of macro " + name + ": " + reason;
      a.shape = Aperture::Shape::macro;
      a.macro = name;
      a.primitives = std::move(*p);
    }
    put_aperture(int(d), std::move(a));
    return {};
  }

  void put_aperture(int d, Aperture a) {
    // Numbers the file skips get default apertures of shape none: if D20 comes first, the vector
    // has 21 entries and select() refuses D10 to D19.
    if (int(image_->apertures.size()) <= d) image_->apertures.resize(d + 1);
    image_->apertures[d] = std::move(a);
  }

  std::string block(std::string_view s) {
    if (s.empty()) {
      // The first target is the image's own list, so fewer than two means that no block is open.
      if (targets_.size() < 2) return "%AB closes no block";
      targets_.pop_back();
      open_blocks_.pop_back();
      return {};
    }
    if (s[0] != 'D') return "a malformed block aperture %AB" + std::string(s);
    size_t i = 1;
    long d = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && d <= kMaxDcode) d = d * 10 + (s[i++] - '0');
    if (i != s.size() || d < 10 || d > kMaxDcode) return "a malformed block aperture %AB" + std::string(s);
    // The image's list counts as one target, so 32 blocks may be open at once and the next is
    // refused.
    if (targets_.size() > 32) return "block apertures nested too deep";
    image_->blocks.emplace_back();
    Aperture a;
    a.shape = Aperture::Shape::block;
    a.block = int(image_->blocks.size()) - 1;
    put_aperture(int(d), a);
    targets_.push_back(&image_->blocks.back().objects);
    open_blocks_.push_back(a.block);
    // A vector that grows may move: every target is found again through its block.
    retarget();
    return {};
  }

  // Target k belongs to open block k - 1, so targets_ and open_blocks_ must be pushed and popped
  // together. Target 0 is skipped: it points at a member of the image itself, which growing the
  // blocks does not move.
  void retarget() {
    for (size_t k = 1; k < targets_.size(); ++k) targets_[k] = &image_->blocks[open_blocks_[k - 1]].objects;
  }

  std::string step_repeat(std::string_view s) {
    // A new %SR first lays out the one before it; an empty %SR does just that and returns.
    end_step_repeat();
    if (s.empty()) return {};
    int nx = 1, ny = 1;
    double dx = 0, dy = 0;
    size_t i = 0;
    while (i < s.size()) {
      const char k = s[i++];
      std::optional<double> v = decimal(s, i);
      if (!v || !(std::abs(*v) <= kLargest)) return "a malformed step and repeat %SR" + std::string(s);
      // Clamped before the cast, because converting a double beyond the range of int is undefined.
      // A count below 1 ends up as 0 and is refused below.
      if (k == 'X') nx = int(std::clamp(*v, 0.0, 1e6));
      else if (k == 'Y') ny = int(std::clamp(*v, 0.0, 1e6));
      else if (k == 'I') dx = *v * unit_;
      else if (k == 'J') dy = *v * unit_;
      else return "a malformed step and repeat %SR" + std::string(s);
    }
    // The product is taken in double, since two counts of a million would overflow an int.
    if (nx < 1 || ny < 1 || double(nx) * ny > 100000) return "a step and repeat of too many copies %SR" + std::string(s);
    // Nothing is copied yet: the present size of the list marks where the repeated objects begin,
    // and end_step_repeat() copies what has been added since.
    sr_ = {nx, ny, dx, dy, targets_.back()->size(), targets_.size(), true};
    return {};
  }

  void end_step_repeat() {
    if (!sr_.open) return;
    sr_.open = false;
    // A step and repeat opened in another block than the one open now repeats nothing.
    if (sr_.level != targets_.size()) return;
    std::vector<Object>& objects = *targets_.back();
    // last is fixed before copying, so the copies are not copied in turn. With first 4, last 6 and
    // a 3 by 2 grid, two objects get five copies and the list grows from 6 to 16.
    const size_t first = sr_.first, last = objects.size();
    for (int j = 0; j < sr_.ny; ++j)
      for (int i = 0; i < sr_.nx; ++i) {
        if (i == 0 && j == 0) continue;
        for (size_t k = first; k < last; ++k) {
          // Copied by value and reached by index, because push_back may move the list. Whole
          // copies are appended one after another, which keeps dark and clear objects in order
          // within each copy.
          Object o = objects[k];
          translate(o, {i * sr_.dx, j * sr_.dy});
          objects.push_back(o);
        }
      }
  }

  // A view, not a copy: the bytes must outlive the reader.
  std::string_view in_;
  size_t pos_ = 0;
  int line_ = 1;
  Image* image_ = nullptr;
  std::vector<std::vector<Object>*> targets_;  // the image's objects, then the open blocks
  std::vector<int> open_blocks_;  // indexes into Image::blocks
  std::map<std::string, Macro> macros_;

  bool format_set_ = false, trailing_zeros_omitted_ = false, incremental_ = false;
  int x_int_ = 0, y_int_ = 0, decimals_ = 0;
  double unit_ = 1.0, resolution_ = 1.0;
  int interpolation_ = 1;
  bool multi_quadrant_ = false;  // G74 until G75: the old default
  bool region_ = false, contour_open_ = false, ended_ = false;
  Contour contour_;
  // Finished contours of the open region; contour_ is the one still being drawn, and
  // close_contour() moves it here.
  std::vector<Contour> contours_;
  // -1 stands for no aperture selected yet, 0 for no operation yet.
  int aperture_ = -1, last_d_ = 0;
  Point current_;
  Polarity polarity_ = Polarity::dark;
  Transform transform_;
  struct StepRepeat {
    int nx = 1, ny = 1;
    double dx = 0, dy = 0;
    // Index in the object list of the first object to repeat.
    size_t first = 0;
    size_t level = 0;  // how many object lists were open (the image's and the blocks')
    bool open = false;
  } sr_;
};

}  // namespace

std::optional<Image> read_gerber(std::string_view bytes, Error* error) {
  Image image;
  GerberReader reader(bytes);
  if (!reader.run(image, error)) return std::nullopt;
  return image;
}

}  // namespace gerberin
