// Hand-written Gerber and Excellon files and the plot records they give, worked out by hand: at 10
// micrometres a DBU (100 DBU a millimetre), with a frame of two 0.2 mm flashes at (-10, -10) and (10, 10) mm
// that puts DBU (0, 0) at the files' origin (their pads are entry 1, or entry 11 after the ten fill masks
// that a board with a POLY or clear polarity needs). The made slide numbers its entries holes first, then the square
// fill masks (1, 2, 4, ... 512 DBU when a POLY is made), the pads (round before square, smaller first), then
// the line widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gerberin/board.h"
#include "gerberin/gerberin.h"
#include "plot/plot.h"

namespace {

using gerberin::Error;
using gerberin::Input;

// The 3.3 format without a decimal point reads 1000 as 1 mm, which is 100 DBU in the expected
// records, so X-5000 becomes -500. D10 is the frame's pad, 0.2 mm or 20 DBU across; the cases
// define their own apertures from D11 up.
constexpr const char* kHead = "%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,0.2*%\n";
// The flashes lie opposite each other about the origin, so the middle of the board stays at (0, 0)
// while a case draws nothing beyond them. The second one also leaves the current point at (10, 10)
// mm, from which the case with incremental coordinates counts.
constexpr const char* kFrame = "D10*\nX-10000Y-10000D03*\nX10000Y10000D03*\n";

// Expected records go through plot::write_record, so that the tests compare bytes, order included.
// The flush comes before the return, so that no byte still held by the sink is left out of the
// vector.
std::vector<uint8_t> records_of(const std::vector<plot::Record>& rs) {
  std::vector<uint8_t> out;
  plot::ByteSink sink(out);
  for (const plot::Record& r : rs) EXPECT_TRUE(plot::write_record(sink, r));
  sink.flush();
  return out;
}

// What a test looks at after an import: the importer's own result in board, and the header, layers
// and record bytes read back from the plot it made.
struct Imported {
  gerberin::Imported board;
  std::vector<plot::PltLayer> layers;
  plot::PltHeader header;
  std::vector<uint8_t> records;  // the record stream
};

// Takes the texts along the whole path: the reader is picked by is_excellon from the content, not
// from the file name, then import_board joins the files, and a plot::Reader reads the bytes that
// come out. A file that cannot be read fails the test but does not stop it; it is left out of the
// inputs.
Imported import(const std::vector<std::pair<std::string, std::string>>& files, gerberin::Options options = {}) {
  // Ten micrometres a DBU hold unless the test gives a unit. Without this the importer would
  // choose one from the size of the board and the expected numbers would change with it.
  if (!options.unit) options.unit = 10.0;
  std::vector<Input> inputs;
  for (const auto& [name, text] : files) {
    Error e;
    if (gerberin::is_excellon(text)) {
      std::optional<gerberin::Drill> d = gerberin::read_excellon(text, &e);
      EXPECT_TRUE(d) << name << ":" << e.line << ": " << e.reason;
      if (d) inputs.push_back({name, *d});
    } else {
      std::optional<gerberin::Image> img = gerberin::read_gerber(text, &e);
      EXPECT_TRUE(img) << name << ":" << e.line << ": " << e.reason;
      if (img) inputs.push_back({name, *img});
    }
  }
  std::string error;
  std::optional<gerberin::Imported> b = gerberin::import_board(inputs, options, &error);
  EXPECT_TRUE(b) << error;
  Imported out;
  // EXPECT_TRUE does not leave the function, so a refused import has to return here, with an empty
  // result, before b is dereferenced.
  if (!b) return out;
  out.board = *b;
  plot::ByteSource src({b->plot.data(), b->plot.size()});
  plot::Reader reader(src);
  EXPECT_TRUE(reader.read_header(out.header, out.layers).ok());
  // The records begin after the fixed header and one table entry for each layer, so a plot of two
  // layers starts them 2 * kLayerSize later. The layers must have been read before this is worked
  // out.
  const size_t start = plot::kHeaderSize + plot::kLayerSize * out.layers.size();
  out.records.assign(b->plot.begin() + long(start), b->plot.end());
  return out;
}

// The records of one Gerber file with the frame: its pen, the frame's flashes of entry `frame`, then `body`.
std::vector<uint8_t> expected(int frame, std::vector<plot::Record> body) {
  // One Gerber file makes one layer, hence the single pen record, number 1, ahead of the frame.
  std::vector<plot::Record> rs{plot::make_pen(1), plot::make_flash(uint8_t(frame), -1000, -1000),
                               plot::make_flash(uint8_t(frame), 1000, 1000)};
  rs.insert(rs.end(), body.begin(), body.end());
  return records_of(rs);
}

// One Gerber file and the records wanted from it. The text is joined as head, apertures, frame,
// statements and M02, so the statements start with D10 still selected. The apertures stand last
// with an empty default, so that a case without any can leave them out.
struct Case {
  const char* what;
  std::string statements;  // after the head and the frame
  int frame;               // the slide entry of the frame's pads
  std::vector<plot::Record> records;
  std::string apertures = "";  // definitions after the head
};

// The records are compared as bytes, so the first corner and the direction matter as much as the
// shape: the same rectangle begun at another corner would not be equal.
plot::Record square(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  // Clockwise from the lower left corner.
  return plot::PolyBuilder().vertex(x0, y0).vertex(x0, y1).vertex(x1, y1).vertex(x1, y0).finish();
}

// A case that is plotted with flashes and lines alone has its frame at entry 1, and its own first
// pad follows as entry 2. Once a POLY or clear polarity brings in the fill masks, the frame's pad
// moves to entry 11.
TEST(GerberRecords, EachCommandGivesItsRecords) {
  // The counter-clockwise arc starts at (5, 0) mm with I-5000, so its centre is (0, 0) and in DBU
  // it runs from (500, 0) to (0, 500). The clockwise arc covers the same quarter the other way;
  // with its ends exchanged it gives the same record. In the turned block the stroke to (2, 0) mm
  // becomes one to (0, 2) and is then moved by 1 mm, giving (100, 0) to (100, 200).
  const Case cases[] = {
      {"a stroke of a circle", "D11*\nX-5000Y0D02*\nX5000Y2000D01*\n", 1, {plot::make_line(25, -500, 0, 500, 200)},
       "%ADD11C,0.25*%\n"},
      {"coordinates kept from the statement before, D01 left out", "D11*\nX-5000Y0D02*\nX5000D01*\nY2000*\n", 1,
       {plot::make_line(25, -500, 0, 500, 0), plot::make_line(25, 500, 0, 500, 200)}, "%ADD11C,0.25*%\n"},
      {"the aperture chosen with the old G54", "G54D11*\nX0Y0D02*\nX1000Y0D01*\n", 1, {plot::make_line(25, 0, 0, 100, 0)},
       "%ADD11C,0.25*%\n"},
      {"a flash of a rectangle", "D11*\nX2000Y3000D03*\n", 1, {plot::make_flash(2, 200, 300)}, "%ADD11R,1.0X0.5*%\n"},
      {"a rectangle turned a quarter is the other one", "%LR90*%\nD11*\nX2000Y3000D03*\n", 1,
       {plot::make_flash(2, 200, 300)}, "%ADD11R,0.5X1.0*%\n"},
      {"a counter-clockwise arc", "D11*\nG75*\nX5000Y0D02*\nG03X0Y5000I-5000J0D01*\n", 1,
       {plot::make_arcp(25, 0, 0, 500, 0, 0, 500)}, "%ADD11C,0.25*%\n"},
      {"a clockwise arc runs from its end", "D11*\nG75*\nX0Y5000D02*\nG02X5000Y0I0J-5000D01*\n", 1,
       {plot::make_arcp(25, 0, 0, 500, 0, 0, 500)}, "%ADD11C,0.25*%\n"},
      {"a single-quadrant arc finds its centre", "D11*\nG74*\nX5000Y0D02*\nG03X0Y5000I5000J0D01*\n", 1,
       {plot::make_arcp(25, 0, 0, 500, 0, 0, 500)}, "%ADD11C,0.25*%\n"},
      {"a whole circle", "D11*\nG75*\nX5000Y0D02*\nG03X5000Y0I-5000J0D01*\n", 1, {plot::make_circ(25, 0, 0, 500)},
       "%ADD11C,0.25*%\n"},
      {"a region", "G36*\nX0Y0D02*\nG01X2000Y0D01*\nX2000Y1000D01*\nX0Y1000D01*\nX0Y0D01*\nG37*\n", 11,
       {square(0, 0, 200, 100)}},
      {"a region left open is closed", "G36*\nX0Y0D02*\nG01X2000Y0D01*\nX2000Y1000D01*\nX0Y1000D01*\nG37*\n", 11,
       {square(0, 0, 200, 100)}},
      // A bump of 8 micrometres on the top edge rounds to a spike of one DBU, which KTPHOTO's fill would meet
      // with a band one DBU high and spans of no width: it is left out.
      {"a one-DBU spike is smoothed away",
       "G36*\nX0Y0D02*\nG01X2000Y0D01*\nX2000Y1000D01*\nX1010Y1000D01*\nX1006Y1008D01*\nX1000Y1000D01*\n"
       "X0Y1000D01*\nX0Y0D01*\nG37*\n",
       11, {square(0, 0, 200, 100)}},
      {"a clear flash cuts a hole into a region",
       "G36*\nX0Y0D02*\nG01X4000Y0D01*\nX4000Y4000D01*\nX0Y4000D01*\nG37*\n%LPC*%\nD11*\nX2000Y2000D03*\n", 11,
       {plot::PolyBuilder()
            .vertex(0, 0).vertex(0, 400).vertex(400, 400).vertex(400, 0)
            .contour_break().vertex(150, 150).vertex(150, 250).vertex(250, 250).vertex(250, 150)
            .finish()},
       "%ADD11R,1X1*%\n"},
      {"a clear flash beside the dark leaves it a stroke", "D12*\nX0Y0D02*\nX1000Y0D01*\n%LPC*%\nD11*\nX5000Y5000D03*\n", 11,
       {plot::make_line(25, 0, 0, 100, 0)}, "%ADD11R,1X1*%\n%ADD12C,0.25*%\n"},
      {"a stroke of a rectangle is its swept outline", "D11*\nX0Y0D02*\nX2000Y0D01*\n", 11,
       {square(-50, -50, 250, 50)}, "%ADD11R,1X1*%\n"},
      {"step and repeat", "%SRX2Y1I3.0J0*%\nD11*\nX1000Y0D03*\n%SR*%\n", 1,
       {plot::make_flash(2, 100, 0), plot::make_flash(2, 400, 0)}, "%ADD11C,0.5*%\n"},
      {"a block flashed twice", "D12*\nX1000Y0D03*\nX2000Y500D03*\n", 1,
       {plot::make_flash(2, 100, 0), plot::make_flash(2, 200, 50)}, "%ADD11C,0.5*%\n%ABD12*%\nD11*\nX0Y0D03*\n%AB*%\n"},
      {"a block turned a quarter and mirrored with it",
       "%LR90*%\nD12*\nX1000Y0D03*\n%LMX*%\n%LR0*%\nX5000Y0D03*\n%LMN*%\n", 1,
       {plot::make_line(25, 100, 0, 100, 200), plot::make_flash(3, 100, 200), plot::make_line(25, 500, 0, 300, 0),
        plot::make_flash(2, 300, 0)},
       "%ADD11C,0.25*%\n%ADD13R,0.5X1*%\n%ABD12*%\nD11*\nX0Y0D02*\nX2000Y0D01*\nD13*\nX2000Y0D03*\n%AB*%\n"},
      {"incremental coordinates from the last flash of the frame", "G91*\nD11*\nX-9000Y-9000D03*\nX1000Y0D03*\nG90*\n", 1,
       {plot::make_flash(2, 100, 100), plot::make_flash(2, 200, 100)}, "%ADD11C,0.5*%\n"},
      {"the deprecated commands at their defaults", "%IPPOS*%\n%ASAXBY*%\n%OFA0B0*%\n%SFA1B1*%\n%INBOARD*%\nD11*\nX1000Y0D03*\n", 1,
       {plot::make_flash(2, 100, 0)}, "%ADD11C,0.5*%\n"},
      {"X2 attributes are read and left", "%TA.AperFunction,SMDPad*%\n%TO.N,GND*%\nD11*\nX1000Y0D03*\n%TD*%\n", 1,
       {plot::make_flash(2, 100, 0)}, "%ADD11C,0.5*%\n"},
  };
  for (const Case& c : cases) {
    // All cases run in one test, so this trace is what tells which of them a failed comparison
    // belongs to.
    SCOPED_TRACE(c.what);
    // M02 is added here because the reader refuses a file that ends without it.
    const std::string text = std::string(kHead) + c.apertures + kFrame + c.statements + "M02*\n";
    EXPECT_EQ(import({{"board.gbr", text}}).records, expected(c.frame, c.records));
  }
}

TEST(GerberRecords, AStrokeTooWideForALineIsAPolygon) {
  // 3 mm at 10 micrometres is 300 DBU, past the width byte: the dot's outline, a POLY after the frame.
  const std::string text = std::string(kHead) + "%ADD11C,3*%\n" + kFrame + "D11*\nX0Y0D02*\nX0Y0D01*\nM02*\n";
  const Imported got = import({{"w.gbr", text}});
  // A pen record takes 4 bytes and a flash 8, so the frame ends at byte 20.
  const size_t after_frame = 4 + 2 * 8;
  // This is an assertion, not an expectation, because the next line reads the two bytes of the
  // type word.
  ASSERT_GT(got.records.size(), after_frame + 2);
  // The type is stored low byte first. The kind of record is all that is checked; the vertices of
  // the round outline are not compared.
  EXPECT_EQ(got.records[after_frame] | got.records[after_frame + 1] << 8, plot::kTypePoly);
}

TEST(GerberRecords, FormatsAndUnits) {
  struct Format {
    const char* head;
    const char* frame_and_flash;  // the frame at +-10 mm and a flash at (1, 2) mm
  };
  // With trailing zeros left out the digits fill the 2.3 format from the left: X1 is 10.000 mm and
  // X01 is 1.000 mm. In the last file G71 comes after %MOIN and wins, so X1000 is 1 mm and not 1
  // inch.
  const Format formats[] = {
      {"%FSLAX24Y24*%\n%MOIN*%\n", "X-3937Y-3937D03*\nX3937Y3937D03*\nX394Y787D03*\n"},  // 0.0001 inch
      {"%FSTAX23Y23*%\n%MOMM*%\n", "X-1Y-1D03*\nX1Y1D03*\nX01Y02D03*\n"},  // trailing zeros left out
      {"%FSLAX33Y33*%\nG70*\n", "X-394Y-394D03*\nX394Y394D03*\nX39Y79D03*\n"},  // the old inch statement
      {"%FSLAX33Y33*%\n%MOIN*%\nG71*\n", "X-10000Y-10000D03*\nX10000Y10000D03*\nX1000Y2000D03*\n"},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.head);
    // The pad measures 0.2 of the file's own unit, so it is larger in the inch files. For this
    // reason the place of the last flash is checked and not the whole record stream.
    const std::string text = std::string(f.head) + "%ADD10C,0.2*%\nD10*\n" + f.frame_and_flash + "M02*\n";
    const Imported got = import({{"a.gbr", text}});
    // One pen and three flashes make 28 bytes, which the reads of the last flash use up to the
    // end.
    ASSERT_GE(got.records.size(), 4u + 3 * 8);
    // The last flash, rounded to the DBU.
    const auto word = [&](size_t at) { return int16_t(got.records[at] | got.records[at + 1] << 8); };
    const size_t last = 4 + 2 * 8;
    // The position words lie 4 and 6 bytes into the flash. X394 at 0.0001 inch is 1.00076 mm, or
    // 100 DBU, but X39 at 0.001 inch is 0.9906 mm, or 99 DBU, hence the tolerance of one.
    EXPECT_NEAR(word(last + 4), 100, 1);
    EXPECT_NEAR(word(last + 6), 200, 1);
  }
}

