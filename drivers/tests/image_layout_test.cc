// The layout every driver file must have for the loader: an MZ file with zero stack
// fields whose image starts with the class headers, the kind text right behind them,
// and a relocation table naming exactly the segment words of the far pointers in the
// headers and entry tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The code is the two letters that follow "ZAVR" in the class header, and entries is the length of
// that class's table of far pointers.
struct ExpectedClass {
  std::string code;
  uint16_t entries;
};

struct ExpectedFile {
  const char* name;
  std::vector<ExpectedClass> classes;
  std::string kind;
};
void PrintTo(const ExpectedFile& f, std::ostream* os) { *os << f.name; }


// Classes stand in image order, because the test steps from one header to the next and compares
// each with the next element here.
const std::vector<ExpectedFile> kFiles = {
    {"V7VGA.EXE", {{"TS", 20}, {"GS", 18}}, "Display Device Driver.\n\r$"},
    {"ACER1024.EXE", {{"TS", 20}, {"GS", 23}}, "Display Device Driver.\n\r$"},
    {"ACER800.EXE", {{"TS", 20}, {"GS", 23}}, "Display Device Driver.\n\r$"},
    {"CLIPPER.EXE", {{"TS", 20}, {"GS", 18}}, "Display Device Driver.\n\r$"},
    {"SERIAL.EXE", {{"SP", 8}}, "System Device Driver.\n\r$"},
    {"GINULL.EXE", {{"GI", 5}}, "Input Device Driver.\n\r$"},
};

Bytes read_driver(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZAVR_DRIVER_DIR) / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian word. The at() calls throw past the end, so a truncated file fails the test
// instead of reading foreign memory.
uint16_t word(const Bytes& b, size_t at) { return uint16_t(b.at(at) | (b.at(at + 1) << 8)); }

// The text at `at` up to and including its '$'.
std::string dos_text(const Bytes& image, size_t at) {
  std::string s;
  // Without a '$' the text runs to the end of the image, and the caller's comparison then fails.
  while (at < image.size()) {
    s += char(image[at]);
    if (image[at++] == '$') break;
  }
  return s;
}

class DriverFile : public testing::TestWithParam<ExpectedFile> {};

TEST_P(DriverFile, HeadersTablesAndRelocationsAgree) {
  const ExpectedFile& want = GetParam();
  const Bytes file = read_driver(want.name);
  ASSERT_GE(file.size(), 28u);
  ASSERT_EQ(file[0], 'M');
  ASSERT_EQ(file[1], 'Z');
  EXPECT_EQ(word(file, 14), 0) << "SS";
  EXPECT_EQ(word(file, 16), 0) << "SP";

  const size_t last = word(file, 2), pages = word(file, 4);
  // The page count includes the last, possibly partial page, and 0 bytes in it means a full one: 3
  // pages with 100 give 2 * 512 + 100 = 1124, with 0 they give 1536.
  const size_t file_size = (pages - 1) * 512 + (last == 0 ? 512 : last);
  EXPECT_EQ(file_size, file.size());
  // The header size is counted in paragraphs of 16 bytes; offsets in the image start behind it.
  const size_t header = word(file, 8) * 16u;
  const Bytes image(file.begin() + long(header), file.begin() + long(file_size));

  std::set<size_t> relocations;
  const size_t table = word(file, 24);
  for (size_t i = 0; i < word(file, 6); ++i) {
    EXPECT_EQ(word(file, table + 4 * i + 2), 0) << "relocation in a second segment";
    // With the segment half 0, the offset alone is the position in the image, so it compares
    // directly with far_segments.
    relocations.insert(word(file, table + 4 * i));
  }
  ASSERT_LE(table + 4 * relocations.size(), header);

  // the far pointers: their segment words are 0 (the image's own paragraph) and relocated
  std::set<size_t> far_segments;
  auto far_pointer = [&](size_t at) {
    EXPECT_EQ(word(image, at + 2), 0) << "segment word at " << at;
    // A relocation names the segment word, which lies two bytes behind the start of the pointer.
    far_segments.insert(at + 2);
    const uint16_t target = word(image, at);
    EXPECT_LT(target, image.size()) << "pointer at " << at;
    return target;
  };

  size_t at = 0;
  for (const ExpectedClass& c : want.classes) {
    ASSERT_EQ(std::string(image.begin() + long(at), image.begin() + long(at) + 6), "ZAVR" + c.code);
    EXPECT_EQ(word(image, at + 6), c.entries) << c.code;
    const uint16_t entries = far_pointer(at + 8);
    const std::string version = dos_text(image, far_pointer(at + 12));
    EXPECT_GE(version.size(), 4u);
    EXPECT_EQ(version.substr(version.size() - 3), "\n\r$") << c.code;
    for (size_t k = 16; k < 24; ++k) EXPECT_EQ(image[at + k], 0) << c.code;
    // Called for its checks and for the record it makes. V7VGA.EXE thus collects (2 + 20) + (2 +
    // 18) = 42 segment words when no two pointers share a place.
    for (uint16_t slot = 0; slot < c.entries; ++slot) far_pointer(entries + 4u * slot);
    at += 24;
  }
  // The walk has left `at` behind the last header: 48 for two classes, 24 for one.
  EXPECT_EQ(dos_text(image, at), want.kind);
  EXPECT_NE(std::string(image.begin() + long(at), image.begin() + long(at) + 4), "ZAVR");
  // Equality of the sets catches both a far pointer without a relocation and a relocation that
  // belongs to no far pointer.
  EXPECT_EQ(relocations, far_segments);
  EXPECT_LT(word(file, 20), image.size()) << "entry point";
}

INSTANTIATE_TEST_SUITE_P(AllFiles, DriverFile, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<ExpectedFile>& p) {
                           std::string n = p.param.name;
                           // Test names may not contain a dot, so V7VGA.EXE becomes V7VGA.
                           return n.substr(0, n.find('.'));
                         });

TEST(DriverFile, ClipperGraphicsVersionText) {
  const Bytes file = read_driver("CLIPPER.EXE");
  const Bytes image(file.begin() + word(file, 8) * 16, file.end());
  // The graphics header is the second one, at 24, and its version pointer lies 12 bytes in.
  EXPECT_EQ(dos_text(image, word(image, 24 + 12)),
            "TEST! Pixelworks Clipper Board.  Graphics Driver Version 1.00   3/17/87\n\r$");
}

}  // namespace
