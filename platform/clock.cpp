/*
 * Converts between the program's 32-bit seconds and local calendar time with a cached zone and its
 * own rules, not the C library's. ZoneState holds the zone, read from SystemZoneInfo under a mutex
 * on first use; SetZone and ReloadSystemZone replace it. Each public conversion copies the zone,
 * derives Biases, and decides daylight time by computing the year's two transition moments from
 * the zone's TransitionRules. Seconds equal local time plus the standard bias, plus the daylight
 * bias while daylight time is in force.
 */
#include "platform/clock.h"

#include <mutex>
#include <optional>

#include "platform/text.h"

extern "C" {
// Exported by name with C linkage so it can be set from outside the program; InDaylightTime reads
// it on every call.
__attribute__((visibility("default"))) std::int32_t g_bUseDST = 1;
}

namespace quillo {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMsPerDay = kSecondsPerDay * 1000;
// Cumulative days before each month; row 1 is for leap years, and entry 12 is the length of the
// year. The difference between neighbouring entries gives a month's length.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

bool IsLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, int month /*1..12*/, int day) {
  // Counts years from March so that 29 February is the last day of a year, which is why January
  // and February belong to the previous year. For 1970-01-01 the year becomes 1969, era 4,
  // yearOfEra 369, dayOfYear 306, and dayOfEra 135080. 4 * 146097 + 135080 - 719468 gives 0.
  year -= month <= 2;
  // Rounds down for negative years, so an era always starts on a multiple of 400.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Weekday (0 = Sunday) of a day count from 1970-01-01, a Thursday.
int WeekdayOf(std::int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }

CalendarTime CalendarFromLocalSeconds(std::int64_t local) {
  // Floor division: -1 gives day -1 with rest 86399, which is 23:59:59 on 1969-12-31.
  std::int64_t days = local / kSecondsPerDay;
  std::int64_t rest = local % kSecondsPerDay;
  if (rest < 0) rest += kSecondsPerDay, --days;
  CalendarTime calendar;
  calendar.hour = static_cast<int>(rest / 3600);
  calendar.minute = static_cast<int>(rest / 60 % 60);
  calendar.second = static_cast<int>(rest % 60);
  calendar.weekday = WeekdayOf(days);
  // Civil date from the day count.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
  calendar.day = day;
  // Results follow the tm conventions: month 0..11, years since 1900, and a 0-based day of year.
  calendar.month = month - 1;
  calendar.year = static_cast<int>(year - 1900);
  calendar.yearDay = kDaysBeforeMonth[IsLeap(year)][month - 1] + day - 1;
  return calendar;
}

// The moment of a transition in `year`, as milliseconds from the year's start.
std::int64_t TransitionMs(const TransitionRule& rule, std::int64_t year) {
  const bool leap = IsLeap(year);
  std::int64_t yearDay = 0;
  switch (rule.kind) {
    case TransitionRule::Kind::kMonthWeekDay: {
      // Finds the first matching weekday of the month, then adds week - 1 weeks; week 5 means the
      // last one. For March 2024 (starting Friday), Sunday in week 5 gives 1 + 2 + 28 = 31, which
      // fits the 31-day month.
      const int firstWeekday = WeekdayOf(DaysFromCivil(year, rule.month, 1));
      int day = 1 + (rule.weekday - firstWeekday + 7) % 7 + 7 * (rule.week - 1);
      const int monthLength = kDaysBeforeMonth[leap][rule.month] - kDaysBeforeMonth[leap][rule.month - 1];
      if (rule.week == 5 && day > monthLength) day -= 7;
      yearDay = kDaysBeforeMonth[leap][rule.month - 1] + day - 1;
      break;
    }
    case TransitionRule::Kind::kJulianNoLeap:
      // Days 1..365 never count 29 February, so from day 60 onwards a leap year adds one; day 60
      // in 2024 gives yearDay 60, which is 1 March.
      yearDay = rule.day - 1 + (leap && rule.day >= 60 ? 1 : 0);
      break;
    case TransitionRule::Kind::kZeroBased:
      yearDay = rule.day;
      break;
    // With no rule, only the time of day remains.
    case TransitionRule::Kind::kNone:
      break;
  }
  return yearDay * kMsPerDay + static_cast<std::int64_t>(rule.timeOfDaySeconds) * 1000;
}

struct ZoneState {
  std::mutex mutex;
  // If the system zone cannot be read, a default ZoneInfo is cached and is not retried until
  // ReloadSystemZone.
  std::optional<ZoneInfo> zone;  // read once, on first use
};

ZoneState& State() {
  static ZoneState state;
  return state;
}

// The biases the clock applies, from the zone.
struct Biases {
  std::int64_t standard = 0;
  std::int64_t daylight = 0;
};

Biases BiasesOf(const ZoneInfo& zone) {
  Biases biases;
  const bool hasStandardDate = zone.standardDate.kind != TransitionRule::Kind::kNone;
  const bool hasDaylightDate = zone.daylightDate.kind != TransitionRule::Kind::kNone;
  // The standard adjustment is added only when the zone has a standard date. The daylight bias is
  // the extra beyond standard time; for example bias -3600, standard 0 and daylight -3600 give
  // standard -3600 and daylight -3600.
  biases.standard = hasStandardDate ? zone.biasSeconds + zone.standardBiasSeconds : zone.biasSeconds;
  if (hasDaylightDate && zone.daylightBiasSeconds != 0) {
    biases.daylight = zone.daylightBiasSeconds - zone.standardBiasSeconds;
  }
  return biases;
}

bool InDaylightTime(const CalendarTime& calendar, const ZoneInfo& zone, const Biases& biases) {
  // There is no daylight time when the switch is 0, when there is no extra bias, or when either
  // rule is missing.
  if (g_bUseDST == 0 || biases.daylight == 0) return false;
  if (zone.daylightDate.kind == TransitionRule::Kind::kNone ||
      zone.standardDate.kind == TransitionRule::Kind::kNone) {
    return false;
  }
  const std::int64_t year = calendar.year + 1900LL;
  const std::int64_t daylightStart = TransitionMs(zone.daylightDate, year);
  // The standard start is given in daylight time; move it to standard time.
  const std::int64_t standardStart = TransitionMs(zone.standardDate, year) + biases.daylight * 1000;
  // The moment is taken from month and day, not from calendar.yearDay, so it also works for
  // calendars whose day of year was never filled in.
  const std::int64_t yearDay = kDaysBeforeMonth[IsLeap(year)][calendar.month] + calendar.day - 1;
  const std::int64_t now = yearDay * kMsPerDay +
                           (calendar.hour * 3600LL + calendar.minute * 60LL + calendar.second) * 1000;
  // Otherwise daylight time starts late in the year and runs on until standard time starts the
  // next year.
  if (daylightStart < standardStart) return now >= daylightStart && now < standardStart;
  // Southern hemisphere: daylight time spans the turn of the year.
  return now >= daylightStart || now < standardStart;
}

// Only months are folded; day, hour, minute and second are added arithmetically, so day 0 or 32
// rolls over on its own. Month -1 of year 100 becomes December 1999 (year 2000, month -1, then
// month 11 of 1999).
std::int64_t LocalSecondsOf(CalendarTime& calendar) {
  // Fold out-of-range months into the year, then count days.
  std::int64_t year = calendar.year + 1900LL + calendar.month / 12;
  int month = calendar.month % 12;
  if (month < 0) month += 12, --year;
  const std::int64_t days = DaysFromCivil(year, month + 1, 1) + calendar.day - 1;
  return days * kSecondsPerDay + calendar.hour * 3600LL + calendar.minute * 60LL + calendar.second;
}

}  // namespace

