/*
 * Parses POSIX TZ rules into a ZoneInfo and finds the rule that applies to this process.
 * RuleParser is a cursor over the rule text: each method consumes what it recognises and returns
 * false on the first mismatch, and every caller then gives up on the whole rule, so a partly
 * advanced position never matters. SystemZoneInfo picks the source: TZ as a rule, else a zone file
 * named by TZ or /etc/localtime. For a file, ReadZoneFileRule takes the rule from the file's last
 * line and ParsePosixTimeZone reads it.
 */
#include "platform/time_zone.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quillo {

namespace {

constexpr const char* kZoneInfoFolder = "/usr/share/zoneinfo/";
constexpr const char* kLocalTimeFile = "/etc/localtime";

class RuleParser {
 public:
  explicit RuleParser(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }

  // A zone abbreviation: three or more letters, or <...> of letters, digits and signs.
  bool Name() {
    if (Take('<')) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && text_[pos_] != '>') {
        const char c = text_[pos_];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-') return false;
        ++pos_;
      }
      const std::size_t length = pos_ - start;
      return Take('>') && length >= 3;
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return pos_ - start >= 3;
  }

  // Reads at most maxDigits digits and leaves any further digits unread, so "1234" with 3 yields
  // 123 and the stray "4" fails the next step. True when at least one digit was read.
  bool Number(int& value, int maxDigits) {
    const std::size_t start = pos_;
    value = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) &&
           static_cast<int>(pos_ - start) < maxDigits) {
      value = value * 10 + (text_[pos_++] - '0');
    }
    return pos_ > start;
  }

  // [+-]hh[:mm[:ss]] in seconds.
  bool Offset(int& seconds, int maxHours) {
    int sign = 1;
    if (Take('-')) {
      sign = -1;
    } else {
      Take('+');
    }
    int hours = 0, minutes = 0, secs = 0;
    if (!Number(hours, 3) || hours > maxHours) return false;
    if (Take(':')) {
      if (!Number(minutes, 2) || minutes > 59) return false;
      if (Take(':') && (!Number(secs, 2) || secs > 59)) return false;
    }
    seconds = sign * (hours * 3600 + minutes * 60 + secs);
    return true;
  }

  // Jn | n | Mm.w.d, then an optional /time.
  bool Transition(TransitionRule& rule) {
    if (Take('M')) {
      rule.kind = TransitionRule::Kind::kMonthWeekDay;
      if (!Number(rule.month, 2) || rule.month < 1 || rule.month > 12) return false;
      if (!Take('.') || !Number(rule.week, 1) || rule.week < 1 || rule.week > 5) return false;
      if (!Take('.') || !Number(rule.weekday, 1) || rule.weekday > 6) return false;
    } else if (Take('J')) {
      rule.kind = TransitionRule::Kind::kJulianNoLeap;
      if (!Number(rule.day, 3) || rule.day < 1 || rule.day > 365) return false;
    } else {
      rule.kind = TransitionRule::Kind::kZeroBased;
      if (!Number(rule.day, 3) || rule.day > 365) return false;
    }
    rule.timeOfDaySeconds = 7200;
    if (Take('/')) return Offset(rule.timeOfDaySeconds, 167);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<ZoneInfo> ParsePosixTimeZone(std::string_view text) {
  RuleParser parser(text);
  ZoneInfo zone;
  int standardOffset = 0;
  if (!parser.Name() || !parser.Offset(standardOffset, 24)) return std::nullopt;
  zone.biasSeconds = standardOffset;
  // With no daylight name, both transition rules keep Kind::kNone.
  if (parser.AtEnd()) return zone;

  if (!parser.Name()) return std::nullopt;
  // Without an explicit daylight offset, daylight time is one hour ahead of standard: "CET-1CEST"
  // gives -3600 and -7200, so daylightBiasSeconds is -3600.
  int daylightOffset = standardOffset - 3600;
  if (!parser.AtEnd() && !parser.Peek(',') && !parser.Offset(daylightOffset, 24)) return std::nullopt;
  zone.daylightBiasSeconds = daylightOffset - standardOffset;
  if (parser.AtEnd()) {
    // No rule given: the customary default of the C library (second Sunday in
    // March to first Sunday in November).
    zone.daylightDate = {TransitionRule::Kind::kMonthWeekDay, 3, 2, 0, 0, 7200};
    zone.standardDate = {TransitionRule::Kind::kMonthWeekDay, 11, 1, 0, 0, 7200};
    return zone;
  }
  if (!parser.Take(',') || !parser.Transition(zone.daylightDate) || !parser.Take(',') ||
      !parser.Transition(zone.standardDate) || !parser.AtEnd()) {
    return std::nullopt;
  }
  return zone;
}

std::optional<std::string> ReadZoneFileRule(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Version 1 files have '\0' in byte 4 and carry no rule footer.
  if (content.size() < 6 || content.compare(0, 4, "TZif") != 0 || content[4] < '2') return std::nullopt;
  if (content.back() != '\n') return std::nullopt;
  // The search starts before the final newline, so the rule is the text between the last two
  // newlines, e.g. "...\nCET-1CEST,M3.5.0,M10.5.0/3\n" yields "CET-1CEST,M3.5.0,M10.5.0/3". An
  // empty footer ("\n\n") yields an empty string.
  const std::size_t start = content.rfind('\n', content.size() - 2);
  if (start == std::string::npos) return std::nullopt;
  return content.substr(start + 1, content.size() - start - 2);
}

std::optional<ZoneInfo> SystemZoneInfo() {
  const char* tz = std::getenv("TZ");
  std::string file = kLocalTimeFile;
  if (tz) {
    std::string_view value(tz);
    if (value.empty()) return ZoneInfo{};  // TZ set but empty: UTC
    if (value.front() == ':') {
      value.remove_prefix(1);
    } else if (auto zone = ParsePosixTimeZone(value)) {
      return zone;
    }
    // An absolute path is used as it stands; any other name is looked up under the zoneinfo
    // folder.
    file = (!value.empty() && value.front() == '/') ? std::string(value) : kZoneInfoFolder + std::string(value);
  }
  const auto rule = ReadZoneFileRule(file);
  if (!rule) return std::nullopt;
  // An empty footer rule means UTC.
  if (rule->empty()) return ZoneInfo{};
  return ParsePosixTimeZone(*rule);
}

}  // namespace quillo
