// Result codes of long audio work, and its cancellation.
#pragma once

#include "platform/event.h"

namespace quillo {

// What Pump, MeasureGain and the jobs built on them answer.
enum JobResult : int {
  kJobDone = 0,
  kJobStopped = 1,  // the stop event was set
  kJobFailed = 2,   // a stream was unusable
};

// True when `stop` (may be null: never stopped) is set; tested without waiting.
inline bool StopRequested(const Event* stop) { return stop != nullptr && stop->IsSet(); }

}  // namespace quillo
