// A manual-reset event: once set it stays set, waking every waiter, until reset.
//
// Built on an eventfd so that a wait can include other descriptors: a socket
// or a message queue polls fd() beside its own descriptor and so wakes at once
// when the event is set.
#pragma once

namespace quillo {

class Event {
 public:
  explicit Event(bool initiallySet = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  // True when the event is set within `timeoutMs` (-1: no limit).
  bool Wait(int timeoutMs) const;

  // Readable while the event is set; for poll(2).
  int fd() const { return fd_; }

 private:
  int fd_;
};

enum class WaitResult { kFirst = 0, kSecond = 1, kTimeout = 2 };

// Waits until `first` or `second` is set (`first` wins when both are), or the time-out passes.
WaitResult WaitForEither(const Event& first, const Event& second, int timeoutMs);

}  // namespace quillo
