#include "machine/vga/vga.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace vga {
namespace {

using machine::FarPtr;

// A machine with the board and a small routine that loads AX, BX, CX, DX and ES from its
// arguments, calls int 10h and leaves CX and DX at offsets 100h and 102h (AX and BX come back).
class BoardTest : public ::testing::Test {
 protected:
  explicit BoardTest(const Board& b = Board::plain()) : board(m, b) {
    seg = *m.alloc_paragraphs(32, machine::Machine::Use::code);
    const std::vector<uint8_t> code = {
        0x55, 0x89, 0xE5,                          // push bp; mov bp, sp
        0x8B, 0x46, 0x0C, 0x8B, 0x5E, 0x0E,        // mov ax, [bp+12]; mov bx, [bp+14]
        0x8B, 0x4E, 0x10, 0x8B, 0x56, 0x12,        // mov cx, [bp+16]; mov dx, [bp+18]
        0x8E, 0x46, 0x14,                          // mov es, [bp+20]
        0xCD, 0x10,                                // int 10h
        0x89, 0x0E, 0x00, 0x01, 0x89, 0x16, 0x02, 0x01,  // mov [100h], cx; mov [102h], dx
        0x5D, 0xCB};                               // pop bp; retf
    m.copy_in({seg, 0}, code);
  }
  struct Regs {
    uint16_t ax, bx, cx, dx;
  };
  Regs bios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
    const machine::CallResult r = m.far_call("VGA", FarPtr{seg, 0}, seg, ax, bx, cx, dx, es);
    EXPECT_TRUE(r.ok()) << r.message;
    return {r.ax, r.bx, m.read16({seg, 0x100}), m.read16({seg, 0x102})};
  }
  void gc(uint8_t index, uint8_t value) { board.out8(0x3CE, index), board.out8(0x3CF, value); }
  void seq(uint8_t index, uint8_t value) { board.out8(0x3C4, index), board.out8(0x3C5, value); }
  uint8_t plane_byte(int p, uint32_t at) const { return board.plane(p)[at]; }

  machine::Machine m;
  Vga board;
  uint16_t seg = 0;
};

TEST_F(BoardTest, WriteModeTwoCombinesColourLatchesAndBitMask) {
  gc(5, 2);                    // write mode 2
  gc(8, 0xF0);                 // left four pixels
  m.write8({0xA000, 10}, 5);   // colour 5: planes 0 and 2
  EXPECT_EQ(plane_byte(0, 10), 0xF0);
  EXPECT_EQ(plane_byte(1, 10), 0x00);
  EXPECT_EQ(plane_byte(2, 10), 0xF0);
  // exclusive-or of colour 3 over the middle four pixels, after a read loaded the latches
  gc(3, 0x18);
  gc(8, 0x3C);
  (void)m.read8({0xA000, 10});
  m.write8({0xA000, 10}, 3);
  EXPECT_EQ(plane_byte(0, 10), 0xCC);  // F0 ^ 3C
  EXPECT_EQ(plane_byte(1, 10), 0x3C);
  EXPECT_EQ(plane_byte(2, 10), 0xF0);
  // read map select picks the plane a read returns
  gc(4, 1);
  EXPECT_EQ(m.read8({0xA000, 10}), 0x3C);
}

TEST_F(BoardTest, WriteModeZeroSetResetAndWriteModeOneLatchCopy) {
  seq(2, 0x06);                // planes 1 and 2 only
  gc(1, 0x02);                 // plane 1 from set/reset ...
  gc(0, 0x00);                 // ... which is 0
  m.write8({0xA000, 0}, 0xA5);
  EXPECT_EQ(plane_byte(0, 0), 0x00);
  EXPECT_EQ(plane_byte(1, 0), 0x00);
  EXPECT_EQ(plane_byte(2, 0), 0xA5);
  gc(3, 0x01);                 // rotate right by one
  m.write8({0xA000, 1}, 0x03);
  EXPECT_EQ(plane_byte(2, 1), 0x81);
  // a latch copy moves all four planes of byte 0 to byte 2, whatever the data
  seq(2, 0x0F);
  gc(5, 1);
  (void)m.read8({0xA000, 0});
  m.write8({0xA000, 2}, 0x77);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane_byte(p, 2), plane_byte(p, 0)) << p;
}

