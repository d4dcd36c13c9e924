// Building chains that convert between sample rates and channel counts, and
// the copy loop that moves a source into a sink.
#pragma once

#include <cstdint>

#include "audio/job.h"
#include "audio/stream.h"

namespace quillo {

// Replaces `source` by a chain delivering `rate` and `channels`: down-mix
// first (fewer channels to resample), then resample, then up-mix.
void AdaptSourceTo(std::int32_t rate, int channels, SourceRef& source);

// Replaces `sink` by adapters that accept `rate` and `channels` and forward to
// the sink given, in the mirror order of AdaptSourceTo.
void AdaptSinkTo(std::int32_t rate, int channels, SinkRef& sink);

// Copies the whole of `source` into `sink`, adapted to the sink's rate and
// channels and limited to 16-bit full scale. Tests `stop` before every block.
// Answers kJobDone, kJobStopped, or kJobFailed when either stream is unusable
// or the source's channels cannot be brought to the sink's.
int Pump(const Event* stop, SourceRef source, SinkRef sink);

}  // namespace quillo
