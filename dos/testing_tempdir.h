// Test support: a fresh current directory per test, files in it, and environment variables that are
// put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dos::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    // mkdtemp replaces the X's in place, so tmpl must be writable and dir_ is taken from it
    // afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zavr-dos-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before it is deleted, so the next test does not start in one that is
    // gone.
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
    for (const auto& [name, value] : saved_env_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  void set_env(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name saves its value; a later one would save what the test itself
    // had set.
    if (!saved_env_.count(name)) {
      const char* old = getenv(name.c_str());
      saved_env_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  // Paths are relative to the test's directory.
  void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                            ? std::filesystem::path(".")
                                            : std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool exists(const std::string& path) { return std::filesystem::exists(path); }
  // A character device node like /dev/full (1, 7), which refuses every write, or /dev/null (1, 3);
  // making one needs root.
  static void make_device(const std::string& path, unsigned major = 1, unsigned minor = 7) {
    ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)), 0) << path << ": mknod needs root";
  }
  // Whether the name (through links) still reaches that character device.
  static bool is_device(const std::string& path, unsigned major = 1, unsigned minor = 7) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(major, minor);
  }
  // The names in a directory, temporaries included, sorted.
  static std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path old_cwd_;
  // Value before the test's first change; nullopt means the variable was not set.
  std::map<std::string, std::optional<std::string>> saved_env_;
};

}  // namespace dos::testing
