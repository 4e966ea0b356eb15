/*
 * Carries tape bytes through a buffer to the output file and gives the photoplotter writers shared
 * helpers for units, window, log and preview. A tape goes from create through its writes to close;
 * a failed write only sets failed_, and close then drops the tape instead of committing it. The
 * writer helpers work together through the TapeState they refer to: shift_window changes the
 * window that begin_preview passes on, and create_tape opens the file that blank writes to.
 */
#include "ktphoto/tape/tape.h"

#include <cmath>
#include <cstdarg>
#include <limits>

#include "dos/format.h"
#include "dos/output_file.h"
#include "dos/path.h"

namespace tape {

void log_printf(ReportLog& log, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text;
  // Text that cannot be formatted is left out of the log, and va_end still runs.
  if (dos::vformat(text, format, args)) log.write(text);
  va_end(args);
}

bool TapeFile::create(const std::filesystem::path& host_path, std::string_view dos_name) {
  file_.abandon();
  // Left over from an earlier tape, the error flag would make close drop the new one.
  failed_ = false;
  used_ = 0;
  file_ = host_path.empty() ? dos::OutputFile::open(dos_name) : dos::OutputFile::open_host(host_path);
  if (file_) buffer_.resize(kBufferSize);
  return static_cast<bool>(file_);
}

// Writes what does not fit into the buffer: the buffer first, then the bytes, buffered again when they fit.
void TapeFile::write_through(std::string_view bytes) {
  if (!file_) {
    failed_ = true;
    return;
  }
  // Older bytes must reach the file first. With 65000 bytes held, a write of 1000 exceeds the 536
  // left: 65000 go out and the 1000 start the buffer again. A block of 65536 or more skips the
  // buffer.
  flush();
  if (bytes.size() < buffer_.size()) {
    std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    used_ = bytes.size();
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    failed_ = true;
  }
}

void TapeFile::flush() {
  if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_.get()) != used_) failed_ = true;
  // Emptied even after a short write; the loss is already held in failed_.
  used_ = 0;
}

bool TapeFile::close() {
  if (!file_) return true;
  flush();
  if (failed_) {
    file_.abandon();
    return false;
  }
  return file_.commit();
}

bool TapeWriter::arc(int16_t, int16_t, int32_t, int32_t, uint16_t, uint16_t, int32_t) { return false; }

void TapeWriter::begin_layer(int16_t) {}

double TapeWriter::coordinate_limit(bool) const { return std::numeric_limits<int32_t>::max(); }

std::vector<double> TapeWriter::header_values(const Window&) const { return {}; }

ktphoto::Error TapeWriter::create_tape(const char* label) {
  // Only the pointer is kept, so the label must outlive its use in later messages.
  st_.file_label = label;
  if (st_.out.create(st_.tape_path, st_.output_name)) return std::nullopt;
  return dos::format("Can't open %s [%s]%s\n", label, st_.output_name.c_str(), st_.out.refusal().c_str());
}

// Changes the shared window in place, so a second call would shift it again. Call it before
// begin_preview. A minimum of -32768 with a shift of 1 wraps to 32767.
void TapeWriter::shift_window() {
  st_.window.xmin = static_cast<int16_t>(st_.window.xmin - param(ktphoto::Param::field_shift_x));
  st_.window.ymin = static_cast<int16_t>(st_.window.ymin - param(ktphoto::Param::field_shift_y));
}

void TapeWriter::begin_preview() {
  if (st_.preview) st_.preview->begin(st_.window);
}

void TapeWriter::check_output_unit() {
  const UnitAdvice advice = unit_advice();
  if (st_.config.output_unit != advice.unit) st_.log.write(advice.message);
}

int32_t TapeWriter::units(double v, int multiplier) const {
  const double d = v * st_.scale * multiplier;
  // A scale gone wild (a zero output unit) must not make the conversion undefined: keep to 32 bits.
  if (std::isnan(d)) return 0;
  // These bounds also catch infinities. For v = -5, scale 0.5 and multiplier 3, d is -7.5 and the
  // result -7.
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

void TapeWriter::blank(int count) {
  st_.out.write(std::string(static_cast<size_t>(count), '\0'));
}

// The casts keep the 16 bits and drop the sign: -1 is shown at 65535.
void TapeWriter::preview_line(int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (st_.preview)
    st_.preview->line(width, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), static_cast<uint16_t>(x2),
                      static_cast<uint16_t>(y2));
}

void TapeWriter::preview_flash(int entry, int16_t x, int16_t y) {
  if (st_.preview) st_.preview->flash(entry, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

void TapeWriter::preview_arc(int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) {
  if (st_.preview) st_.preview->arc(width, xc, yc, r, a0, a1);
}

void TapeWriter::preview_end() {
  if (st_.preview) st_.preview->end();
}

}  // namespace tape
