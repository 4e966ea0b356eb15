// Date and time as DOS gives them (get-date / get-time), with an override for tests.
//
// env ZAVR_FAKE_TIME="YYYY-MM-DD HH:MM:SS" stops the clock at that moment (hundredths 0), so logs
// that carry dates can be compared byte for byte; set_fake_time() does the same from code and
// wins over the environment.
#pragma once

#include <optional>
#include <string>

namespace dos {

struct DosDateTime {
  int year = 1980;     // 1980..2099
  int month = 1;       // 1..12
  int day = 1;         // 1..31
  int hour = 0;        // 0..23
  int minute = 0;      // 0..59
  int second = 0;      // 0..59
  int hundredths = 0;  // 0..99
  int weekday = 2;     // 0 = Sunday .. 6 = Saturday (1980-01-01 was a Tuesday)
};

// The current local date and time, or the fake time when one is set.
DosDateTime dos_now();

// Sets (or, with nullopt, clears) the fake time; the weekday is computed from the date.
void set_fake_time(std::optional<DosDateTime> when);

// The standard C library's ctime layout: "Mon Dec 21 11:24:16 1992\n" (25 characters).
std::string ctime_text(const DosDateTime& t);

}  // namespace dos
