/*
 * Each Log call works under one mutex. It refreshes the cached time text and daily file path,
 * appends the line as UTF-16LE to that file, and records the line's starting byte offset in the
 * marks file when the line is highlighted. It then passes the entry to the status listener.
 * Callers share one instance through AppLog.
 */
#include "platform/activity_log.h"

#include <cstdarg>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quillo {

namespace {

// Each UTF-16 unit becomes two bytes, low byte first, with no byte-order mark.
std::string Utf16LeBytes(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (char16_t unit : wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Opens the marks file, creating it if needed, and appends the offset as one decimal line; a
// failure to open or seek drops the mark without notice.
void AppendMark(const std::string& logPath, std::int64_t offset) {
  File marks = OpenWithRetry(LogMarksPath(logPath), FileAccess::kReadWrite, FileShare::kRead, FileDisposition::kOpenAlways,
                             kLogOpenBudgetMs);
  if (marks.valid() && marks.SeekToEnd() >= 0) marks.Write(std::to_string(offset) + "\n");
}

}  // namespace

std::string LogMarksPath(const std::string& logPath) {
  const std::string_view suffix = ".txt";
  // "name.txt" becomes "name.marks"; any other name gets ".marks" appended.
  if (std::string_view(logPath).ends_with(suffix)) return logPath.substr(0, logPath.size() - suffix.size()) + ".marks";
  return logPath + ".marks";
}

ActivityLog::ActivityLog(std::string folder, NowFunction now) : fixedFolder_(std::move(folder)), now_(std::move(now)) {
  if (!fixedFolder_.empty()) MakeFolders(fixedFolder_);
}

// Rebuilds only when the second or the home has changed. The file name comes from the same
// calendar value as the time text, so a line written just after midnight goes to the new day's
// file. Month is taken as zero-based (+1), and year % 100 fills the two digits after "20".
void ActivityLog::RefreshTimeLocked() {
  const Seconds now = now_();
  const std::string home = HomeRoot();
  if (haveTime_ && now == lastTime_ && home == home_) return;
  const CalendarTime calendar = LocalCalendar(now);
  timeText_ = Format("%.2d:%.2d:%.2d", calendar.hour, calendar.minute, calendar.second);
  const std::string folder = fixedFolder_.empty() ? LogsFolder() : fixedFolder_;
  filePath_ = AppendPath(folder, Format(kLogFileNameFormat, calendar.year % 100, calendar.month + 1, calendar.day));
  lastTime_ = now;
  home_ = home;
  haveTime_ = true;
}

void ActivityLog::Log(std::string_view message, bool highlight) {
  std::lock_guard lock(mutex_);
  RefreshTimeLocked();
  const std::string line = timeText_ + " " + std::string(message) + "\r\n";
  // The limit counts UTF-16 units of the whole line: time, space and CRLF take 11, which leaves
  // 229 for the message.
  if (Utf16Length(line) <= kLogLineLimit) {
    File file = OpenWithRetry(filePath_, FileAccess::kReadWrite, FileShare::kRead, FileDisposition::kOpenAlways,
                              kLogOpenBudgetMs);
    const std::int64_t offset = file.valid() ? file.SeekToEnd() : -1;
    // The mark is written while the line's file is still held, so its offset stays right.
    if (offset >= 0 && file.Write(Utf16LeBytes(line)) && highlight) AppendMark(filePath_, offset);
  }
  // The listener gets the entry even when the file write was skipped or failed.
  if (link_) link_->AddStatusEntry(timeText_, message, highlight);
}

void ActivityLog::LogFormat(bool highlight, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // An over-long formatted text is cut to 511 units, but anything over 229 units still reaches
  // only the status list.
  const std::string text = CutToUnits(FormatV(format, args), kLogFormatLimit);
  va_end(args);
  Log(text, highlight);
}

void ActivityLog::LogPair(std::string_view prefix, std::string_view text) {
  Log(CutToUnits(std::string(prefix) + std::string(text), kTextLimit), false);
}

void ActivityLog::LogCompressionFailed() { Log(kCompressionFailedMessage, true); }

void ActivityLog::SetStatusLink(StatusListener* listener) {
  std::lock_guard lock(mutex_);
  link_ = listener;
}

std::string ActivityLog::CurrentFilePath() {
  std::lock_guard lock(mutex_);
  return filePath_;
}

// Built on first use; the language makes that initialisation thread-safe.
ActivityLog& AppLog() {
  static ActivityLog log;
  return log;
}

}  // namespace quillo
