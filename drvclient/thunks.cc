/*
 * Turns typed calls into far calls through a driver's entry table. A thunk narrows its arguments
 * to 16-bit words, places pointed-to data in the shared call area and passes through call to
 * call_entry, which looks up the slot and runs the machine. Results come back in AX and BX, or are
 * read from the call area afterwards. A class must be bound before its thunks are used, and
 * gs_measure_rect must precede gs_save_restore_rect because it records the size that call copies.
 */
#include "drvclient/thunks.h"

#include <string>

namespace drvclient {

namespace {

// The empty result means that whenever control comes back here, the thunk sees AX and BX as zero:
// a null far pointer, or a status or count of 0.
EntryResult call_failed(Drivers& d, std::string_view what) {
  std::string text = "Device Driver call error: ";
  text.append(what).append("\n");
  d.io.write(text);
  if (!d.shutting_down) driver_fatal(d);
  return {};
}

// Keeps the low 16 bits, so -1 travels as 0xFFFF and a driver reading a signed word sees -1 again.
uint16_t w(int v) { return static_cast<uint16_t>(v); }

// Lays out the far-pointer data of one call in the call area, word-aligned, writing it in place.
class CallArea {
 public:
  // Each instance starts again at the beginning of the same memory. Use one instance per call and
  // read results before another is filled, or the data will overlap.
  explicit CallArea(Drivers& d) : d_(d) {}

  std::optional<FarPtr> put(std::span<const uint8_t> bytes) {
    const auto p = take(bytes.size());
    if (p) d_.machine.copy_in(*p, bytes);
    return p;
  }
  // Any run of 16-bit values (words or signed coordinates), low byte first.
  template <class Words>
  std::optional<FarPtr> put_words(const Words& words) {
    const auto p = take(words.size() * 2);
    if (!p) return p;
    for (size_t i = 0; i < words.size(); ++i)
      d_.machine.write16(at(*p, 2 * i), static_cast<uint16_t>(words[i]));
    return p;
  }
  std::optional<FarPtr> put_string(std::string_view s) {
    const auto p = take(s.size() + 1);
    if (!p) return p;
    d_.machine.copy_in(*p, {reinterpret_cast<const uint8_t*>(s.data()), s.size()});
    d_.machine.write8(at(*p, s.size()), 0);
    return p;
  }
  // A word for the driver to write a result to, holding the caller's value until it does: an
  // entry that stores nothing (a refused read) leaves the caller's variable as it was.
  std::optional<FarPtr> result_word(uint16_t callers_value) {
    const auto p = take(2);
    if (p) d_.machine.write16(*p, callers_value);
    return p;
  }

 private:
  // The offset wraps at 16 bits without carrying into the segment.
  static FarPtr at(FarPtr p, size_t offset) { return {p.seg, uint16_t(p.off + offset)}; }
  // The next n bytes of the area; null when there is no area or no room.
  std::optional<FarPtr> take(size_t n) {
    // Comparing n with the space left, rather than adding it to used_, keeps a huge n from
    // overflowing the sum.
    if (is_null(d_.call_area) || n > kCallAreaBytes - used_) return std::nullopt;
    const FarPtr p = at(d_.call_area, used_);
    // Rounds up to an even size: a 5-byte string advances by 6, and the padding byte is not
    // written.
    used_ += (n + 1) & ~size_t{1};
    return p;
  }

