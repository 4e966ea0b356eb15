#include "plot/model.h"
#include "plot/plot_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>


namespace plot {
namespace {

using testing::Build;
using testing::Bytes;

// Returns the bytes WritePlot produces. The inner block matters: the sink buffers its output and
// its destructor flushes it, so `out` is complete only once the block has closed.
Bytes written(const PlotModel& m, bool replace_extents = false) {
  Bytes out;
  {
    ByteSink sink(out);
    EXPECT_TRUE(WritePlot(m, sink, replace_extents));
  }
  return out;
}

TEST(PlotModel, RecordsBeforeTheFirstPenAreOnPenOneAndToolsCountInFirstAppearanceOrder) {
  const Bytes file = Build()
                         .header(0, 0, 100, 100)
                         .line(5, 1, 1, 2, 2)
                         .pen(2)
                         .line(10, 0, 0, 1, 1)
                         .line(20, 0, 0, 1, 1)
                         .line(10, 0, 0, 1, 1)
                         .flash(255, 3, 3)
                         .b;
  PlotModel m;
  ASSERT_TRUE(LoadPlot(file, m).ok());
  EXPECT_EQ(m.pen(1).line.size(), 1u);
  EXPECT_EQ(m.pen(2).ndot(), 4u);
  // tools is indexed from 0 and pen() from 1, so tools[1] is pen 2.
  const ToolList& lines = *m.tools[1].list(Kind::Line);
  ASSERT_EQ(lines.nn(), 2u);
  EXPECT_EQ(lines.entries[0].w_old, 10);
  EXPECT_EQ(lines.entries[0].ndot, 2u);
  EXPECT_EQ(lines.entries[0].w_new, -1);
  EXPECT_EQ(lines.entries[1].w_old, 20);
  EXPECT_EQ(lines.entries[1].ndot, 1u);
  const ToolList& flashes = *m.tools[1].list(Kind::Flash);
  ASSERT_EQ(flashes.nn(), 1u);
  EXPECT_EQ(flashes.entries[0].w_old, 255);  // an aperture, counted like any other
}

TEST(PlotModel, WritesPensWithRecordsInAscendingOrderAndGathersTheirRuns) {
  // Pen 3, then pen 1, then pen 3 again; pen 2 has no records and gets no PEN record.
  const Bytes file = Build()
                         .header(-5, -6, 70, 80)
                         .pen(3)
                         .line(1, 1, 2, 3, 4)
                         .pen(1)
                         .flash(7, 5, 6)
                         .line(2, 7, 8, 9, 10)
                         .pen(2)
                         .pen(3)
                         .flash(8, 11, 12, 0x8095)
                         .b;
  PlotModel m;
  ASSERT_TRUE(LoadPlot(file, m).ok());
  const Bytes expected = {
      0x4E, 0x80, 0x04, 0x00, 0xFB, 0xFF, 0xFA, 0xFF, 0x46, 0x00, 0x50, 0x00,  // magic .. extents
      0x07, 0x00, 0x08, 0x00, 0x00, 0x00, 0x09, 0x00,                          // reserved, 0 layers
      0xA9, 0x80, 0x00, 0x01,                                                  // PEN 1
      0xA8, 0x80, 0x00, 0x02, 0x07, 0x00, 0x08, 0x00, 0x09, 0x00, 0x0A, 0x00,  // LINE before FLASH
      0xA1, 0x80, 0x07, 0x5A, 0x05, 0x00, 0x06, 0x00,                          // FLASH
      0xA9, 0x80, 0x00, 0x03,                                                  // PEN 3
      0xA8, 0x80, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,  // LINE
      0x95, 0x80, 0x08, 0x5A, 0x0B, 0x00, 0x0C, 0x00,                          // the second FLASH code kept
  };
  EXPECT_EQ(written(m), expected);

  // With the extents replaced, words 2 to 5 carry the current ones.
  m.xmin = 1, m.ymin = -2, m.xmax = 300, m.ymax = 0x7FFF;
  const Bytes out = written(m, true);
  // Words 2 to 5 are bytes 4 to 11, low byte first: -2 becomes FE FF and 300, which is 0x012C,
  // becomes 2C 01.
  EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 12),
            (Bytes{0x01, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0xFF, 0x7F}));
  EXPECT_EQ(Bytes(out.begin() + 12, out.end()), Bytes(expected.begin() + 12, expected.end()));
}

