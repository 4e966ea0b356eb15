/*
 * Reads tapes punched by hand, byte for byte, and compares the events, the header and the error
 * text with what the bytes mean. even(), odd(), kpa() and hex() turn readable text into the code
 * of a machine, zeros() and blanks80() add blank tape, and read() runs the reader with a Collect
 * sink that writes each event as a line. The tests take the families in turn, then the refusals,
 * the model names and the statistics. Byte positions in the expected errors depend on the exact
 * lengths of leaders and records, so a change to a helper moves them.
 */
#include "ktphoto/tape/reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "dos/codepage.h"

namespace tape {
namespace {

using namespace dos::literals;
using Events = std::vector<std::string>;

// Each event as a line; positions are where the head ends up, so a stroke's start is where the event
// before it left the head.
struct Collect : TapeSink {
  // A flash is written without its position and an arc without its aperture, so those have to show
  // in the neighbouring move, stroke or select lines.
  void event(const TapeEvent& e) override {
    const std::string to = std::to_string(e.x) + "," + std::to_string(e.y);
    // A negative light means that the tape gives none, and the line then has no L part.
    const std::string light = e.light >= 0 ? " L" + std::to_string(e.light) : "";
    switch (e.kind) {
      case TapeEvent::select: events.push_back("select " + std::to_string(e.aperture)); break;
      case TapeEvent::move: events.push_back("move " + to); break;
      case TapeEvent::stroke: events.push_back("stroke " + to + " a" + std::to_string(e.aperture) + light); break;
      case TapeEvent::flash: events.push_back("flash a" + std::to_string(e.aperture) + light); break;
      case TapeEvent::arc:
        events.push_back("arc " + to + " about " + std::to_string(e.cx) + "," + std::to_string(e.cy));
        break;
    }
    offsets.push_back(e.offset);
  }
  Events events;
  std::vector<uint64_t> offsets;
};

struct Read {
  ReadResult result;
  Events events;
};

// Default options leave the model and the coordinate mode to the reader; a test passes its own to
// fix them.
Read read(const std::string& tape, ReadOptions options = {}) {
  TapeBytes bytes(tape);
  Collect sink;
  // The sink fills up while the result is being made, so the events can be copied only on the line
  // after.
  Read r{read_tape(bytes, options, sink), {}};
  r.events = sink.events;
  return r;
}

// Punching by hand: bit 7 gives every character even (E-2, E-30) or odd (Минск, Admap) parity.
std::string even(std::string_view text) {
  // Bit 7 is set when the other seven hold an odd number of ones: R is 0x52 with three, so it
  // becomes 0xD2, while 6 is 0x36 with four and stays.
  std::string out;
  for (char c : text) out += static_cast<char>(std::popcount(static_cast<unsigned>(c & 0x7F)) % 2 ? c | 0x80 : c);
  return out;
}
// The opposite choice: T is 0x54 with three ones and stays, the colon is 0x3A with four and
// becomes 0xBA.
std::string odd(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::popcount(static_cast<unsigned>(c & 0x7F)) % 2 ? c : c | 0x80);
  return out;
}
std::string zeros(size_t n) { return std::string(n, '\0'); }
// 0x80 is what a zero character becomes under odd parity, so this is the blank tape of the Минск,
// where zeros() serves the others.
std::string blanks80(size_t n) { return std::string(n, '\x80'); }

// The КПА-1200 five-bit code, from the machine's code table (cp866 text in).
std::string kpa(std::string_view cp866) {
  static const std::map<char, char> code = {
      {'0', 0x0D}, {'1', 0x1D}, {'2', 0x19}, {'3', 0x10}, {'4', 0x0A},  {'5', 0x01},   {'6', 0x15},
      {'7', 0x1C}, {'8', 0x0C}, {'9', 0x03}, {'\r', 0x02}, {'\x99', 0x05}, {'\x98', 0x0B}, {'?', 0x13},
      {')', 0x09}, {'+', 0x11}, {':', 0x0E}, {'\x9D', 0x16}, {'\n', 0x08}, {',', 0x14},   {'-', 0x18}};
  std::string out;
  // at() throws for a character outside the table, so a mistyped tape fails its test instead of
  // being punched wrongly.
  for (char c : cp866) out += code.at(c);
  return out;
}

// "80 80 01" as bytes.
std::string hex(std::string_view text) {
  std::string out;
  // Each byte takes three places, two digits and a space. The last one has no space after it, and
  // the loop still takes it in: for "3E 48" i is 0 and 3.
  for (size_t i = 0; i + 1 < text.size() + 1; i += 3) out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
  return out;
}

// Masks count from 0 on the tape and from 1 in the events, so M02 selects aperture 3. A coordinate
// left out keeps its value, which is why the second move stays at Y 200.
TEST(TapeReader, Emma2PositioningOrFlashIsToldByTheRecordAfterIt) {
  // A stroke (positioning S2, stroke S1, stroke end), then a flash with a new aperture and one in place.
  const Read r = read(
      "R0000M02L05X00100Y00200S23\r\nL07X00300S13\r\nL03S23\r\n"
      "M04L09X01000S23\r\nS23\r\nR6000\r\n");
  ASSERT_EQ(r.result.error, std::nullopt);
  EXPECT_EQ(r.result.model, TapeModel::emma2);
  // The stroke-end record L03S23 yields no event. L05 does not show, as the stroke has the L7 of
  // its own record, while the bare S23 flashes with the L9 set before it.
  EXPECT_EQ(r.events, (Events{"select 3", "move 100,200", "stroke 300,200 a3 L7", "select 5", "move 1000,200",
                              "flash a5 L9", "flash a5 L9"}));
  EXPECT_EQ(r.result.unit_um, 10);
}

// S7 positions without flashing, so its records are clear by themselves, and S2 ends a stroke or
// flashes. The two pairs of numbers in the header are the field and the shift.
TEST(TapeReader, E2ReadsItsHeaderAndPositioningRecords) {
  const std::string tape =
      zeros(30) + even("R5T1") + zeros(1) + even("\r\n\r\n\r\n01000/02000\r\n00010/00020\r\nNO\r\n") + zeros(28) +
      even("R5D1     \r\n") + zeros(1) +
      even("R0004M00L05X00100Y00200S72\r\nL07X00300S12\r\nL03S22\r\nM01X00500S22\r\nR0005M01L02S72\r\nY00300S12\r\nL03S22\r\n") +
      zeros(32) + even("R6000\r\n") + zeros(32);
  const Read r = read(tape);
  ASSERT_EQ(r.result.error, std::nullopt);
  EXPECT_EQ(r.result.model, TapeModel::e2);
  // The second flash record gives no light and keeps the L3 of the stroke end. R0005 repeats M01
  // and so selects aperture 2 again, but without coordinates it makes no move; the last stroke
  // keeps X 500.
  EXPECT_EQ(r.events, (Events{"select 1", "move 100,200", "stroke 300,200 a1 L7", "select 2", "move 500,200",
                              "flash a2 L3", "select 2", "stroke 500,300 a2 L2"}));
  EXPECT_EQ(r.result.header.name, "T1");
  EXPECT_EQ(r.result.header.field_x, 1000);
  EXPECT_EQ(r.result.header.field_y, 2000);
  EXPECT_EQ(r.result.header.shift_x, 10);
  EXPECT_EQ(r.result.header.shift_y, 20);
  // The end record as the machine's documentation punches it.
  EXPECT_EQ(even("R6000\r\n"), "\xD2\x36\x30\x30\x30\x8D\x0A");
}

TEST(TapeReader, E30MotionCodesAreModal) {
  const std::string tape = zeros(15) + even("%\r\nC T1") + zeros(1) +
                           even("\r\n R004 I02 S7 X001000 Y002000\r\n S5 X003000\r\n Y004000\r\n I00 S1 X010000\r\n\r\n") +
                           zeros(32) + even("$\r\n") + zeros(32);
  const Read r = read(tape);
  ASSERT_EQ(r.result.error, std::nullopt);
  EXPECT_EQ(r.result.model, TapeModel::e30);
  // Y004000 comes without a code and is still a stroke under S5. I00 selects aperture 1, S1 moves
  // and flashes, and the empty record after it accounts for the second flash in place.
  EXPECT_EQ(r.events, (Events{"select 3", "move 1000,2000", "stroke 3000,2000 a3", "stroke 3000,4000 a3", "select 1",
                              "move 10000,4000", "flash a1", "flash a1"}));
  EXPECT_EQ(r.result.header.name, "T1");
  EXPECT_EQ(r.result.unit_um, 1);
}

// One drawing in both coordinate modes: a stroke with aperture 3 on the first lens, a flash at its end,
// a half circle about (400, 200) from (500, 200), a flash of aperture 30 (mask 6 of the second lens) and
// the return to the origin.
const Events kKpaDrawing = {"select 3",     "move 100,200",  "stroke 300,200 a3", "flash a3",   "move 500,200",
                            "arc 300,200 about 400,200",      "select 30",         "move 1000,1000",
                            "flash a30",    "move 0,0"};

// Both texts describe kKpaDrawing, so the two modes are held to one list of events and differ only
// in how the numbers are counted.
TEST(TapeReader, KpaAbsoluteAndIncremental) {
  struct Case {
    const char* text;
    bool incremental;
  };
  // In the second text the arc's centre and end count from its start at (500, 200): -100+0 gives
  // (400, 200) and -200 gives X 300. A coordinate left out there is a step of 0, and the move by
  // 700, 800 from (300, 200) reaches (1000, 1000).
  const Case cases[] = {
      {"\rЩ100\n\rЩ3020:100Э200\n\rЩ:300Э200\n\rЩ40\n\rЩ21:500Э200\n\rЩ)400+200:300Э200\n"
       "\rЩ200\n\rЩ6020:1000Э1000\n\rЩ40\n\rЩ20:0Э0\n\r,\n",
       false},
      {"\rЩ100\n\rЩ3020:100Э200\n\rЩ:200\n\rЩ40\n\rЩ21:200\n\rЩ)-100+0:-200\n"
       "\rЩ200\n\rЩ6020:700Э800\n\rЩ40\n\rЩ20:-1000Э-1000\n\r,\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.incremental);
    const Read r = read(zeros(40) + kpa(dos::utf8_to_cp866(c.text)));
    ASSERT_EQ(r.result.error, std::nullopt);
    EXPECT_EQ(r.result.model, TapeModel::kpa1200);
    EXPECT_EQ(r.result.incremental, c.incremental);
    // Mask 6 of the second lens comes out as aperture 30, as it does when that lens starts at mask
    // 25: 25 + 6 - 1.
    EXPECT_EQ(r.events, kKpaDrawing);
  }
}

// The tapes come in pairs with the same events. After (100, 100) a last point of 0,0 is the origin
// only when read as absolute, and one of -100,-100 only when read as a step.
TEST(TapeReader, KpaCoordinateModeFromTheEndOfTheTape) {
  // With the head back at the origin there is no return line: the last point tells.
  struct Case {
    const char* text;
    bool incremental;
    Events events;
  } cases[] = {
      {"\rЩ100\n\rЩ2020:100Э100\n\rЩ40\n\rЩ20:0Э0\n\r,\n", false, {"select 2", "move 100,100", "flash a2", "move 0,0"}},
      {"\rЩ100\n\rЩ2020:100Э100\n\rЩ40\n\rЩ20:-100Э-100\n\r,\n", true,
       {"select 2", "move 100,100", "flash a2", "move 0,0"}},
      {"\rЩ100\n\rЩ2020:100Э100\n\rЩ:0Э0\n\r,\n", false, {"select 2", "move 100,100", "stroke 0,0 a2"}},
      {"\rЩ100\n\rЩ2020:100Э100\n\rЩ:-100Э-100\n\r,\n", true, {"select 2", "move 100,100", "stroke 0,0 a2"}},
      {"\rЩ100\n\rЩ3020:100Э100\n\rЩ:0Э0\n\rЩ2020:0Э0\n\rЩ40\n\r,\n", false,
       {"select 3", "move 100,100", "stroke 0,0 a3", "select 2", "flash a2"}},
      {"\rЩ100\n\rЩ3020:100Э100\n\rЩ:-100Э-100\n\rЩ2000\n\rЩ40\n\r,\n", true,
       {"select 3", "move 100,100", "stroke 0,0 a3", "select 2", "flash a2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Read r = read(zeros(40) + kpa(dos::utf8_to_cp866(c.text)));
    ASSERT_EQ(r.result.error, std::nullopt);
    EXPECT_EQ(r.result.incremental, c.incremental);
    // In the last pair the aperture changes in place. The absolute tape repeats 0,0 in that
    // record, yet no move is expected, since a motion of zero length is not reported.
    EXPECT_EQ(r.events, c.events);
  }
}

TEST(TapeReader, KpaCirclesAndTheSecondLensSplit) {
  // A circle of radius 500 about (1000, 1000) in absolute mode ends where it starts; with the second lens
  // starting at mask 10, mask 2 of the second lens is aperture 11.
  const std::string text = "\rЩ200\n\rЩ2021:1500Э1000\n\rЩ)1000+1000:1500Э1000\n\rЩ20:0Э0\n\r,\n";
  ReadOptions options;
  // The aperture is the first mask plus the mask on the tape less one: 10 + 2 - 1 = 11.
  options.second_lens_first_mask = 10;
  const Read r = read(zeros(40) + kpa(dos::utf8_to_cp866(text)), options);
  ASSERT_EQ(r.result.error, std::nullopt);
  // The arc ends at its own start and must still be reported, as a full turn, rather than dropped
  // like a motion of zero length.
  EXPECT_EQ(r.events, (Events{"select 11", "move 1500,1000", "arc 1500,1000 about 1000,1000", "move 0,0"}));
}

TEST(TapeReader, KpaLetteredHeaderGivesTheTapeName) {
  // "A1" and "L M" in the machine's letters (gap column, then the letter's columns), each line followed by
  // ten blank columns, then the leader.
  const std::string a = hex("00 3E 48 88 88 FE"), one = hex("00 00 20 40 FE"), l = hex("00 FE 02 06"),
                    space = hex("00 00 00 00 00"), m = hex("00 FE 40 20 10 20 40 FE");
  const std::string header = a + one + zeros(10) + l + space + m + zeros(10);
  const Read r = read(header + zeros(40) + kpa(dos::utf8_to_cp866("\rЩ100\n\rЩ1020:5Э5\n\rЩ40\n\rЩ20:0Э0\n\r,\n")));
  ASSERT_EQ(r.result.error, std::nullopt);
  EXPECT_EQ(r.result.model, TapeModel::kpa1200);
  EXPECT_EQ(r.result.header.name, "A1");
  // Stops the test when the second line is missing, as the next check would index past the end.
  ASSERT_GE(r.result.header.letters.size(), 2u);
  EXPECT_EQ(r.result.header.letters[1], "L M");
  EXPECT_EQ(r.events, (Events{"select 1", "move 5,5", "flash a1", "move 0,0"}));
}

std::string minsk_text(std::initializer_list<const char*> commands) {
  std::string out = blanks80(300);
  // The leader fills bytes 0 to 299 and one blank follows every command. After "D02*" at 300 the
  // next command therefore starts at 305, which is where the error cases below expect it.
  for (const char* c : commands) out += odd(c) + blanks80(1);
  return out;
}

// D01 and D02 put the light on and off, R1 to R8 give the direction of a motion, R10 and R9 raise
// and lower the aperture, and M10 flashes.
TEST(TapeReader, MinskTextInBothModes) {
  // Positioning diagonally to (1000, 1000), aperture 3 and a flash, a stroke to (3000, 1000), the end of
  // drawing and the return to aperture 0.
  const Events drawing = {"move 1000,1000", "select 3", "flash a3", "stroke 3000,1000 a3", "select 0"};
  // The numbers are steps here: 2000R8* goes from X 1000 to 3000, and 3R9* takes the aperture from
  // 3 down to 0.
  const Read inc = read(minsk_text({"D02*", "1000R1*", "3R10*", "M10*", "D01*", "2000R8*", "D02*", "0R5*", "3R9*", "M00*"}));
  ASSERT_EQ(inc.result.error, std::nullopt);
  EXPECT_EQ(inc.result.model, TapeModel::minsk);
  EXPECT_TRUE(inc.result.incremental);
  EXPECT_FALSE(inc.result.binary);
  EXPECT_EQ(inc.events, drawing);
  // The same motion now names the X it ends at, 3000, and 0R9* names the aperture itself. 0R5*
  // with the light off gives no event in either mode.
  const Read abs = read(minsk_text({"D02*", "1000R1*", "3R10*", "M10*", "D01*", "3000R8*", "D02*", "0R5*", "0R9*", "M00*"}));
  ASSERT_EQ(abs.result.error, std::nullopt);
  EXPECT_FALSE(abs.result.incremental);
  EXPECT_EQ(abs.events, drawing);
  // In absolute mode a diagonal motion's length is the X it ends at; 0R5* with the light on is a motion.
  const Read diagonal = read(minsk_text({"D02*", "1000R1*", "3R10*", "D01*", "0R5*", "D02*", "0R5*", "0R9*", "M00*"}));
  ASSERT_EQ(diagonal.result.error, std::nullopt);
  EXPECT_EQ(diagonal.events, (Events{"move 1000,1000", "select 3", "stroke 0,0 a3", "select 0"}));
}

TEST(TapeReader, MinskBinaryRecords) {
  // The byte after 0x10 is a check: the exclusive or of the low seven bits before it, with odd
  // parity. In the flash record 04, 1B and 10 give 0F, which has four ones and is punched as 8F.
  // An aperture step counts 1500, so 4500 is three.
  const std::string tape = blanks80(300) +
                           hex("80 80 01 80 80 80 91 10 80 80 80") +  // positioning 1000, direction 1
                           hex("80 80 04 85 80 80 1A 10 0B 80 80") +  // aperture up by 3 (4500)
                           hex("04 80 80 80 9B 10 8F 80 80") +        // flash
                           hex("80 80 02 80 80 80 9B 98 10 91 80 80") +  // exposing 2000, direction 8
                           hex("80 80 83 80 80 80 94 10 07 80 80") +  // positioning 3000, direction 4
                           hex("80 80 01 80 80 80 16 10 07 80 80") +  // positioning 1000, direction 6
                           hex("80 80 04 85 80 80 19 10 08 80 80") +  // aperture down by 3
                           hex("80 80 80 80 1F 80 80");
  const Read r = read(tape);
  ASSERT_EQ(r.result.error, std::nullopt);
  EXPECT_TRUE(r.result.binary);
  EXPECT_TRUE(r.result.incremental);
  // The way home takes two records, 3000 back along X and then 1000 along Y, so two moves are
  // expected where the text tape above has none.
  EXPECT_EQ(r.events, (Events{"move 1000,1000", "select 3", "flash a3", "stroke 3000,1000 a3", "move 0,1000",
                              "move 0,0", "select 0"}));
}

// Coordinates are in steps with at most one decimal in these records, and the events count tenths:
// 1.5 becomes 15 and the field of 20.5 becomes 205.
TEST(TapeReader, AdmapCountsTenthsOfItsStep) {
  const std::string tape = zeros(20) + odd("\r\n\r\n:10,20.5,\r\n\r\nT:1,1, T:1.5,1,\r\n\r\n(N:3)\r\n\r\n"
                                           "N:2,2.5,\r\n\r\nT:0,0,\r\n\r\nV");
  const Read r = read(tape);
  ASSERT_EQ(r.result.error, std::nullopt);
  EXPECT_EQ(r.result.model, TapeModel::admap);
  // The first point of a T record is reached with the light off and the second is exposed; the
  // lone T:0,0 is thus a move. An N record moves to its point and flashes there with the aperture
  // that (N:3) selected.
  EXPECT_EQ(r.events, (Events{"move 10,10", "stroke 15,10 a0", "select 3", "move 20,25", "flash a3", "move 0,0"}));
  EXPECT_EQ(r.result.header.field_x, 100);
  EXPECT_EQ(r.result.header.field_y, 205);
  // A tenth of the 2500 µm step.
  EXPECT_EQ(r.result.unit_um, 250);
  EXPECT_EQ(odd("T:"), "\x54\xBA");
  EXPECT_EQ(odd("V"), "\xD6");
}

// The position in each message is part of the check. Some errors name the offending byte, others
// the start of the number or record, so both the text and the counting must hold.
TEST(TapeReader, BadTapesAreRefusedNamingTheByte) {
  struct Case {
    std::string tape;
    std::string error;
  };
  // 30 blanks, 3 characters, 1 blank and 47 more characters make the 81, so the records added to
  // it start at byte 81.
  const std::string e2_start = zeros(30) + even("R5T") + zeros(1) +
                               even("\r\n\r\n\r\n00000/00000\r\n00000/00000\r\nNO\r\nR5D1     \r\n");  // 81 bytes
  std::string bad_parity = e2_start + even("R0004M00S72\r\n");
  // Turns the 0x30 at byte 84 into 0xB0, whose three ones break the even parity.
  bad_parity[81 + 3] ^= 0x80;  // the first 0 of R0004
  // Eleven digits break the limit on length, while ten pass it and then exceed 32 bits, so the two
  // long numbers reach different checks. The literals are split after \x99 because the escape
  // would otherwise take in the digits that follow it.
  const Case cases[] = {
      {"", "the file is empty"},
      {zeros(100), "the file holds only blank tape"},
      {"hello", "byte 0: 0x68 after 0 blank bytes begins no tape of EMMA-2, E-2, E-30, KPA-1200, MINSK or Admap"},
      {"R0000M02L05X001", "byte 15: the tape is cut short"},
      {"R0000M02Q", "byte 8: 'Q' is a command the format does not have"},
      {"R0000M02X001000S23\r\n", "byte 9: X with 6 digits, the field has 5"},
      {"R0000M02S93\r\n", "byte 0: S9 is a motion code the format does not have"},
      {"R0000M02X00100S23\r\n", "byte 19: the tape ends without its end record"},
      {"R6000\r\nR", "byte 7: bytes after the end of the tape"},
      {bad_parity, "byte 84: parity error (0xB0)"},
      {zeros(40) + kpa("\r\x99") + "\x1F", "byte 42: 0x1F is no character of the tape code"},
      {zeros(40) + kpa("\r\x99" "3050\n\r,\n"), "byte 40: Щ3050 is a function the format does not have"},
      {zeros(40) + kpa("\r\x99" "20:99999999999\n\r,\n"), "byte 45: a number longer than 10 digits"},
      {zeros(40) + kpa("\r\x99" "20:9999999999\n\r,\n"), "byte 45: the number does not fit in 32 bits"},
      {minsk_text({"D02*", "G01*"}), "byte 305: G01* is a command the format does not have"},
      {minsk_text({"D02*", "5R1*"}), "byte 310: the tape ends without its end (M00*)"},
      {blanks80(300) + hex("04 80 80 80 9B 10 8E 80 80"), "byte 306: check byte 0x8E, the record gives 0x8F"},
      {blanks80(300) + hex("80 80 01 80 80 80 91 10 80 80"), "byte 310: the tape is cut short"},
      {zeros(20) + odd("\r\n\r\n:1,1,\r\n\r\nT:1,1, T:2,\r\n\r\n"), "byte 44: a digit expected"},
      {zeros(20) + odd("\r\n\r\n:1,1,\r\n\r\nT:1,1,\r\n\r\n"), "byte 43: the tape ends without its end (V)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Read r = read(c.tape);
    EXPECT_EQ(r.result.error.value_or(""), c.error);
  }
}

TEST(TapeReader, ModelNamesAndTheModelGivenBeforeDetection) {
  struct Case {
    const char* name;
    std::optional<TapeModel> model;
  };
  const Case cases[] = {{"EMMA-2", TapeModel::emma2}, {"emma-2", TapeModel::emma2},  {"KPA-1200", TapeModel::kpa1200},
                        {"КПА-1200", TapeModel::kpa1200}, {"кпа-1200", TapeModel::kpa1200}, {"Минск", TapeModel::minsk},
                        {"minsk", TapeModel::minsk},    {"E-2", TapeModel::e2},          {"e-30", TapeModel::e30},
                        {"Admap", TapeModel::admap},    {"E-3", std::nullopt},           {"", std::nullopt}};
  // Letter case does not matter, in Latin or in Cyrillic, and a name that is no model gives no
  // value rather than the nearest one.
  for (const Case& c : cases) EXPECT_EQ(model_from_name(c.name), c.model) << c.name;
  // The same name in the DOS code page has other bytes than the UTF-8 one in the table and must be
  // found as well.
  EXPECT_EQ(model_from_name("КПА-1200"_cp866), TapeModel::kpa1200);
  // An EMMA-2 tape read as E-2: its plain characters fail the parity check at once.
  ReadOptions options;
  // With the model set, detection has no say: R without bit 7 has three ones, which is odd, so the
  // very first byte fails.
  options.model = TapeModel::e2;
  EXPECT_EQ(read("R0000M02S23\r\nR6000\r\n", options).result.error, "byte 0: parity error (0x52)");
}

// The distances are chosen to be checked by hand: the stroke from (0, 300) to (400, 0) is the long
// side of a 300, 400, 500 triangle, and the half circle adds 314.16.
TEST(TapeReader, StatisticsCountExposureAndTravel) {
  TapeStatistics stats;
  const std::string tape = zeros(40) + kpa(dos::utf8_to_cp866(
                                           "\rЩ100\n\rЩ3020:0Э300\n\rЩ:400Э0\n\rЩ40\n\rЩ21:600Э0\n\rЩ)500+0:400Э0\n\rЩ20:0Э0\n\r,\n"));
  TapeBytes bytes(tape);
  ASSERT_EQ(read_tape(bytes, {}, stats).error, std::nullopt);
  // Idle: 300 to the start, 200 to the arc, 400 home; exposed: the 500 stroke and a half circle of radius 100.
  EXPECT_EQ(stats.line(10), "strokes 2 (arcs 1), flashes 1, aperture changes 1, exposed 8.142 mm, idle 9.000 mm");
}

}  // namespace
}  // namespace tape
