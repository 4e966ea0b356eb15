// EMMA-2, E-2 and E-30 tapes.
//
//   block      EMMA-2 R0nnn (block_count / 20)    E-2 R0nnn (+4)     E-30 " Rnnn" (+4)
//   aperture   Mnn (aperture - 1)                 Mnn                " Inn"
//   light      Lnn                                Lnn                none
//   X, Y       Xnnnnn Ynnnnn (hundredths)         as EMMA-2          " Xnnnnnn" " Ynnnnnn" (thousandths)
//   position   S2<speed> CR LF                    S7<speed> CR LF    " S7" (modal) ... CR LF
//   stroke     S1<speed> CR LF, L<end>S2<speed>   as EMMA-2          " S5" (modal) ... CR LF
//   flash      S2<speed> CR LF                    S2<speed> CR LF    " S1" (modal) ... CR LF
//
// Units: v DBU is v × scale × 100 (EMMA-2, E-2) or × 1000 (E-30): with an output unit of 1000 µm the tape
// counts hundredths of a millimetre, or micrometres. E-2 and E-30 punch every character with even parity
// over bits 0..6 in bit 7; blank tape is 0x00.
#include "ktphoto/tape/emma.h"

#include <algorithm>
#include <bit>

#include "dos/codepage.h"

namespace tape {

using namespace dos::literals;
using ktphoto::Param;

struct EmmaCommands {
  const char* block;
  int first_block;
  const char* aperture;
  const char* light;  // none on E-30
  const char* x;
  const char* y;
  int multiplier;
  const char* end_of_positioning;  // EMMA-2 and E-2; E-30 writes its modal codes instead
  const char* stroke_end;
  bool punched;  // even parity, leader and trailer
};

namespace {

const EmmaCommands kEmma2{"R0%03d", 0, "M%02d", "L%02d", "X%05ld", "Y%05ld", 100, "S2%d\r\n",
                                  "L%02dS2%d\r\n", false};
const EmmaCommands kE2{"R0%3.3d", 4, "M%2.2d", "L%2.2d", "X%5.5ld", "Y%5.5ld", 100, "S7%d\r\n",
                               "L%2.2dS2%d\r\n", true};
const EmmaCommands kE30{" R%3.3d", 4, " I%2.2d", nullptr, " X%6.6ld", " Y%6.6ld", 1000, nullptr, nullptr,
                                true};

const EmmaCommands& commands(EmmaModel model) {
  switch (model) {
    case EmmaModel::emma2: return kEmma2;
    case EmmaModel::e2: return kE2;
    case EmmaModel::e30: return kE30;
  }
  return kEmma2;
}

constexpr int kBlock = 20;  // primitives per block
constexpr int16_t kPositioning = 7, kStroke = 5, kFlash = 1;

const ktphoto::ApertureEntry kNoEntry{};

}  // namespace

EmmaWriter::EmmaWriter(TapeState& state, EmmaModel model)
    : TapeWriter(state), model_(model), cmd_(commands(model)) {}

void EmmaWriter::put(std::string_view text) {
  if (!cmd_.punched) {
    st_.out.write(text);
    return;
  }
  if (param(Param::log_encoding)) st_.log.write(text);
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    if (std::popcount(static_cast<unsigned>(b & 0x7F)) % 2 != 0) b |= 0x80;
    st_.out.put(b);
  }
}

ktphoto::Error EmmaWriter::open() {
  if (ktphoto::Error e = create_tape("Can't open PLO-File [%s]\n")) return e;
  block_count_ = 0;
  cur_aperture_ = -1;
  cur_light_ = -1;
  e30_mode_ = 0;
  reported_apertures_.clear();
  shift_window();
  st_.cur_x = st_.cur_y = 0;
  check_output_unit(1000.0, "*** Рекомендуется Out_unit = 1000.00 т.к. отсчет в мм.\n"_cp866);

  const std::string base = st_.output_name.substr(0, st_.output_name.find('.'));
  const int16_t shift_x = param(Param::field_shift_x), shift_y = param(Param::field_shift_y);
  if (model_ == EmmaModel::e2) {
    // The field size is taken from the shifted window plus the shift again: it grows by twice the shift.
    const auto w = static_cast<int16_t>(st_.window.xmax - st_.window.xmin + shift_x);
    const auto h = static_cast<int16_t>(st_.window.ymax - st_.window.ymin + shift_y);
    blank(30);
    put("R5");
    put(base);
    blank(1);
    put("\r\n\r\n\r\n");
    put(text_printf("%5.5ld/%5.5ld\r\n", long{units(w, cmd_.multiplier)}, long{units(h, cmd_.multiplier)}));
    put(text_printf("%5.5ld/%5.5ld\r\n", long{units(shift_x, cmd_.multiplier)},
                    long{units(shift_y, cmd_.multiplier)}));
    put("NO\r\n");
    blank(28);
    put("R5D1     \r\n");
    blank(1);
  } else if (model_ == EmmaModel::e30) {
    blank(15);
    put("%\r\nC ");
    put(base);
    blank(1);
    put("\r\n");
  }
  begin_preview();
  return std::nullopt;
}