// Every kind once on pen 1 and some on pen 2, already in the writer's order: the file comes back unchanged.
TEST(PlotModel, AGroupedPlotRoundTripsByteForByte) {
  Build f;
  f.header(-100, -200, 300, 400, 2)
      .by({'T', 'O', 'P', 0, 0, 0, 1, 0x10})
      .by({'B', 'O', 'T', 'T', 'O', 'M', 2, 0x11})  // six characters, no NUL
      .pen(1)
      .line(10, 1, 2, 3, 4)
      .line(10, -1, -2, -3, -4, 0x809E, 3)  // the second LINE code, a reserved byte the CAD set
      .flash(1, 5, 6)
      .flash(255, 7, 8, 0x8095);
  // w() appends 16-bit words and by() single bytes, so these records are spelled out as type word,
  // two bytes and coordinate words. Values in reserved places show that nothing is normalised on
  // the way.
  f.w({0x807A}).by({0, 12}).w({10, 20, 30, 0x1234, 0, 90});    // ARC
  f.w({0x80A5}).by({1, 13}).w({10, 20, 40, 20, 10, 30});       // ARCP, kind byte 1
  f.w({0x80A4}).by({0, 14}).w({-10, -20, 5, 0, 0, 0});         // CIRC
  f.w({0x80A6}).by({0, 15}).w({0, 0, 10, 20});                 // RECT
  f.w({0x80A7}).by({0, 0x77}).w({1, 1, 2, 2});                 // FREC, unused byte kept
  // TEXT "ABCD": two groups, the second the NUL and three padding bytes (one not NUL, kept).
  f.w({0x80A2, 0xBEEF, 100, 200}).by({5}).w({40}).by({34}).by({'A', 'B', 'C', 'D', 0, 0, 'x', 0});
  // POLY: three vertices, a circle item whose centre X looks like a break, the end.
  f.w({0x80A3, 0x0102, 1, 1, 5, 1, 5, 5, 0x807F, 0, 0x807E, 3, 2, 0x5555, 0x8080, 0});
  f.pen(2).line(1, 0, 0, 0, 0);
  PlotModel m;
  ASSERT_TRUE(LoadPlot(f.b, m).ok());
  // Two LINE, two FLASH and one each of ARC, ARCP, CIRC, RECT, FREC, TEXT and POLY make 11.
  EXPECT_EQ(m.pen(1).ndot(), 11u);
  EXPECT_EQ(m.tools[0].frec, 1u);
  EXPECT_EQ(m.tools[0].text, 1u);
  EXPECT_EQ(m.tools[0].poly, 1u);
  EXPECT_EQ(written(m), f.b);
}

TEST(PlotModel, GrowsPastTheOldFixedTables) {
  // 300 layers, 40 widths on one pen, a 2,000-byte text and a 300-entry polygon.
  Build f;
  f.header(0, 0, 10, 10, 300);
  // The pen byte runs through 1 to 16, because a layer pen of 0 would be refused; the layer number
  // byte wraps after 255.
  for (int i = 0; i < 300; ++i) f.by({'L', 0, 0, 0, 0, 0, 1 + i % 16, i & 0xFF});
  f.pen(1);
  for (int i = 0; i < 40; ++i) f.line(i, i, 0, i, 1);
  f.w({0x80A2, 0, 0, 0}).by({0}).w({10}).by({26});
  // 1,996 characters fill 499 whole groups, so the NUL needs a group of its own and the area is
  // 2,000 bytes.
  for (int i = 0; i < 1996; ++i) f.by({'a' + i % 26});
  f.by({0, 0, 0, 0});
  f.w({0x80A3, 0});
  // 299 vertices and the end entry make 300 entries of 4 bytes, hence the 1,200 below. No vertex
  // equals the end entry, so the list cannot stop early.
  for (int i = 0; i < 299; ++i) f.w({i, -i});
  f.w({0x8080, 0});
  PlotModel m;
  ASSERT_TRUE(LoadPlot(f.b, m).ok());
  EXPECT_EQ(m.layers.size(), 300u);
  EXPECT_EQ(m.tools[0].list(Kind::Line)->nn(), 40u);
  ASSERT_EQ(m.pen(1).text.size(), 1u);
  EXPECT_EQ(m.pen(1).text[0].size, 2000u);
  EXPECT_EQ(m.pen(1).poly[0].size, 1200u);
  EXPECT_EQ(written(m), f.b);
}

