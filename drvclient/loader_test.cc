/*
 * Runs the loader against small test drivers and checks what it binds, prints and closes. The
 * LoaderTest cases run in this process and look at the Drivers record, the captured console and
 * the call log each driver image keeps in its own segment. The LoaderFatal cases use a child
 * process, because a fatal path ends the program; the child's exit hook prints the closed classes,
 * and the parent compares the text and the status. The logs are found through the bound headers,
 * so they stay readable after shutdown_drivers, which clears only info.
 */
#include "drvclient/loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "drvclient/test_support.h"
#include "drvclient/thunks.h"

namespace drvclient_test {
namespace {

using drvclient::Drivers;
using drvclient::kToolClassMask;
using drvclient::load_driver_system;

constexpr const char* kFatal = "FATAL ERROR, Strike any key to exit.\n";

// The calls of every image the classes were bound from, in the order they were made.
std::vector<Call> all_calls(const Drivers& d) {
  // A set, because GS and TS bound from one image share a segment and its log must be read once.
  // Segment 0 means the class was not bound.
  std::set<uint16_t> segs;
  for (const auto& b : d.classes)
    if (b.header.seg) segs.insert(b.header.seg);
  std::vector<Call> calls;
  for (uint16_t s : segs)
    for (const Call& c : call_log(d.machine, s)) calls.push_back(c);
  // Each image has its own log; seq gives the order across them.
  std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.seq < b.seq; });
  return calls;
}

// A call id is the class index times 32 plus the slot: 65 is slot 1, the close, of class 2.
std::string class_code(int id) {
  return std::string(drvclient::class_info(DriverClass(id / 32)).code);
}

// "{closed GS TS SP}": the slot 1 calls made so far.
std::string closes(const Drivers& d) {
  std::string s = "{closed";
  for (const Call& c : all_calls(d))
    if (c.id % 32 == 1) s += " " + class_code(c.id);
  return s + "}";
}

// Loads the system file in a child with the standard console; at the end (or the fatal path)
// the child prints which classes were closed.
ChildResult load_in_child() {
  return run_child([] {
    machine::Machine m;
    Drivers* dp = nullptr;
    // The hook is needed to construct d but has to read d, so it goes through dp, which is set
    // just after.
    Drivers d(m, child_io([&dp](int) {
      if (dp) std::fputs(closes(*dp).c_str(), stdout);
    }));
    dp = &d;
    load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
    std::fputs("{loaded}", stdout);
  });
}

// d keeps a reference to m and takes its hooks from con, so both are declared before it.
class LoaderTest : public ::testing::Test {
 protected:
  Drive drive;
  machine::Machine m;
  CapturedIo con;
  Drivers d{m, con.io()};

  void standard_files(const std::string& sys) {
    drive.put("DRV.EXE", TestDriver().bytes);
    drive.put("ZAVRDRV.SYS", sys);
  }
};

TEST_F(LoaderTest, OpensAllFourClassesFromTheirLines) {
  standard_files("SYSTEM  DRV.EXE\nDISPLAY DRV.EXE\nINPUT   DRV.EXE\nEXE4 \\EXE4\\\n");
  load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
  EXPECT_EQ(con.out, "");

  // Each line loads its own copy of the file; GS and TS come from the same copy.
  const auto& sp = d.cls(DriverClass::SP);
  const auto& gs = d.cls(DriverClass::GS);
  const auto& ts = d.cls(DriverClass::TS);
  const auto& gi = d.cls(DriverClass::GI);
  EXPECT_NE(sp.header.seg, gs.header.seg);
  EXPECT_EQ(gs.header.seg, ts.header.seg);
  EXPECT_NE(gi.header.seg, gs.header.seg);
  // Headers are 24 bytes apart, so the second and third slots of the file stand at 24 and 48.
  EXPECT_EQ(gs.header.off, 24);
  EXPECT_EQ(ts.header.off, 48);
  for (DriverClass c : {DriverClass::SP, DriverClass::GS, DriverClass::TS, DriverClass::GI}) {
    EXPECT_EQ(d.cls(c).info.seg, d.cls(c).header.seg) << class_code(int(c) * 32);
    EXPECT_EQ(d.cls(c).file, "DRV.EXE");
  }

  // gs_open had no option words; gi_open got SpInfo and the serial entry table.
  const std::vector<Call> calls = all_calls(d);
  // Loading makes the slot 0 calls and nothing else, in line order with GS before TS. A far
  // pointer argument takes two words, offset first.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].id, id(DriverClass::SP, 0));
  EXPECT_EQ(calls[1].id, id(DriverClass::GS, 0));
  EXPECT_EQ(calls[1].a[0], 0);
  EXPECT_EQ(calls[1].a[1], 0);
  EXPECT_EQ(calls[2].id, id(DriverClass::TS, 0));
  EXPECT_EQ(calls[3].id, id(DriverClass::GI, 0));
  EXPECT_EQ(calls[3].a[0], sp.info.off);
  EXPECT_EQ(calls[3].a[1], sp.info.seg);
  EXPECT_EQ(calls[3].a[2], sp.table.off);
  EXPECT_EQ(calls[3].a[3], sp.table.seg);

  const auto ts_info = drvclient::read_ts_info(d);
  ASSERT_TRUE(ts_info);
  EXPECT_EQ(ts_info->rows, 25);
  EXPECT_EQ(ts_info->columns, 80);
}

