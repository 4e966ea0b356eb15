// A small program of the front-end tests, drawing through the machine's video BIOS as a driver
// would. Its screen: row 0 "Клавиши: ☺" white on blue, a yellow '*' marker at row 10 column 40
// that the arrows move (rows 1..23), and on row 5 "key N" for the last key. Enter prints "Enter"
// on the console (at row 20 of the terminal screen), Esc ends the program after printing "bye".
// 'f' stops as a fatal error does: a reason and a banner on the console, a key, exit status 1.
// 'b' rings the bell.
// With --ignore-esc, Esc is a key like the others and the program never ends by itself.
//
// The machine has a Video Seven board: 'g' sets its mode 65h (1024 x 768) and fills a rectangle in
// colour 15 (x 128-383, screen lines 100-299), waits for a key, then fills a second one (x 640-895,
// lines 350-499; both within bank 0). After Esc the program ends there, in graphics; after any other
// key it sets mode 3 and draws its text screen again.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "dos/codepage.h"
#include "dos/console.h"
#include "dos/keyboard.h"
#include "machine/frontend/frontend.h"
#include "machine/vga/vga.h"

namespace {

// Calls int 10h with AX, BX, CX, DX taken from the far call's arguments:
//   push bp / mov bp,sp / mov ax,[bp+12] / mov bx,[bp+14] / mov cx,[bp+16] / mov dx,[bp+18]
//   int 10h / pop bp / retf
constexpr uint8_t kVideoCall[] = {0x55, 0x89, 0xE5, 0x8B, 0x46, 0x0C, 0x8B, 0x5E, 0x0E, 0x8B, 0x4E,
                                  0x10, 0x8B, 0x56, 0x12, 0xCD, 0x10, 0x5D, 0xCB};

class VideoBios {
 public:
  explicit VideoBios(machine::Machine& m) : m_(m) {
    const auto seg = m.alloc_paragraphs(2, machine::Machine::Use::code);
    if (!seg) {
      std::fprintf(stderr, "frontend_demo: no machine memory\n");
      std::exit(1);
    }
    seg_ = *seg;
    m.copy_in(machine::FarPtr{seg_, 0}, kVideoCall);
  }

  void call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    const machine::CallResult r = m_.far_call("demo", machine::FarPtr{seg_, 0}, seg_, ax, bx, cx, dx);
    if (!r.ok()) {
      std::fprintf(stderr, "frontend_demo: %s\n", r.message.c_str());
      std::exit(1);
    }
  }
  void cursor(int row, int column) { call(0x0200, 0, 0, uint16_t(row << 8 | column)); }
  void text(int row, int column, std::string_view cp866) {
    cursor(row, column);
    for (char c : cp866) call(uint16_t(0x0E00 | static_cast<unsigned char>(c)), 0x0007);
  }
  void cell(int row, int column, char c, uint8_t attribute) {
    cursor(row, column);
    call(uint16_t(0x0900 | static_cast<unsigned char>(c)), attribute, 1);
  }

 private:
  machine::Machine& m_;
  uint16_t seg_ = 0;
};

// Colour 15 where a plane byte is FFh: every plane written, write mode 0 without set/reset.
void fill_bytes(machine::Machine& m, int first_line, int last_line, int first_byte, int last_byte) {
  constexpr int kBytesPerLine = 128;
  for (int line = first_line; line <= last_line; ++line)
    for (int b = first_byte; b <= last_byte; ++b)
      m.write8(machine::FarPtr{0xA000, uint16_t(line * kBytesPerLine + b)}, 0xFF);
}

void draw_text_screen(VideoBios& bios, int row, int column) {
  using namespace dos::literals;
  bios.call(0x0003);                          // mode 3: a clear screen
  bios.call(0x0600, 0x1F00, 0x0000, 0x004F);  // row 0 white on blue
  bios.text(0, 0, "Клавиши: \x01"_cp866);
  bios.cell(row, column, '*', 0x0E);
}

}  // namespace

int main(int argc, char** argv) {
  const bool ignore_esc = argc > 1 && std::string_view(argv[1]) == "--ignore-esc";
  machine::Machine m;
  vga::Vga board(m, vga::Board::video_seven_vram());
  const auto front = frontend::open(m, &board);
  VideoBios bios(m);
  int row = 10, column = 40;
  draw_text_screen(bios, row, column);
  for (;;) {
    bios.cursor(row, column);
    const int key = dos::get_key();
    if (key == dos::kKeyEsc && !ignore_esc) break;
    if (key == 'f') {  // a fatal stop: its reason, the banner, a key, the end
      dos::con_printf("reason of the stop\nFATAL ERROR, Strike any key to exit.\n");
      dos::con_keep_for_exit();
      dos::get_key();
      return 1;
    }
    if (key == 'b') dos::con_bell();
    if (key == 'g') {
      bios.call(0x6F05, 0x0065);
      fill_bytes(m, 100, 299, 16, 47);
      front->progress();
      const int next = dos::get_key();
      fill_bytes(m, 350, 499, 80, 111);
      if (next == dos::kKeyEsc && !ignore_esc) break;
      draw_text_screen(bios, row, column);
      continue;
    }
    char line[16];
    std::snprintf(line, sizeof line, "key %-5d", key);
    bios.text(5, 0, line);
    bios.cell(row, column, ' ', 0x07);
    if (key == dos::kKeyLeft && column > 0) --column;
    if (key == dos::kKeyRight && column < 79) ++column;
    if (key == dos::kKeyUp && row > 1) --row;
    if (key == dos::kKeyDown && row < 23) ++row;
    bios.cell(row, column, '*', 0x0E);
    if (key == dos::kKeyEnter) {
      bios.cursor(20, 0);
      dos::con_printf("Enter\n");
    }
  }
  dos::con_printf("bye\n");
  return 0;
}
