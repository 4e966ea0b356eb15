/*
 * Checks the decoders on byte blocks built by hand, where each expected value can be worked out
 * from the bytes. Every decoder also gets a block one byte too short, which it has to refuse.
 */
#include "drvclient/driver_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace drvclient {
namespace {

// Builds a bare 28-byte header with just the fields MzHeader reads; the rest stay 0.
std::vector<uint8_t> mz(uint16_t last, uint16_t pages, uint16_t relocs, uint16_t paragraphs,
                        uint16_t table) {
  std::vector<uint8_t> b(kMzHeaderSize, 0);
  b[0] = 'M';
  b[1] = 'Z';
  auto put = [&](size_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); };
  put(2, last);
  put(4, pages);
  put(6, relocs);
  put(8, paragraphs);
  put(24, table);
  return b;
}

TEST(MzHeader, ImageSizeCountsAZeroLastPageAsFull) {
  struct Case {
    uint16_t last, pages, paragraphs;
    int64_t image;
  };
  // With last = 0 and 4 pages the module is 3 * 512 + 512 - 32 = 2016 bytes; with 100 in the last
  // of 3 pages it is 1092. One byte behind a 16-byte header gives -15, and no pages at all give
  // -512 + 512 = 0.
  const Case cases[] = {
      {0, 4, 2, 4 * 512 - 32},
      {100, 3, 2, 2 * 512 + 100 - 32},
      {1, 1, 1, 1 - 16},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto h = decode_mz_header(mz(c.last, c.pages, 3, c.paragraphs, 0x1C));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->image_size(), c.image) << c.pages << " pages, " << c.last << " in the last";
    EXPECT_EQ(h->reloc_count, 3);
    EXPECT_EQ(h->reloc_offset, 0x1C);
  }
  std::vector<uint8_t> not_mz = mz(0, 4, 0, 2, 0);
  not_mz[1] = 'M';
  EXPECT_FALSE(decode_mz_header(not_mz));
  const std::vector<uint8_t> header = mz(0, 4, 0, 2, 0);
  EXPECT_FALSE(decode_mz_header(std::span(header).first(27)));
}

TEST(ClassHeader, DecodesSignatureCountAndFarPointers) {
  // The offset word comes first: 0x34, 0x12 is offset 0x1234 and 0x78, 0x56 is segment 0x5678.
  const std::vector<uint8_t> b = {'Z', 'A', 'V', 'R', 'T', 'S', 20, 0, 0x34, 0x12, 0x78, 0x56,
                                  0xCD, 0xAB, 0x01, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0};
  const auto h = decode_class_header(b);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->code(), "TS");
  EXPECT_EQ(h->entry_count, 20);
  EXPECT_EQ(h->entry_table, (FarPtr{0x5678, 0x1234}));
  EXPECT_EQ(h->version, (FarPtr{0xEF01, 0xABCD}));
  EXPECT_FALSE(decode_class_header(std::span(b).first(23)));
}

TEST(ClassTable, ToolsRequestSerialGraphicsTextAndInput) {
  // Bits 0, 3, 4 and 5: 1 + 8 + 16 + 32.
  EXPECT_EQ(kToolClassMask, 57);
  EXPECT_EQ(class_info(DriverClass::TS).min_entries, 20);
  EXPECT_EQ(class_info(DriverClass::GI).name, "graphics input functions");
}

TEST(InfoBlocks, DecodeWordsInOrder) {
  std::vector<uint8_t> b;
  // Word w has low byte w + 1 and high byte 0x10 * w cut to 8 bits: word 5 is 0x5006, word 16
  // wraps to 0x0011. No two words are equal, so a field read from the wrong place shows up.
  for (uint16_t w = 0; w < 22; ++w) b.push_back(uint8_t(w + 1)), b.push_back(uint8_t(0x10 * w));
  auto word = [](uint16_t i) { return uint16_t((0x10 * i) << 8 | (i + 1)); };
  const auto g = decode_gs_info(b);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, word(0));
  EXPECT_EQ(g->word5, word(5));
  EXPECT_EQ(g->palette[0], word(6));
  EXPECT_EQ(g->palette[15], word(21));
  const auto t = decode_ts_info(b);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cursor_shown, word(3));
  EXPECT_EQ(t->color_map[7], word(11));
  const auto s = decode_sp_info(b);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->buffer_size, word(1));
  EXPECT_EQ(s->ports[0].baud_index, word(2));
  EXPECT_EQ(s->ports[1].interrupt_mode, word(13));
  EXPECT_FALSE(decode_gs_info(std::span(b).first(43)));
  EXPECT_FALSE(decode_ts_info(std::span(b).first(23)));
  EXPECT_FALSE(decode_sp_info(std::span(b).first(27)));
}

}  // namespace
}  // namespace drvclient
