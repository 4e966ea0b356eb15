// Admap 4a tapes.
//
//   header     CR LF CR LF :<width><height> CR LF CR LF      (the plot window)
//   stroke     T:<x1><y1> T:<x2><y2> CR LF CR LF
//   aperture   (N:<n>) CR LF CR LF
//   flash      N:<x><y> CR LF CR LF
//   end        T:0,0, CR LF CR LF V
//
// A number is v × scale written as "L," or "L.f," (f tenths): large steps of 2.5 mm and small ones of
// 0.25 mm with an output unit of 2500 µm. Window-relative coordinates are read as unsigned 16-bit values.
// Every character is punched with odd parity; blank tape is 0x00.
#include "ktphoto/tape/admap.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "dos/codepage.h"

namespace tape {
namespace {

using namespace dos::literals;

constexpr std::array<uint8_t, 256> kOddParity = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(std::popcount(b) % 2 == 0 ? b | 0x80 : b);
  return t;
}();

constexpr char kStatementEnd[] = "\r\n\r\n";

}  // namespace

// The tenths are counted from d × 10 with a little allowance, so that a product just below a tenth in
// binary (120 × 0.01) is still written as that tenth.
void AdmapWriter::admap_number(uint16_t v) {
  const double d = v * st_.scale;
  const double tenths = std::abs(d) * 10 + 1e-9;  // truncated by the conversion; NaN counts as 0
  const long long t = !(tenths >= 0) ? 0 : tenths < 9.2e18 ? static_cast<long long>(tenths) : 9200000000000000000;
  char text[32];
  char* p = text;
  if (d < 0 && t != 0) *p++ = '-';
  p = std::to_chars(p, text + 24, t / 10).ptr;
  if (t % 10 != 0) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + t % 10);
  }
  *p++ = ',';
  text_.append(text, p);
}

void AdmapWriter::put_odd_text() {
  st_.log.write(text_);
  encoded_.resize(text_.size());
  for (size_t i = 0; i < text_.size(); ++i) encoded_[i] = static_cast<char>(kOddParity[static_cast<uint8_t>(text_[i])]);
  st_.out.write(encoded_);
  text_.clear();
}

TapeWriter::UnitAdvice AdmapWriter::unit_advice() const { return {*ktphoto::model_output_unit(ktphoto::kAdmap), "*** Значение большего шага = 2500.00, маленького 250.0\n"_cp866}; }

ktphoto::Error AdmapWriter::open() {
  if (ktphoto::Error e = create_tape("Out_File")) return e;
  cur_n_ = -1;
  blank(20);
  put("\r\n\r\n:");
  admap_number(static_cast<uint16_t>(st_.window.xmax - st_.window.xmin));
  admap_number(static_cast<uint16_t>(st_.window.ymax - st_.window.ymin));
  put(kStatementEnd);
  put_odd_text();
  shift_window();
  st_.cur_x = st_.cur_y = 0;
  check_output_unit();
  begin_preview();
  return std::nullopt;
}

void AdmapWriter::line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if ((x1 == x2 && y1 == y2) || on_drill_layer(colour)) return;
  preview_line(width, x1, y1, x2, y2);
  put("T:");
  admap_number(static_cast<uint16_t>(x1));
  admap_number(static_cast<uint16_t>(y1));
  put(" T:");
  admap_number(static_cast<uint16_t>(x2));
  admap_number(static_cast<uint16_t>(y2));
  put(kStatementEnd);
  put_odd_text();
  st_.cur_x = static_cast<uint16_t>(x2);
  st_.cur_y = static_cast<uint16_t>(y2);
}

void AdmapWriter::flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) {
  if (st_.slide[entry].kind == ktphoto::kDrill || on_drill_layer(colour)) return;
  if (aperture != cur_n_) {
    cur_n_ = aperture;
    put("(N:");
    char digits[8];
    put(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, aperture).ptr));
    put(")");
    put(kStatementEnd);
  }
  put("N:");
  admap_number(static_cast<uint16_t>(x));
  admap_number(static_cast<uint16_t>(y));
  put(kStatementEnd);
  put_odd_text();
  st_.cur_x = static_cast<uint16_t>(x);
  st_.cur_y = static_cast<uint16_t>(y);
  preview_flash(entry, x, y);
}

void AdmapWriter::close() {
  put("T:");
  admap_number(0);
  admap_number(0);
  put(kStatementEnd);
  st_.cur_x = st_.cur_y = 0;
  put("V");
  put_odd_text();
  preview_end();
}

}  // namespace tape
