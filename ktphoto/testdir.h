// Test fixture: a fresh drive root with a ZAVRDRV.SYS that names C:\ZAVR\ as EXE4, and a current directory,
// per test; its Places map "\ZAVRDRV.SYS" to the root, "C:\ZAVR\NAME.EXT" to the EXE4 directory and
// "NAME.EXT" to the current directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ktphoto/ownfile.h"

namespace ktphoto::test {

// A derived fixture with a SetUp() of its own must call this one first, since the paths and places
// are filled in there and not in a constructor.
class TempDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite, test name and process id keep tests that run at the same time apart.
    root = std::filesystem::temp_directory_path() /
           ("zavr_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
            std::to_string(::getpid()));
    // A run that stopped early may have left a directory of the same name.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(cwd = root / "cwd");
    std::filesystem::create_directories(exe4 = root / "zavr");

    write_file(root / "ZAVRDRV.SYS", "DISPLAY V7VGA.DRV\r\nEXE4 C:\\ZAVR\\\r\n");
    // The size argument is ignored and the whole file returned. The existence check matters
    // because read_file() gives an empty string for a missing file.
    places.read = [this](std::string_view name, std::size_t) -> std::optional<std::string> {
      const std::filesystem::path path = host(name);
      if (!std::filesystem::exists(path)) return std::nullopt;
      return read_file(path);
    };
    places.write = [this](std::string_view name, const std::string& bytes) {
      std::ofstream out(host(name), std::ios::binary);
      return static_cast<bool>(out << bytes);
    };
  }
  // The prefix must match exactly, case included; its 8 characters are cut off and the rest is
  // looked up in exe4.
  std::filesystem::path host(std::string_view name) const {
    const std::string_view exe4_prefix = "C:\\ZAVR\\";
    if (name == "\\ZAVRDRV.SYS") return root / "ZAVRDRV.SYS";
    if (name.substr(0, exe4_prefix.size()) == exe4_prefix) return exe4 / name.substr(exe4_prefix.size());
    return cwd / name;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // The temporary stream closes at the end of the statement, so the bytes can be read back at
  // once.
  static void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path root, cwd, exe4;
  Places places;
};

}  // namespace ktphoto::test
