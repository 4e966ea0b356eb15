// Test fixture for the record conversion: a plot's record stream built in memory, a pass over it with the
// built-in slide and stroke font, and the calls the pass makes, one line of text each
// ("line 1 20 10 10 90 10": colour, width, x1, y1, x2, y2; "arc ..."; "flash ...").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktphoto/records.h"
#include "ktphoto/tape/tapetest.h"

namespace ktphoto::test {

using tape::test::StringLog;

struct RecordingPrimitives : Primitives {
  explicit RecordingPrimitives(const Slide& s) : slide(s) {}
  void line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override {
    add(slide.polygon_mode ? "band" : "line", {colour, width, x1, y1, x2, y2});
  }
  void arc(int16_t colour, int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) override {
    add("arc", {colour, width, xc, yc, r, a0, a1});
  }
  void flash(int16_t colour, int16_t number, int16_t x, int16_t y, int16_t mode) override {
    if (mode == 0) add("flash", {colour, number, x, y});
    else add("flash", {colour, number, x, y, mode});
  }
  void add(const char* what, std::initializer_list<long> args) {
    std::string s = what;
    for (long a : args) {
      s += ' ';
      s += std::to_string(a);
    }
    calls.push_back(s);
  }
  const Slide& slide;
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class PassTest : public ::testing::Test {
 protected:
  // Runs one pass of `layer` over the records.
  PassEnd run(const std::vector<plot::Record>& records, int16_t layer = 1) {
    std::vector<uint8_t> bytes;
    {
      plot::ByteSink sink(bytes);
      for (const plot::Record& r : records) EXPECT_TRUE(plot::write_record(sink, r));
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return run_bytes(bytes, layer);
  }
  PassEnd run_bytes(const std::vector<uint8_t>& bytes, int16_t layer = 1) {
    plot::ByteSource in(bytes);
    LayerPass pass{config, slide, out, log, [this](std::string_view s) { trace += s; }, glyphs, widths, window,
                   layer, full_report};
    return convert_records(pass, in);
  }

  PhotoConfig config;
  Slide slide = builtin_slide();
  RecordingPrimitives out{slide};
  StringLog log;
  std::string trace;
  const strokefont::GlyphTable& glyphs = strokefont::builtin_glyphs();
  strokefont::WidthTable widths = strokefont::builtin_width_table();
  tape::Window window{100, 200, 10000, 10000};
  bool full_report = false;
  std::vector<uint8_t> tail;  // raw bytes after the records
};

}  // namespace ktphoto::test
