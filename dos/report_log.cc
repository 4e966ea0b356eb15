#include "dos/report_log.h"

#include <string>

#include "dos/format.h"

namespace dos {

bool ReportLog::open(std::string_view dos_name) {
  file_ = TextFile::open(dos_name, TextMode::write);
  written_ = false;
  failed_ = false;
  return file_.is_open();
}

void ReportLog::write(std::string_view cp866) {
  if (!file_.is_open() || cp866.empty()) return;
  written_ = true;
  if (!file_.write(cp866)) failed_ = true;
}

void ReportLog::printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text;
  const bool ok = vformat(text, format, args);
  va_end(args);
  if (ok) write(text);
}

bool ReportLog::flush() {
  if (!file_.is_open()) return !failed_;
  if (!file_.flush()) failed_ = true;
  return !failed_;
}

bool ReportLog::close() {
  if (file_.is_open() && !file_.close()) failed_ = true;
  return !failed_;
}

}  // namespace dos
