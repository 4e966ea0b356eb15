// The Clipper board: the command decoder on port 330h and the drawing engine. Every drawing
// but the rectangles first marks its pixels (each pixel once, however often the shape touches
// it) and then puts the colour into the marked ones, so that exclusive-or draws a shape exactly
// once.
#include "machine/clipper/clipper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace clipper {

namespace {

// Command codes.
enum Code : uint8_t {
  kColour = 0x06,
  kClear = 0x07,
  kPlot = 0x08,
  kMove = 0x10,
  kLine = 0x28,
  kPolygon = 0x30,
  kFillRect = 0x34,
  kCircle = 0x38,
  kArc = 0x3C,
  kRevision = 0x42,
  kPattern = 0x5C,
  kSize = 0x5F,
  kWindow = 0x62,
  kSwitch = 0xD0,
  kSelectPattern = 0xEA,
  kFunction = 0xEB,
  kPalette = 0xEE,
};

// Negative, so neither sentinel can be mistaken for a real parameter count, which starts at 0.
constexpr int kUnknown = -1;
constexpr int kCounted = -2;  // 30h: a count, then that many pairs
constexpr size_t kMaxReplies = 64;  // unread replies beyond these are dropped

// Parameter words of a command code.
int parameters(uint8_t code) {
  switch (code) {
    case kPlot: case kRevision: case kSize: case kSwitch:
    case 0x61: case 0xEC:
      return 0;
    case kColour: case kClear: case kCircle: case kSelectPattern: case kFunction:
    case 0x5A: case 0x5B: case 0x69: case 0x6F: case 0xE8:
      return 1;
    case kMove: case kLine: case kFillRect:
    case 0x68: case 0x6E:
      return 2;
    case kArc: case kPattern:
      return 3;
    case kWindow: case kPalette:
      return 4;
    case kPolygon:
      return kCounted;
    default:
      return kUnknown;
  }
}

// Each code listed here needs its word count in parameters() as well; without one, write_word()
// rejects it before execute() can store it.
bool is_setup(uint8_t code) {
  switch (code) {
    case 0x5A: case 0x5B: case 0x61: case 0x68: case 0x69: case 0x6E: case 0x6F: case 0xE8:
    case 0xEC:
      return true;
    default:
      return false;
  }
}

// The % operator keeps the sign of a negative operand, hence the second step: -90 gives -90, then
// 270; 360 gives 0.
int mod360(int a) { return ((a % 360) + 360) % 360; }

}  // namespace

// marked_ takes its size from frame_, so frame_ must stay declared before it in the class. A
// negative width or height counts as 0 and gives an empty frame.
Clipper::Clipper(const Config& config)
    : config_(config),
      frame_(size_t(std::max(config.width, 0)) * size_t(std::max(config.height, 0)), 0),
      marked_(frame_.size(), 0),
      window_{0, 0, config.width - 1, config.height - 1},
      log_([](const std::string& s) { std::fprintf(stderr, "%s\n", s.c_str()); }) {}

Clipper::Clipper(machine::Machine& m, const Config& config) : Clipper(config) {
  m.map_ports(kPort, kPort + 1, this);
}

// Reading the low byte only peeks; reading the high byte removes the word. The low byte therefore
// has to be read first, or it is lost with its word.
uint8_t Clipper::in8(uint16_t port) {
  const uint16_t word = replies_.empty() ? 0 : replies_.front();
  if (port == kPort) return uint8_t(word);
  if (!replies_.empty()) replies_.pop_front();
  return uint8_t(word >> 8);
}

// The low byte is only latched here. The high byte completes the word, so a high byte written
// alone is joined to the last low byte.
void Clipper::out8(uint16_t port, uint8_t value) {
  if (port == kPort) {
    low_byte_ = value;
    return;
  }
  write_word(uint16_t(value << 8 | low_byte_));
}

// Two separate statements fix the order, low byte then high; within a single expression the
// compiler could choose either.
uint16_t Clipper::read_word() {
  const uint16_t lo = in8(kPort);
  return uint16_t(in8(kPort + 1) << 8 | lo);
}

