/*
 * These tests check the clock's local-time arithmetic against the C library. ParsePosixTimeZone
 * turns a POSIX TZ string into biases and two transition rules. LocalCalendar maps seconds to a
 * wall-clock CalendarTime, MakeTime maps back and fills weekday and day of year, and
 * InDaylightTime decides by the rules. ZoneScope sets TZ, then calls tzset and ReloadSystemZone so
 * that localtime_r and the module read the same zone, and reverses this when it is destroyed.
 * Expected instants come from timegm, so they never depend on the zone under test.
 */
#include "platform/clock.h"

#include <time.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/calendar.h"

namespace quillo {
namespace {

// Runs a test in a given zone (TZ), restoring the previous zone afterwards.
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    // The old value is kept only when TZ was set, so the destructor can tell an unset TZ from one
    // to restore.
    if (const char* old = std::getenv("TZ")) previous_ = old, hadPrevious_ = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
    ReloadSystemZone();
  }
  ~ZoneScope() {
    if (hadPrevious_) {
      ::setenv("TZ", previous_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    ReloadSystemZone();
    // One test clears this global, so every scope resets it to 1 for the tests that follow.
    g_bUseDST = 1;
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::string previous_;
  bool hadPrevious_ = false;
};

using test::CalendarOf;

// timegm reads the fields as UTC. Seconds are always zero; callers add them.
Seconds Utc(int year, int month, int day, int hour, int minute = 0) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<Seconds>(timegm(&t));
}

// Weekday and day of year are left out: equal wall-clock fields are enough to show that a repeated
// local time was hit.
bool SameWallClock(const CalendarTime& a, const CalendarTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

TEST(TimeZoneTest, ParsesPosixRules) {
  const auto berlin = ParsePosixTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_TRUE(berlin);
  // Biases are seconds west of UTC, so CET-1 gives -3600. The daylight bias is the extra shift on
  // top, here another -3600. The default transition time is 02:00 (7200 s), and /3 gives 10800.
  EXPECT_EQ(berlin->biasSeconds, -3600);
  EXPECT_EQ(berlin->daylightBiasSeconds, -3600);
  EXPECT_EQ(berlin->daylightDate.kind, TransitionRule::Kind::kMonthWeekDay);
  EXPECT_EQ(berlin->daylightDate.month, 3);
  EXPECT_EQ(berlin->daylightDate.week, 5);
  EXPECT_EQ(berlin->daylightDate.timeOfDaySeconds, 7200);
  EXPECT_EQ(berlin->standardDate.month, 10);
  EXPECT_EQ(berlin->standardDate.timeOfDaySeconds, 10800);

  const auto lordHowe = ParsePosixTimeZone("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0");
  ASSERT_TRUE(lordHowe);
  // -10:30 gives -37800. Daylight at -11 is only 30 minutes more, so the daylight bias is -1800.
  // Angle brackets allow names with signs and digits.
  EXPECT_EQ(lordHowe->biasSeconds, -37800);
  EXPECT_EQ(lordHowe->daylightBiasSeconds, -1800);

  const auto utc = ParsePosixTimeZone("UTC0");
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->daylightDate.kind, TransitionRule::Kind::kNone);

  // Jn is a day count that skips the leap day, while plain n is zero-based. Rule times may be
  // negative or past 24 h: /-1 gives -3600 and /25 gives 90000.
  const auto julian = ParsePosixTimeZone("XST5XDT,J60/-1,300/25");
  ASSERT_TRUE(julian);
  EXPECT_EQ(julian->daylightDate.kind, TransitionRule::Kind::kJulianNoLeap);
  EXPECT_EQ(julian->daylightDate.timeOfDaySeconds, -3600);
  EXPECT_EQ(julian->standardDate.kind, TransitionRule::Kind::kZeroBased);
  EXPECT_EQ(julian->standardDate.timeOfDaySeconds, 25 * 3600);

  // Rejected: empty, too-short or offset-less names, month 13, only one rule, week 6, a two-letter
  // bracketed name, and trailing characters.
  for (const char* bad : {"", "C", "CET", "CET-1CEST,M13.1.0,M1.1.0", "CET-1CEST,M3.5.0", "CET-1CEST,M3.6.0,M10.5.0",
                          "<AB>1", "CET-1CEST,M3.5.0,M10.5.0x"}) {
    EXPECT_FALSE(ParsePosixTimeZone(bad)) << bad;
  }
}

// Our calendar must agree with the C library's, in every kind of zone, at
// every 20 minutes of three years; MakeTime must invert it except where a
// wall-clock time happens twice.
TEST(ClockTest, AgreesWithTheSystemAcrossTransitionsInManyZones) {
  for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Europe/Dublin",
                           "Australia/Lord_Howe", "America/Sao_Paulo", "Asia/Kolkata", "Pacific/Chatham",
                           "America/Santiago", "UTC"}) {
    ZoneScope scope(zone);
    int mismatches = 0;
    // Steps are 1200 s. A zone stops after three mismatches so one fault does not flood the
    // output.
    for (Seconds t = Utc(2025, 1, 1, 0); t < Utc(2028, 1, 1, 0) && mismatches < 3; t += 1200) {
      time_t asTime = t;
      tm expected{};
      localtime_r(&asTime, &expected);
      CalendarTime calendar = LocalCalendar(t);
      // The fields are compared directly with tm, so month is zero-based and year counts from
      // 1900.
      const bool same = calendar.year == expected.tm_year && calendar.month == expected.tm_mon &&
                        calendar.day == expected.tm_mday && calendar.hour == expected.tm_hour &&
                        calendar.minute == expected.tm_min && calendar.weekday == expected.tm_wday &&
                        calendar.yearDay == expected.tm_yday;
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << zone << " at " << t << ": got " << calendar.hour << ":" << calendar.minute << " on "
                      << calendar.day << "/" << calendar.month + 1 << ", expected " << expected.tm_hour << ":"
                      << expected.tm_min << " on " << expected.tm_mday << "/" << expected.tm_mon + 1;
      }
      const Seconds back = MakeTime(calendar);
      // In the hour repeated when clocks go back, MakeTime may return the other instant. That is
      // accepted when it shows the same wall clock.
      if (back != t && !SameWallClock(LocalCalendar(back), calendar)) {
        ++mismatches;
        ADD_FAILURE() << zone << ": MakeTime(LocalCalendar(" << t << ")) = " << back;
      }
    }
  }
}

