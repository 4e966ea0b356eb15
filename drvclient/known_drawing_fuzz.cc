// Drawing calls made of arbitrary bytes, on a canvas with the host's knowledge of the suite's own planar
// drivers and on one under ZAVR_EMULATE_ONLY=1: the two screens must be the same pixels. The first byte
// picks the driver (V7VGA, ACER1024, ACER800); then each call is a byte (its kind) and its arguments as
// 16-bit words, low byte first.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drvclient/canvas_testing.h"

namespace {

using drvclient::testing::BoardScreen;
using drvclient::testing::Display;

struct Pair {
  BoardScreen known, emulated;
  explicit Pair(Display d) : known(ZAVR_DATA_DIR, d, false), emulated(ZAVR_DATA_DIR, d, true) {}
};

Pair& pair_for(int which) {
  static std::unique_ptr<Pair> pairs[3];
  static constexpr Display kDisplays[] = {Display::v7vga, Display::acer1024, Display::acer800};
  if (!pairs[which]) pairs[which] = std::make_unique<Pair>(kDisplays[which]);
  return *pairs[which];
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int word() {
    const int lo = byte();
    return int16_t(uint16_t(lo | byte() << 8));
  }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  Pair& p = pair_for(in.byte() % 3);
  for (BoardScreen* s : {&p.known, &p.emulated}) {
    s->canvas.enter_graphics();
    s->canvas.set_clip(0, 0, s->kit.width - 1, s->kit.height - 1);
    s->canvas.set_write_mode(0);
    s->canvas.set_line_style(0);
    s->canvas.set_line_width(1);
    s->canvas.set_color(1);
  }
  for (int calls = 0; in.more() && calls < 64; ++calls) {
    const int kind = in.byte() % 10;
    int a[5];
    for (int& v : a) v = in.word();
    // Coordinates mostly near the screen, so that most calls draw something.
    const auto near = [](int v) { return v % 1200; };
    for (BoardScreen* s : {&p.known, &p.emulated}) {
      drvclient::KitCanvas& c = s->canvas;
      switch (kind) {
        case 0: c.set_color(a[0] & 0x1F); break;
        case 1: c.set_line_width(a[0] % 130); break;
        case 2: c.set_line_style(a[0] & 7); break;
        case 3: c.set_write_mode(a[0] & 3); break;
        case 4: c.set_clip(near(a[0]), near(a[1]), near(a[2]), near(a[3])); break;
        case 5: c.arc(near(a[0]), near(a[1]), a[2] % 600, a[3] % 400, a[4] % 400); break;
        case 6: c.pixel(near(a[0]), near(a[1])); break;
        case 7: c.fill_rect(near(a[0]), near(a[1]), near(a[2]), near(a[3])); break;
        case 8: c.line(a[0], a[1], a[2], a[3]); break;  // anywhere, for the clipping
        default: c.line(near(a[0]), near(a[1]), near(a[2]), near(a[3])); break;
      }
    }
  }
  for (BoardScreen* s : {&p.known, &p.emulated}) {
    s->canvas.show();
    s->canvas.set_clip(0, 0, s->kit.width - 1, s->kit.height - 1);  // the plain canvas's waiting pixel
  }
  if (p.known.first_difference(p.emulated)) __builtin_trap();
  return 0;
}