ZoneInfo CurrentZone() {
  ZoneState& state = State();
  std::lock_guard lock(state.mutex);
  // Returns a copy, so a caller keeps one consistent zone without holding the lock.
  if (!state.zone) state.zone = SystemZoneInfo().value_or(ZoneInfo{});
  return *state.zone;
}

void SetZone(const ZoneInfo& zone) {
  ZoneState& state = State();
  std::lock_guard lock(state.mutex);
  state.zone = zone;
}

void ReloadSystemZone() {
  ZoneState& state = State();
  std::lock_guard lock(state.mutex);
  state.zone = SystemZoneInfo().value_or(ZoneInfo{});
}

bool InDaylightTime(const CalendarTime& calendar) {
  const ZoneInfo zone = CurrentZone();
  return InDaylightTime(calendar, zone, BiasesOf(zone));
}

// Only yearDay and weekday are written back; the other fields keep their given, possibly
// out-of-range, values, and isDst is never set. Daylight time is decided on the normalised
// calendar read as standard time.
Seconds MakeTime(CalendarTime& calendar) {
  const ZoneInfo zone = CurrentZone();
  const Biases biases = BiasesOf(zone);
  const std::int64_t local = LocalSecondsOf(calendar);
  const CalendarTime normalised = CalendarFromLocalSeconds(local);
  calendar.yearDay = normalised.yearDay;
  calendar.weekday = normalised.weekday;
  std::int64_t seconds = local + biases.standard;
  if (InDaylightTime(normalised, zone, biases)) seconds += biases.daylight;
  return static_cast<Seconds>(seconds);
}

