// Test support for KTARC: a drive root ROOT inside the test's directory, whose ZAVRDRV.SYS names the
// installation's driver files (share/zavr of the build) and the library directory \LIB\, with real
// archives packed by zip and arc and their members listed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dos/command.h"
#include "dos/console.h"
#include "dos/testing_tempdir.h"

namespace ktarc::test {

// The FIL file's prefix block.
inline const std::string kPrefixBlock = "%" + std::string(65, '-') + "\r\n" +
                                        "%\r\n"
                                        "% KTARC Release 4.501\r\n"
                                        "%\r\n"
                                        "%" + std::string(65, '-') + "\r\n" +
                                        "% Reference Designator Prefix Defaults For USSR\r\n"
                                        "$PREFIX\r\n"
                                        "[\r\n"
                                        " 10000 : 11099 = D    % DIPs\r\n"
                                        " 11100 : 11199 = R    % Resistors\r\n"
                                        " 11200 : 11299 = C    % Capacitiors\r\n"
                                        " 11300 : 11399 = L    % Inductors\r\n"
                                        " 11400 : 11499 = VT   % Transistors\r\n"
                                        " 11500 : 11999 = X    % Other Discretes\r\n"
                                        " 12000 : 12999 = S    % Connectors\r\n"
                                        " 13000 : 13999 = X    % Miscellaneous\r\n"
                                        "]\r\n";

class Library : public dos::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const char* bin = std::getenv("ZAVR_BINARY_DIR");
    drivers_ = std::filesystem::path(bin ? bin : "") / "share/zavr/DRIVERS";
    if (!std::filesystem::exists(drivers_)) GTEST_SKIP() << "no installed driver files in " << drivers_;
    std::filesystem::create_directories("ROOT/LIB");
    std::filesystem::create_directory_symlink(drivers_, "ROOT/DRIVERS");
    system_file("LIB     \\LIB\\\r\n");
  }

  // ZAVRDRV.SYS with the driver lines and then `tail`.
  void system_file(const std::string& tail) {
    write_file("ROOT/ZAVRDRV.SYS",
               "SYSTEM  \\DRIVERS\\SERIAL.EXE\r\nDISPLAY \\DRIVERS\\V7VGA.EXE\r\nINPUT   \\DRIVERS\\GINULL.EXE\r\n" + tail);
  }
  std::string root() const { return (dir_ / "ROOT").string(); }

  // Packs files of the current directory into ROOT/LIB/<archive> with zip (".ZIP") or arc (".ARC").
  void pack(const std::string& archive, const std::vector<std::string>& files) {
    std::vector<std::string> words = archive.ends_with(".ZIP") ? std::vector<std::string>{"zip", "-q", "-j"}
                                                               : std::vector<std::string>{"arc", "a"};
    words.push_back("ROOT/LIB/" + archive);
    words.insert(words.end(), files.begin(), files.end());
    std::string ignored;
    ASSERT_EQ(captured(words, ignored), 0) << ignored;
  }

  // The member names of ROOT/LIB/<archive>, sorted; empty when it does not exist.
  std::vector<std::string> members(const std::string& archive) {
    const std::string path = "ROOT/LIB/" + archive;
    if (!exists(path)) return {};
    std::string listing;
    std::vector<std::string> names;
    if (archive.ends_with(".ZIP")) {
      EXPECT_EQ(captured({"unzip", "-Z1", path}, listing), 0);
      std::istringstream in(listing);
      for (std::string line; std::getline(in, line);) names.push_back(line);
    } else {
      // "arc l": two heading lines, a line per member, then a line of totals that starts with blanks.
      EXPECT_EQ(captured({"arc", "l", path}, listing), 0);
      std::istringstream in(listing);
      std::string line;
      std::getline(in, line);
      std::getline(in, line);
      while (std::getline(in, line) && !line.starts_with(" ")) names.push_back(line.substr(0, line.find(' ')));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // Runs a command with its output in `out`.
  static int captured(const std::vector<std::string>& words, std::string& out) {
    const dos::ConsoleSink previous = dos::set_console_sink([&out](dos::ConStream, std::string_view b) { out += b; });
    const int status = dos::run_command(words);
    dos::set_console_sink(previous);
    return status;
  }

  std::filesystem::path drivers_;
};

}  // namespace ktarc::test
