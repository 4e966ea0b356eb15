#include "dos/report_log.h"

#include <string>

#include "dos/console.h"
#include "dos/format.h"

namespace dos {

bool ReportLog::open(std::string_view dos_name) {
  file_ = TextFile::open(dos_name, TextMode::write);
  written_ = false;
  failed_ = false;
  echo_.clear();
  echo_cut_ = false;
  return file_.is_open();
}

void ReportLog::write(std::string_view cp866) {
  if (!file_.is_open() || cp866.empty()) return;
  written_ = true;
  if (!file_.write(cp866)) failed_ = true;
  const std::size_t room = kEchoBytes - echo_.size();
  echo_.append(cp866.substr(0, room));
  if (cp866.size() > room) echo_cut_ = true;
}

void ReportLog::echo_to_console(std::string_view dos_name) const {
  if (echo_.empty()) return;
  con_write(echo_);
  if (!echo_.ends_with('\n')) con_write("\n");
  if (echo_cut_) con_printf("(more in %.*s)\n", static_cast<int>(dos_name.size()), dos_name.data());
}

void ReportLog::write_line(std::string_view cp866) {
  write(cp866);
  if (!cp866.ends_with('\n')) write("\n");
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
