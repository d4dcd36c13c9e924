// Levelling: the gain that brings a recording's peak to a target share of
// full scale, and applying it the way the delivery job does.
#pragma once

#include <cstdint>

#include "audio/job.h"
#include "audio/stream.h"

namespace quillo {

// Recordings are levelled to half of full scale, with at most four-fold gain.
inline constexpr std::int32_t kLevelTargetPercent = 50;
inline constexpr std::int32_t kMaxGainPercent = 400;

// Scans the whole source for its peak and sets `gainPercent` to
// targetPercent x full scale / peak, at most 400; a silent source leaves it
// alone. The caller sets `gainPercent` to 100 first. The source is sought back
// to frame 0. Answers kJobDone, kJobStopped (stop set between blocks) or
// kJobFailed (source unusable).
int MeasureGain(const Event* stop, std::int32_t targetPercent, const SourceRef& source, std::int32_t& gainPercent);

// Measures `source` and, when the gain is not 100 %, replaces it by a gain
// stage. `gainPercent` receives the gain chosen (100 when the scan did not
// finish). Answers MeasureGain's result.
int LevelSource(const Event* stop, SourceRef& source, std::int32_t& gainPercent);

}  // namespace quillo