  Drivers& d_;
  size_t used_ = 0;
};

EntryResult call(Drivers& d, DriverClass c, int slot, std::initializer_list<uint16_t> args) {
  // The list's backing array lives until the call returns, so the span must not be kept beyond it.
  return call_entry(d, c, slot, std::span<const uint16_t>(args.begin(), args.size()));
}
EntryResult ts(Drivers& d, TsSlot s, std::initializer_list<uint16_t> args = {}) {
  return call(d, DriverClass::TS, static_cast<int>(s), args);
}
EntryResult gs(Drivers& d, GsSlot s, std::initializer_list<uint16_t> args = {}) {
  return call(d, DriverClass::GS, static_cast<int>(s), args);
}
EntryResult sp(Drivers& d, SpSlot s, std::initializer_list<uint16_t> args = {}) {
  return call(d, DriverClass::SP, static_cast<int>(s), args);
}
EntryResult gi(Drivers& d, GiSlot s, std::initializer_list<uint16_t> args = {}) {
  return call(d, DriverClass::GI, static_cast<int>(s), args);
}

// The cast restores the sign: 0xFFFF reads as -1.
int16_t read_int(const Drivers& d, FarPtr p) { return static_cast<int16_t>(d.machine.read16(p)); }

// The text slots that hand back two words through two far pointers.
void ts_two_results(Drivers& d, TsSlot s, int& first, int& second) {
  CallArea area(d);
  // Both places are reserved before the call, so if either does not fit, the caller's variables
  // stay untouched. Otherwise they come back as signed 16-bit values even when the driver stores
  // nothing: 40000 would return as -25536.
  const auto a = area.result_word(w(first)), b = area.result_word(w(second));
  if (!a || !b) return;
  ts(d, s, {a->off, a->seg, b->off, b->seg});
  first = read_int(d, *a);
  second = read_int(d, *b);
}

}  // namespace

EntryResult call_entry(Drivers& d, DriverClass c, int slot, std::span<const uint16_t> args) {
  const BoundClass& b = d.cls(c);
  // Checked before any table read, since a null table would otherwise supply a meaningless entry
  // address.
  if (is_null(b.table)) return call_failed(d, std::string(class_info(c).name) + " not bound");
  // An entry is four bytes, offset word first and segment word second, so slot 3 starts 12 bytes
  // into the table. The slot must be one the table has.
  const FarPtr at{b.table.seg, uint16_t(b.table.off + 4 * slot)};
  const FarPtr entry{d.machine.read16(FarPtr{at.seg, uint16_t(at.off + 2)}), d.machine.read16(at)};
  const machine::CallResult r = d.machine.far_call(b.file, entry, b.table.seg, args);
  if (!r.ok()) return call_failed(d, r.message);
  return EntryResult{r.ax, r.bx};
}

// Binding just stores the pointer and makes no driver call. Storing a null table makes later calls
// of the class fail as not bound.
void bind_ts(Drivers& d, FarPtr table) { d.cls(DriverClass::TS).table = table; }
void bind_sp(Drivers& d, FarPtr table) { d.cls(DriverClass::SP).table = table; }
void bind_gs(Drivers& d, FarPtr table) { d.cls(DriverClass::GS).table = table; }
void bind_gi(Drivers& d, FarPtr table) { d.cls(DriverClass::GI).table = table; }

// ---- text screen ----

FarPtr ts_open(Drivers& d) { return ts(d, TsSlot::open).far(); }
void ts_close(Drivers& d) { ts(d, TsSlot::close); }
void ts_init(Drivers& d) { ts(d, TsSlot::init); }

void ts_sign_on(Drivers& d, const std::array<std::optional<std::string_view>, 5>& lines) {
  CallArea area(d);
  // Entries start as null pointers and stay so for absent lines. An empty string is different: it
  // gets a real pointer to a single NUL byte. If one line does not fit, the driver is not called
  // at all.
  std::array<FarPtr, 5> p{};
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i]) continue;
    const auto at = area.put_string(lines[i]->substr(0, lines[i]->find('\0')));
    if (!at) return;
    p[i] = *at;
  }
  ts(d, TsSlot::sign_on, {p[0].off, p[0].seg, p[1].off, p[1].seg, p[2].off, p[2].seg,
                          p[3].off, p[3].seg, p[4].off, p[4].seg});
}

void ts_set_cursor(Drivers& d, int row, int column) {
  ts(d, TsSlot::set_cursor, {w(row), w(column)});
}

void ts_get_cursor(Drivers& d, int& row, int& column) {
  ts_two_results(d, TsSlot::get_cursor, row, column);
}

int ts_make_attr(Drivers& d, int blink, int bright, int foreground, int background) {
  // AX is widened without a sign, so the attribute is in 0..65535, unlike the signed result of
  // sp_configure.
  return ts(d, TsSlot::make_attr, {w(blink), w(bright), w(foreground), w(background)}).ax;
}

void ts_set_attr(Drivers& d, int attribute) { ts(d, TsSlot::set_attr, {w(attribute)}); }
void ts_show_cursor(Drivers& d, int show) { ts(d, TsSlot::show_cursor, {w(show)}); }
void ts_clear_chars(Drivers& d, int n) { ts(d, TsSlot::clear_chars, {w(n)}); }
void ts_clear_eol(Drivers& d) { ts(d, TsSlot::clear_eol); }
void ts_clear_eos(Drivers& d) { ts(d, TsSlot::clear_eos); }
void ts_clear_screen(Drivers& d) { ts(d, TsSlot::clear_screen); }

void ts_clear_rect(Drivers& d, int top, int left, int bottom, int right) {
  ts(d, TsSlot::clear_rect, {w(top), w(left), w(bottom), w(right)});
}
void ts_recolor_rect(Drivers& d, int top, int left, int bottom, int right) {
  ts(d, TsSlot::recolor_rect, {w(top), w(left), w(bottom), w(right)});
}