void Clipper::reply(uint16_t word) {
  if (replies_.size() < kMaxReplies) replies_.push_back(word);
}

// Collects words until the command is complete, then runs it. The code is tested against FFh
// before it is narrowed, so 0106h is unknown and not taken for 06h.
void Clipper::write_word(uint16_t word) {
  if (trace_) trace_->push_back(word);
  command_.push_back(word);
  const uint16_t code = command_[0];
  const int n = code > 0xFF ? kUnknown : parameters(uint8_t(code));
  if (n == kUnknown) {
    ++unknown_count_;
    bool& logged = unknown_logged_[std::min<uint16_t>(code, 0x100)];  // 100h: every wider word
    if (!logged && log_) {
      char text[64];
      std::snprintf(text, sizeof text, "Clipper board: unknown command %04Xh ignored", code);
      log_(text);
    }
    logged = true;
    command_.clear();
    return;
  }
  // Until the count of a polygon has arrived, two words are wanted; then a count of 3 wants 2 + 6
  // = 8. A count of 0 is complete at two words.
  const size_t want = n == kCounted ? (command_.size() < 2 ? 2 : 2 + 2 * size_t(command_[1]))
                                    : size_t(n) + 1;
  if (command_.size() < want) return;
  // execute() reads its parameters from command_, so clearing has to come after it.
  execute();
  command_.clear();
}

void Clipper::execute() {
  const uint8_t code = uint8_t(command_[0]);
  // Parameters are signed 16-bit values: FFFFh is -1. Index 0 is the word after the command code.
  const auto arg = [this](size_t i) { return int(int16_t(command_[1 + i])); };
  switch (code) {
    case kColour:
      colour_ = command_[1];
      return;
    case kClear: {
      // The listener runs before the fill, while the old picture can still be read.
      if (showing_ && replace_) replace_();
      // fill_rect() paints in colour_, so the clear colour is lent to it and the drawing colour
      // put back afterwards.
      const uint16_t keep = colour_;
      colour_ = command_[1];
      fill_rect(window_.x0, window_.y0, window_.x1, window_.y1);
      colour_ = keep;
      return;
    }
    case kPlot:
      plot(cx_, cy_);
      apply();
      return;
    case kMove:
      cx_ = arg(0), cy_ = arg(1);
      return;
    case kLine:
      // Leaving out the end pixel lets joined lines share a corner under exclusive-or: (0,0) to
      // (3,0) marks x = 0 to 2, and the next line begins with x = 3.
      line(cx_, cy_, arg(0), arg(1), false, true);
      apply();
      cx_ = arg(0), cy_ = arg(1);
      return;
    case kPolygon:
      polygon();
      apply();
      return;
    case kFillRect:
      fill_rect(cx_, cy_, arg(0), arg(1));
      cx_ = arg(0), cy_ = arg(1);
      return;
    case kCircle:
      circle(arg(0), 0, 0, true);
      apply();
      return;
    case kArc: {
      const int from = mod360(arg(1)), to = mod360(arg(2));
      circle(arg(0), from, to, from == to);
      apply();
      return;
    }
    case kRevision:
      reply(config_.revision);
      return;
    case kSize:
      for (int v : {0, config_.width - 1, 0, config_.height - 1}) reply(uint16_t(v));
      return;
    case kPattern:
      patterns_[command_[1] & 3] = uint32_t(command_[2]) << 16 | command_[3];
      return;
    case kWindow:
      // The words arrive as y0 y1 x0 x1, while Window holds x0, y0, x1, y1. The values are stored
      // unchecked, so the drawing routines clip to the frame as well.
      window_ = Window{arg(2), arg(0), arg(3), arg(1)};
      return;
    case kSwitch:
      // Called before the flag flips, so showing() is still true inside the listener. Switching
      // towards the board calls nothing.
      if (showing_ && replace_) replace_();
      showing_ = !showing_;
      ++generation_;
      return;
    case kSelectPattern:
      pattern_select_ = command_[1];
      return;
    case kFunction:
      function_ = command_[1];
      return;
    case kPalette:
      palette_[command_[1] & 0xFF] =
          uint16_t((command_[2] & 15) << 8 | (command_[3] & 15) << 4 | (command_[4] & 15));
      ++generation_;
      return;
    default:
      // A set-up command without parameters stores an empty vector, which setup() still tells
      // apart from one that has not come.
      if (is_setup(code)) setup_[code].emplace(command_.begin() + 1, command_.end());
      return;
  }
}

