// Video BIOS, int 10h, for the 80x25 text modes 3 (colour, B800h, 8 pages of 4 KB) and 7
// (monochrome, B000h, one page). The state lives where programs expect it, in the BIOS data
// area. Functions this BIOS does not know return with the registers unchanged, as a real one
// does; graphics modes and board extensions come from interrupt hooks.
#include "machine/machine_impl.h"

namespace machine {

namespace {

constexpr uint8_t kRows = 25;
constexpr uint8_t kColumns = 80;
constexpr uint16_t kPageBytes = 0x1000;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kDefaultAttr = 0x07;
constexpr uint8_t kCursorHidden = 0x20;  // bit 5 of the start line

struct Window {
  int top, left, bottom, right;
};

}  // namespace

uint32_t Machine::Impl::text_base() const { return bda8(kBdaVideoMode) == 7 ? 0xB0000 : 0xB8000; }

void Machine::Impl::set_video_mode(uint8_t mode, bool clear) {
  const bool mono = mode == 7;
  set_bda8(kBdaVideoMode, mode);
  set_bda16(kBdaColumns, kColumns);
  set_bda16(kBdaPageSize, kPageBytes);
  set_bda16(kBdaPageStart, 0);
  for (int page = 0; page < 8; ++page) set_bda16(kBdaCursorPos + 2 * page, 0);
  set_bda8(kBdaCursorStart, mono ? 0x0B : 0x06);
  set_bda8(kBdaCursorEnd, mono ? 0x0C : 0x07);
  set_bda8(kBdaActivePage, 0);
  set_bda16(kBdaCrtcPort, mono ? 0x3B4 : 0x3D4);
  set_bda8(kBdaRowsMinus1, kRows - 1);
  set_bda16(kBdaCharHeight, mono ? 14 : 16);
  if (clear) {
    const uint32_t bytes = mono ? kPageBytes : 8u * kPageBytes;
    for (uint32_t i = 0; i < bytes; i += 2) {
      write8(text_base() + i, kBlank);
      write8(text_base() + i + 1, kDefaultAttr);
    }
  }
  ++screen_generation;
}

namespace {

// Cell address of (row, column) on `page`, in the current text mode.
uint32_t cell(const Machine::Impl& m, int page, int row, int column) {
  return m.text_base() + uint32_t(page) * kPageBytes + uint32_t(row * kColumns + column) * 2;
}

// The cell the cursor of `page` addresses, counted from the start of the page, as the BIOS
// computes it: row * 80 + column, so a column past the last one is a cell of the next row.
// -1 past the last cell of the screen.
constexpr int kScreenCells = kRows * kColumns;
int cursor_cell(const Machine::Impl& m, int page) {
  const uint32_t pos = kBdaCursorPos + 2 * page;
  const int at = m.bda8(pos + 1) * kColumns + m.bda8(pos);
  return at < kScreenCells ? at : -1;
}

int page_of(const Machine::Impl& m, uint8_t bh) {
  return m.bda8(kBdaVideoMode) == 7 ? 0 : (bh & 7);
}

void scroll(Machine::Impl& m, Window w, int lines, bool up, uint8_t attr) {
  w.bottom = std::min(w.bottom, kRows - 1);
  w.right = std::min(w.right, kColumns - 1);
  if (w.top > w.bottom || w.left > w.right) return;  // an empty window moves nothing
  const int page = m.bda8(kBdaActivePage) & 7;
  const int height = w.bottom - w.top + 1;
  if (lines == 0 || lines > height) lines = height;
  for (int i = 0; i < height; ++i) {
    const int row = up ? w.top + i : w.bottom - i;
    const int from = up ? row + lines : row - lines;
    const bool blank = i >= height - lines;
    for (int col = w.left; col <= w.right; ++col) {
      const uint32_t dst = cell(m, page, row, col);
      if (blank) {
        m.write8(dst, kBlank);
        m.write8(dst + 1, attr);
      } else {
        m.write16(dst, m.read16(cell(m, page, from, col)));
      }
    }
  }
}

// Teletype output of one character on the active page.
void teletype(Machine::Impl& m, uint8_t ch) {
  const int page = m.bda8(kBdaActivePage) & 7;
  const uint32_t pos = kBdaCursorPos + 2 * page;
  // a cursor put off the screen with function 02h writes at the nearest cell
  int col = std::min<int>(m.bda8(pos), kColumns - 1), row = std::min<int>(m.bda8(pos + 1), kRows - 1);
  switch (ch) {
    case 7:
      return;
    case 8:
      if (col > 0) --col;
      break;
    case 10:
      ++row;
      break;
    case 13:
      col = 0;
      break;
    default:
      m.write8(cell(m, page, row, col), ch);
      if (++col >= kColumns) {
        col = 0;
        ++row;
      }
  }
  if (row >= kRows) {
    row = kRows - 1;
    const uint8_t attr = m.read8(cell(m, page, row, col) + 1);
    scroll(m, Window{0, 0, kRows - 1, kColumns - 1}, 1, true, attr);
  }
  m.set_bda8(pos, uint8_t(col));
  m.set_bda8(pos + 1, uint8_t(row));
}

}  // namespace

bool Machine::Impl::video_service(Registers& r) {
  const uint8_t ah = hi(r.ax), al = lo(r.ax);
  switch (ah) {
    case 0x00:  // set mode; bit 7 of AL keeps the memory
      if ((al & 0x7F) == 3 || (al & 0x7F) == 7) set_video_mode(al & 0x7F, !(al & 0x80));
      return true;
    case 0x01:  // cursor shape: CH start line, CL end line
      set_bda8(kBdaCursorStart, hi(r.cx));
      set_bda8(kBdaCursorEnd, lo(r.cx));
      ++screen_generation;
      return true;
    case 0x02: {  // cursor position of page BH: DH row, DL column
      const uint32_t pos = kBdaCursorPos + 2 * page_of(*this, hi(r.bx));
      set_bda8(pos, lo(r.dx));
      set_bda8(pos + 1, hi(r.dx));
      ++screen_generation;
      return true;
    }
    case 0x03: {  // read cursor of page BH: DH row, DL column, CX shape
      const uint32_t pos = kBdaCursorPos + 2 * page_of(*this, hi(r.bx));
      r.dx = bda16(pos);
      r.cx = uint16_t(bda8(kBdaCursorStart) << 8 | bda8(kBdaCursorEnd));
      return true;
    }
    case 0x06:  // scroll up AL lines (0: blank), BH fill attribute, CX top left, DX bottom right
    case 0x07:  // scroll down
      scroll(*this, Window{hi(r.cx), lo(r.cx), hi(r.dx), lo(r.dx)}, al, ah == 0x06, hi(r.bx));
      return true;
    case 0x08: {  // character and attribute at the cursor of page BH
      const int page = page_of(*this, hi(r.bx));
      const int at = cursor_cell(*this, page);
      if (at >= 0) r.ax = read16(cell(*this, page, 0, at));
      return true;
    }
    case 0x09: {  // write AL with attribute BL, CX times, at the cursor of page BH; no move
      const int page = page_of(*this, hi(r.bx));
      const int first = cursor_cell(*this, page);
      if (first < 0) return true;
      const int room = kScreenCells - first;  // stops at the end of the screen
      const uint32_t at = cell(*this, page, 0, first);
      for (int i = 0; i < std::min<int>(r.cx, room); ++i) {
        write8(at + 2 * i, al);
        write8(at + 2 * i + 1, lo(r.bx));
      }
      return true;
    }
    case 0x0E:  // teletype
      teletype(*this, al);
      ++screen_generation;
      return true;
    case 0x0F:  // AL mode, AH columns, BH active page
      r.ax = uint16_t(bda8(kBdaColumns) << 8 | bda8(kBdaVideoMode));
      r.bx = uint16_t(bda8(kBdaActivePage) << 8 | lo(r.bx));
      return true;
    default:
      return true;
  }
}

TextScreen Machine::text_screen() const {
  const Impl& m = *impl_;
  TextScreen s;
  s.mode = m.bda8(kBdaVideoMode);
  s.rows = kRows;
  s.columns = kColumns;
  const int page = m.bda8(kBdaActivePage) & 7;
  s.cells = std::span<const uint8_t>(m.mem.data() + cell(m, page, 0, 0), size_t{kRows} * kColumns * 2);
  const uint32_t pos = kBdaCursorPos + 2 * page;
  s.cursor_column = m.bda8(pos);
  s.cursor_row = m.bda8(pos + 1);
  s.cursor_start = m.bda8(kBdaCursorStart);
  s.cursor_end = m.bda8(kBdaCursorEnd);
  s.cursor_visible = !(s.cursor_start & kCursorHidden);
  s.generation = m.screen_generation;
  return s;
}

}  // namespace machine
