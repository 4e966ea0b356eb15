// The default installation: ZAVRDRV.SYS names the driver files the build put beside it, the
// loader opens all four classes from them and closes them again, and the token-pair look-up
// finds the EXE4 and LIB directories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "drvclient/loader.h"
#include "machine/machine.h"
#include "strokefont/strokefont.h"
#include "machine/vga/vga.h"

namespace {

namespace fs = std::filesystem;
using drvclient::DriverClass;

// Binary mode keeps the carriage returns that the line-ending test looks for. A file that can't be
// opened gives an empty string.
std::string installed_system_file() {
  std::ifstream in(fs::path(ZAVR_DATA_DIR) / "ZAVRDRV.SYS", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Installation, SystemFileIsCrLfText) {
  const std::string text = installed_system_file();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // A line feed at index 0 has no byte before it, so that case is ruled out before text[i - 1] is
  // read.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ASSERT_GT(i, 0u);
    ASSERT_EQ(text[i - 1], '\r') << "byte " << i;
  }
}

TEST(Installation, LookupFindsTheDirectoriesAndTheyExist) {
  // Only this one name is answered, so a look-up that asks for another file gets nothing and can't
  // succeed by a different route.
  const strokefont::DosFileReader read = [](std::string_view name, std::size_t) -> std::optional<std::string> {
    if (name != "\\ZAVRDRV.SYS") return std::nullopt;
    return installed_system_file();
  };
  EXPECT_EQ(strokefont::lookup_key("EXE4", read), "\\EXE4\\");
  EXPECT_EQ(strokefont::lookup_key("LIB", read), "\\LIB\\");
  EXPECT_TRUE(fs::is_directory(fs::path(ZAVR_DATA_DIR) / "EXE4"));
  EXPECT_TRUE(fs::is_directory(fs::path(ZAVR_DATA_DIR) / "LIB"));
}

TEST(Installation, LoaderOpensAllFourClassesAndClosesThem) {
  // Set before the machine and the drivers exist, so that whatever reads it on the way to the load
  // already sees the installed directory.
  setenv("ZAVR_ROOT", ZAVR_DATA_DIR, 1);
  machine::Machine m;
  vga::Vga board{m, vga::Board::video_seven_vram()};
  // Collects whatever the client writes; it must stay empty, since a quiet load and shutdown are
  // part of what is tested.
  std::string out;
  drvclient::ClientIo io;
  io.write = [&out](std::string_view s) { out.append(s); };
  io.read_key = [] { return 13; };
  io.key_waiting = [] { return false; };
  // Ends the whole test process at once, without destructors, so the collected text is printed
  // first. Adding 90 keeps the exit status apart from the 1 of an ordinary test failure.
  io.exit = [&out](int status) {
    std::fprintf(stderr, "fatal path, status %d:\n%s\n", status, out.c_str());
    std::_Exit(90 + status);
  };
  drvclient::Drivers d(m, io);
  drvclient::load_driver_system(d, drvclient::kSystemFile, drvclient::kToolClassMask);
  EXPECT_EQ(out, "");
  for (DriverClass c : {DriverClass::SP, DriverClass::GS, DriverClass::TS, DriverClass::GI})
    EXPECT_FALSE(drvclient::is_null(d.cls(c).info)) << drvclient::class_info(c).name;
  // Taken before the shutdown, which sets these pointers to null. The first two GS words are then
  // the 1024 by 768 size.
  const drvclient::FarPtr gs = d.cls(DriverClass::GS).info, ts = d.cls(DriverClass::TS).info;
  EXPECT_EQ(m.read16(gs), 1024);
  EXPECT_EQ(m.read16({gs.seg, uint16_t(gs.off + 2)}), 768);
  EXPECT_EQ(m.read16(ts), 25);
  drvclient::shutdown_drivers(d);
  for (DriverClass c : {DriverClass::SP, DriverClass::GS, DriverClass::TS, DriverClass::GI})
    EXPECT_TRUE(drvclient::is_null(d.cls(c).info)) << drvclient::class_info(c).name;
  // Mode 3 is the standard colour text mode, so closing the drivers must also leave graphics.
  EXPECT_EQ(m.text_screen().mode, 3);
  EXPECT_EQ(out, "");
}

}  // namespace
