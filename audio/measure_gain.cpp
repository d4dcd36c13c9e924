/*
 * Scans a source block by block for its peak, rewinds it, and turns the peak into a percentage
 * gain that brings it to a target share of PCM full scale, capped at kMaxGainPercent. LevelSource
 * starts from 100 % and wraps the source in a gain stage only when the measured gain differs.
 */
#include "audio/measure_gain.h"

#include <algorithm>
#include <vector>

#include "audio/gain_stage.h"
#include "audio/peak.h"

namespace quillo {

int MeasureGain(const Event* stop, std::int32_t targetPercent, const SourceRef& source, std::int32_t& gainPercent) {
  AudioSource& audio = *source;
  if (audio.status() != kStreamOk) return kJobFailed;
  // Taking the length as at least 1 means an empty source still gets one block read.
  const std::int32_t total = std::max(audio.length(), 1);
  std::vector<Sample> buffer(static_cast<std::size_t>(kMaxBlockFrames) * audio.channels());
  std::int32_t done = 0;
  std::int32_t peak = 0;
  for (;;) {
    // Stopping returns before the seek, so the source is left mid-stream and the gain is
    // unchanged.
    if (StopRequested(stop)) return kJobStopped;
    const std::int32_t remaining = total - done;
    if (remaining < 1) break;
    const int count = std::min(remaining, kMaxBlockFrames);
    audio.read(buffer.data(), count);
    peak = std::max(peak, PeakOf(buffer.data(), count, audio.channels()));
    done += count;
  }
  audio.seek(0);
  if (peak >= 1) {
    // For example, target 50 with a peak at half of full scale gives 100, and a peak at a quarter
    // gives 200. Quieter peaks hit the 400 cap.
    const std::int64_t gain = std::int64_t{targetPercent} * kPcmFullScale / peak;
    gainPercent = static_cast<std::int32_t>(std::min<std::int64_t>(gain, kMaxGainPercent));
  }
  return kJobDone;
}

int LevelSource(const Event* stop, SourceRef& source, std::int32_t& gainPercent) {
  gainPercent = 100;
  const int result = MeasureGain(stop, kLevelTargetPercent, source, gainPercent);
  // The same reference is both input and output, so the gain stage replaces the source and reads
  // from the old one. A stopped or silent scan leaves 100, so no stage is added.
  if (gainPercent != 100) GainStageFactory(gainPercent * kGainFactorPerPercent).apply(source, source);
  return result;
}

}  // namespace quillo