void Clipper::plot(int x, int y) {
  if (x < window_.x0 || x > window_.x1 || y < window_.y0 || y > window_.y1) return;
  if (x < 0 || y < 0 || x >= config_.width || y >= config_.height) return;
  const uint32_t at = uint32_t(y) * uint32_t(config_.width) + uint32_t(x);
  // A pixel touched again by the same shape is dropped here, so marks_ holds no duplicates and
  // exclusive-or cannot undo itself.
  if (marked_[at]) return;
  marked_[at] = 1;
  marks_.push_back(at);
}

// Ends the drawing under way: the marks are cleared along with the painting, so the next shape
// starts with none. The cost follows the marked pixels, not the frame size.
void Clipper::apply() {
  const uint8_t c = uint8_t(colour_);
  for (uint32_t at : marks_) {
    frame_[at] = function_ == kExclusiveOr ? uint8_t(frame_[at] ^ c) : c;
    marked_[at] = 0;
  }
  if (!marks_.empty()) ++generation_;
  marks_.clear();
}

// Bresenham along the major axis; the error starts at half the major extent and the minor
// coordinate moves on when it drops below zero.
void Clipper::line(int x0, int y0, int x1, int y1, bool last, bool patterned) {
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
  const bool flat = dx >= dy;
  const int major = flat ? dx : dy, minor = flat ? dy : dx;
  const uint32_t bits = patterns_[pattern_select_ & 3];
  // A stretch of 0 becomes 1, which also avoids dividing by zero below. With 3, pixels 0 to 2 use
  // bit 31 and pixels 3 to 5 bit 30.
  const int stretch = std::max(pattern_select_ >> 8, 1);
  // From (0,0) to (4,2) err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1), then (4,2)
  // if the last one is wanted.
  int x = x0, y = y0, err = major / 2;
  const int steps = last ? major + 1 : major;
  for (int i = 0; i < steps; ++i) {
    // The pattern position follows i, which also counts clipped pixels, so clipping does not shift
    // the pattern.
    if (!patterned || (bits >> (31 - (i / stretch) % 32)) & 1) plot(x, y);
    err -= minor;
    if (err < 0) {
      err += major;
      if (flat) y += sy; else x += sx;
    }
    if (flat) x += sx; else y += sy;
  }
}

// The outline, and every pixel whose centre lies between two crossings of its row (even-odd).
void Clipper::polygon() {
  const size_t n = command_[1];
  if (n == 0) return;
  std::vector<std::pair<int, int>> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = {int(int16_t(command_[2 + 2 * i])), int(int16_t(command_[3 + 2 * i]))};
  int lo = v[0].second, hi = v[0].second;
  for (size_t i = 0; i < n; ++i) {
    const auto [xa, ya] = v[i];
    const auto [xb, yb] = v[(i + 1) % n];
    // Neighbouring edges both include their shared vertex; plot() drops the repeat. Including the
    // end also makes a single vertex mark its one pixel.
    line(xa, ya, xb, yb, true, false);
    lo = std::min(lo, ya), hi = std::max(hi, ya);
  }
  // Only the rows are clipped; crossings still come from the full edges, so the window does not
  // bend the shape.
  lo = std::max(lo, std::max(window_.y0, 0));
  hi = std::min(hi, std::min(window_.y1, config_.height - 1));
  std::vector<double> xs;
  for (int y = lo; y <= hi; ++y) {
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const auto [xa, ya] = v[i];
      const auto [xb, yb] = v[(i + 1) % n];
      // The upper end of an edge is excluded, so a vertex between a rising and a falling edge adds
      // two crossings or none, and the count stays even. For (0,0), (4,4), (8,0), row 0 crosses at
      // 0 and 8, and row 4 has only its outline.
      if (ya == yb || y < std::min(ya, yb) || y >= std::max(ya, yb)) continue;
      xs.push_back(xa + double(y - ya) * (xb - xa) / (yb - ya));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Rounding inwards: crossings at 2.5 and 6.25 fill x = 3 to 6.
      const int from = std::max(int(std::ceil(xs[k])), std::max(window_.x0, 0));
      const int to = std::min(int(std::floor(xs[k + 1])), std::min(window_.x1, config_.width - 1));
      for (int x = from; x <= to; ++x) plot(x, y);
    }
  }
}