TEST(PlotModel, OnlyTheEditorsDeletionMarkLeavesARecordOut) {
  const Bytes file = Build().header(0, 0, 1, 1).pen(4).line(3, 1, 1, 2, 2).flash(9, 0, 0).b;
  PlotModel m;
  ASSERT_TRUE(LoadPlot(file, m).ok());
  // Deleting sets a flag on the loaded record, which then drops out when the plot is written. Both
  // records of pen 4 are marked, the case of a pen that has records but none left to write.
  m.pen(4).line[0].deleted = true;
  m.pen(4).flash[0].deleted = true;
  // The pen keeps its PEN record.
  const Bytes expected = {0x4E, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                          0x07, 0x00, 0x08, 0x00, 0x00, 0x00, 0x09, 0x00, 0xA9, 0x80, 0x00, 0x04};
  EXPECT_EQ(written(m), expected);
}

TEST(PlotModel, LongInterleavedListsKeepFileOrderAndDeletionsAcrossTheirStorageBlocks) {
  // 300 LINE records with 150 FLASH records between them: each list spans several storage blocks.
  Build file;
  file.header(0, 0, 400, 400).pen(1);
  for (int i = 0; i < 300; ++i) {
    // Widths go 1, 2, 3, 1 and so on, so entries[2] below is width 3 with 100 of the 300 lines. A
    // FLASH follows each odd i, which gives 150.
    file.line(i % 3 + 1, i, 0, i, 1);
    if (i % 2 == 1) file.flash(4, 0, i);
  }
  PlotModel m;
  ASSERT_TRUE(LoadPlot(file.b, m).ok());
  ASSERT_EQ(m.pen(1).line.size(), 300u);
  ASSERT_EQ(m.pen(1).flash.size(), 150u);
  EXPECT_EQ(m.pen(1).line[299].words[0], 299);
  EXPECT_EQ(m.tools[0].list(Kind::Line)->entries[2].ndot, 100u);
  EXPECT_EQ(m.tools[0].list(Kind::Flash)->entries[0].ndot, 150u);

  // The first, a middle and the last record, since an error at either end of a list would not show
  // in the middle.
  m.pen(1).line[0].deleted = true;
  m.pen(1).line[200].deleted = true;
  m.pen(1).line[299].deleted = true;
  // The expected file has the lines before the flashes although the input mixes them, because the
  // writer groups a pen's records by kind.
  Build expected;
  expected.header(0, 0, 400, 400).pen(1);
  for (int i = 0; i < 300; ++i)
    if (i != 0 && i != 200 && i != 299) expected.line(i % 3 + 1, i, 0, i, 1);
  for (int i = 1; i < 300; i += 2) expected.flash(4, 0, i);
  EXPECT_EQ(written(m), expected.b);
}

