#include <chrono>
#include <cstdio>
#include <cstdint>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/activity_log.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "log TEXT | log show [YYYY-MM-DD] [--follow]";
constexpr auto kFollowPoll = std::chrono::milliseconds(300);

// The day's file: today's, or the one of a date given as YYYY-MM-DD.
bool LogFileFor(const std::string& date, std::string& path) {
  int year = 0;
  int month = 0;
  int day = 0;
  if (date.empty()) {
    const CalendarTime now = LocalCalendar(Now());
    year = now.year + 1900;
    month = now.month + 1;
    day = now.day;
  } else {
    char end = 0;
    if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 || year < 2000 ||
        year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) {
      return false;
    }
  }
  path = AppendPath(LogsFolder(), Format(kLogFileNameFormat, year % 100, month, day));
  return true;
}

std::set<std::int64_t> ReadMarks(const std::string& logPath) {
  std::set<std::int64_t> marks;
  const auto text = ReadWholeFile(LogMarksPath(logPath));
  if (!text) return marks;
  std::istringstream lines(*text);
  std::int64_t offset = 0;
  while (lines >> offset) marks.insert(offset);
  return marks;
}

// A log line as a terminal may show it: control characters (an escape
// sequence that came with a server's reply, say) are written as \xNN.
std::string Printable(std::string_view line) {
  std::string out;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += Format("\\x%02X", byte);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Prints the whole lines of `bytes` (UTF-16LE) that start at `offset` or
// later; returns the offset after the last whole line printed.
std::int64_t PrintLines(const std::string& bytes, std::int64_t offset, const std::set<std::int64_t>& marks) {
  std::u16string line;
  std::int64_t lineStart = offset;
  std::int64_t position = offset;
  while (position + 1 < static_cast<std::int64_t>(bytes.size())) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[position]) |
                                            (static_cast<unsigned char>(bytes[position + 1]) << 8));
    position += 2;
    if (unit == u'\n') {
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      std::cout << (marks.count(lineStart) ? "! " : "  ") << Printable(Utf16ToUtf8(line)) << "\n";
      line.clear();
      lineStart = position;
    } else {
      line.push_back(unit);
    }
  }
  std::cout.flush();
  return lineStart;
}

int Show(Args& args) {
  const bool follow = args.TakeFlag("--follow");
  if (!args.UnknownOption().empty() || args.size() > 2) return Usage(kUsage);
  const std::string date = args.size() == 2 ? args[1] : "";
  std::string path;
  if (!LogFileFor(date, path)) return Fail(kExitUsage, "the date is YYYY-MM-DD, e.g. 2026-12-13");
  auto bytes = ReadWholeFile(path);
  if (!bytes && !follow) return Fail(kExitFailed, "no log for that day: " + path);
  std::int64_t offset = bytes ? PrintLines(*bytes, 0, ReadMarks(path)) : 0;
  while (follow) {
    std::this_thread::sleep_for(kFollowPoll);
    std::string current;
    // Without a date, --follow moves on to the next day's file at midnight.
    if (date.empty() && LogFileFor("", current) && current != path) {
      if (bytes) PrintLines(*bytes, offset, ReadMarks(path));
      path = current;
      offset = 0;
    }
    bytes = ReadWholeFile(path);
    if (bytes) offset = PrintLines(*bytes, offset, ReadMarks(path));
  }
  return kExitOk;
}

}  // namespace

int LogCommand(Args& args) {
  if (args.size() == 0) return Usage(kUsage);
  if (args[0] == "show") return Show(args);
  std::string text;
  for (const std::string& word : args.rest()) {
    if (!text.empty()) text.push_back(' ');
    text += word;
  }
  AppLog().Log(text);
  return kExitOk;
}

}  // namespace quillo::tool