TEST(ClockTest, SouthernHemisphereIsInDaylightTimeAroundNewYear) {
  ZoneScope scope("AEST-10AEDT,M10.1.0,M4.1.0/3");
  CalendarTime summer = CalendarOf(2026, 1, 15, 12);
  // The daylight period wraps around the year end. In January the offset is +11, so local noon is
  // 01:00 UTC; in July it is +10, so noon is 02:00 UTC.
  EXPECT_EQ(MakeTime(summer), Utc(2026, 1, 15, 1));  // +11
  CalendarTime winter = CalendarOf(2026, 7, 15, 12);
  EXPECT_EQ(MakeTime(winter), Utc(2026, 7, 15, 2));  // +10
  // Daylight time starts on the first Sunday of October, 4 October 2026, at 02:00 standard time.
  EXPECT_FALSE(InDaylightTime(CalendarOf(2026, 10, 4, 1, 59, 59)));
  EXPECT_TRUE(InDaylightTime(CalendarOf(2026, 10, 4, 2, 0, 0)));
  // It ends on 5 April 2026 at 03:00 daylight time, which is 02:00 standard time.
  EXPECT_TRUE(InDaylightTime(CalendarOf(2026, 4, 5, 1, 59, 59)));
  EXPECT_FALSE(InDaylightTime(CalendarOf(2026, 4, 5, 2, 0, 0)));
}

