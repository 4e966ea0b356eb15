// A small program of the front-end tests, drawing through the machine's video BIOS as a driver
// would. Its screen: row 0 "Клавиши: ☺" white on blue, a yellow '*' marker at row 10 column 40
// that the arrows move (rows 1..23), and on row 5 "key N" for the last key. Enter prints "Enter"
// on the console (at row 20 of the terminal screen), Esc ends the program after printing "bye".
// With --ignore-esc, Esc is a key like the others and the program never ends by itself.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "dos/codepage.h"
#include "dos/console.h"
#include "dos/keyboard.h"
#include "machine/frontend/frontend.h"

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

}  // namespace

int main(int argc, char** argv) {
  using namespace dos::literals;
  const bool ignore_esc = argc > 1 && std::string_view(argv[1]) == "--ignore-esc";
  machine::Machine m;
  const auto front = frontend::open(m);
  VideoBios bios(m);
  bios.call(0x0003);                          // mode 3: a clear screen
  bios.call(0x0600, 0x1F00, 0x0000, 0x004F);  // row 0 white on blue
  bios.text(0, 0, "Клавиши: \x01"_cp866);
  int row = 10, column = 40;
  bios.cell(row, column, '*', 0x0E);
  for (;;) {
    bios.cursor(row, column);
    const int key = dos::get_key();
    if (key == dos::kKeyEsc && !ignore_esc) break;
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
