// Every driver file run from a DOS prompt prints its credit line, kind text and the
// version text of its first class, and ends with exit code 0. Judged by DOSBox and by
// our own DOS prompt, zavr-dos, which must agree byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Banner {
  const char* file;
  std::string text;  // bytes as DOS writes them
};

const std::string kCredit = "Artwork tools driver set.  Release 4.50\r\n";
const std::string kDisplay = "Display Device Driver.\n\r";

const std::vector<Banner>& banners() {
  static const std::vector<Banner> all = {
      {"V7VGA.EXE",
       kCredit + kDisplay + "VIDEO SEVEN INC. - VRAM VGA - Text Driver Version 1.00  6/30/88\n\r"},
      {"ACER1024.EXE",
       kCredit + kDisplay + "IBM VGA Graphics Adapter.  Text Driver Version 1.00  3/26/87\n\r"},
      {"ACER800.EXE", kCredit + kDisplay +
                          "ACER SUPER VGA Graphics Adapter.  Text Driver Version 1.00  8/10/91\n\r"},
      {"CLIPPER.EXE",
       kCredit + kDisplay + "Pixelworks Clipper Board.  Text Driver Version 1.00   3/18/87\n\r"},
      // "Драйвер последовательного порта для IBM PC/XT/AT.  Версия 4.50  13 апр 90" in cp866
      {"SERIAL.EXE", kCredit + "System Device Driver.\n\r" +
                         "\x84\xE0\xA0\xA9\xA2\xA5\xE0 "
                         "\xAF\xAE\xE1\xAB\xA5\xA4\xAE\xA2\xA0\xE2\xA5\xAB\xEC\xAD\xAE\xA3\xAE "
                         "\xAF\xAE\xE0\xE2\xA0 \xA4\xAB\xEF IBM PC/XT/AT.  "
                         "\x82\xA5\xE0\xE1\xA8\xEF 4.50  13 \xA0\xAF\xE0 90\n\r"},
      {"GINULL.EXE", kCredit + "Input Device Driver.\n\r" +
                         "Graphics input stand-in, no device.  Version 1.00\n\r"},
  };
  return all;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

fs::path scratch_dir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("zavr-drivers-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Exit status of a command run through /bin/sh, -1 when it did not exit normally.
int run(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DriverBanner, DosboxPrintsCreditKindAndVersion) {
  if (!on_path("dosbox")) GTEST_SKIP() << "dosbox is not installed";
  fs::path dir = scratch_dir("dosbox");
  std::string command = "cd " + dir.string() +
                        " && HOME=" + dir.string() +
                        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox"
                        " -c 'mount c " + dir.string() + "' -c 'c:'";
  for (const Banner& b : banners()) {
    fs::copy_file(fs::path(ZAVR_DRIVER_DIR) / b.file, dir / b.file);
    std::string out = fs::path(b.file).stem().string() + ".OUT";
    command += " -c '" + std::string(b.file) + " > " + out + "'";
  }
  command += " -c exit >/dev/null 2>&1 </dev/null";
  ASSERT_EQ(run(command), 0);
  for (const Banner& b : banners()) {
    // DOSBox keeps the mount's files as DOS named them
    fs::path out = dir / (fs::path(b.file).stem().string() + ".OUT");
    EXPECT_EQ(read_file(out), b.text) << b.file;
  }
  fs::remove_all(dir);
}

TEST(DriverBanner, ZavrDosPrintsTheSameAndExitsWithZero) {
  fs::path prompt = fs::path(ZAVR_BINARY_DIR) / "bin" / "zavr-dos";
  if (!fs::exists(prompt)) GTEST_SKIP() << "zavr-dos is not built";
  fs::path dir = scratch_dir("zavr-dos");
  for (const Banner& b : banners()) {
    fs::path out = dir / "out.txt";
    std::string command = prompt.string() + " " + (fs::path(ZAVR_DRIVER_DIR) / b.file).string() +
                          " >" + out.string() + " 2>&1 </dev/null";
    EXPECT_EQ(run(command), 0) << b.file;
    EXPECT_EQ(read_file(out), b.text) << b.file;
  }
  fs::remove_all(dir);
}

}  // namespace
