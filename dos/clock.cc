/*
 * Supplies the current date and time as a DosDateTime and formats one in ctime layout. dos_now()
 * tries three sources in turn: the override set from code, then ZAVR_FAKE_TIME, then the system
 * clock. Fake times get their weekday computed from the date, while the real clock takes it from
 * localtime_r. The override is shared by the whole process and stays until set_fake_time()
 * replaces or clears it.
 */
#include "dos/clock.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace dos {
namespace {

std::optional<DosDateTime>& fake_time() {
  static std::optional<DosDateTime> when;
  return when;
}

// 0 = Sunday, for a date of the Gregorian calendar (Sakamoto's method).
int weekday_of(int year, int month, int day) {
  static const int offset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day comes last. 1992-12-21 gives
  // 1992 + 498 - 19 + 4 + 4 + 21 = 2500, and 2500 % 7 = 1, a Monday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + offset[(month - 1) % 12] + day) % 7;
}

bool valid(const DosDateTime& t) {
  static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  if (t.year < 1980 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1) return false;
  // The table allows 29 days in February; the second test cuts that to 28 outside leap years.
  if (t.day > days[t.month - 1] || (t.month == 2 && !leap && t.day > 28)) return false;
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60 && t.hundredths >= 0 && t.hundredths < 100;
}

// ZAVR_FAKE_TIME="YYYY-MM-DD HH:MM:SS"; a malformed value is reported once and ignored.
std::optional<DosDateTime> env_fake_time() {
  const char* text = std::getenv("ZAVR_FAKE_TIME");
  if (!text || !*text) return std::nullopt;
  DosDateTime t;
  int used = 0;
  const int n = std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour,
                            &t.minute, &t.second, &used);
  // %n is not counted in n, and `used` is set only after all six fields are read. The NUL test
  // then rejects trailing text.
  if (n == 6 && text[used] == '\0' && valid(t)) {
    t.weekday = weekday_of(t.year, t.month, t.day);
    return t;
  }
  static bool reported = false;
  if (!reported) {
    std::fprintf(stderr, "ZAVR_FAKE_TIME=\"%s\" is not \"YYYY-MM-DD HH:MM:SS\"; using the real clock\n", text);
    reported = true;
  }
  return std::nullopt;
}

}  // namespace

DosDateTime dos_now() {
  if (fake_time()) return *fake_time();
  // The variable is read again on each call, so a change to it takes effect at once.
  if (const auto t = env_fake_time()) return *t;
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const std::time_t secs = tv.tv_sec;
  std::tm tm{};
  localtime_r(&secs, &tm);
  DosDateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second is not a DOS time
  // Both parts come from one gettimeofday reading, so the hundredths belong to that second; 999999
  // / 10000 gives 99.
  t.hundredths = static_cast<int>(tv.tv_usec / 10000);
  t.weekday = tm.tm_wday;
  return t;
}

void set_fake_time(std::optional<DosDateTime> when) {
  if (when) when->weekday = weekday_of(when->year, when->month, when->day);
  fake_time() = when;
}

std::string ctime_text(const DosDateTime& t) {
  static const char* const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Out-of-range values fall back to Sun and Jan, which keeps the table indexes in bounds.
  const int wd = t.weekday >= 0 && t.weekday < 7 ? t.weekday : 0;
  const int mo = t.month >= 1 && t.month <= 12 ? t.month - 1 : 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d\n", days[wd], months[mo], t.day, t.hour,
                t.minute, t.second, t.year);
  return buf;
}

}  // namespace dos