bool ts_save_restore_rect(Drivers& d, int direction, std::span<uint16_t> screen, int top,
                          int left, int bottom, int right) {
  constexpr int kStride = 80;  // the buffer is laid out like an 80-column screen
  // These checks must come before the next one: they make bottom non-negative, so its conversion
  // to size_t cannot turn into a huge number.
  if (top < 0 || left < 0 || top > bottom || left > right || right >= kStride) return false;
  // The last cell decides the size needed: bottom 24 and right 79 give index 1999, so the buffer
  // must hold at least 2000 words.
  if (size_t(bottom) * kStride + size_t(right) >= screen.size()) return false;
  CallArea area(d);
  // The whole buffer goes in, not just the rectangle, whatever the direction. Cells the driver
  // leaves alone therefore survive the copy back, but the full buffer has to fit the call area.
  const auto buf = area.put_words(screen);
  if (!buf) return false;
  ts(d, TsSlot::save_restore_rect,
     {w(direction), buf->off, buf->seg, w(top), w(left), w(bottom), w(right)});
  for (size_t i = 0; i < screen.size(); ++i)
    screen[i] = d.machine.read16(FarPtr{buf->seg, uint16_t(buf->off + 2 * i)});
  // True says that the call was attempted; a failure inside it is reported by call_failed instead.
  return true;
}

void ts_write_string(Drivers& d, std::string_view cp866) {
  cp866 = cp866.substr(0, cp866.find('\0'));  // the driver stops at the first NUL
  // One byte is kept for the terminating NUL that put_string adds.
  constexpr size_t kPiece = kCallAreaBytes - 1;
  // The driver leaves the cursor behind the last character, so a long string can go in pieces.
  do {
    // A new CallArea on each pass reuses the space of the previous piece. As the test is at the
    // bottom, an empty string still makes one call.
    CallArea area(d);
    const auto s = area.put_string(cp866.substr(0, kPiece));
    if (!s) return;
    ts(d, TsSlot::write_string, {s->off, s->seg});
    // The min keeps the last, shorter piece from removing more than is left. A string of exactly
    // kPiece characters ends here without an extra empty call.
    cp866.remove_prefix(std::min(kPiece, cp866.size()));
  } while (!cp866.empty());
}

void ts_scroll_rect(Drivers& d, int top, int left, int bottom, int right, int direction, int n) {
  ts(d, TsSlot::scroll_rect, {w(top), w(left), w(bottom), w(right), w(direction), w(n)});
}

void ts_read_cell(Drivers& d, int& character, int& attribute) {
  ts_two_results(d, TsSlot::read_cell, character, attribute);
}

void ts_write_cell(Drivers& d, int character, int attribute) {
  ts(d, TsSlot::write_cell, {w(character), w(attribute)});
}

// ---- serial port ----

FarPtr sp_open(Drivers& d) { return sp(d, SpSlot::open).far(); }
void sp_close(Drivers& d) { sp(d, SpSlot::close); }

int sp_configure(Drivers& d, int port, int baud_index, int parity, int data_bits, int stop_bits,
                 int handshake, int interrupt_mode, int buffer_size) {
  return static_cast<int16_t>(sp(d, SpSlot::configure,
                                 {w(port), w(baud_index), w(parity), w(data_bits), w(stop_bits),
                                  w(handshake), w(interrupt_mode), w(buffer_size)})
                                  .ax);
}

void sp_stop_interrupts(Drivers& d, int port) { sp(d, SpSlot::stop_interrupts, {w(port)}); }

uint16_t sp_read_byte(Drivers& d, int port, uint8_t& byte) {
  CallArea area(d);
  // A full word is reserved although one byte is read back, so a driver that stores either a byte
  // or a word stays inside it.
  const auto b = area.result_word(byte);
  // Without room the driver is not called, byte keeps its value and the caller gets 0x8000 as the
  // status.
  if (!b) return 0x8000;
  const uint16_t status = sp(d, SpSlot::read_byte, {w(port), b->off, b->seg}).ax;
  byte = d.machine.read8(*b);
  return status;
}

uint16_t sp_write_byte(Drivers& d, int port, int byte) {
  return sp(d, SpSlot::write_byte, {w(port), w(byte)}).ax;
}

uint16_t sp_read_buffered(Drivers& d, uint8_t& byte) {
  CallArea area(d);
  // Same exchange as in sp_read_byte, but no port number is passed.
  const auto b = area.result_word(byte);
  if (!b) return 0x8000;
  const uint16_t status = sp(d, SpSlot::read_buffered, {b->off, b->seg}).ax;
  byte = d.machine.read8(*b);
  return status;
}

uint16_t sp_line_status(Drivers& d, int port) { return sp(d, SpSlot::line_status, {w(port)}).ax; }

// ---- graphics screen ----

FarPtr gs_open(Drivers& d, FarPtr option_words) {
  // The pointer already refers to the machine's memory, so it is passed on as it is, not copied to
  // the call area.
  return gs(d, GsSlot::open, {option_words.off, option_words.seg}).far();
}
void gs_close(Drivers& d) { gs(d, GsSlot::close); }
void gs_enter_graphics(Drivers& d) { gs(d, GsSlot::enter_graphics); }
void gs_set_clip(Drivers& d, int x0, int y0, int x1, int y1) {
  gs(d, GsSlot::set_clip, {w(x0), w(y0), w(x1), w(y1)});
}

