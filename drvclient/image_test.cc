/*
 * Builds small EXE files byte by byte and checks what load_driver_image() and find_class() make of
 * them. exe() wraps a load image in an MZ header, class_header() produces the 24-byte slots that
 * stand at the start of a driver image, and a Drive holds the files under the names the loader
 * opens. A test then reads the result back from the emulated machine's memory or from the captured
 * console text. Loads within one test share one machine, so each image lands in memory of its own.
 */
#include <gtest/gtest.h>

#include <utility>

#include "drvclient/loader.h"
#include "drvclient/test_support.h"

namespace drvclient_test {
namespace {

using drvclient::DriverImage;
using drvclient::Drivers;
using drvclient::find_class;
using drvclient::load_driver_image;

// Stores v low byte first, as MZ headers and the real-mode machine expect. at() throws if a field
// would fall outside the buffer.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b.at(at) = uint8_t(v);
  b.at(at + 1) = uint8_t(v >> 8);
}

// An EXE file around `image` with the relocation entries (offset, segment) given.
std::vector<uint8_t> exe(const std::vector<uint8_t>& image,
                         const std::vector<std::pair<uint16_t, uint16_t>>& relocs = {},
                         uint16_t paragraphs = 2) {
  std::vector<uint8_t> f(paragraphs * 16u, 0);
  f[0] = 'M';
  f[1] = 'Z';
  // The size in the header counts the header itself. A 32-byte header and a 2016-byte image give
  // 2048, written as 0 bytes in the last page and 4 pages; 2000 image bytes give 2032, written as
  // 496 and 4.
  const size_t size = f.size() + image.size();
  put16(f, 2, uint16_t(size % 512));
  put16(f, 4, uint16_t((size + 511) / 512));
  put16(f, 6, uint16_t(relocs.size()));
  put16(f, 8, paragraphs);
  // The relocation table starts at byte 28, so the default 32-byte header has room for exactly one
  // 4-byte entry. More entries need a larger paragraphs value, or put16() throws.
  put16(f, 24, 28);
  for (size_t i = 0; i < relocs.size(); ++i) {
    put16(f, 28 + 4 * i, relocs[i].first);
    put16(f, 30 + 4 * i, relocs[i].second);
  }
  f.insert(f.end(), image.begin(), image.end());
  return f;
}

// The entry count goes to offset 6, right after the signature and the two-letter code; the
// remaining bytes up to 24 are zero.
std::vector<uint8_t> class_header(const char* code, uint16_t entries) {
  std::vector<uint8_t> h = {'Z', 'A', 'V', 'R', uint8_t(code[0]), uint8_t(code[1])};
  h.resize(24);
  put16(h, 6, entries);
  return h;
}

// d keeps a reference to m and is built from con.io(), so both must be declared before it.
class ImageTest : public ::testing::Test {
 protected:
  Drive drive;
  machine::Machine m;
  CapturedIo con;
  Drivers d{m, con.io()};
};

// A last-page count of 0 means a full last page. Reading it literally would lose 512 bytes, and
// the 0xA5 marker in the final byte would be missing.
TEST_F(ImageTest, FourPagesWithNothingInTheLastLoadFourFullPagesLessTheHeader) {
  std::vector<uint8_t> image(4 * 512 - 32, 0x11);
  put16(image, 18, 0x0003);  // relocated by the entry (offset 2, segment 1)
  image.back() = 0xA5;
  std::vector<uint8_t> file = exe(image, {{2, 1}});
  ASSERT_EQ(file[2] | file[3] << 8, 0);  // bytes in the last page
  ASSERT_EQ(file[4] | file[5] << 8, 4);  // pages
  drive.put("FOUR.EXE", file);

  const auto loaded = load_driver_image(d, "\\FOUR.EXE");
  ASSERT_TRUE(loaded) << con.out;
  EXPECT_EQ(loaded->size, 2016u);
  EXPECT_EQ(loaded->base.off, 0);
  const uint16_t seg = loaded->base.seg;
  // The entry (offset 2, segment 1) addresses byte 1 * 16 + 2 = 18. The word there was 3 and has
  // the load segment added, while its neighbour at 16 keeps the fill value.
  EXPECT_EQ(m.read16({seg, 18}), uint16_t(seg + 3));
  EXPECT_EQ(m.read16({seg, 16}), 0x1111);
  EXPECT_EQ(m.read8({seg, 2015}), 0xA5);
  EXPECT_EQ(con.out, "");
}

TEST_F(ImageTest, LoadErrorsPrintTheBlockAndReturnNull) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;  // empty: no file
    const char* reason;
  };
  // The header still announces 2032 bytes, so the shortage shows up when the whole module is read,
  // after the header has passed its check.
  std::vector<uint8_t> truncated = exe(std::vector<uint8_t>(2000));
  truncated.resize(1000);
  std::vector<uint8_t> huge = exe({});
  // These files are only 32 bytes long, yet memory is the reported reason, because the loader
  // allocates from the header's size before it reads the module.
  put16(huge, 4, 1200);  // 600 KB: more than the machine has free
  std::vector<uint8_t> past_memory = exe({});
  put16(past_memory, 4, 0xFFFF);  // 32 MB: more than real-mode memory holds
  std::vector<uint8_t> reloc_table_outside = exe(std::vector<uint8_t>(64), {});
  put16(reloc_table_outside, 6, 2);  // two entries at 28 do not fit a 32-byte header
  std::vector<uint8_t> text = {'S', 'Y', 'S', 'T', 'E', 'M', '\r', '\n'};
  // Padded so that the missing MZ mark is the reason for refusal and not a short read, as in the
  // four-byte case below.
  text.resize(64, ' ');
  const Case cases[] = {
      {"missing", {}, "DOS error reading file"},
      {"text file", text, "File not a valid driver"},
      {"short header", {'M', 'Z', 0, 0}, "DOS error reading file"},
      {"shorter than its header says", truncated, "DOS error reading file"},
      {"no memory", huge, "Memory allocation error"},
      {"more than all memory", past_memory, "Memory allocation error"},
      {"empty image", exe({}, {}, 2), "File not a valid driver"},
      {"relocation beyond the image", exe(std::vector<uint8_t>(64), {{63, 0}}),
       "File not a valid driver"},
      {"relocation far beyond the image", exe(std::vector<uint8_t>(64), {{0, 0x1000}}),
       "File not a valid driver"},
      {"relocation table beyond the header", reloc_table_outside, "File not a valid driver"},
  };
  // In the 64-byte images, an entry at offset 63 would patch bytes 63 and 64, one past the end,
  // and segment 0x1000 points at byte 65536.
  for (const Case& c : cases) {
    if (!c.file.empty()) drive.put("BAD.EXE", c.file);
    con.out.clear();
    EXPECT_FALSE(load_driver_image(d, "BAD.EXE")) << c.what;
    EXPECT_EQ(con.out, std::string("\nDEVICE DRIVER LOAD ERROR in file  BAD.EXE\n") + c.reason +
                           ".\n")
        << c.what;
    // Removing a file that was never put there is no error, so the case without a file passes
    // through here too.
    std::filesystem::remove(drive.root() / "BAD.EXE");
  }
}