TEST(GerberRecords, MacroPrimitivesBecomeTheirOutlines) {
  // In the case with expressions $1 is 2 and $2 is 3, so $3 becomes 4 and the height (3+1)/2x-1x-1
  // becomes 2: a box of 4 by 2 mm, or 200 and 100 DBU to either side. The polygon of 2 mm turned
  // by 45 degrees has its corners at 0.7071 mm, which rounds to 71 DBU.
  const Case cases[] = {
      {"21, a centre line, with variables", "D11*\nX0Y0D03*\n", 11, {square(-100, -50, 100, 50)},
       "%AMBOX*0 a box*21,1,$1,$2,0,0,0*%\n%ADD11BOX,2X1*%\n"},
      {"20, a vector line", "D11*\nX0Y0D03*\n", 11, {square(0, -25, 200, 25)}, "%AMVL*20,1,0.5,0,0,2,0,0*%\n%ADD11VL*%\n"},
      {"22, the old lower-left line", "D11*\nX0Y0D03*\n", 11, {square(0, 0, 200, 100)}, "%AMLL*22,1,2,1,0,0,0*%\n%ADD11LL*%\n"},
      {"4, an outline", "D11*\nX0Y0D03*\n", 11,
       {plot::PolyBuilder().vertex(0, 0).vertex(0, 100).vertex(100, 0).finish()},
       "%AMTRI*4,1,3,0,0,1,0,0,1,0,0,0*%\n%ADD11TRI*%\n"},
      {"5, a polygon turned", "D11*\nX0Y0D03*\n", 11,
       {plot::PolyBuilder().vertex(-71, -71).vertex(-71, 71).vertex(71, 71).vertex(71, -71).finish()},
       "%AMSQ*5,1,4,0,0,2,45*%\n%ADD11SQ*%\n"},
      {"expressions: $3=$1x2, ($2+1)/2, unary minus", "D11*\nX0Y0D03*\n", 11, {square(-200, -100, 200, 100)},
       "%AMEX*$3=$1x2*21,1,$3,($2+1)/2x-1x-1,0,0,0*%\n%ADD11EX,2X3*%\n"},
      {"an exposure-off box takes a corner away", "D11*\nX0Y0D03*\n", 11,
       {plot::PolyBuilder().vertex(0, 0).vertex(0, 200).vertex(100, 200).vertex(100, 100).vertex(200, 100).vertex(200, 0).finish()},
       "%AMCUT*21,1,2,2,1,1,0*21,0,1,1,1.5,1.5,0*%\n%ADD11CUT*%\n"},
      {"a rotated centre line", "D11*\nX0Y0D03*\n", 11, {square(-50, -100, 50, 100)}, "%AMROT*21,1,2,1,0,0,90*%\n%ADD11ROT*%\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string(kHead) + c.apertures + kFrame + c.statements + "M02*\n";
    EXPECT_EQ(import({{"m.gbr", text}}).records, expected(c.frame, c.records));
  }
}

TEST(GerberRecords, CircleAndThermalPrimitivesAreRoundOutlines) {
  // A circle of 2 mm less a circle of 1 mm: one contour with one cut-out, every vertex at its radius.
  const std::string text = std::string(kHead) + "%AMRING*1,1,2,0,0*1,0,1,0,0*%\n%ADD11RING*%\n%AMTH*7,0,0,2,1,0.2,0*%\n%ADD12TH*%\n" +
                           kFrame + "D11*\nX0Y0D03*\nD12*\nX5000Y0D03*\nM02*\n";
  // The ring is flashed at the origin first and the thermal at (5, 0) mm after it, so the ring is
  // polygon 0 below and the thermal lies around (500, 0) DBU.
  const Imported got = import({{"c.gbr", text}});
  plot::ByteSource src({got.records.data(), got.records.size()});
  plot::Reader reader(src);
  plot::Record r;
  // Polygons, their contours, and the vertices of a contour, in the order of the record stream.
  // The pen and the frame's flashes are of other kinds and add nothing here.
  std::vector<std::vector<std::vector<std::array<int, 2>>>> polys;
  while (reader.next(r).ok())
    if (r.kind == plot::Kind::Poly) {
      // A polygon starts with one empty contour, because a break in the vertex list opens the next
      // contour and none stands before the first.
      auto& contours = polys.emplace_back(1);
      // A vertex is two 16-bit words, low byte first. The condition asks for all four bytes, so a
      // shorter tail is not read.
      for (size_t i = 0; i + 4 <= r.area.size(); i += 4) {
        const int x = int16_t(r.area[i] | r.area[i + 1] << 8), y = int16_t(r.area[i + 2] | r.area[i + 3] << 8);
        // x was sign-extended into an int, so it is cast back to 16 unsigned bits before it is
        // compared with the markers. What follows the end marker is not taken as vertices.
        if (uint16_t(x) == plot::kPolyEnd) break;
        if (uint16_t(x) == plot::kContourBreak) contours.emplace_back();
        else contours.back().push_back({x, y});
      }
    }
  ASSERT_EQ(polys.size(), 5u);  // the ring, and the thermal's four quarters
  ASSERT_EQ(polys[0].size(), 2u);
  // Contour 0 is the circle of 2 mm, 100 DBU in radius, and contour 1 the cut-out of 1 mm, 50 DBU
  // in radius. The 1.5 DBU allow for vertices rounded to whole DBU.
  for (size_t k = 0; k < 2; ++k)
    for (const auto& v : polys[0][k]) EXPECT_NEAR(std::hypot(v[0], v[1]), k == 0 ? 100 : 50, 1.5);
  // The thermal is 2 mm outside and 1 mm inside with a gap of 0.2 mm, so its quarters lie between
  // the radii 50 and 100 and stay half the gap, 10 DBU, away from both axes. The limits below are
  // a little wider to allow for rounding.
  for (size_t q = 1; q < 5; ++q) {
    ASSERT_EQ(polys[q].size(), 1u);
    for (const auto& v : polys[q][0]) {
      // hypot gives the distance itself, so r2 is compared with radii and not with their squares.
      const double r2 = std::hypot(v[0] - 500, v[1]);
      EXPECT_TRUE(r2 >= 49 && r2 <= 101.5) << v[0] << "," << v[1];
      EXPECT_TRUE(std::abs(v[0] - 500) >= 9 && std::abs(v[1]) >= 9) << "in the gap: " << v[0] << "," << v[1];
    }
  }
}

TEST(Slide, PadsThatFindNoRoomAreDrawnAsOutlines) {
  // 80 pads of 10 to 89 DBU: ten fill masks (1 to 512 DBU) and the pads of 10 to 71 DBU fill the 72 entries.
  std::string text = kHead;
  // D11 is 0.10 mm and D90 is 0.89 mm, so the size in DBU is the D number less one.
  for (int d = 0; d < 80; ++d) text += "%ADD" + std::to_string(11 + d) + "C,0." + std::to_string(10 + d) + "*%\n";
  // The frame's D10 is round and 20 DBU across, the same as D21, so the two share an entry and the
  // count of pads on the slide is not changed.
  text += kFrame;
  for (int d = 0; d < 80; ++d) text += "D" + std::to_string(11 + d) + "*\nX0Y0D03*\n";
  const Imported got = import({{"p.gbr", text + "M02*\n"}});
  // The array counts from 0 and the report from 1: index 9 holds the last fill mask, index 10 the
  // smallest pad, and index 71 is the one reported as aperture 72.
  EXPECT_EQ(got.board.slide[9].size_x, 512);
  EXPECT_EQ(got.board.slide[10].size_x, 10);
  EXPECT_EQ(got.board.slide[71].size_x, 71);
  const auto has = [&](const std::string& line) {
    return std::find(got.board.report.begin(), got.board.report.end(), line) != got.board.report.end();
  };
  EXPECT_TRUE(has("the slide has no room for the round pad 72x72 DBU"));
  EXPECT_TRUE(has("the slide has no room for the round pad 89x89 DBU"));
  EXPECT_TRUE(has("p.gbr D72 round 71x71 DBU: aperture 72 71x71 DBU, error +0 x +0 DBU (+0.0000 x +0.0000 mm)"));
  EXPECT_TRUE(has("p.gbr D73 round 72x72 DBU: the slide has no round pad of that size; drawn as its outline (POLY)"));
  // The frame's 2 flashes and the 80 pads make 82 records, with the pen not counted. The sizes
  // from 72 to 89 DBU are the 18 drawn as POLY.
  EXPECT_TRUE(has("layer P (pen 1) from p.gbr: 82 records, 18 of them POLY"));
}

TEST(ExcellonRecords, HolesAndSlotsOnTheDrillLayer) {
  const std::string gerber = std::string(kHead) + kFrame + "M02*\n";
  // The three files describe the same work: a hole at (1, 2) mm, a G85 slot from (3, 2) to (5, 2),
  // and a routed slot from (1, 1) to (2, 1) that is cut because M15 lowers the tool before G01. In
  // the inch file 000394 is 0.0394 inch or 1.0008 mm, which rounds to 100 DBU.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"decimal millimetres", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y2.0\nX3.0Y2.0G85X5.0Y2.0\nG00X1.0Y1.0\nM15\nG01X2.0Y1.0\nM16\nM30\n"},
      {"trailing zeros kept", "M48\nMETRIC,TZ\nT01C0.800\n%\nT01\nX1000Y2000\nX3000Y2000G85X5000Y2000\nG00X1000Y1000\nM15\nG01X2000Y1000\nM16\nM30\n"},
      {"leading zeros kept, inches", "; a comment\nM48\nINCH,LZ\nT1C0.0315\n%\nT1\nX000394Y000787\nX001181Y000787G85X001969Y000787\n"
                                     "G00X000394Y000394\nM15\nG01X000787Y000394\nM16\nM30\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Gerber file brings the frame, without which the holes alone would set the extent of the
    // board and so the place of its origin.
    const Imported got = import({{"top.gbr", gerber}, {"board.drl", c.text}});
    ASSERT_EQ(got.layers.size(), 2u);
    EXPECT_EQ(got.layers[1].name_string(), "DRILL");
    // Entry 1 the drill of 80 DBU, entry 2 the frame's pad.
    EXPECT_EQ(got.records, records_of({plot::make_pen(1), plot::make_flash(2, -1000, -1000), plot::make_flash(2, 1000, 1000),
                                       plot::make_pen(2), plot::make_flash(1, 100, 200), plot::make_line(80, 300, 200, 500, 200),
                                       plot::make_line(80, 100, 100, 200, 100)}));
  }
}

TEST(Layers, NamesAndOrderFromTheFileFunction) {
  // A null function writes no attribute, and the layer's name then has to come from the file name:
  // outline-of gives OUTOF.
  const auto file = [](const char* function) {
    return (function ? std::string("%TF.FileFunction,") + function + "*%\n" : std::string()) + kHead + kFrame + "M02*\n";
  };
  // The files are given out of order. The copper comes first by its L number, then the mask, the
  // legends, the profile, the other file and last the one without an attribute. Pens are numbered
  // in that final order, and the second top legend gets a 2 after its name.
  const Imported got = import({{"x/legend.gbr", file("Legend,Top")},
                               {"x/b.gbr", file("Copper,L2,Bot,Signal")},
                               {"x/t.gbr", file("Copper,L1,Top,Signal")},
                               {"x/mask.gbr", file("Soldermask,Bot")},
                               {"x/outline-of.gbr", file(nullptr)},
                               {"x/edge.gbr", file("Profile,NP")},
                               {"x/in.gbr", file("Copper,L3,Inr")},
                               {"x/n.gbr", file("Other,Notes")},
                               {"x/copy.gbr", file("Legend,Top")}});
  std::vector<std::string> names;
  for (const plot::PltLayer& l : got.layers) names.push_back(l.name_string() + "/" + std::to_string(l.pen));
  EXPECT_EQ(names, (std::vector<std::string>{"TOP/1", "BOTTOM/2", "INNER3/3", "MASKB/4", "SILKT/5", "SILKT2/6", "EDGE/7",
                                             "NOTES/8", "OUTOF/9"}));
}

TEST(Layers, NamesFromFileNamesAndNamesThatRecur) {
  const std::string plain = std::string(kHead) + kFrame + "M02*\n";
  const auto names_of = [](const Imported& got) {
    std::vector<std::string> names;
    for (const plot::PltLayer& l : got.layers) names.push_back(l.name_string());
    return names;
  };
  // What all the names begin with is left out; a long name takes three letters of its first two words.
  EXPECT_EQ(names_of(import({{"gbr/board-F_Cu.gbr", plain}, {"gbr/board-B_Cu.gbr", plain}})),
            (std::vector<std::string>{"F_CU", "B_CU"}));
  // The common start v. is dropped. Then top and copper give TOPCOP, bottom and mask give BOTMAS,
  // and the words after them play no part.
  EXPECT_EQ(names_of(import({{"v.top.copper.none.3.gbr", plain}, {"v.bottom.mask.none.9.gbr", plain}})),
            (std::vector<std::string>{"TOPCOP", "BOTMAS"}));
  // Twelve layers of one name.
  std::vector<std::pair<std::string, std::string>> files;
  // All twelve files ask for the name SILKT. From the tenth on the number needs two digits, and
  // the last letter gives way to it so that the name stays at six characters.
  for (int i = 0; i < 12; ++i) files.push_back({"s" + std::to_string(i) + ".gbr", "%TF.FileFunction,Legend,Top*%\n" + plain});
  EXPECT_EQ(names_of(import(files)), (std::vector<std::string>{"SILKT", "SILKT2", "SILKT3", "SILKT4", "SILKT5", "SILKT6",
                                                               "SILKT7", "SILKT8", "SILKT9", "SILK10", "SILK11", "SILK12"}));
}

TEST(GerberErrors, TheLineAndTheReason) {
  const struct {
    std::string text;
    int line;
    std::string reason;
  } cases[] = {
      {"%FSLAX33Y33*%\n%MOMM*%\nD11*\nM02*\n", 3, "the aperture D11 is not defined"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%AMZ*$2=1/$1*%\n%ADD11Z,0*%\nM02*\n", 4, "the aperture D11 of macro Z: a division by zero"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%ADD11Y*%\n", 3, "the aperture macro Y is not defined"},
      {"%FSLAX33Y33*%\n%MOMM*%\nG36*\nX0Y0D02*\nX1Y1D01*\nM02*\n", 6, "a region (G36) is not closed by G37"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX99999999999Y0D03*\nM02*\n", 5, "a coordinate beyond 32 bits"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\n", 6, "the file ends without M02"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D0", 5, "the file ends inside a statement"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,1", 3, "the file ends inside an extended command (%)"},
      {"X0Y0D02*\n", 1, "a coordinate before the format statement (%FS)"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%ADD10R,1X1*%\nD10*\nG75*\nX0Y0D02*\nG03X1000Y0I500J0D01*\nM02*\n", 7,
       "an arc drawn with an aperture that is not a circle"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%OFA1B0*%\nM02*\n", 3, "%OFA1B0: only the default offset 0 is read"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%IPNEG*%\nM02*\n", 3, "a negative image (%IPNEG) cannot be plotted"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%AMQ*6,0,0,1,0.1,0.1,2,0.01,1,0*%\nM02*\n", 3,
       "the aperture macro Q: the primitive 6 is not one that is read"},
      {"%FSLAX33Y33*%\n%MOMM*%\n%AMQ*21,1,1,1,0*%\n%ADD11Q*%\nM02*\n", 4,
       "the aperture D11 of macro Q: primitive 21: 3 modifiers where 5 belong"},
      {"%FSLAX33Y33*%\n%MOMM*%\nG36*\n%ADD10C,1*%\nD10*\nX0Y0D03*\n", 6, "a flash (D03) inside a region"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets a new Error, so that a line or reason left by the case before cannot satisfy
    // this one.
    Error e;
    EXPECT_FALSE(gerberin::read_gerber(c.text, &e));
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.reason, c.reason);
  }
}

TEST(ExcellonErrors, TheLineAndTheReason) {
  const struct {
    std::string text;
    int line;
    std::string reason;
  } cases[] = {
      {"M48\nMETRIC\nT1C0.8\n%\nT2\nX1Y1\nM30\n", 5, "the tool T2 is not defined"},
      {"M48\nMETRIC\n%\nX1.0Y1.0\nM30\n", 4, "a hole before any tool is selected"},
      {"M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\n", 6, "the file ends without M30"},
      {"M48\nMETRIC\nT1C0.8\n%\nT1\nX99999999999Y1\nM30\n", 6, "a coordinate beyond 32 bits"},
      {"M48\nMETRIC\nT1C0.8\n%\nT1\nQ12\nM30\n", 6, "an unknown statement Q12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Error e;
    EXPECT_FALSE(gerberin::read_excellon(c.text, &e));
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.reason, c.reason);
  }
}

TEST(Units, TheFinestUnitThatFitsAndTheRefusal) {
  // 200 x 20 mm: 200000 micrometres over 59996 DBU is 3.3336, so 3.34.
  const std::string wide = std::string("%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX-99900Y0D03*\nX99900Y20000D03*\nM02*\n");
  std::vector<Input> inputs;
  Error e;
  inputs.push_back({"w.gbr", *gerberin::read_gerber(wide, &e)});
  std::string error;
  // Empty options leave the choice of the unit to the importer. The pads reach 0.1 mm beyond their
  // centres, which makes the width exactly 200 mm.
  const std::optional<gerberin::Imported> b = gerberin::import_board(inputs, {}, &error);
  ASSERT_TRUE(b) << error;
  EXPECT_DOUBLE_EQ(b->unit, 3.34);
  // Not finer than the files' resolution (a micrometre in the 3.3 format).
  const std::string small = std::string("%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX0Y0D03*\nX1000Y1000D03*\nM02*\n");
  inputs.assign(1, {"s.gbr", *gerberin::read_gerber(small, &e)});
  // The board is 1.2 mm square, so its size alone would allow a unit of about 0.02 micrometres;
  // the resolution is what holds it at 1.0.
  EXPECT_DOUBLE_EQ(gerberin::import_board(inputs, {}, &error)->unit, 1.0);

  inputs.assign(1, {"w.gbr", *gerberin::read_gerber(wide, &e)});
  gerberin::Options options;
  // At 2.5 micrometres 59996 DBU are 149.990 mm, short of the 200 mm needed, and a unit that was
  // given is refused rather than made coarser. The slot limit comes from the width byte: 255 * 2.5
  // is 637.5 micrometres.
  options.unit = 2.5;
  EXPECT_FALSE(gerberin::import_board(inputs, options, &error));
  EXPECT_EQ(error, "the board is 200.000 x 20.200 mm (slots up to 0.000 mm); at 2.5 micrometres a DBU the largest is "
                   "149.990 x 149.990 mm (slots up to 0.637 mm)");
}

TEST(Slide, AperturesMatchTheGivenSlide) {
  ktphoto::Slide slide;
  // Each row holds the aperture number, the size in DBU used for both directions, and the shape.
  const int16_t pads[][3] = {{1, 10, ktphoto::kRound}, {2, 20, ktphoto::kRound}, {3, 30, ktphoto::kRound}, {4, 50, ktphoto::kSquare}};
  for (int i = 0; i < 4; ++i) {
    slide[i].number = pads[i][0];
    slide[i].size_x = slide[i].size_y = pads[i][1];
    slide[i].shape = pads[i][2];
    slide[i].kind = ktphoto::kPad;
  }
  // The line width is number 9 but stands at index 4. The report names an aperture by its number,
  // which need not follow from its place.
  slide[4] = {9, 25, 25, ktphoto::kRound, ktphoto::kLine};
  gerberin::Options options;
  options.slide = slide;
  const std::string text = std::string(kHead) + "%ADD11C,0.22*%\n%ADD12R,0.4X0.6*%\n%ADD13O,1X2*%\n%ADD14C,0.24*%\n" + kFrame +
                           "D11*\nX0Y0D03*\nD12*\nX1000Y0D03*\nD13*\nX2000Y0D03*\nD14*\nX0Y0D02*\nX1000Y0D01*\nM02*\n";
  const Imported got = import({{"p.gbr", text}}, options);
  // An error is the aperture's size less the size wanted. D11 of 22 DBU is 2 away from the pad of
  // 20 and 8 from that of 30, so it takes aperture 2 with -2. D12 of 40x60 takes the square of 50,
  // too large by 10 in x and too small by 10 in y.
  const std::vector<std::string> wanted = {
      "line 24 DBU: aperture 9 25 DBU, error +1 DBU (+0.0100 mm)",
      "p.gbr D10 round 20x20 DBU: aperture 2 20x20 DBU, error +0 x +0 DBU (+0.0000 x +0.0000 mm)",
      "p.gbr D11 round 22x22 DBU: aperture 2 20x20 DBU, error -2 x -2 DBU (-0.0200 x -0.0200 mm)",
      "p.gbr D12 square 40x60 DBU: aperture 4 50x50 DBU, error +10 x -10 DBU (+0.1000 x -0.1000 mm)",
      "p.gbr D13 (no slide shape): drawn as its outline (POLY)",
  };
  // The lines are looked up one by one, so other lines in the report and their order do not
  // matter.
  for (const std::string& w : wanted)
    EXPECT_NE(std::find(got.board.report.begin(), got.board.report.end(), w), got.board.report.end()) << w;
}

}  // namespace