TEST_F(LoaderTest, ShutdownClosesInputGraphicsTextSerialOnce) {
  standard_files("SYSTEM DRV.EXE\nDISPLAY DRV.EXE\nINPUT DRV.EXE\n");
  load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
  drvclient::shutdown_drivers(d);
  // The second call finds every info null and closes nothing.
  drvclient::shutdown_drivers(d);
  EXPECT_EQ(closes(d), "{closed GI GS TS SP}");
  for (const auto& b : d.classes) EXPECT_TRUE(drvclient::is_null(b.info));
  // The thunks still reach the closed drivers.
  EXPECT_FALSE(drvclient::is_null(d.cls(DriverClass::TS).table));
}

TEST_F(LoaderTest, DisplayOptionWordsReachGsOpen) {
  struct Case {
    const char* rest;     // after "DISPLAY DRV.EXE"
    bool table;           // gs_open got a pointer
    std::vector<uint16_t> words;
  };
  // The numbers end at the first word that is not one, so -3 7 x 4 gives FFFDh and 7. Of 19
  // numbers 18 are kept, and OPTION without numbers gives no pointer.
  const Case cases[] = {
      {"", false, {}},
      {" OPTION", false, {}},
      {" OPTION 5", true, {5}},
      {" option 1 2", true, {1, 2}},
      {" OTHER 1 2", false, {}},
      {" OPTION -3 7 x 4", true, {0xFFFD, 7}},
      {" OPTION 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19", true,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
  };
  for (const Case& c : cases) {
    // A fresh machine per case, so the option area and the call log hold nothing of the case
    // before.
    machine::Machine mm;
    Drivers dd(mm, con.io());
    standard_files(std::string("SYSTEM DRV.EXE\nDISPLAY DRV.EXE") + c.rest + "\nINPUT DRV.EXE\n");
    load_driver_system(dd, drvclient::kSystemFile, kToolClassMask);
    const uint16_t seg = dd.cls(DriverClass::GS).header.seg;
    // The SYSTEM line loaded its own copy, so the first call logged in this segment is gs_open.
    const Call open = call_log(mm, seg).at(0);
    ASSERT_EQ(open.id, id(DriverClass::GS, 0));
    EXPECT_EQ(open.a[0] != 0 || open.a[1] != 0, c.table) << c.rest;
    std::vector<uint16_t> expected = c.words;
    // Two words beyond the 18 are compared as well, and all must be zero where the line gave
    // nothing.
    expected.resize(20);
    std::vector<uint16_t> got;
    // The driver keeps its own copy of the words; kOptCopyPtr holds its offset.
    const uint16_t copy = mm.read16({seg, kOptCopyPtr});
    for (uint16_t i = 0; i < 20; ++i) got.push_back(mm.read16({seg, uint16_t(copy + 2 * i)}));
    EXPECT_EQ(got, expected) << c.rest;
  }
}

TEST_F(LoaderTest, ColorsTableIsTheRunsOnceOneLineIsComplete) {
  const std::string full = "COLORS 0 f0 F00 FF0 00F 0FF F0F FFF 777 070 FB0 B70 0BF FBB F0B BBB\n";
  const std::string rest = "SYSTEM DRV.EXE\nDISPLAY DRV.EXE\nINPUT DRV.EXE\n";

  // Three numbers are not a full table, and the key counts in lower case too.
  standard_files("colors 1 2 3\n" + rest);
  load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
  EXPECT_FALSE(d.colors_set);

  standard_files(full + rest);
  load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
  EXPECT_TRUE(d.colors_set);
  // Numbers are hexadecimal: f0 is read as 0x0F0. Entry 16 lies past the 16 numbers and stays
  // zero.
  EXPECT_EQ(d.colors[1], 0x0F0);
  EXPECT_EQ(d.colors[15], 0xBBB);
  EXPECT_EQ(d.colors[16], 0);

  // A later incomplete line changes the contents but the table stays the run's.
  standard_files(full + "COLORS 123\n" + rest);
  load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
  EXPECT_TRUE(d.colors_set);
  EXPECT_EQ(d.colors[0], 0x123);
  EXPECT_EQ(d.colors[1], 0);
}

TEST_F(LoaderTest, BoundClassesSkipLaterLinesWithoutOpeningTheirFiles) {
  // NONE.EXE is not on the drive, so opening it for any of these lines would end in the fatal path
  // instead of an empty console.
  standard_files(
      "SYSTEM DRV.EXE\nSYSTEM NONE.EXE\nDISPLAY DRV.EXE\ndisplay NONE.EXE\n"
      "PLOTTER NONE.EXE\nINPUT DRV.EXE\nINPUT NONE.EXE\nDISPLAY\nnothing here\n\n");
  load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
  EXPECT_EQ(con.out, "");
}

TEST_F(LoaderTest, TheRestOfALineLongerThan159CharactersIsALineOfItsOwn) {
  // The INPUT key starts at character 160 of the DISPLAY line, so it is read as a key.
  std::string display = "DISPLAY DRV.EXE";
  display.resize(159, ' ');
  standard_files("SYSTEM DRV.EXE\r\n" + display + "INPUT DRV.EXE\r\n");
  load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
  EXPECT_EQ(con.out, "");
  // No other line asks for INPUT, so an open GI proves the split.
  EXPECT_FALSE(drvclient::is_null(d.cls(DriverClass::GI).info));
}

TEST_F(LoaderTest, MissingClassIsReportedAndALaterLineMaySupplyIt) {
  drive.put("DRV.EXE", TestDriver().bytes);
  // Only the second header gets another code; find_class goes past it and still finds TS in the
  // third slot.
  drive.put("NOGS.EXE", TestDriver().code(1, "XX").bytes);
  drive.put("ZAVRDRV.SYS", "SYSTEM DRV.EXE\nDISPLAY NOGS.EXE\nINPUT DRV.EXE\nDISPLAY DRV.EXE\n");
  load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
  EXPECT_EQ(con.out,
            "Device Driver compatibility error, in graphics screen functions\n"
            "ERROR in file NOGS.EXE\n");
  // The GS request outlived the first DISPLAY line, so the last one supplies GS alone.
  EXPECT_EQ(d.cls(DriverClass::TS).file, "NOGS.EXE");
  EXPECT_EQ(d.cls(DriverClass::GS).file, "DRV.EXE");
}

TEST(LoaderFatal, EveryLoadingErrorEndsInTheBannerWithStatus1) {
  struct Case {
    const char* name;
    const char* sys;  // nullptr: no system file
    std::string expected;
  };
  const std::string not_complete = "Device Driver System File not complete: \\ZAVRDRV.SYS\n";
  // The closed list names what was open at the failure. With NOTS.EXE and NOGI.EXE the failing
  // class is missing from it, since its block was never stored; with NOBOARD.EXE GS is in it,
  // since the size is checked after the open.
  const Case cases[] = {
      {"no system file", nullptr,
       std::string("Device Driver System File not found: \\ZAVRDRV.SYS\n") + kFatal +
           "{closed}"},
      {"missing driver file", "SYSTEM \\NONE.EXE\n",
       std::string("\nDEVICE DRIVER LOAD ERROR in file  \\NONE.EXE\nDOS error reading file.\n") +
           kFatal + "{closed}"},
      {"not an executable", "SYSTEM DRV.EXE\nDISPLAY ZAVRDRV.SYS\n",
       std::string("\nDEVICE DRIVER LOAD ERROR in file  ZAVRDRV.SYS\nFile not a valid driver.\n") +
           kFatal + "{closed SP}"},
      {"input first", "INPUT DRV.EXE\nSYSTEM DRV.EXE\nDISPLAY DRV.EXE\n",
       not_complete + kFatal + "{closed}"},
      {"no input line", "SYSTEM DRV.EXE\nDISPLAY DRV.EXE\n",
       not_complete + kFatal + "{closed GS TS SP}"},
      {"text class too short", "SYSTEM DRV.EXE\nDISPLAY TS19.EXE\nINPUT DRV.EXE\n",
       "Device Driver compatibility error, in text screen functions\n"
       "ERROR in file TS19.EXE\n" +
           not_complete + kFatal + "{closed GI GS SP}"},
      {"serial class missing", "SYSTEM NOSP.EXE\nDISPLAY DRV.EXE\nINPUT DRV.EXE\n",
       "Device Driver compatibility error, in serial port functions\n"
       "ERROR in file NOSP.EXE\n" +
           not_complete + kFatal + "{closed GS TS}"},
      {"ts_open fails", "SYSTEM DRV.EXE\nDISPLAY NOTS.EXE\nINPUT DRV.EXE\n",
       "Device Driver failure opening: text screen functions\nERROR in file NOTS.EXE\n" +
           std::string(kFatal) + "{closed GS SP}"},
      {"no board answers the graphics driver", "SYSTEM DRV.EXE\nDISPLAY NOBOARD.EXE\nINPUT DRV.EXE\n",
       "Device Driver failure opening: graphics screen functions\nERROR in file NOBOARD.EXE\n"
       "The graphics board did not answer: the PC has no board for this driver (ZAVR_BOARD).\n" +
           std::string(kFatal) + "{closed GS SP}"},
      {"gi_open fails", "SYSTEM DRV.EXE\nDISPLAY DRV.EXE\nINPUT NOGI.EXE\n",
       "Device Driver failure opening: graphics input functions\nERROR in file NOGI.EXE\n" +
           std::string(kFatal) + "{closed GS TS SP}"},
  };
  for (const Case& c : cases) {
    Drive drive;
    drive.put("DRV.EXE", TestDriver().bytes);
    drive.put("TS19.EXE", TestDriver().entry_count(2, 19).bytes);
    drive.put("NOSP.EXE", TestDriver().code(0, "PP").bytes);
    drive.put("NOTS.EXE", TestDriver().fail(4).bytes);
    drive.put("NOGI.EXE", TestDriver().fail(8).bytes);
    // A width of zero is enough; the height stays as it was.
    drive.put("NOBOARD.EXE", TestDriver().word(kGsWidth, 0).bytes);
    if (c.sys) drive.put("ZAVRDRV.SYS", c.sys);
    const ChildResult r = load_in_child();
    EXPECT_EQ(r.out, c.expected) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
  }
}

// The loader must refuse these by kind or size without reading on: opening a FIFO without a writer
// can block, and /dev/zero never ends.
TEST(LoaderFatal, ASystemFileThatCannotBeOneIsRefusedWithItsReason) {
  const struct {
    const char* name;
    void (*make)(const std::filesystem::path& sys);
    const char* reason;
  } cases[] = {
      {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "a directory, not a file"},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file (a device or a pipe)"},
      {"a link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "not a regular file (a device or a pipe)"},
      {"too large", [](const std::filesystem::path& p) {
         // Begins with a valid line, so only the size of 1048576 bytes can be the cause.
         std::ofstream(p) << "SYSTEM DRV.EXE\n";
         std::filesystem::resize_file(p, 1 << 20);
       }, "larger than such a file can be"},
  };
  for (const auto& c : cases) {
    Drive drive;
    c.make(std::filesystem::current_path() / "ZAVRDRV.SYS");
    const ChildResult r = load_in_child();
    EXPECT_EQ(r.out, std::string("Device Driver System File refused: \\ZAVRDRV.SYS: ") + c.reason + "\n" +
                         kFatal + "{closed}")
        << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
  }
}

TEST(LoaderFatal, CompleteSystemFileReturns) {
  Drive drive;
  drive.put("DRV.EXE", TestDriver().bytes);
  drive.put("ZAVRDRV.SYS", "SYSTEM DRV.EXE\nDISPLAY DRV.EXE\nINPUT DRV.EXE\n");
  const ChildResult r = load_in_child();
  // No closed list: the load leaves the drivers open, and the end of d's scope does not run the
  // exit hook.
  EXPECT_EQ(r.out, "{loaded}");
  EXPECT_EQ(r.status, 0);
}

TEST(LoaderFatal, FatalStopRingsAndEndsWithTheStatusGiven) {
  Drive drive;
  drive.put("DRV.EXE", TestDriver().bytes);
  drive.put("ZAVRDRV.SYS", "SYSTEM DRV.EXE\nDISPLAY DRV.EXE\nINPUT DRV.EXE\n");
  const ChildResult r = run_child([] {
    machine::Machine m;
    Drivers* dp = nullptr;
    Drivers d(m, child_io([&dp](int) { std::fputs(closes(*dp).c_str(), stdout); }));
    dp = &d;
    load_driver_system(d, drvclient::kSystemFile, kToolClassMask);
    // Status 0 differs from the loader's own 1, so the status is seen to be the caller's. No
    // banner and no key wait come with it.
    drvclient::fatal_stop(d, "stopped\n", true, 0);
  });
  EXPECT_EQ(r.out, "stopped\n\a{closed GI GS TS SP}");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace drvclient_test