void gs_set_palette(Drivers& d, const std::array<uint16_t, 16>& colours) {
  CallArea area(d);
  // The sixteen words take 32 bytes of the call area and may be overwritten by the next thunk that
  // uses it.
  const auto p = area.put_words(colours);
  if (!p) return;
  gs(d, GsSlot::set_palette, {p->off, p->seg});
}

void gs_set_color(Drivers& d, int colour) { gs(d, GsSlot::set_color, {w(colour)}); }
void gs_set_write_mode(Drivers& d, int mode) { gs(d, GsSlot::set_write_mode, {w(mode)}); }
void gs_set_line_style(Drivers& d, int style) { gs(d, GsSlot::set_line_style, {w(style)}); }
void gs_set_line_width(Drivers& d, int width) { gs(d, GsSlot::set_line_width, {w(width)}); }

void gs_draw_line(Drivers& d, int x0, int y0, int x1, int y1) {
  gs(d, GsSlot::draw_line, {w(x0), w(y0), w(x1), w(y1)});
}
void gs_draw_arc(Drivers& d, int xc, int yc, int radius, int start, int end) {
  gs(d, GsSlot::draw_arc, {w(xc), w(yc), w(radius), w(start), w(end)});
}

bool gs_draw_dot_grid(Drivers& d, std::span<const int16_t> xs, std::span<const int16_t> ys) {
  // 32767 is the largest count that is still positive as a signed 16-bit word.
  if (xs.size() > 0x7FFF || ys.size() > 0x7FFF) return false;
  CallArea area(d);
  const auto x = area.put_words(xs);
  // The second list is placed after the first and is tried only if that one fitted. Empty lists
  // are accepted: they take no space, and the call goes out with a count of 0.
  const auto y = x ? area.put_words(ys) : std::nullopt;
  if (!y) return false;
  gs(d, GsSlot::draw_dot_grid, {x->off, x->seg, w(int(xs.size())), y->off, y->seg,
                                w(int(ys.size()))});
  return true;
}

void gs_draw_pixel(Drivers& d, int x, int y) { gs(d, GsSlot::draw_pixel, {w(x), w(y)}); }
void gs_clear_screen(Drivers& d) { gs(d, GsSlot::clear_screen); }
void gs_fill_rect(Drivers& d, int x0, int y0, int x1, int y1) {
  gs(d, GsSlot::fill_rect, {w(x0), w(y0), w(x1), w(y1)});
}

int32_t gs_measure_rect(Drivers& d, int x0, int y0, int x1, int y1, int colour_set) {
  const int32_t bytes =
      gs(d, GsSlot::measure_rect, {w(x0), w(y0), w(x1), w(y1), w(colour_set)}).long_value();
  // AX is the high half, so AX 1 and BX 0 mean 65536 bytes. A negative answer clears the recorded
  // size, which makes gs_save_restore_rect refuse until a later measurement succeeds.
  d.measured = bytes >= 0 ? std::optional<uint32_t>(uint32_t(bytes)) : std::nullopt;
  return bytes;
}

int32_t gs_save_restore_rect(Drivers& d, int direction, std::span<uint8_t> buffer) {
  // The recorded size is not used up here, so one measurement serves both a save and its restore.
  // Measuring another rectangle in between changes how many bytes are copied.
  if (!d.measured || *d.measured > buffer.size()) return 0;
  CallArea area(d);
  // The bytes are copied in for either direction, so with direction 1 whatever the driver does not
  // overwrite returns unchanged.
  const auto b = area.put(buffer.first(*d.measured));
  if (!b) return 0;
  const int32_t bytes =
      gs(d, GsSlot::save_restore_rect, {w(direction), b->off, b->seg}).long_value();
  // Other directions leave the caller's buffer as it was.
  if (direction == 1) d.machine.copy_out(*b, buffer.first(*d.measured));
  return bytes;
}

int gs_scroll_rect(Drivers& d, int x0, int y0, int x1, int y1, int direction, int count) {
  return static_cast<int16_t>(
      gs(d, GsSlot::scroll_rect, {w(x0), w(y0), w(x1), w(y1), w(direction), w(count)}).ax);
}

// ---- graphics input ----

FarPtr gi_open(Drivers& d, FarPtr sp_info, FarPtr sp_table) {
  // Both pointers go out as given, offset before segment, making four argument words.
  return gi(d, GiSlot::open, {sp_info.off, sp_info.seg, sp_table.off, sp_table.seg}).far();
}
void gi_close(Drivers& d) { gi(d, GiSlot::close); }

}  // namespace drvclient
