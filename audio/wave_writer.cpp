/*
 * Seeking writes, cuts and closing for the WAV file; each step folds its outcome into ok_, which
 * Close returns.
 */
#include "audio/wave_writer.h"

namespace quillo {

void WaveWriter::WriteAt(std::int64_t offset, const void* bytes, std::size_t size) {
  // ok_ comes last, so an earlier failure never stops this seek and write from running.
  ok_ = file_.Seek(offset) && file_.Write(bytes, size) && ok_;
}

void WaveWriter::CutAt(std::int64_t size) { ok_ = file_.Seek(size) && file_.Truncate(size) && ok_; }

bool WaveWriter::Close() {
  file_.Close();
  return ok_;
}

}  // namespace quillo
