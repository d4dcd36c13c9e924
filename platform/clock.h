// The program's clock: seconds since 1970 and local calendar time, with the
// zone's bias and an optional daylight-saving correction by the zone's yearly
// rules.
#pragma once

#include <time.h>

#include <cstdint>
#include <string>

#include "platform/time_zone.h"

// The daylight-saving switch, initially 1. When 0 no daylight-saving
// correction is ever applied.
extern "C" std::int32_t g_bUseDST;

namespace quillo {

using Seconds = std::int32_t;

struct CalendarTime {
  int second = 0;
  int minute = 0;
  int hour = 0;     // 0..23
  int day = 1;      // day of month, 1..31
  int month = 0;    // 0..11
  int year = 70;    // year - 1900
  int weekday = 0;  // 0 = Sunday
  int yearDay = 0;  // 0-based
  int isDst = 0;    // always 0
};

// The current local time, converted with MakeTime.
Seconds Now();
// Reads `calendar` as local time; fills its day of year and weekday.
Seconds MakeTime(CalendarTime& calendar);
CalendarTime LocalCalendar(Seconds seconds);
// A file's modification time (UTC) as seconds of this clock.
Seconds FileTimeToSeconds(const timespec& fileTime);

struct DateTimeText {
  std::string date;  // "YYYY-MM-DD"
  std::string time;  // "HH:MM:SS"
};
// Both empty for time 0.
DateTimeText DateTimeTexts(Seconds seconds);

// True when the local time `calendar` lies in the zone's daylight-saving period.
// `calendar` is read as standard time (as LocalCalendar decides it).
bool InDaylightTime(const CalendarTime& calendar);
// True when daylight-saving time is in force at `seconds`.
bool InDaylightTimeAt(Seconds seconds);

// The zone the clock uses: read once from the system, or set here (tests).
ZoneInfo CurrentZone();
void SetZone(const ZoneInfo& zone);
void ReloadSystemZone();

}  // namespace quillo
