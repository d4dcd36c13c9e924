// The local time zone as a bias and a pair of yearly transition rules, taken
// from a POSIX TZ rule: the TZ variable, or the rule in the footer of the
// system zone file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillo {

// When in the year a zone changes between standard and daylight time.
struct TransitionRule {
  enum class Kind {
    kNone,          // the zone has no such transition
    kMonthWeekDay,  // the week-th `weekday` of `month` (week 5 = the last)
    kJulianNoLeap,  // day 1..365 of the year, 29 February never counted
    kZeroBased,     // day 0..365 of the year, 29 February counted
  };
  Kind kind = Kind::kNone;
  int month = 0;               // 1..12
  int week = 0;                // 1..5
  int weekday = 0;             // 0 = Sunday
  int day = 0;                 // for the two day-of-year kinds
  int timeOfDaySeconds = 7200; // local time of the change; may be negative or pass 24 h
};

// Biases in seconds, with the sign of "UTC = local time + bias".
struct ZoneInfo {
  int biasSeconds = 0;          // standard time's offset, e.g. -3600 for Central Europe
  int standardBiasSeconds = 0;  // always 0 for zones from a POSIX rule
  int daylightBiasSeconds = 0;  // added in daylight time, e.g. -3600
  TransitionRule daylightDate;  // standard -> daylight, given in standard time
  TransitionRule standardDate;  // daylight -> standard, given in daylight time
};

// Parses "std offset [dst [offset] [,start[/time],end[/time]]]"; nullopt when malformed.
std::optional<ZoneInfo> ParsePosixTimeZone(std::string_view rule);
// The rule in the footer of a TZif (version 2 or later) file; nullopt when there is none.
std::optional<std::string> ReadZoneFileRule(const std::string& path);
// The zone of this process: TZ (a rule, or a zone name under /usr/share/zoneinfo),
// else /etc/localtime; nullopt when it cannot be read.
std::optional<ZoneInfo> SystemZoneInfo();

}  // namespace quillo
