// Test support for the programs' screens: the installation's driver files (share/zavr of the build) on a
// headless machine in text mode, keys from a script, the text screen kept at every key wait, the bells
// counted, and expected lines put together from (column, text) pieces.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/codepage.h"
#include "dos/keyboard.h"
#include "drvclient/screen.h"
#include "drvclient/thunks.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace drvclient::testing {

// The text screen at one moment: per line (index 0 is line 1) its characters as UTF-8 and its
// attributes as runs "07*4 0B*6 ...".
struct Shot {
  std::array<std::string, 25> text;
  std::array<std::string, 25> attrs;
  int cursor_line = 0, cursor_column = 0;  // 1-based

  const std::string& line(int n) const { return text.at(static_cast<size_t>(n - 1)); }
  const std::string& attr(int n) const { return attrs.at(static_cast<size_t>(n - 1)); }
};

inline Shot shoot(const machine::Machine& m) {
  const machine::TextScreen s = m.text_screen();
  Shot shot;
  for (int r = 0; r < 25 && r < s.rows; ++r) {
    std::string chars, runs;
    int run_attr = -1, run_len = 0;
    const auto close_run = [&] {
      if (run_len == 0) return;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%s%02X*%d", runs.empty() ? "" : " ", run_attr, run_len);
      runs += buf;
    };
    for (int c = 0; c < s.columns; ++c) {
      const size_t at = static_cast<size_t>(r * s.columns + c) * 2;
      chars += static_cast<char>(s.cells[at]);
      const int a = s.cells[at + 1];
      if (a != run_attr) {
        close_run();
        run_attr = a, run_len = 0;
      }
      ++run_len;
    }
    close_run();
    shot.text[static_cast<size_t>(r)] = dos::cp866_screen_to_utf8(chars);
    shot.attrs[static_cast<size_t>(r)] = runs;
  }
  shot.cursor_line = s.cursor_row + 1;
  shot.cursor_column = s.cursor_column + 1;
  return shot;
}

// An 80-column line with each text (UTF-8) starting at its 1-based column; later pieces overwrite.
inline std::string row(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string line(80, ' ');
  for (const auto& [column, text] : pieces) {
    const std::string bytes = dos::utf8_to_cp866(text);
    for (size_t i = 0; i < bytes.size() && column - 1 + i < line.size(); ++i)
      line[static_cast<size_t>(column - 1) + i] = bytes[i];
  }
  return dos::cp866_screen_to_utf8(line);
}
inline const std::string kBlankLine(80, ' ');

// Attribute runs from (attribute, count) pairs.
inline std::string runs(std::initializer_list<std::pair<int, int>> parts) {
  std::string out;
  for (const auto& [attr, count] : parts) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02X*%d", out.empty() ? "" : " ", attr, count);
    out += buf;
  }
  return out;
}

struct KeysRanOut {};
// The driver client ended the program (its fatal banner); the test fails and goes on with the next one.
struct ProgramEnded {
  int status;
};

// Keys for dos::get_key; the screen is kept at each wait. Running out of keys fails the test and ends
// the dialogue under test by an exception, so that nothing waits.
class ScriptedKeys : public dos::Keyboard {
 public:
  explicit ScriptedKeys(const machine::Machine& m) : m_(m) { previous_ = dos::set_keyboard(this); }
  ~ScriptedKeys() override { dos::set_keyboard(previous_); }

  void type(std::initializer_list<int> keys) { keys_.insert(keys_.end(), keys); }
  void type(std::string_view chars) {
    for (char c : chars) keys_.push_back(static_cast<unsigned char>(c));
  }
  int get_key() override {
    waits.push_back(shoot(m_));
    if (next_ >= keys_.size()) {
      ADD_FAILURE() << "the dialogue asked for more keys than the script has";
      throw KeysRanOut{};
    }
    return keys_[next_++];
  }
  bool key_ready() override { return next_ < keys_.size(); }
  bool keys_ended() override { return false; }  // running out of keys fails the test instead
  bool all_used() const { return next_ == keys_.size(); }

  std::vector<Shot> waits;  // the screen at each key wait, in order

 private:
  const machine::Machine& m_;
  dos::Keyboard* previous_;
  std::vector<int> keys_;
  size_t next_ = 0;
};

// The installation's driver files (share/zavr of the build) started on a headless machine in text mode,
// over the test fixture `Base` (which may set up directories first).
template <typename Base = ::testing::Test>
class ScreenTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) return;
    const char* bin = std::getenv("ZAVR_BINARY_DIR");
    const std::filesystem::path data = std::filesystem::path(bin ? bin : "") / "share/zavr";
    if (!std::filesystem::exists(data / "ZAVRDRV.SYS")) GTEST_SKIP() << "no installed driver files in " << data;
    setenv("ZAVR_ROOT", data.c_str(), 1);
    try {
      drvclient::ui_graph_mode(kit, 16);
    } catch (const ProgramEnded& e) {
      FAIL() << "the drivers did not start (status " << e.status << "): " << dos::cp866_to_utf8(console);
    }
    drvclient::ui_set_text_color(kit, 7);  // leaves the graphics screen the drivers start in
    drvclient::ts_init(drivers);
  }
  void TearDown() override {
    if (!drvclient::is_null(drivers.cls(drvclient::DriverClass::TS).info)) drvclient::ui_graph_mode(kit, -1);
    unsetenv("ZAVR_ROOT");
    Base::TearDown();
  }
  drvclient::ClientIo io() {
    drvclient::ClientIo io;
    io.write = [this](std::string_view text) { console += text; };
    io.bell = [this] { console += '\x07'; };
    io.read_key = [] { return 27; };
    io.key_waiting = [] { return false; };
    io.exit = [](int status) { throw ProgramEnded{status}; };
    return io;
  }
  int bells() const { return static_cast<int>(std::count(console.begin(), console.end(), '\x07')); }
  Shot now() const { return shoot(m); }

  // Runs a dialogue to its end with the keys of `script`; a missing key fails the test (by the
  // keyboard) instead of hanging, and so does a key left over.
  template <typename F>
  void run_with(ScriptedKeys& script, F&& dialogue) {
    try {
      dialogue();
    } catch (const KeysRanOut&) {
    } catch (const ProgramEnded& e) {
      ADD_FAILURE() << "the program ended with " << e.status << ": " << dos::cp866_to_utf8(console);
    }
    EXPECT_TRUE(script.all_used()) << "keys left over";
  }
  template <typename F>
  void run(F&& dialogue) {
    run_with(keys, dialogue);
  }

  machine::Machine m;
  vga::Vga board{m, vga::Board::video_seven_vram()};
  std::string console;
  drvclient::Drivers drivers{m, io()};
  drvclient::Kit kit{drivers};
  ScriptedKeys keys{m};
};

}  // namespace drvclient::testing
