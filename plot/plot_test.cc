/*
 * Builds small plot files byte by byte and puts them through the reader, the whole-file check, the
 * bulk size function and the writer, comparing fields, status codes, offsets and raw bytes.
 * parse() turns a byte vector into header, layers, records and the status that ended reading;
 * encode() goes the other way for one record. Files are joined from header_bytes() and record
 * literals, which fixes the expected offsets: the first record starts at 20 without layers and at
 * 28 with one. The last test goes through a FILE* and depends on the order write, flush, rewind,
 * read.
 */
#include "plot/plot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>

namespace plot {
namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in the order given, with nothing between them, so the offset of a part is the
// summed size of the parts before it.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Version 4, extents (-100, -200) .. (3000, 30000), reserved words 2, 1, 0.
Bytes header_bytes(uint8_t layer_count) {
  // Words are stored low byte first: 0x9C 0xFF is 0xFF9C, which is -100 as a signed word. Only the
  // low byte of the layer count can be set here, and the count is a promise: the caller appends
  // that many 8-byte entries, or leaves them short on purpose.
  return {0x4E, 0x80, 0x04, 0x00, 0x9C, 0xFF, 0x38, 0xFF, 0xB8, 0x0B,
          0x30, 0x75, 0x02, 0x00, 0x01, 0x00, layer_count, 0x00, 0x00, 0x00};
}

// LINE width 10 from (100, -100) to (30000, -30000).
const Bytes kLine = {0xA8, 0x80, 0x00, 0x0A, 0x64, 0x00, 0x9C, 0xFF, 0x30, 0x75, 0xD0, 0x8A};

// After a header error, records stays empty and header holds whatever was read before the error.
struct Parsed {
  PltHeader header;
  std::vector<PltLayer> layers;
  std::vector<Record> records;
  ReadStatus last;  // the status that ended reading
};

// Reads until the first status that is not Ok, so a clean file leaves End in last and a faulty one
// leaves the fault with its offset.
Parsed parse(const Bytes& file, ReaderOptions options = {}) {
  Parsed p;
  ByteSource src(file);
  Reader reader(src, options);
  p.last = reader.read_header(p.header, p.layers);
  // Records can be framed only from the end of the layer table, so a failed header ends the parse
  // here.
  if (!p.last.ok()) return p;
  // The same Record is filled again by each next() call, its area buffer included; push_back takes
  // a copy, so the stored records do not change as reading goes on.
  Record r;
  while ((p.last = reader.next(r)).ok()) p.records.push_back(r);
  return p;
}

// Gives the file bytes of one record. A refused record fails the expectation but does not stop the
// test, and the result is then empty.
Bytes encode(const Record& r) {
  Bytes out;
  {
    // The sink buffers its output and flushes in its destructor, so it has to go out of scope
    // before out is returned.
    ByteSink sink(out);
    EXPECT_TRUE(write_record(sink, r));
  }
  return out;
}

TEST(PlotHeader, TwentyBytesWithNoLayersIsAnEmptyPlot) {
  const Parsed p = parse(header_bytes(0));
  EXPECT_EQ(p.last.code, ReadCode::End);
  // End carries the offset where the next record would have started, here directly after the
  // header.
  EXPECT_EQ(p.last.offset, 20u);
  EXPECT_TRUE(p.records.empty());
  EXPECT_EQ(p.header.version, 4);
  EXPECT_EQ(p.header.xmin, -100);
  EXPECT_EQ(p.header.ymin, -200);
  EXPECT_EQ(p.header.xmax, 3000);
  EXPECT_EQ(p.header.ymax, 30000);
  EXPECT_EQ(p.header.reserved1, 2);
  EXPECT_EQ(p.header.reserved2, 1);
  EXPECT_EQ(p.header.reserved3, 0);
}

TEST(PlotHeader, SixCharacterLayerNameIsFollowedDirectlyByPenAndLayerByte) {
  // GROUND fills all six name bytes and leaves no room for a NUL, so name_string() has to stop by
  // length there and must not run on into the pen byte 0x03. TOP is the padded case, where it
  // stops at the first NUL.
  const Bytes file = cat({header_bytes(2),
                          {'G', 'R', 'O', 'U', 'N', 'D', 0x03, 0x12},
                          {'T', 'O', 'P', 0x00, 0x00, 0x00, 0x02, 0xA0}});
  const Parsed p = parse(file);
  ASSERT_EQ(p.last.code, ReadCode::End);
  ASSERT_EQ(p.layers.size(), 2u);
  EXPECT_EQ(p.layers[0].name_string(), "GROUND");
  EXPECT_EQ(p.layers[0].pen, 3);
  EXPECT_EQ(p.layers[0].layer, 0x12);
  EXPECT_EQ(p.layers[1].name_string(), "TOP");
  EXPECT_EQ(p.layers[1].pen, 2);
  EXPECT_EQ(p.layers[1].layer, 0xA0);

  Bytes out;
  {
    ByteSink sink(out);
    write_header(sink, p.header, p.layers);
  }
  // Comparing the whole file covers the reserved header words and the NUL padding of the names as
  // well as the decoded fields.
  EXPECT_EQ(out, file);
  EXPECT_EQ(PltLayer::make("TOOLONGNAME", 1, 0).name_string(), "TOOLON");
}

TEST(PlotHeader, ErrorsAreDistinct) {
  struct Case {
    const char* what;
    Bytes file;
    ReadCode code;
    uint64_t offset;
  };
  Bytes bad_magic = header_bytes(0);
  // The low byte of the magic comes first, so this changes 0x804E into 0x804F.
  bad_magic[0] = 0x4F;
  Bytes bad_version = header_bytes(0);
  // Byte 2 is the low byte of the version word; 5 is the first value above the accepted range 2 to
  // 4.
  bad_version[2] = 0x05;
  Bytes short_header = header_bytes(0);
  short_header.pop_back();
  // The header announces two entries, but the second has only 7 of its 8 bytes. The offset
  // reported is the start of the cut entry, 20 + 8 = 28, and not the end of the file at 35.
  Bytes short_layers = cat({header_bytes(2), {'A', 0, 0, 0, 0, 0, 1, 0}, {'B', 0, 0, 0, 0, 0, 1}});
  const Case cases[] = {
      {"empty file", {}, ReadCode::ShortHeader, 0},
      {"19 bytes", short_header, ReadCode::ShortHeader, 0},
      {"wrong magic", bad_magic, ReadCode::BadMagic, 0},
      {"version 5", bad_version, ReadCode::BadVersion, 0},
      {"second layer entry cut", short_layers, ReadCode::ShortLayerTable, 28},
  };
  for (const Case& c : cases) {
    // The checks are EXPECTs and print the case's name, so one failing row does not hide the
    // others.
    const Parsed p = parse(c.file);
    EXPECT_EQ(p.last.code, c.code) << c.what;
    EXPECT_EQ(p.last.offset, c.offset) << c.what;
  }
  // The words read are kept, so a caller can show them.
  EXPECT_EQ(parse(bad_magic).header.magic, 0x804F);
  EXPECT_EQ(parse(bad_version).header.version, 5);
}

TEST(PlotRecords, TruncationUnknownTypeAndOverlongAreaAreDistinct) {
  struct Case {
    const char* what;
    Bytes records;
    ReadCode code;
    uint64_t offset;
    uint16_t type;
  };
  // Offsets count from the start of the file: the first record is at 20, and one behind a 12-byte
  // LINE is at 32. A lone byte is reported as a type word with a zero high byte. The TEXT case has
  // a full group without a NUL, so its area is still open at the end of the file; the POLY case
  // stops halfway through its end entry.
  const Case cases[] = {
      {"LINE cut in its payload", Bytes(kLine.begin(), kLine.end() - 1), ReadCode::TruncatedRecord,
       20, 0x80A8},
      {"lone byte after a record", cat({kLine, {0xA9}}), ReadCode::TruncatedRecord, 32, 0x00A9},
      {"TEXT without its NUL group", {0xA2, 0x80, 0, 0, 0, 0, 0, 0, 0, 10, 0, 34, 'A', 'B', 'C', 'D'},
       ReadCode::TruncatedRecord, 20, 0x80A2},
      {"POLY without POLY_END", {0xA3, 0x80, 0, 0, 1, 0, 2, 0, 0x80, 0x80}, ReadCode::TruncatedRecord,
       20, 0x80A3},
      {"unknown type word", cat({kLine, {0x34, 0x12, 0, 0}}), ReadCode::UnknownType, 32, 0x1234},
      {"type word 0xFFFF", {0xFF, 0xFF}, ReadCode::UnknownType, 20, 0xFFFF},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(cat({header_bytes(0), c.records}));
    EXPECT_EQ(p.last.code, c.code) << c.what;
    EXPECT_EQ(p.last.offset, c.offset) << c.what;
    EXPECT_EQ(p.last.type, c.type) << c.what;
  }

  // A 12-byte string area against a limit of 8: refused with the length reached.
  const Bytes text12 = {0xA2, 0x80, 0, 0, 0, 0, 0, 0, 0, 10, 0, 34,
                        'A',  'B',  'C', 'D', 'E', 'F', 'G', 'H', 'I', 0, 0, 0};
  // The area grows by groups of four. After ABCD and EFGH it is at the limit of 8 with no NUL
  // seen, and the third group takes it to 12, which is the length reported.
  const Parsed p = parse(cat({header_bytes(0), text12}), ReaderOptions{8});
  EXPECT_EQ(p.last.code, ReadCode::AreaTooLong);
  EXPECT_EQ(p.last.offset, 20u);
  EXPECT_EQ(p.last.type, 0x80A2);
  EXPECT_EQ(p.last.length, 12u);
  // The limit is inclusive: an area of exactly 12 bytes passes a limit of 12, and reading goes on
  // to the clean end.
  EXPECT_EQ(parse(cat({header_bytes(0), text12}), ReaderOptions{12}).last.code, ReadCode::End);
}

// A whole plot of one layer and eight records (ends at 28, 40, 56, 76, 78, 86, 102, 106, 118) read through
// at every length it can be cut to: each cut is found, in the unit it falls into.
TEST(PlotCheck, EveryCutIsFoundInTheHeaderTheLayerTableOrTheRecordItFallsInto) {
  // The sizes add up as 20 for the header, 8 for the layer, then 12, 16, 20, 2, 8, 16, 4 and 12
  // for the records. The mix puts both fixed-size runs and records with an area or no payload in
  // the path of the check.
  const Bytes file = cat({header_bytes(1), {'T', 'O', 'P', 0, 0, 0, 1, 0x21}, kLine,
                          {0xA2, 0x80, 0, 0, 0, 0, 0, 0, 0, 10, 0, 34, 'A', 'B', 'C', 0},      // TEXT
                          {0xA3, 0x80, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x80, 0x80, 0, 0},  // POLY
                          {0x00, 0x00},                                                        // empty word
                          {0xA1, 0x80, 3, 0, 10, 0, 20, 0},                                    // FLASH
                          {0x7A, 0x80, 0, 1, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 90, 0},             // ARC
                          {0xA9, 0x80, 0, 2},                                                  // PEN
                          kLine});
  ASSERT_EQ(file.size(), 118u);
  const struct {
    std::size_t start, end;
    uint16_t type;
  } records[] = {{28, 40, 0x80A8},  {40, 56, 0x80A2},  {56, 76, 0x80A3},   {76, 78, 0x0000},
                 {78, 86, 0x80A1}, {86, 102, 0x807A}, {102, 106, 0x80A9}, {106, 118, 0x80A8}};
  // Runs from the empty file up to and including the full length, so both kinds of clean end,
  // after the layer table and after a record, come up along the way.
  for (std::size_t length = 0; length <= file.size(); ++length) {
    ByteSource src(std::span<const uint8_t>(file).first(length));
    const ReadStatus s = check_plot(src);
    if (length < 20) {
      EXPECT_EQ(s.code, ReadCode::ShortHeader) << length;
      EXPECT_EQ(s.length, length);
    } else if (length < 28) {
      EXPECT_EQ(s.code, ReadCode::ShortLayerTable) << length;
      // With a single layer entry, a cut in the table can only fall into the entry at 20.
      EXPECT_EQ(s.offset, 20u) << length;
    } else if (length == 28) {
      // A file that stops right after its layer table is whole; it is a plot without records.
      EXPECT_EQ(s.code, ReadCode::End);
    } else {
      for (const auto& r : records) {
        // Each row covers the lengths above start up to and including end, so a length on a
        // boundary belongs to the record that ends there. Length 40 is thus a clean end after the
        // LINE, while 41 is a cut in the TEXT at 40.
        if (length <= r.start || length > r.end) continue;
        if (length == r.end) {
          EXPECT_EQ(s.code, ReadCode::End) << length;
          continue;
        }
        EXPECT_EQ(s.code, ReadCode::TruncatedRecord) << length;
        EXPECT_EQ(s.offset, r.start) << length;
        // Cut after one byte, the type word is that byte alone.
        EXPECT_EQ(s.type, length == r.start + 1 ? r.type & 0xFF : r.type) << length;
      }
    }
    // No unknown word occurs in this plot, so a status other than End can only be a cut.
    EXPECT_EQ(s.cut_short(), s.code != ReadCode::End) << length;
  }
}

TEST(PlotCheck, AWordThatIsNoRecordEndsTheLookAndTheRecordsCanBeCheckedAfterTheHeader) {
  // What follows the unknown word cannot be framed: a cut LINE after it is not looked at.
  const Bytes file = cat({header_bytes(0), kLine, {0x34, 0x12}, Bytes(kLine.begin(), kLine.end() - 3)});
  ByteSource src(file);
  const ReadStatus s = check_plot(src);
  EXPECT_EQ(s.code, ReadCode::UnknownType);
  EXPECT_EQ(s.offset, 32u);
  // An unknown word is a fault of its own kind: describe_cut() and callers that ask cut_short()
  // must not take it for a cut file.
  EXPECT_FALSE(s.cut_short());

  // From the first record on, after the caller read the header itself.
  const Bytes cut = cat({header_bytes(0), kLine, Bytes(kLine.begin(), kLine.end() - 1)});
  ByteSource in(cut);
  PltHeader h;
  std::vector<PltLayer> layers;
  // The temporary Reader can go away at once, because the read position is held by the ByteSource.
  // check_records() carries on from the same source, at the first record.
  ASSERT_TRUE(Reader(in).read_header(h, layers).ok());
  const ReadStatus r = check_records(in);
  EXPECT_EQ(r.code, ReadCode::TruncatedRecord);
  // The offset still counts from the start of the file, 20 + 12, although the check began at the
  // first record; the count is kept in the source and not restarted.
  EXPECT_EQ(r.offset, 32u);
}

TEST(PlotCheck, ACutIsDescribedByWhereItFalls) {
  struct Case {
    ReadStatus status;
    std::string text;
  };
  // The initialisers follow the field order code, offset, type, length, so the 13 of the first row
  // is a length and the 28 of the second an offset. The type is printed in hex without leading
  // zeros, which makes a lone byte show as Xa9.
  const Case cases[] = {
      {{ReadCode::ShortHeader, 0, 0, 13}, "ends inside its header, after 13 of its 20 bytes"},
      {{ReadCode::ShortLayerTable, 28, 0, 0}, "ends inside its layer table, in the entry at byte 28"},
      {{ReadCode::TruncatedRecord, 44, 0x80A8, 0}, "ends inside the record TIP[X80a8] at byte 44"},
      {{ReadCode::TruncatedRecord, 45, 0xA9, 0}, "ends inside the record TIP[Xa9] at byte 45"},
      {{ReadCode::UnknownType, 44, 0x1234, 0}, ""},
      {{ReadCode::End, 44, 0, 0}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_cut(c.status), c.text) << c.text;
}

TEST(PlotRecords, FixedKindsDecodeTheirFields) {
  // The coordinates are chosen to show sign and byte order: 0xE8 0x03 is 1000 and 0x18 0xFC is
  // 0xFC18, which is -1000. The two records without payload come last; a reader that took payload
  // for them would run past the end and not report End.
  const Bytes records = cat({
      kLine,
      {0x9E, 0x80, 0x00, 0x05, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00},  // second LINE code
      {0x95, 0x80, 0x07, 0x09, 0xE8, 0x03, 0x18, 0xFC},                          // FLASH 7 at (1000,-1000)
      {0x7A, 0x80, 0x02, 0x08, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00,               // ARC kind 2 width 8
       0x55, 0xAA, 0x5A, 0x00, 0x68, 0x01},                                      // reserved, 90, 360
      {0xA7, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x27, 0x10, 0x27},  // FREC to (10000,10000)
      {0x00, 0x00},                                                              // payload-less words
      {0xAA, 0x80},
  });
  const Parsed p = parse(cat({header_bytes(0), records}));
  ASSERT_EQ(p.last.code, ReadCode::End);
  ASSERT_EQ(p.records.size(), 7u);

  const Record& line = p.records[0];
  EXPECT_EQ(line.kind, Kind::Line);
  EXPECT_EQ(line.byte3, 10);
  EXPECT_EQ(line.words[0], 100);
  EXPECT_EQ(line.words[1], -100);
  EXPECT_EQ(line.words[2], 30000);
  EXPECT_EQ(line.words[3], -30000);
  EXPECT_EQ(p.records[1].type, kTypeLineAlt);
  EXPECT_EQ(p.records[1].kind, Kind::Line);

  const Record& flash = p.records[2];
  EXPECT_EQ(flash.kind, Kind::Flash);
  EXPECT_EQ(flash.type, kTypeFlashAlt);
  EXPECT_EQ(flash.byte2, 7);
  EXPECT_EQ(flash.byte3, 9);
  EXPECT_EQ(flash.words[0], 1000);
  EXPECT_EQ(flash.words[1], -1000);

  const Record& arc = p.records[3];
  EXPECT_EQ(arc.kind, Kind::Arc);
  EXPECT_EQ(arc.byte2, 2);
  EXPECT_EQ(arc.byte3, 8);
  // The fields are signed, so the bytes 55 AA arrive as a negative number; the cast brings back
  // the bit pattern for the comparison.
  EXPECT_EQ(static_cast<uint16_t>(arc.words[3]), 0xAA55);
  EXPECT_EQ(arc.words[4], 90);
  EXPECT_EQ(arc.words[5], 360);

  EXPECT_EQ(p.records[4].kind, Kind::Frec);
  EXPECT_EQ(p.records[5].kind, Kind::Empty);
  EXPECT_EQ(p.records[6].kind, Kind::Empty);
  EXPECT_EQ(p.records[6].type, kTypeEmptyAlt);
  EXPECT_EQ(record_size(p.records[6]), 2u);
}

TEST(PlotRecords, TextStringAreaIsWholeGroupsAndKeepsItsPadding) {
  // "ABC": one group. "ABCD": two groups, the second a NUL and three padding bytes, here not NUL.
  // Height 300 sits at the odd offset 9.
  const Bytes abc = {0xA2, 0x80, 0x11, 0x22, 0xE8, 0x03, 0xD0, 0x07, 0x05,
                     0x2C, 0x01, 0x22, 'A',  'B',  'C',  0x00};
  const Bytes abcd = {0xA2, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A,
                      0x00, 0x1B, 'A',  'B',  'C',  'D',  0x00, 0x55, 0x66, 0x77};
  // The LINE behind the texts shows that both areas ended at the right byte. One group too few or
  // too many would put the reader off the next type word.
  const Bytes file = cat({header_bytes(0), abc, abcd, kLine});
  const Parsed p = parse(file);
  ASSERT_EQ(p.last.code, ReadCode::End);
  ASSERT_EQ(p.records.size(), 3u);

  const Record& t = p.records[0];
  // The bytes 0x11 0x22 make 0x2211, low byte first.
  EXPECT_EQ(t.attribute, 0x2211);
  EXPECT_EQ(t.x, 1000);
  EXPECT_EQ(t.y, 2000);
  EXPECT_EQ(t.orientation, 5);
  EXPECT_EQ(t.height, 300);
  EXPECT_EQ(t.justification, 34);
  EXPECT_EQ(t.area, (Bytes{'A', 'B', 'C', 0}));
  EXPECT_EQ(text_chars(t), "ABC");

  // The area keeps the three bytes after the NUL although they are no part of the text, which is
  // what lets the record be written back unchanged. text_chars() leaves them out.
  EXPECT_EQ(p.records[1].area, (Bytes{'A', 'B', 'C', 'D', 0x00, 0x55, 0x66, 0x77}));
  EXPECT_EQ(text_chars(p.records[1]), "ABCD");
  EXPECT_EQ(encode(p.records[1]), abcd);
  EXPECT_EQ(p.records[2].kind, Kind::Line);

  // A new TEXT record gets NUL padding.
  EXPECT_EQ(encode(make_text("ABCD", 0, 0, 0, 10, 27)),
            (Bytes{0xA2, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0x00, 0x1B, 'A', 'B', 'C', 'D', 0, 0, 0, 0}));
  // The terminating NUL needs a place even without characters, so an empty string still takes one
  // group of four.
  EXPECT_EQ(make_text("", 0, 0, 0, 10, 27).area, (Bytes{0, 0, 0, 0}));
}

TEST(PlotRecords, PolyEntryListEndsAtPolyEndOnAnEntryBoundary) {
  // One contour of three vertices: 16 bytes of entries.
  const Bytes triangle = {0xA3, 0x80, 0x07, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x14, 0x00,
                          0x0A, 0x00, 0x0F, 0x00, 0x14, 0x00, 0x80, 0x80, 0x00, 0x00};
  // A circle item whose centre X is 0x807E, then a vertex (0x8000, 0x8080) followed by (0, 5):
  // the bytes 80 80 00 00 occur there, but off the entry grid.
  const Bytes tricky = {0xA3, 0x80, 0x00, 0x00,                          //
                        0x7F, 0x80, 0x00, 0x00, 0x7E, 0x80, 0x00, 0x00,  // CIRCLE_MARK, centre
                        0x7E, 0x80, 0x00, 0x00,                          // radius 0x807E, reserved 0
                        0x00, 0x80, 0x80, 0x80, 0x00, 0x00, 0x05, 0x00,  // two vertices
                        0x80, 0x80, 0x00, 0x00};
  // In the second record, the bytes 80 80 00 00 begin two bytes into the entry 00 80 80 80. A
  // byte-wise search would end the list there; stepping by four from the start of the area passes
  // over it.
  const Parsed p = parse(cat({header_bytes(0), triangle, tricky, kLine}));
  ASSERT_EQ(p.last.code, ReadCode::End);
  ASSERT_EQ(p.records.size(), 3u);
  EXPECT_EQ(p.records[0].attribute, 7);
  EXPECT_EQ(p.records[0].area.size(), 16u);
  // The first four bytes are the type word and the attribute; what follows, end entry included, is
  // the area.
  EXPECT_EQ(p.records[1].area, Bytes(tricky.begin() + 4, tricky.end()));
  EXPECT_EQ(encode(p.records[1]), tricky);
  EXPECT_EQ(p.records[2].kind, Kind::Line);

  EXPECT_EQ(encode(PolyBuilder().vertex(10, 10).vertex(20, 10).vertex(15, 20).finish(7)), triangle);
}

// The bulk passes' size of a record at the front of a buffer against the Reader's: the whole size when the
// buffer holds all of it, 0 for every shorter view and for words that are no record type.
TEST(PlotRecords, WholeRecordSizeIsTheReadersSizeOnceTheRecordIsWhole) {
  // The area is A B NUL NUL and its last byte becomes Z. The record keeps its size of 16 bytes,
  // because a NUL anywhere in a group makes that group the last.
  Bytes junk_after_nul = encode(make_text("AB", 1, 1, 0, 40, 34));  // A B NUL Z: the NUL ends the area
  junk_after_nul.back() = 'Z';
  const Bytes stream = cat({
      encode(make_pen(3)), encode(make_line(5, 1, 2, 3, 4)), encode(make_line(5, 1, 2, 3, 4, kTypeLineAlt)),
      encode(make_rect(1, 0, 0, 9, 9)), encode(make_frec(0, 0, 9, 9)), encode(make_arc(2, 5, 5, 3, 0, 90)),
      encode(make_circ(2, 5, 5, 3)), encode(make_arcp(2, 5, 5, 8, 5, 5, 8)), encode(make_flash(4, 7, 7)),
      encode(make_flash(4, 7, 7, kTypeFlashAlt)), Bytes{0x00, 0x00}, Bytes{0xAA, 0x80},
      encode(make_text("ABC", 1, 1, 0, 40, 34)),    // the NUL in the first group's last byte
      encode(make_text("ABCD", 1, 1, 0, 40, 34)),   // a group of NULs after a full one
      encode(make_text("A", 1, 1, 0, 40, 34, 0)),   // the NUL right after the character
      junk_after_nul,
      // A reserved word 0x8080 before a vertex (0, 5): 80 80 00 00 off the entry grid; a vertex 0x8080, 0x80.
      encode(PolyBuilder().circle(0x7E, 5, 0x7F, 0x8080).vertex(0, 5).vertex(-32640, 0x80).finish()),
  });
  ByteSource src(stream);
  Reader reader(src);
  Record r;
  std::size_t at = 0, records = 0;
  while (reader.next(r).ok()) {
    // The Reader is the yardstick: the bytes it consumed for this record are the size that
    // whole_record_size() has to give.
    const std::size_t size = static_cast<std::size_t>(src.offset()) - at;
    // The view can reach past this record into the ones that follow, so the test also shows that
    // trailing data does not change the size.
    const std::span<const uint8_t> rest(stream.data() + at, stream.size() - at);
    for (std::size_t view = 0; view <= rest.size(); ++view)
      ASSERT_EQ(whole_record_size(rest.first(view)), view >= size ? size : 0) << at << " " << view;
    at += size;
    ++records;
  }
  // The loop also ends on a read error, and then the records left over would go untested without
  // notice. The count and the final position rule that out.
  EXPECT_EQ(records, 17u);
  EXPECT_EQ(at, stream.size());

  // 0x80A0 has the right high byte but no record kind, and 0x0001 is near the empty word. 0x81A8
  // has the low byte of a LINE, so it would pass if the size table were used without a look at the
  // high byte.
  for (const Bytes& foreign : {Bytes{0xA0, 0x80, 0, 0}, Bytes{0x01, 0x00, 0, 0}, Bytes{0xA8, 0x81, 0, 0}})
    EXPECT_EQ(whole_record_size(foreign), 0u);
}

TEST(PlotRecords, RecordsBeforeTheFirstPenBelongToPenOne) {
  const Bytes pen3 = {0xA9, 0x80, 0x00, 0x03};
  const Parsed p = parse(cat({header_bytes(0), kLine, pen3, kLine}));
  ASSERT_EQ(p.records.size(), 3u);
  EXPECT_EQ(p.records[0].pen, 1);
  EXPECT_EQ(p.records[1].kind, Kind::Pen);
  // A PEN record already carries the pen it sets, not the one in force before it.
  EXPECT_EQ(p.records[1].pen, 3);
  EXPECT_EQ(p.records[2].pen, 3);
}

// Each record starts out valid and is then spoiled in one respect, so the refusal can be put down
// to that change.
TEST(PlotWriter, RefusesRecordsItCannotWriteAsTheyStand) {
  Record wrong_type = make_line(1, 0, 0, 1, 1);
  wrong_type.type = 0x1234;
  Record kind_mismatch = make_line(1, 0, 0, 1, 1);
  // The type word still says LINE, with 10 bytes of payload, while the kind asks for the 14 of an
  // ARC.
  kind_mismatch.kind = Kind::Arc;
  Record text_no_nul = make_text("ABC", 0, 0, 0, 10, 27);
  text_no_nul.area = {'A', 'B', 'C', 'D'};
  Record text_early_nul = make_text("ABC", 0, 0, 0, 10, 27);
  // The NUL in the first group would end the area on reading, and the second group would then be
  // taken for the next record, with the type word 0x0045.
  text_early_nul.area = {'A', 0, 'C', 'D', 'E', 0, 0, 0};
  Record text_ragged = make_text("ABC", 0, 0, 0, 10, 27);
  text_ragged.area = {'A', 0};
  Record poly_unended = PolyBuilder().vertex(1, 1).finish();
  // finish() gave 8 bytes, the vertex and the end entry; cutting to 4 leaves just the vertex.
  poly_unended.area.resize(4);
  Record poly_early_end = PolyBuilder().vertex(1, 1).finish();
  // The entry (1, 1) now stands after the end entry, where a reader would look for a type word.
  poly_early_end.area.insert(poly_early_end.area.end(), {1, 0, 1, 0});

  for (const Record* r : {&wrong_type, &kind_mismatch, &text_no_nul, &text_early_nul, &text_ragged,
                          &poly_unended, &poly_early_end}) {
    Bytes out;
    {
      ByteSink sink(out);
      EXPECT_FALSE(write_record(sink, *r)) << kind_name(r->kind) << " " << r->area.size();
    }
    // Checked after the sink has been destroyed and so flushed; bytes left in its buffer from a
    // half-written record would show up here.
    EXPECT_TRUE(out.empty());
  }
}

TEST(PlotWriter, EveryBuiltKindRoundTripsThroughAFile) {
  PltHeader h;
  h.version = 3;
  h.xmin = -30000;
  h.ymax = 30000;
  h.reserved1 = 0xBEEF;
  const std::vector<PltLayer> layers = {PltLayer::make("TOP", 2, 1), PltLayer::make("BOTTOM", 3, 2)};
  // write_header() writes the count as it is given, so it has to match the entries. Otherwise the
  // reader would take records for layers or layers for records.
  h.layer_count = static_cast<uint16_t>(layers.size());
  // The first text has bytes above 0x7F, which must come through unchanged. The space after \x92
  // also ends that escape; A and b are hex digits and would otherwise be drawn into it.
  std::vector<Record> records = {
      make_line(10, 0, 0, 100, 100),
      make_pen(2),
      make_line(12, 1, 2, 3, 4, kTypeLineAlt),
      make_rect(5, -10, -10, 10, 10),
      make_frec(20, 20, 40, 40),
      make_arc(7, 0, 0, 50, 0, 90),
      make_circ(3, 100, 100, 25),
      make_arcp(4, 0, 0, 10, 0, 0, 10),
      make_flash(12, 500, -500),
      make_flash(13, 600, -600, kTypeFlashAlt),
      make_text("\x8F\x90\x88\x82\x85\x92 Ab", 1000, 1000, 6, 80, 41),
      PolyBuilder().vertex(0, 0).vertex(100, 0).vertex(100, 100).contour_break()
          .vertex(10, 10).vertex(20, 10).vertex(20, 20).circle(50, 50, 10, 0x1234).finish(9),
  };
  // Long enough that the reader crosses its buffer boundary many times.
  for (int i = 0; i < 20000; ++i) records.push_back(make_text("XYZ", 1, 2, 0, 10, 25));

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    ByteSink sink(f);
    write_header(sink, h, layers);
    for (const Record& r : records) ASSERT_TRUE(write_record(sink, r));
    // The flush is explicit because the destructor has no way to report a failed write.
    ASSERT_TRUE(sink.flush());
  }
  // The sink and the source share one stream and one file position, so the stream goes back to the
  // start once the sink is done with it.
  std::rewind(f);
  ByteSource src(f);
  Reader reader(src);
  PltHeader h2;
  std::vector<PltLayer> layers2;
  ASSERT_TRUE(reader.read_header(h2, layers2).ok());
  EXPECT_EQ(h2.reserved1, 0xBEEF);
  EXPECT_EQ(h2.xmin, -30000);
  ASSERT_EQ(layers2.size(), 2u);
  EXPECT_EQ(layers2[1].name_string(), "BOTTOM");

  Record r;
  // The header and two layer entries of 8 bytes each.
  uint64_t expected_offset = 20 + 16;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_TRUE(reader.next(r).ok()) << i;
    // Records are compared by their encoded bytes, which leaves out pen: it is worked out by the
    // reader and not stored in the record.
    ASSERT_EQ(encode(r), encode(records[i])) << i;
    expected_offset += record_size(records[i]);
    // Checking the position after each record shows a wrong step at the record that caused it;
    // later ones would merely follow from it.
    ASSERT_EQ(src.offset(), expected_offset);
  }
  const ReadStatus end = reader.next(r);
  EXPECT_EQ(end.code, ReadCode::End);
  EXPECT_EQ(end.offset, expected_offset);
  // Neither the sink nor the source owns the stream, so it is closed here, which also removes the
  // temporary file.
  std::fclose(f);
}

}  // namespace
}  // namespace plot