// A plot of every kind larger than the read buffer, so that TEXT, POLY and fixed records lie across its end:
// loaded from a file it gives what the same bytes give from memory, which is its records grouped by pen in
// the write order of the kinds, each list in file order.
TEST(PlotModel, RecordsAcrossTheReadBuffersEndLoadAsFromMemory) {
  const std::array<Kind, 9> order = kWriteOrder;
  std::array<std::array<Bytes, 9>, kPenCount> grouped{};
  Bytes file, one;
  {
    ByteSink sink(file), one_sink(one);
    PltHeader h;
    h.xmin = -20000, h.ymin = -20000, h.xmax = 20000, h.ymax = 20000;
    const std::vector<PltLayer> layers = {PltLayer::make("TOP", 1, 1)};
    h.layer_count = 1;
    write_header(sink, h, layers);
    int pen = 1;
    for (int i = 0; i < 100000; ++i) {  // 1.6 MB
      const auto c = static_cast<int16_t>(i % 20000 - 10000);
      Record r;
      switch (i % 9) {
        case 0:
          pen = i / 9 % kPenCount + 1;
          r = make_pen(static_cast<uint8_t>(pen));
          break;
        case 1: r = make_line(static_cast<uint8_t>(i % 5), c, 0, 0, c); break;
        case 2: r = make_flash(static_cast<uint8_t>(i % 3), c, c); break;
        case 3: r = make_arc(1, c, 0, 10, 0, 90); break;
        case 4: r = make_arcp(1, 0, c, c, 0, 1, 1); break;
        case 5: r = make_text(std::string(static_cast<std::size_t>(i % 11), 'A'), c, 1, 0, 40, 34); break;
        case 6: r = PolyBuilder().vertex(c, 0).vertex(0, c).circle(c, c, 5).finish(); break;
        case 7: r = make_rect(2, 0, 0, c, c); break;
        default: r = make_frec(c, 0, 0, c); break;
      }
      ASSERT_TRUE(write_record(sink, r));
      if (r.kind != Kind::Pen) {
        const auto k = static_cast<std::size_t>(std::find(order.begin(), order.end(), r.kind) - order.begin());
        write_record(one_sink, r);
        one_sink.flush();
        Bytes& list = grouped[static_cast<std::size_t>(pen - 1)][k];
        list.insert(list.end(), one.begin(), one.end());
        one.clear();
      }
    }
  }
  ASSERT_GT(file.size(), std::size_t{1} << 20);
  Bytes expected(file.begin(), file.begin() + kHeaderSize + kLayerSize);
  for (int pen = 1; pen <= kPenCount; ++pen) {
    const Bytes p = Build().pen(pen).b;
    expected.insert(expected.end(), p.begin(), p.end());
    for (const Bytes& list : grouped[static_cast<std::size_t>(pen - 1)]) expected.insert(expected.end(), list.begin(), list.end());
  }

  PlotModel from_memory;
  ASSERT_TRUE(LoadPlot(file, from_memory).ok());
  EXPECT_EQ(written(from_memory), expected);

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
  std::rewind(f);
  PlotModel from_file;
  ByteSource src(f);
  ASSERT_TRUE(LoadPlot(src, from_file).ok());
  std::fclose(f);
  EXPECT_EQ(written(from_file), expected);
  EXPECT_EQ(from_file.points.xmin, from_memory.points.xmin);
  EXPECT_EQ(from_file.points.ymax, from_memory.points.ymax);
  for (int pen = 1; pen <= kPenCount; ++pen)
    EXPECT_EQ(from_file.tools[static_cast<std::size_t>(pen - 1)].text, from_memory.tools[static_cast<std::size_t>(pen - 1)].text);
}

TEST(PlotModel, AnEmptyPlotIsItsHeader) {
  const Bytes file = Build().header(0, 0, 0, 0).b;
  PlotModel m;
  ASSERT_TRUE(LoadPlot(file, m).ok());
  EXPECT_EQ(written(m), file);
  FreePlot(m);
  FreePlot(m);  // a second release finds nothing
  EXPECT_FALSE(m.loaded);
  EXPECT_EQ(m.pen(1).ndot(), 0u);
}

struct Refusal {
  const char* name;
  Bytes file;
  LoadCode code;
  uint64_t offset;
  int pen = 0;
  uint16_t type = 0;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }


class PlotModelRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(PlotModelRefuses, WithTheOffset) {
  const Refusal& c = GetParam();
  PlotModel m;
  const LoadStatus s = LoadPlot(c.file, m);
  EXPECT_EQ(s.code, c.code);
  EXPECT_EQ(s.offset, c.offset);
  EXPECT_EQ(s.pen, c.pen);
  EXPECT_EQ(s.type, c.type);
  EXPECT_FALSE(m.loaded);
}