void EmmaWriter::close() {
  if (model_ == EmmaModel::emma2) {
    put("R6000\r\n");
  } else {
    blank(32);
    put(model_ == EmmaModel::e2 ? "R6000\r\n" : "$\r\n");
    blank(32);
  }
  preview_end();
}

void EmmaWriter::start_block_if_due() {
  if (block_count_ % kBlock == 0) {
    put(text_printf(cmd_.block, static_cast<int>(block_count_ / kBlock + cmd_.first_block)));
    cur_aperture_ = -1;
    cur_light_ = -1;
    e30_mode_ = 0;
  }
  ++block_count_;
}

void EmmaWriter::select_aperture(int16_t aperture) {
  cur_aperture_ = aperture;
  put(text_printf(cmd_.aperture, aperture - 1));
}

void EmmaWriter::set_light(int16_t level) {
  if (level == cur_light_) return;
  cur_light_ = level;
  put(text_printf(cmd_.light, level));
}

void EmmaWriter::move_x(int16_t x) {
  const int32_t v = static_cast<uint16_t>(x);
  if (v == st_.cur_x) return;
  st_.cur_x = v;
  put(text_printf(cmd_.x, long{units(v, cmd_.multiplier)}));
}

void EmmaWriter::move_y(int16_t y) {
  const int32_t v = static_cast<uint16_t>(y);
  if (v == st_.cur_y) return;
  st_.cur_y = v;
  put(text_printf(cmd_.y, long{units(v, cmd_.multiplier)}));
}

void EmmaWriter::set_e30_mode(int16_t mode, const char* text) {
  if (e30_mode_ == mode) return;
  e30_mode_ = mode;
  put(text);
}

// A stroke takes its light levels from the slide entry at position aperture − 1.
const ktphoto::ApertureEntry& EmmaWriter::stroke_entry(int16_t aperture) {
  const int i = aperture - 1;
  if (i >= 0 && i <= ktphoto::kSlideEntries) return st_.slide[i];
  if (std::find(reported_apertures_.begin(), reported_apertures_.end(), aperture) == reported_apertures_.end()) {
    reported_apertures_.push_back(aperture);
    log_printf(st_.log, "Apperture [%d] вне таблицы слайда, уровень света 0.\n"_cp866, aperture);
  }
  return kNoEntry;
}

void EmmaWriter::line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if ((x1 == x2 && y1 == y2) || on_drill_layer(colour)) return;
  preview_line(width, x1, y1, x2, y2);
  const bool at_start = st_.cur_x == static_cast<uint16_t>(x1) && st_.cur_y == static_cast<uint16_t>(y1);
  start_block_if_due();

  const int16_t a = ktphoto::find_aperture(st_.slide, 0, width);
  int16_t previous = -1;
  if (a != cur_aperture_) {
    previous = cur_aperture_;
    select_aperture(a);
  }
  const bool light = cmd_.light != nullptr;
  const ktphoto::ApertureEntry& e = light ? stroke_entry(a) : kNoEntry;
  const int speed = param(Param::drawing_speed);

  // The tool is moved to the start unless it is there and no known aperture was just replaced.
  if (!at_start || previous >= 0) {
    if (light) set_light(e.light_pad);
    if (!light) set_e30_mode(kPositioning, " S7");
    move_x(x1);
    move_y(y1);
    put(light ? text_printf(cmd_.end_of_positioning, speed) : "\r\n");
  }

  if (light) {
    set_light(e.light_track);
    move_x(x2);
    move_y(y2);
    put(text_printf("S1%d\r\n", speed));
    cur_light_ = e.light_end;
    put(text_printf(cmd_.stroke_end, e.light_end, speed));
  } else {
    set_e30_mode(kStroke, " S5");
    move_x(x2);
    move_y(y2);
    put("\r\n");
  }
}

void EmmaWriter::flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) {
  const ktphoto::ApertureEntry& e = st_.slide[entry];
  if (e.kind == ktphoto::kDrill || on_drill_layer(colour)) return;
  preview_flash(entry, x, y);
  // Pads and pads with drill share the machine's masks with lower numbers.
  if (e.kind == ktphoto::kPadDrill && !e.empty()) aperture = static_cast<int16_t>(aperture - param(Param::pad_drill_shift));
  if (e.kind == ktphoto::kPad && !e.empty()) aperture = static_cast<int16_t>(aperture - param(Param::pad_shift));
  start_block_if_due();
  if (aperture != cur_aperture_) select_aperture(aperture);
  const bool light = cmd_.light != nullptr;
  if (light) set_light(e.light_pad);
  if (!light) set_e30_mode(kFlash, " S1");
  move_x(x);
  move_y(y);
  put(light ? text_printf("S2%d\r\n", param(Param::drawing_speed)) : "\r\n");
}

}  // namespace tape