bool InDaylightTimeAt(Seconds seconds) {
  const ZoneInfo zone = CurrentZone();
  const Biases biases = BiasesOf(zone);
  return InDaylightTime(CalendarFromLocalSeconds(seconds - biases.standard), zone, biases);
}

CalendarTime LocalCalendar(Seconds seconds) {
  const ZoneInfo zone = CurrentZone();
  const Biases biases = BiasesOf(zone);
  // A first pass with the standard bias alone decides daylight time, and a second pass removes the
  // daylight bias too. With both biases -3600, S becomes S+3600, or S+7200 when daylight time
  // applies.
  CalendarTime calendar = CalendarFromLocalSeconds(seconds - biases.standard);
  if (InDaylightTime(calendar, zone, biases)) {
    calendar = CalendarFromLocalSeconds(seconds - biases.standard - biases.daylight);
  }
  return calendar;
}

namespace {

CalendarTime FromTm(const tm& t) {
  CalendarTime calendar;
  // The other fields are copied as localtime_r gave them.
  calendar.second = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second counts as :59
  calendar.minute = t.tm_min;
  calendar.hour = t.tm_hour;
  calendar.day = t.tm_mday;
  calendar.month = t.tm_mon;
  calendar.year = t.tm_year;
  return calendar;
}

}  // namespace

Seconds Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  // The system's own zone rules produce the calendar, and MakeTime then re-applies the cached
  // zone. Nanoseconds are dropped.
  localtime_r(&now.tv_sec, &local);
  CalendarTime calendar = FromTm(local);
  return MakeTime(calendar);
}

Seconds FileTimeToSeconds(const timespec& fileTime) {
  tm local{};
  // A time localtime_r cannot convert gives 0, which DateTimeTexts shows as empty.
  if (!localtime_r(&fileTime.tv_sec, &local)) return 0;
  CalendarTime calendar = FromTm(local);
  return MakeTime(calendar);
}

DateTimeText DateTimeTexts(Seconds seconds) {
  if (seconds == 0) return {};
  const CalendarTime calendar = LocalCalendar(seconds);
  // The %.4d and %.2d precisions pad with zeros, for example "2024-03-05" and "07:04:09".
  return {Format("%.4d-%.2d-%.2d", calendar.year + 1900, calendar.month + 1, calendar.day),
          Format("%.2d:%.2d:%.2d", calendar.hour, calendar.minute, calendar.second)};
}

}  // namespace quillo