TEST_F(ImageTest, FindClassNeedsTheMinimumEntryCount) {
  struct Case {
    uint16_t entries;
    bool found;
  };
  // 17 entries are one short of what GS needs. The header is then treated as absent, while SP in
  // the same image is still found.
  for (const Case c : {Case{17, false}, Case{18, true}, Case{23, true}}) {
    std::vector<uint8_t> image = class_header("SP", 8);
    const auto gs = class_header("GS", c.entries);
    image.insert(image.end(), gs.begin(), gs.end());
    // 64 bytes leave no room for a third slot, which would end at byte 72, so the TS search stops
    // at the image size.
    image.resize(64);
    drive.put("GS.EXE", exe(image));
    const auto loaded = load_driver_image(d, "GS.EXE");
    ASSERT_TRUE(loaded);
    const FarPtr h = find_class(m, *loaded, DriverClass::GS);
    EXPECT_EQ(!drvclient::is_null(h), c.found) << c.entries;
    if (c.found) {
      EXPECT_EQ(h, (FarPtr{loaded->base.seg, 24}));
    }
    EXPECT_FALSE(drvclient::is_null(find_class(m, *loaded, DriverClass::SP)));
    EXPECT_TRUE(drvclient::is_null(find_class(m, *loaded, DriverClass::TS)));
  }
}

TEST_F(ImageTest, FindClassStopsAtTheFirstSlotWithoutSignatureAndAtTheImageEnd) {
  // The first image holds SP and GS and ends there; the next one, loaded right behind it,
  // starts with a TS header that must not be taken for the first image's.
  std::vector<uint8_t> first = class_header("SP", 8);
  // Two headers make 48 bytes, exactly three paragraphs, so the next image begins where slot 2 of
  // this one would be.
  const auto gs = class_header("GS", 18);
  first.insert(first.end(), gs.begin(), gs.end());
  std::vector<uint8_t> second = class_header("TS", 20);
  second.resize(32);
  drive.put("FIRST.EXE", exe(first));
  drive.put("SECOND.EXE", exe(second));
  const auto a = load_driver_image(d, "FIRST.EXE");
  const auto b = load_driver_image(d, "SECOND.EXE");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(b->base.seg, a->base.seg + 3);  // back to back
  EXPECT_TRUE(drvclient::is_null(find_class(m, *a, DriverClass::TS)));
  EXPECT_FALSE(drvclient::is_null(find_class(m, *b, DriverClass::TS)));

  // A slot that does not begin with ZAVR ends the list.
  std::vector<uint8_t> gap = class_header("SP", 8);
  gap[0] = 'X';
  const auto ts = class_header("TS", 20);
  gap.insert(gap.end(), ts.begin(), ts.end());
  drive.put("GAP.EXE", exe(gap));
  const auto g = load_driver_image(d, "GAP.EXE");
  ASSERT_TRUE(g);
  EXPECT_TRUE(drvclient::is_null(find_class(m, *g, DriverClass::TS)));

  // Nine slots are looked at: a TS header in the ninth is found, in the tenth it is not.
  for (const auto& [slot, found] : {std::pair{8, true}, std::pair{9, false}}) {
    std::vector<uint8_t> many;
    for (int i = 0; i < slot; ++i) {
      const auto pp = class_header("PP", 5);
      many.insert(many.end(), pp.begin(), pp.end());
    }
    many.insert(many.end(), ts.begin(), ts.end());
    drive.put("MANY.EXE", exe(many));
    const auto loaded = load_driver_image(d, "MANY.EXE");
    ASSERT_TRUE(loaded);
    const FarPtr h = find_class(m, *loaded, DriverClass::TS);
    const FarPtr want = found ? FarPtr{loaded->base.seg, uint16_t(24 * slot)} : FarPtr{};
    EXPECT_EQ(h, want) << slot;
  }
}

}  // namespace
}  // namespace drvclient_test
