// Test fixture: a fresh current directory and EXE4 directory per test, with Places that map the DOS names
// "NAME.EXT" to the first and "C:\ZAVR\NAME.EXT" to the second.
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

class TempDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::temp_directory_path() /
           ("zavr_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(cwd = root / "cwd");
    std::filesystem::create_directories(exe4 = root / "zavr");
    places.lookup_key = [this](const std::string& key) -> std::optional<std::string> {
      looked_up.push_back(key);
      if (key == "EXE4") return "C:\\ZAVR\\";
      return std::nullopt;
    };
    places.host_path = [this](const std::string& name) {
      const std::string prefix = "C:\\ZAVR\\";
      if (name.rfind(prefix, 0) == 0) return exe4 / name.substr(prefix.size());
      return cwd / name;
    };
  }
  void TearDown() override { std::filesystem::remove_all(root); }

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
  std::vector<std::string> looked_up;
};

}  // namespace ktphoto::test
