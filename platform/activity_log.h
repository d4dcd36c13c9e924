// The activity log: one time-stamped line per notable step, appended to a
// daily UTF-16LE file in the "Logs" folder and handed to the status list.
//
// File lines are "HH:MM:SS message\r\n" in UTF-16 little-endian without a
// byte-order mark, in "20YY-MM-DD Quillo Log.txt". A line longer than 240
// characters is not written to the file; the status list still gets it.
//
// Highlighted lines are remembered beside the day's file, in the same name
// with ".marks" for ".txt": the byte offset of each such line, one decimal
// number a line. The log file itself keeps its format.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace quillo {

// Receives every logged entry (the main window's status list, or a command-line echo).
class StatusListener {
 public:
  virtual ~StatusListener() = default;
  virtual void AddStatusEntry(std::string_view timeText, std::string_view message, bool highlight) = 0;
};

inline constexpr std::size_t kLogLineLimit = 240;
inline constexpr std::size_t kLogFormatLimit = 511;
inline constexpr const char* kLogFileNameFormat = "20%.2d-%.2d-%.2d Quillo Log.txt";

// The marks file of a log file (".txt" → ".marks").
std::string LogMarksPath(const std::string& logPath);
inline constexpr const char* kCompressionFailedMessage =
    "Sound compression failed. Please check your format and codec settings!";

class ActivityLog {
 public:
  using NowFunction = std::function<Seconds()>;

  // `folder` empty: the "Logs" folder of the current home.
  explicit ActivityLog(std::string folder = {}, NowFunction now = Now);
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Safe to call from any thread.
  void Log(std::string_view message, bool highlight = false);
  void LogFormat(bool highlight, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // prefix + text, cut to 119 characters, not highlighted.
  void LogPair(std::string_view prefix, std::string_view text);
  void LogCompressionFailed();

  // The listener gets every entry until it is replaced or cleared (nullptr).
  void SetStatusLink(StatusListener* listener);

  // The file the last line went to (empty before the first line).
  std::string CurrentFilePath();

 private:
  void RefreshTimeLocked();

  std::mutex mutex_;  // one line at a time, from any thread
  std::string fixedFolder_;
  NowFunction now_;
  StatusListener* link_ = nullptr;
  Seconds lastTime_ = 0;
  bool haveTime_ = false;
  std::string home_;       // the home the cached path was built for
  std::string timeText_;   // "HH:MM:SS" of lastTime_
  std::string filePath_;   // the daily file of lastTime_
};

// The process-wide log.
ActivityLog& AppLog();

}  // namespace quillo
