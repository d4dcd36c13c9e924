// Calendar times for tests, written the way people write dates.
#pragma once

#include "platform/clock.h"

namespace quillo::test {

// Month 1..12; the rest as CalendarTime holds them.
inline CalendarTime CalendarOf(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  CalendarTime calendar;
  calendar.year = year - 1900;
  calendar.month = month - 1;
  calendar.day = day;
  calendar.hour = hour;
  calendar.minute = minute;
  calendar.second = second;
  return calendar;
}

}  // namespace quillo::test
