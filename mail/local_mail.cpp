/*
 * Sends mail without an SMTP server. MapiSend pipes the composed message to the configured or
 * found sendmail, with the checked recipients as arguments; without sendmail it writes an ".eml"
 * file into the outbox folder. FdSink carries the composed bytes to the pipe or file, watching the
 * stop event and a stall limit. AwaitExit and EndChild bound how long the child may run, and
 * CleanSignals gives it default signal handling. Each failure is reported through an optional
 * SendFailure as a step name and a detail.
 */
#include "mail/local_mail.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "mail/byte_sink.h"
#include "mail/mailbox.h"
#include "mail/mime_composer.h"
#include "mail/smtp_session.h"
#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/net/fd_wait.h"
#include "platform/net/unique_fd.h"
#include "platform/path.h"
#include "platform/text.h"

extern char** environ;

namespace quillo {

namespace {

// Writes to a pipe or file; with `unixLineEnds` every CR is dropped (the
// composer writes CR only before LF), since local mail programs read lines
// ending in LF.
class FdSink : public ByteSink {
 public:
  FdSink(int fd, const Event* stop, bool unixLineEnds, int stallMs)
      : fd_(fd), stop_(stop), unixLineEnds_(unixLineEnds), stallMs_(stallMs) {}

  bool StopRequested() const override { return stop_ && stop_->IsSet(); }

  // Returns 0 when all bytes are written, 1 when stopped, 2 on a write error or when the
  // descriptor stays unwritable for `stallMs`.
  int Write(std::string_view bytes, SendBudget) override {
    std::string converted;
    if (unixLineEnds_) {
      converted.reserve(bytes.size());
      for (const char c : bytes) {
        if (c != '\r') converted += c;
      }
      // `bytes` now points into `converted`, which lives until the function returns.
      bytes = converted;
    }
    SigpipeGuard guard;
    while (!bytes.empty()) {
      if (StopRequested()) return 1;
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      // EAGAIN comes from a full non-blocking pipe; the loop then waits for POLLOUT instead of
      // spinning.
      if (written < 0 && errno != EAGAIN) return 2;
      switch (WaitForFd(fd_, POLLOUT, stallMs_, stop_)) {
        case FdWait::kReady: break;
        case FdWait::kStopped: return 1;
        case FdWait::kTimeout:
        case FdWait::kError: return 2;
      }
    }
    return 0;
  }

 private:
  int fd_;
  const Event* stop_;
  bool unixLineEnds_;
  int stallMs_;
};

bool IsExecutable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

void Record(SendFailure* failure, const char* step, std::string detail) {
  if (failure) *failure = {step, 0, std::move(detail)};
}

bool ExitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Asks the child to end, and makes it end when it has not within `graceMs`. Its wait status.
int EndChild(pid_t pid, int graceMs) {
  ::kill(pid, SIGTERM);
  // SIGTERM first, then the child is polled every 10 ms until `graceMs` passes, and only then
  // killed and reaped with a blocking wait.
  const Deadline grace(graceMs);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    // -1 when the child can no longer be waited for; callers treat that as failure.
    if (done < 0 && errno != EINTR) return -1;
    if (grace.Passed()) break;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Waits for the child within `limitMs`, ending it when stopped or too slow.
// True when it exited with status 0, also when that came after a stop: sendmail
// had then taken the message, and calling it undelivered would send it twice.
bool AwaitExit(pid_t pid, const Event* stop, int limitMs, int graceMs, SendFailure* failure) {
  const Deadline deadline(limitMs);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      Record(failure, "sendmail", "lost track of sendmail");
      return false;
    }
    // With an event, Wait(20) both paces the loop and notices a stop; without one the loop sleeps
    // 20 ms.
    const bool stopped = stop && stop->Wait(20);
    if (!stop && !stopped) ::usleep(20000);
    if (stopped || deadline.Passed()) {
      status = EndChild(pid, graceMs);
      // A child that exits with status 0 during the grace period still counts as delivered.
      if (status != -1 && ExitedWell(status)) return true;
      Record(failure, "sendmail", stopped ? "stopped" : "sendmail did not finish in time");
      return false;
    }
  }
  if (ExitedWell(status)) return true;
  Record(failure, "sendmail",
         WIFEXITED(status) ? Format("sendmail exited with status %d", WEXITSTATUS(status)) : "sendmail was killed");
  return false;
}

// The child starts as a fresh process would: no blocked signals (the caller's
// worker blocks SIGINT and SIGTERM) and every handler back to its default.
class CleanSignals {
 public:
  CleanSignals() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    // SIGKILL and SIGSTOP cannot be caught or have their handling changed, so they are left out of
    // the set reset to default.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~CleanSignals() { posix_spawnattr_destroy(&attributes_); }
  CleanSignals(const CleanSignals&) = delete;
  CleanSignals& operator=(const CleanSignals&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

bool PipeToSendmail(const std::string& program, const MailRequest& request, const Event* stop,
                    const LocalMailOptions& options, SendFailure* failure) {
  // The recipients go as arguments, so that what is sent to is exactly what was checked.
  std::vector<Recipient> recipients;
  std::string problem;
  // Recipients that fail parsing stop the send before any process starts.
  if (!ParseRecipients(request.to, recipients, problem)) {
    Record(failure, "recipient", problem);
    return false;
  }

  int ends[2];
  // O_CLOEXEC keeps both ends out of the child; the dup2 below gives it only the read end, as
  // standard input.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    Record(failure, "sendmail", "cannot make a pipe");
    return false;
  }
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  ::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, readEnd.get(), STDIN_FILENO);
  // "-i" keeps sendmail from ending the message at a line holding a single dot, and "--" keeps an
  // address starting with '-' from being read as an option.
  std::vector<std::string> arguments = {program, "-i", "--"};
  for (const Recipient& recipient : recipients) arguments.push_back(recipient.address);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const CleanSignals signals;
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, signals.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end closed, writes fail as soon as sendmail exits, instead of blocking.
  readEnd.Reset();
  if (spawned != 0) {
    Record(failure, "sendmail", "cannot start " + program);
    return false;
  }