// Write mode 3: the rotated data under the bit mask picks the pixels, set/reset gives their colour.
// The OR and AND functions work on the latches the last read loaded. Read mode 1 answers with the
// pixels whose compared planes hold the compare colour.
TEST_F(BoardTest, WriteModeThreeOrAndAndFunctionsAndReadModeOne) {
  gc(5, 3);
  gc(0, 0x06);                 // colour 6: planes 1 and 2
  gc(3, 0x04);                 // rotate right by four, replace
  m.write8({0xA000, 20}, 0x0F);  // pixels F0
  const uint8_t six[] = {0x00, 0xF0, 0xF0, 0x00};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane_byte(p, 20), six[p]) << p;
  gc(5, 2);
  gc(3, 0x10);                 // OR
  gc(8, 0x3C);
  (void)m.read8({0xA000, 20});
  m.write8({0xA000, 20}, 9);     // planes 0 and 3 set under 3C, planes 1 and 2 keep F0
  const uint8_t ored[] = {0x3C, 0xF0, 0xF0, 0x3C};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane_byte(p, 20), ored[p]) << p;
  gc(3, 0x08);                 // AND
  gc(8, 0xFF);
  (void)m.read8({0xA000, 20});
  m.write8({0xA000, 20}, 2);     // only plane 1 keeps its bits
  const uint8_t anded[] = {0x00, 0xF0, 0x00, 0x00};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane_byte(p, 20), anded[p]) << p;
  gc(5, 0x08);                 // read mode 1
  gc(2, 0x02);                 // compare colour 2 ...
  gc(7, 0x0F);                 // ... in all planes
  EXPECT_EQ(m.read8({0xA000, 20}), 0xF0);
  gc(7, 0x01);                 // plane 0 only: every pixel has its bit 0 clear
  EXPECT_EQ(m.read8({0xA000, 20}), 0xFF);
}

TEST_F(BoardTest, BiosAnswersTheEgaInformationAndSetsTheStandardMode) {
  const Regs info = bios(0x1200, 0xFF10, 0x000F);
  EXPECT_EQ(info.bx, 0x0003);
  EXPECT_EQ(info.cx, 0x0009);
  EXPECT_EQ(bios(0x6F00, 0).bx, 0) << "no Video Seven extensions";
  bios(0x0059);
  EXPECT_FALSE(board.display().graphics) << "no Acer modes";
  bios(0x0012);
  EXPECT_TRUE(board.display().graphics);
  EXPECT_EQ(m.read8({0x40, 0x49}), 0x12);
  bios(0x0003);
  EXPECT_FALSE(board.display().graphics);
  EXPECT_EQ(m.read8({0x40, 0x49}), 3);
}

TEST_F(BoardTest, PaletteAndDacGiveTheEgaColours) {
  bios(0x0012);
  EXPECT_EQ(board.rgb_of(1), 0x0000AAu);
  EXPECT_EQ(board.rgb_of(6), 0xAA5500u);  // 14h: red 2/3, green 1/3
  EXPECT_EQ(board.rgb_of(8), 0x555555u);
  EXPECT_EQ(board.rgb_of(15), 0xFFFFFFu);
  // 1002h: 16 registers and the border from ES:DX
  std::vector<uint8_t> table(17);
  for (int i = 0; i < 17; ++i) table[i] = uint8_t(0x3F - i);
  m.copy_in({seg, 0x200}, table);
  bios(0x1002, 0, 0, 0x200, seg);
  EXPECT_EQ(board.palette_register(0), 0x3F);
  EXPECT_EQ(board.palette_register(0x11), 0x2F);
  bios(0x1000, 0x0204);  // register 4 := 02h, green 2/3
  EXPECT_EQ(board.rgb_of(4), 0x00AA00u);
  EXPECT_EQ(bios(0x1007, 0x0004).bx >> 8, 0x02);
}

// 3C8h/3C7h set the entry written/read, each 3C9h access takes red, green, blue and then
// moves on to the next entry; only six bits are kept.
TEST_F(BoardTest, DacPortsStepThroughTheComponentsAndEntries) {
  board.out8(0x3C8, 5);
  for (uint8_t v : {0xFF, 0x00, 0x2A, 0x15}) board.out8(0x3C9, v);  // entry 5, then red of 6
  EXPECT_EQ(board.in8(0x3C8), 6);
  EXPECT_EQ(board.rgb_of(5), 0xFF00AAu);  // palette register 5 shows DAC entry 5
  board.out8(0x3C7, 5);
  std::vector<uint8_t> read;
  for (int i = 0; i < 5; ++i) read.push_back(board.in8(0x3C9));
  EXPECT_EQ(read, (std::vector<uint8_t>{0x3F, 0x00, 0x2A, 0x15, 0x2A}));  // 6: green stays 2Ah
  EXPECT_EQ(board.in8(0x3C7), 6);
  // 1010h: entry BX := DH red, CH green, CL blue; register 14 shows entry 3Eh
  bios(0x1010, 0x003E, 0x2030, 0x1000);
  EXPECT_EQ(board.rgb_of(14), 0x4081C2u);
}

class MonoBoardTest : public BoardTest {
 protected:
  static Board mono() {
    Board b;
    b.colour = false;
    return b;
  }
  MonoBoardTest() : BoardTest(mono()) {}
};