TEST(ClockTest, TransitionDaysDecideByTimeOfDay) {
  ZoneScope scope("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2026: last Sunday of March is the 29th, of October the 25th.
  EXPECT_FALSE(InDaylightTime(CalendarOf(2026, 3, 29, 1, 59, 59)));
  EXPECT_TRUE(InDaylightTime(CalendarOf(2026, 3, 29, 2, 0, 0)));
  // Times are judged in standard time, so an end at 03:00 daylight time counts as 02:00: 01:59:59
  // is still daylight.
  EXPECT_TRUE(InDaylightTime(CalendarOf(2026, 10, 25, 1, 59, 59)));
  EXPECT_FALSE(InDaylightTime(CalendarOf(2026, 10, 25, 2, 0, 0)));
  // A month with five Sundays uses the fifth; one with four steps back to the fourth.
  EXPECT_FALSE(InDaylightTime(CalendarOf(2026, 3, 22, 12)));
  EXPECT_TRUE(InDaylightTime(CalendarOf(2026, 3, 30, 12)));
}

TEST(ClockTest, WithoutDaylightSavingMakeTimeAndLocalCalendarAreExactInverses) {
  ZoneScope scope("Europe/Berlin");
  // With daylight saving off, every instant uses the standard bias, so there is no gap or repeated
  // hour and the round trip must be exact. The odd 611 s step lands on varied seconds.
  g_bUseDST = 0;
  for (Seconds t = Utc(2026, 3, 27, 0); t < Utc(2026, 11, 1, 0); t += 611) {
    CalendarTime calendar = LocalCalendar(t);
    ASSERT_EQ(MakeTime(calendar), t);
  }
  // Summer noon in Berlin reads as 11:00: only the standard bias applies.
  EXPECT_EQ(LocalCalendar(Utc(2026, 7, 1, 10)).hour, 11);
  EXPECT_FALSE(InDaylightTime(CalendarOf(2026, 7, 1, 12)));
}

TEST(ClockTest, MakeTimeFillsDayOfYearAndWeekday) {
  ZoneScope scope("UTC0");
  CalendarTime calendar = CalendarOf(2024, 12, 31, 23, 59, 59);
  EXPECT_EQ(MakeTime(calendar), Utc(2024, 12, 31, 23, 59) + 59);
  // Day of year counts from 0, so a leap year's last day is 365.
  EXPECT_EQ(calendar.yearDay, 365);  // a leap year
  // As with tm_wday, Sunday is 0.
  EXPECT_EQ(calendar.weekday, 2);    // a Tuesday
}

TEST(ClockTest, DateTimeTexts) {
  ZoneScope scope("UTC0");
  // Zero seconds gives empty texts rather than a formatted epoch.
  const DateTimeText none = DateTimeTexts(0);
  EXPECT_TRUE(none.date.empty());
  EXPECT_TRUE(none.time.empty());
  const DateTimeText text = DateTimeTexts(Utc(2007, 2, 9, 9, 14) + 5);
  EXPECT_EQ(text.date, "2007-02-09");
  EXPECT_EQ(text.time, "09:14:05");
}

TEST(ClockTest, NowAndFileTimesFollowTheSystemClock) {
  ZoneScope scope("America/New_York");
  const time_t system = time(nullptr);
  EXPECT_NEAR(Now(), system, 2);
  timespec fileTime{};
  fileTime.tv_sec = Utc(2026, 7, 4, 16, 30);
  // Only tv_sec is used, and it is not shifted by the zone.
  EXPECT_EQ(FileTimeToSeconds(fileTime), Utc(2026, 7, 4, 16, 30));
}

TEST(ClockTest, UnreadableZoneLeavesBiasesZero) {
  ZoneScope scope(":/nonexistent/zone");
  // When the zone cannot be read, both biases stay zero and local time equals UTC.
  EXPECT_EQ(LocalCalendar(Utc(2026, 7, 1, 10)).hour, 10);
}

}  // namespace
}  // namespace quillo