  FdSink sink(writeEnd.get(), stop, true, options.stallMs);
  ComposeOptions compose;
  // No dot-stuffing, since with "-i" sendmail takes every line literally.
  compose.dotStuff = false;
  const int written = SendMessage(sink, request, request.replyTo, compose);
  if (written != 0) {
    // Ended before it sees the end of its input, sendmail cannot send a message cut short.
    ::kill(pid, SIGKILL);
    writeEnd.Reset();
    // Only reaps the child: there is no stop event, and no failure is recorded there, because the
    // next line records the real cause.
    AwaitExit(pid, nullptr, options.stallMs, options.graceMs, nullptr);
    Record(failure, "sendmail", written == 1 ? "stopped" : "the message could not be written");
    return false;
  }
  // Closing the write end gives sendmail its end of input, and then its exit decides the result.
  writeEnd.Reset();
  return AwaitExit(pid, stop, options.stallMs, options.graceMs, failure);
}

std::string LocalSender() {
  const passwd* user = ::getpwuid(::getuid());
  char host[HOST_NAME_MAX + 1] = {};
  // `sizeof host - 1` leaves the zeroed last byte, so the name is always terminated; an empty or
  // failed name becomes "localhost".
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::snprintf(host, sizeof host, "localhost");
  return std::string(user && user->pw_name ? user->pw_name : "quillo") + "@" + host;
}

bool WriteToOutbox(const MailRequest& request, const Event* stop, const LocalMailOptions& options,
                   SendFailure* failure) {
  // An empty `outbox` option means the outbox folder inside the data folder.
  const std::string folder = options.outbox.empty() ? AppendPath(DataFolder(), kOutboxFolderName) : options.outbox;
  if (!MakeFolders(folder, 0700)) {
    Record(failure, "outbox", "cannot make the folder " + folder);
    return false;
  }
  // A hidden temporary name in the same folder, so the rename below is atomic and a reader never
  // sees a partly written message.
  std::string temporary = AppendPath(folder, ".quillo-XXXXXX");
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) {
    Record(failure, "outbox", "cannot write in " + folder);
    return false;
  }
  FdSink sink(fd.get(), stop, false, options.stallMs);
  ComposeOptions compose;
  compose.dotStuff = false;
  const int written =
      SendMessage(sink, request, request.replyTo.empty() ? LocalSender() : request.replyTo, compose);
  // Synced only when the whole message was written, so an unsynced or cut file is never renamed
  // into place.
  const bool synced = written == 0 && ::fsync(fd.get()) == 0;
  fd.Reset();
  unsigned char random[4] = {};
  // Four random bytes, shown as eight hex digits, keep two messages written in the same second
  // from sharing a name.
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) random[0] = 0;
  const CalendarTime now = LocalCalendar(Now());
  // Adding 1900 to the year and 1 to the month gives the calendar year and month; the name is
  // date, time and random part, ending in ".eml".
  const std::string final = AppendPath(
      folder, Format("%.4d%.2d%.2d-%.2d%.2d%.2d-%02x%02x%02x%02x.eml", now.year + 1900, now.month + 1, now.day,
                     now.hour, now.minute, now.second, random[0], random[1], random[2], random[3]));
  if (!synced || ::rename(temporary.c_str(), final.c_str()) != 0) {
    ::unlink(temporary.c_str());
    // A stop reports "stopped" as both step and detail, any other failure as an outbox write
    // failure.
    Record(failure, written == 1 ? "stopped" : "outbox", written == 1 ? "stopped" : "cannot write " + final);
    return false;
  }
  return true;
}

}  // namespace

std::string FindSendmail() {
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string folder(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      // Empty PATH entries are skipped rather than taken as the current folder.
      if (folder.empty()) continue;  // the current folder is never searched
      const std::string candidate = AppendPath(folder, "sendmail");
      if (IsExecutable(candidate)) return candidate;
    }
  }
  // After PATH, two fixed locations are tried; an empty result means no sendmail was found.
  for (const char* candidate : {"/usr/sbin/sendmail", "/usr/lib/sendmail"}) {
    if (IsExecutable(candidate)) return candidate;
  }
  return std::string();
}

bool MapiSend(const MailRequest& request, const Event* stop, const LocalMailOptions& options,
              SendFailure* failure) {
  // An explicit `sendmail` option is used as given, without checking that it is executable;
  // posix_spawn then reports a bad path.
  const std::string program = options.sendmail.empty() ? FindSendmail() : options.sendmail;
  if (!program.empty()) return PipeToSendmail(program, request, stop, options, failure);
  return WriteToOutbox(request, stop, options, failure);
}

}  // namespace quillo