TEST_F(MonoBoardTest, ReportsMonochrome) { EXPECT_EQ(bios(0x1200, 0xFF10).bx >> 8, 1); }

class SilentBoardTest : public BoardTest {
 protected:
  static Board silent() {
    Board b;
    b.answers_ega_info = false;
    return b;
  }
  SilentBoardTest() : BoardTest(silent()) {}
};

TEST_F(SilentBoardTest, LeavesTheRegistersOfAnUnknownFunction) {
  const Regs r = bios(0x1200, 0xFF10, 0x000F);
  EXPECT_EQ(r.bx, 0xFF10);
  EXPECT_EQ(r.cx, 0x000F);
}

class VideoSevenTest : public BoardTest {
 protected:
  VideoSevenTest() : BoardTest(Board::video_seven_vram()) {}
};

TEST_F(VideoSevenTest, ExtensionsModeAndBankRegister) {
  EXPECT_EQ(bios(0x6F00, 0).bx, 0x5637);
  EXPECT_EQ(bios(0x6F07).ax >> 8, 0x82);
  bios(0x6F05, 0x0065);
  const Display d = board.display();
  EXPECT_TRUE(d.graphics);
  EXPECT_EQ(d.width, 1024);
  EXPECT_EQ(d.height, 768);
  EXPECT_EQ(d.bytes_per_line, 128);
  // F6h is locked until 06h holds EAh; bits 0-1 choose the write bank, 2-3 the read bank
  seq(0xF6, 0x05);
  gc(5, 2);
  m.write8({0xA000, 0}, 1);
  EXPECT_EQ(plane_byte(0, 0), 0xFF);
  seq(0x06, 0xEA);
  board.out8(0x3C4, 0x06);
  EXPECT_EQ(board.in8(0x3C5), 1);
  seq(0xF6, 0x01);  // write bank 1, read bank 0
  m.write8({0xA000, 0}, 2);
  EXPECT_EQ(plane_byte(1, 0x10000), 0xFF);
  EXPECT_EQ(plane_byte(1, 0), 0x00);
  gc(4, 1);
  EXPECT_EQ(m.read8({0xA000, 0}), 0x00) << "read bank 0";
  seq(0xF6, 0x05);
  EXPECT_EQ(m.read8({0xA000, 0}), 0xFF) << "read bank 1";
  EXPECT_EQ(board.pixel(0, 512), 2);
}

class AcerTest : public BoardTest {
 protected:
  AcerTest() : BoardTest(Board::acer_super_vga()) {}
};

TEST_F(AcerTest, ModesAndUnlockedBankRegisters) {
  EXPECT_EQ(bios(0x6F00, 0).bx, 0) << "no Video Seven answer";
  bios(0x0056);
  EXPECT_EQ(board.display().width, 800);
  EXPECT_EQ(board.display().bytes_per_line, 100);
  bios(0x0059);
  EXPECT_EQ(board.display().width, 1024);
  gc(0x10, 0x11);  // locked: ignored
  gc(5, 2);
  m.write8({0xA000, 5}, 8);
  EXPECT_EQ(plane_byte(3, 5), 0xFF);
  gc(0xFF, 2);
  gc(0x10, 0x11);
  m.write8({0xA000, 5}, 4);
  EXPECT_EQ(plane_byte(2, 0x10005), 0xFF);
  EXPECT_EQ(plane_byte(2, 5), 0x00);
}

// ZAVR_BOARD=clipper: a plain VGA with the Clipper board at port 330h; a PC without it reads
// FFFFh there, as from an empty ISA port.
TEST(ClipperBeside, TheBoardAnswersAtItsPortOnlyWhenItIsThere) {
  setenv("ZAVR_BOARD", "clipper", 1);
  const std::optional<Board> named = Board::from_environment();
  unsetenv("ZAVR_BOARD");
  ASSERT_TRUE(named);
  EXPECT_TRUE(named->clipper);
  EXPECT_FALSE(named->video_seven || named->acer);
  for (const bool with_clipper : {true, false}) {
    machine::Machine m;
    Vga board(m, with_clipper ? *named : Board::plain());
    EXPECT_EQ(board.clipper() != nullptr, with_clipper);
    const uint16_t seg = *m.alloc_paragraphs(1, machine::Machine::Use::code);
    // mov dx, 330h; mov ax, 42h; out dx, ax; in ax, dx; retf: the revision
    const std::vector<uint8_t> code = {0xBA, 0x30, 0x03, 0xB8, 0x42, 0x00, 0xEF, 0xED, 0xCB};
    m.copy_in({seg, 0}, code);
    const machine::CallResult r = m.far_call("TEST", FarPtr{seg, 0}, seg);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.ax, with_clipper ? clipper::Config{}.revision : 0xFFFF);
  }
}

}  // namespace
}  // namespace vga