// Offsets follow from the sizes: a 20-byte header, 8 bytes per layer, 4 per PEN and 12 per LINE.
// So the second layer is at 28, and a bad PEN behind one LINE is at 32. A lone type byte is
// reported as the low half of the type word, 0xA8.
INSTANTIATE_TEST_SUITE_P(
    Files, PlotModelRefuses,
    ::testing::Values(
        Refusal{"ShortHeader", Build().w({0x804E, 4, 0, 0, 0}).b, LoadCode::ShortHeader, 0},
        Refusal{"ShortLayerTable", Build().header(0, 0, 1, 1, 1).by({'A', 0, 0}).b, LoadCode::ShortLayerTable, 20},
        Refusal{"LayerPenZero", Build().header(0, 0, 1, 1, 2).by({'A', 0, 0, 0, 0, 0, 1, 0, 'B', 0, 0, 0, 0, 0, 0, 0}).b,
                LoadCode::BadLayerPen, 28, 0},
        Refusal{"Pen17", Build().header(0, 0, 1, 1).line(1, 0, 0, 0, 0).pen(17).b, LoadCode::BadPen, 32, 17, 0x80A9},
        Refusal{"PenZero", Build().header(0, 0, 1, 1).pen(0).b, LoadCode::BadPen, 20, 0, 0x80A9},
        Refusal{"EndInsideALine", Build().header(0, 0, 1, 1).pen(1).w({0x80A8, 0, 1, 2}).b, LoadCode::TruncatedRecord,
                24, 0, 0x80A8},
        Refusal{"LoneTypeByte", Build().header(0, 0, 1, 1).by({0xA8}).b, LoadCode::TruncatedRecord, 20, 0, 0xA8},
        Refusal{"TextWithoutItsNul", Build().header(0, 0, 1, 1).w({0x80A2, 0, 0, 0}).by({0}).w({1}).by({26, 'A', 'B'}).b,
                LoadCode::TruncatedRecord, 20, 0, 0x80A2},
        Refusal{"UnknownType", Build().header(0, 0, 1, 1).pen(1).w({0x1234}).b, LoadCode::UnknownType, 24, 0, 0x1234},
        Refusal{"EmptyTypeWord", Build().header(0, 0, 1, 1).w({0}).b, LoadCode::UnknownType, 20, 0, 0}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST(PlotModel, ABadMagicGivesTheFirstTwoWords) {
  PlotModel m;
  const LoadStatus s = LoadPlot(Build().w({0x1234, 0x5678, 0, 0, 0, 0, 0, 0, 0, 0}).b, m);
  EXPECT_EQ(s.code, LoadCode::BadMagic);
  EXPECT_EQ(s.word1, 0x1234);
  EXPECT_EQ(s.word2, 0x5678);
  EXPECT_EQ(LoadPlot(Build().w({0x804E, 5, 0, 0, 0, 0, 0, 0, 0, 0}).b, m).code, LoadCode::BadVersion);
  // The two words decide before the length: a short text file is no plot, a short plot is cut off.
  const LoadStatus text = LoadPlot(Build().by({'H', 'e', 'l', 'l', 'o', '\n'}).b, m);
  EXPECT_EQ(text.code, LoadCode::BadMagic);
  EXPECT_EQ(text.word1, 0x6548);
  EXPECT_EQ(text.word2, 0x6C6C);
  EXPECT_EQ(LoadPlot(Build().w({0x804E, 1, 0}).b, m).code, LoadCode::BadVersion);
  EXPECT_EQ(LoadPlot(Build().w({0x804E, 3, 0}).b, m).code, LoadCode::ShortHeader);
  // One word is enough to tell a foreign file; a lone byte is not.
  EXPECT_EQ(LoadPlot(Build().by({'H', 'e', 'l'}).b, m).code, LoadCode::BadMagic);
  EXPECT_EQ(LoadPlot(Build().by({'H'}).b, m).code, LoadCode::ShortHeader);
}

}  // namespace
}  // namespace plot
