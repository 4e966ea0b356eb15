// Test fixture for the tape output: a configuration counting one output unit per DBU (scale 1), the
// built-in slide, a captured report log and preview, and the tape file read back.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "ktphoto/tape/output.h"
#include "ktphoto/testdir.h"

namespace tape::test {

struct StringLog : ReportLog {
  void write(std::string_view t) override { text += t; }
  std::string text;
};

// Each call as one line of text.
struct RecordingPreview : Preview {
  void begin(const Window& w) override { add("begin", {w.xmin, w.ymin, w.xmax, w.ymax}); }
  void end() override { add("end", {}); }
  void line(int16_t width, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) override {
    add("line", {width, x1, y1, x2, y2});
  }
  void flash(int entry, uint16_t x, uint16_t y) override { add("flash", {entry, x, y}); }
  void arc(int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) override {
    add("arc", {width, xc, yc, r, a0, a1});
  }
  void add(const std::string& what, std::initializer_list<long> args) {
    std::string s = what;
    for (long a : args) s += " " + std::to_string(a);
    calls.push_back(s);
  }
  std::vector<std::string> calls;
};

class TapeTest : public ktphoto::test::TempDirs {
 protected:
  void SetUp() override {
    TempDirs::SetUp();
    config.input_unit_text = config.output_unit_text = "1000";
    ktphoto::set_units_from_texts(config);
    conversion.output_name = "BOARD.PLO";
    conversion.tape_path = cwd / "BOARD.PLO";
    conversion.window = {0, 0, 1000, 1000};
  }

  Output& open(int16_t plotter_type) {
    config.setting(ktphoto::Setting::plotter_type) = plotter_type;
    output = std::make_unique<Output>(config, slide, log, &preview, [this](const std::vector<std::string>& w) {
      commands.push_back(w);
      return 0;
    });
    EXPECT_EQ(output->open_output(conversion), std::nullopt);
    return *output;
  }
  std::string close() {
    EXPECT_EQ(output->end_pass(), std::nullopt);
    return read_file(conversion.tape_path);
  }

  // The characters of a punched tape without their parity bits; fails when a byte has odd parity.
  static std::string unpunched(const std::string& tape) {
    std::string text;
    for (char c : tape) {
      const auto b = static_cast<uint8_t>(c);
      EXPECT_EQ(std::popcount(unsigned{b}) % 2, 0) << "byte " << text.size() << " = " << int{b};
      text += static_cast<char>(b & 0x7F);
    }
    return text;
  }
  static std::string zeros(size_t n) { return std::string(n, '\0'); }
  static std::string times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }

  ktphoto::PhotoConfig config;
  ktphoto::Slide slide = ktphoto::builtin_slide();
  StringLog log;
  RecordingPreview preview;
  Conversion conversion;
  std::vector<std::vector<std::string>> commands;
  std::unique_ptr<Output> output;
};

}  // namespace tape::test