// A rectangle covers each of its pixels once: painted straight away, no marks needed.
void Clipper::fill_rect(int x0, int y0, int x1, int y1) {
  // Corners are put in order before clipping, because afterwards x0 > x1 or y0 > y1 means that
  // nothing is left to paint.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::max({x0, window_.x0, 0}), x1 = std::min({x1, window_.x1, config_.width - 1});
  y0 = std::max({y0, window_.y0, 0}), y1 = std::min({y1, window_.y1, config_.height - 1});
  if (x0 > x1 || y0 > y1) return;
  const uint8_t c = uint8_t(colour_);
  for (int y = y0; y <= y1; ++y) {
    uint8_t* row = frame_.data() + size_t(y) * size_t(config_.width);
    if (function_ == kExclusiveOr)
      for (int x = x0; x <= x1; ++x) row[x] ^= c;
    else
      std::fill(row + x0, row + x1 + 1, c);
  }
  ++generation_;
}

// Midpoint circle around the current point; with !whole only the points whose angle lies
// from `from` to `to` (degrees, counter-clockwise, through 0 when from > to).
void Clipper::circle(int r, int from, int to, bool whole) {
  if (r < 0) return;
  const auto in_range = [&](int dx, int dy) {
    if (whole) return true;
    // atan2 gives -180 to 180; negative angles move up by 360 to match the reduced limits. From
    // 300 to 30, both 310 and 20 are accepted.
    double a = std::atan2(double(dy), double(dx)) * 180 / std::numbers::pi;
    if (a < 0) a += 360;
    return from <= to ? a >= from && a <= to : a >= from || a <= to;
  };
  const auto point = [&](int dx, int dy) {
    if (in_range(dx, dy)) plot(cx_ + dx, cy_ + dy);
  };
  // d decides whether y steps down with x. For r = 3 the loop visits (0,3), (1,3), (2,2) and stops
  // when x passes y.
  int x = 0, y = r, d = 1 - r;
  while (x <= y) {
    // Each step is mirrored into eight octants. Points on the axes and diagonals come up more than
    // once, and plot() keeps one of each.
    for (const auto& [a, b] : {std::pair{x, y}, {y, x}}) {
      point(a, b), point(-a, b), point(a, -b), point(-a, -b);
    }
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
}

int Clipper::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= config_.width || y >= config_.height) return 0;
  return frame_[size_t(y) * size_t(config_.width) + size_t(x)];
}

uint32_t Clipper::rgb_of(int index) const {
  const uint16_t p = palette_[index & 0xFF];
  // Multiplying by 17 repeats the 4-bit digit, so 15 becomes 255: entry 0F80h shows as FF8800h.
  return uint32_t((p >> 8) & 15) * 17 << 16 | uint32_t((p >> 4) & 15) * 17 << 8 | uint32_t(p & 15) * 17;
}

bool Clipper::drawn() const {
  return std::any_of(frame_.begin(), frame_.end(), [](uint8_t c) { return c != 0; });
}

}  // namespace clipper
