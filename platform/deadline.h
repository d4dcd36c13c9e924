// A point in time a limited wait must not pass.
#pragma once

#include <chrono>

namespace quillo {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // `timeoutMs` < 0: no limit.
  explicit Deadline(int timeoutMs)
      : unlimited_(timeoutMs < 0), end_(Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) {}

  // Milliseconds left, rounded up; -1 without a limit; 0 once passed.
  int RemainingMs() const {
    if (unlimited_) return -1;
    const auto left = end_ - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  }
  bool Passed() const { return !unlimited_ && Clock::now() >= end_; }

 private:
  bool unlimited_;
  Clock::time_point end_;
};

}  // namespace quillo
