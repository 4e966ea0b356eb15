#include "ktsort/pass.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/codepage.h"
#include "ktsort/plot_testing.h"

namespace ktsort {
namespace {

using namespace ktsort::testing;
using namespace dos::literals;

plot::ByteSource source(const std::string& bytes) {
  return plot::ByteSource({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

struct Read {
  PlotHead head;
  Counting counting;
  Error error;
  std::string copied;  // what the header's reading wrote to the output
};
Read count_all(const std::string& file, uint64_t limit = kDefaultMaxRecords) {
  Read r;
  plot::ByteSource in = source(file);
  {
    std::vector<uint8_t> bytes;
    {
      plot::ByteSink copy(bytes);
      r.error = read_head(in, r.head, &copy);
    }
    r.copied.assign(bytes.begin(), bytes.end());
  }
  if (r.error) return r;
  r.counting = start_counting(r.head);
  r.error = count_pass(in, r.head, limit, r.counting);
  return r;
}

// One pen stored and written in the order given.
std::string stored_and_written(const std::string& file, int pen, const Ordering* order = nullptr) {
  PlotHead head;
  plot::ByteSource in = source(file);
  EXPECT_EQ(read_head(in, head), std::nullopt);
  PenRecords pr;
  EXPECT_EQ(store_pass(in, head, pen, pr), std::nullopt);
  Ordering identity;
  for (std::size_t k = 0; k < pr.size(); ++k) identity.visit_order.push_back(k);
  identity.reversed.assign(pr.size(), 0);
  std::vector<uint8_t> bytes;
  {
    plot::ByteSink sink(bytes);
    write_pen(sink, pen, pr, order ? *order : identity);
  }
  return std::string(bytes.begin(), bytes.end());
}

// Window (0,0)-(1000,1000); layers name pens 3, 1, 2 and 16, no layer pen 4.
const std::string kHead = header(0, 0, 1000, 1000, 4) + layer("TOP", 3, 1) + layer("BOT", 1, 2) + layer("SILK", 2, 3) +
                          layer("EXTRA", 16, 4);
const std::string kRecords =
    line(1, 1, 2, 2) +                                 // before the first PEN
    pen(3) + line(10, 0, 20, 0) + line(10, 0, 2000, 0) +  // the second one ends outside
    w(0x80AA) +                                        // an empty record
    pen(1) + flash(5, 5) +                             //
    pen(3) + circ(500, 500, 900) +                     // centre inside, circle reaching out
    poly({-5, 5, 10, 10, 20, 5}) +                     // first entry outside
    arcp(30, 40, 0, 0, 1, 1) +                         //
    pen(2) + text(100, 100, std::string("AB\0\x55", 4)) +  // padding byte 0x55
    pen(0) + flash(1, 1) + pen(4) + flash(1, 1) + pen(17) + flash(1, 1) +  //
    pen(16) + rect(3, 4, 900, 900) + poly({1000, 1000, 0, 0});              // bounds included

TEST(Passes, CountTheRecordsOfNamedPensInsideTheWindowAndWhyOthersAreLeftOut) {
  const Read r = count_all(kHead + kRecords);
  ASSERT_EQ(r.error, std::nullopt);
  const auto& s = r.counting.stats;
  EXPECT_EQ(s[1].primitive_count, 1u);
  EXPECT_EQ(s[1].run_travel, 7u);  // (5,5): 7.07
  EXPECT_EQ(s[2].primitive_count, 1u);
  EXPECT_EQ(s[2].run_travel, 141u);
  EXPECT_EQ(s[3].primitive_count, 3u);
  EXPECT_EQ(s[3].run_travel, 10u + 693u + 657u);  // to (10,0); (20,0) to (500,500); to (30,40)
  EXPECT_EQ(s[3].last, (Point{30, 40}));
  EXPECT_EQ(s[16].primitive_count, 2u);
  EXPECT_EQ(s[16].run_travel, 5u + 1409u);  // the RECT's first corner (3,4), then (1000,1000)
  for (int p : {0, 4, 5, 15}) EXPECT_EQ(s[static_cast<size_t>(p)].primitive_count, 0u) << p;
  EXPECT_EQ(r.counting.left_out.outside_window, 2u);
  EXPECT_EQ(r.counting.left_out.no_pen, 2u);
  EXPECT_EQ(r.counting.left_out.unnamed_pen, 1u);
  EXPECT_EQ(r.counting.left_out.pen_above_16, 1u);
}

TEST(Passes, StoreOnePenInFileOrderAndWriteItBehindItsOwnPenRecord) {
  const std::string file = kHead + kRecords;
  EXPECT_EQ(stored_and_written(file, 3), pen(3) + line(10, 0, 20, 0) + circ(500, 500, 900) + arcp(30, 40, 0, 0, 1, 1));
  EXPECT_EQ(stored_and_written(file, 2), pen(2) + text(100, 100, std::string("AB\0\x55", 4)));  // padding kept
  EXPECT_EQ(stored_and_written(file, 16), pen(16) + rect(3, 4, 900, 900) + poly({1000, 1000, 0, 0}));
  EXPECT_EQ(stored_and_written(file, 4), pen(4));  // no layer names it: nothing is stored

  Ordering order{{2, 0, 1}, {1, 0, 0}};
  EXPECT_EQ(stored_and_written(file, 3, &order),
            pen(3) + arcp(30, 40, 0, 0, 1, 1) + line(20, 0, 10, 0) + circ(500, 500, 900));  // the LINE reversed
}

TEST(Passes, TravelPointsOfEveryKind) {
  const std::string file = header(-100, -100, 1000, 1000, 1) + layer("A", 1, 0) + pen(1) +
                           line(1, 2, 3, 4, 9, 0x809E) + rect(5, 6, 7, 8) + circ(9, 10, 50) +
                           arcp(11, 12, 100, 100, 0, 0) + flash(13, 14, 1, 0x8095) + text(15, 16, std::string("X\0\0\0", 4)) +
                           poly({17, 18, -50, -50, 900, 900});
  PlotHead head;
  plot::ByteSource in = source(file);
  ASSERT_EQ(read_head(in, head), std::nullopt);
  EXPECT_EQ(head.corner(), (Point{-100, -100}));
  PenRecords pr;
  ASSERT_EQ(store_pass(in, head, 1, pr), std::nullopt);
  ASSERT_EQ(pr.table.size(), 7u);
  EXPECT_TRUE(pr.table[0].line);
  EXPECT_EQ(pr.table[0].start, (Point{1, 2}));
  EXPECT_EQ(pr.table[0].end, (Point{3, 4}));
  const Point single[] = {{5, 6}, {9, 10}, {11, 12}, {13, 14}, {15, 16}, {17, 18}};
  for (std::size_t k = 1; k < 7; ++k) {
    EXPECT_FALSE(pr.table[k].line) << k;
    EXPECT_EQ(pr.table[k].start, single[k - 1]) << k;
    EXPECT_EQ(pr.table[k].end, single[k - 1]) << k;
  }
}

TEST(Passes, ARecordLongerThanAnyBufferIsKeptWhole) {
  const std::string area = std::string(3000, 'A') + std::string(4, '\0');
  const std::string file = header(0, 0, 100, 100, 1) + layer("A", 1, 0) + pen(1) + text(1, 1, area);
  EXPECT_EQ(stored_and_written(file, 1), pen(1) + text(1, 1, area));
}

TEST(Passes, APolyEndsAtItsEndEntryAndNowhereElse) {
  // An empty POLY (its first entry is the end entry, far outside the window) takes nothing after it; an
  // entry (20, 8080h) followed by one with X 0 holds the words 8080h 0 off the entry boundary, which end
  // nothing.
  const std::string empty = w(0x80A3) + w(0) + words({0x8080, 0});
  const std::string odd = poly({10, 10, 20, 0x8080, 0, 30});
  const std::string file = header(0, 0, 100, 100, 1) + layer("A", 1, 0) + pen(1) + empty + flash(5, 5) + odd;
  EXPECT_EQ(count_all(file).counting.left_out.outside_window, 1u);
  EXPECT_EQ(stored_and_written(file, 1), pen(1) + flash(5, 5) + odd);
}

TEST(Passes, RefuseWhatIsNoPlotOrEndsInsideARecord) {
  const std::string one_layer = header(0, 0, 100, 100, 1) + layer("A", 1, 0);
  const std::string foreign = words({0x804F, 4, 0, 0, 100, 100, 7, 8, 1, 9});
  const std::string version5 = words({0x804E, 5, 0, 0, 100, 100, 7, 8, 1, 9});
  // The header's words go to the output as they are read and are checked after the tenth: a refused header
  // stays in the output, the layer table after it does not; a cut file leaves its whole words and entries.
  const struct {
    std::string file;
    std::string message;
    std::string copied;
  } cases[] = {
      {words({0x804F, 4}) + std::string(16, '\0'), "Input file is not PLT-file\n", words({0x804F, 4}) + std::string(16, '\0')},
      {words({0x804E, 5}) + std::string(16, '\0'), "Illegal vers. ZAVR [1.31, 2.0, 3.0, 4.5]\n",
       words({0x804E, 5}) + std::string(16, '\0')},
      {foreign + layer("A", 1, 0), "Input file is not PLT-file\n", foreign},
      {version5 + layer("A", 1, 0), "Illegal vers. ZAVR [1.31, 2.0, 3.0, 4.5]\n", version5},
      {words({0x804E, 4, 0, 0}), "Input file ends inside its header, after 8 of its 20 bytes\n", words({0x804E, 4, 0, 0})},   // cut inside the header
      {words({0x804E, 4, 0}) + "\x01", "Input file ends inside its header, after 7 of its 20 bytes\n",
       words({0x804E, 4, 0})},  // inside a word
      {words({0x804E, 7}), "Illegal vers. ZAVR [1.31, 2.0, 3.0, 4.5]\n", words({0x804E, 7})},  // cut after the version
      {words({0x804D}), "Input file is not PLT-file\n", words({0x804D})},
      {header(0, 0, 100, 100, 2) + layer("A", 1, 0), "Input file ends inside its layer table, in the entry at byte 28\n",
       header(0, 0, 100, 100, 2) + layer("A", 1, 0)},  // one entry short
      {header(0, 0, 100, 100, 2) + layer("A", 1, 0) + "BOT", "Input file ends inside its layer table, in the entry at byte 28\n",
       header(0, 0, 100, 100, 2) + layer("A", 1, 0)},  // cut inside the second entry
      {one_layer + pen(1) + line(1, 1, 2, 2).substr(0, 7), "Input file ends inside the record TIP[X80a8] at byte 32\n",
       one_layer},
      {one_layer + text(1, 1, "ABCD"), "Input file ends inside the record TIP[X80a2] at byte 28\n", one_layer},  // no NUL
      {one_layer + "\xA9", "Input file ends inside the record TIP[Xa9] at byte 28\n", one_layer},
      {one_layer + pen(1) + w(0x1234) + w(0), "Данный тип в программе неопределен TIP[X1234]\n"_cp866, one_layer},
  };
  for (const auto& c : cases) {
    const Read r = count_all(c.file);
    EXPECT_EQ(r.error, c.message) << dos::cp866_to_utf8(c.message);
    EXPECT_EQ(r.copied, c.copied) << dos::cp866_to_utf8(c.message);
  }
}

TEST(Passes, APenStopsAtItsLimit) {
  const std::string file = header(0, 0, 100, 100, 1) + layer("A", 5, 0) + pen(5) + flash(1, 1) + flash(2, 2) + flash(3, 3);
  EXPECT_EQ(count_all(file, 3).error, std::nullopt);
  EXPECT_EQ(count_all(file, 2).error, "Карандаш [5]. Превышено максимальное число примитивов.\n"_cp866);
}

}  // namespace
}  // namespace ktsort
