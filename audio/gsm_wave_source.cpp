#include "audio/gsm_wave_source.h"

#include <algorithm>
#include <limits>

#include "audio/read_window.h"
#include "audio/riff.h"

namespace quillo {

GsmWaveSource::GsmWaveSource(File file, std::uint32_t dataSize, std::int32_t rate)
    : AudioSource(rate, 1, kPeakBound), file_(std::move(file)) {
  if (!file_.valid()) {
    set_status(kStreamCannotOpen);
    return;
  }
  dataStart_ = file_.Position();
  const std::int64_t bytes = dataSize == kUnfinishedSize ? file_.Size() - dataStart_ : std::int64_t{dataSize};
  const std::int64_t frames = std::max<std::int64_t>(bytes / kGsmBlockBytes, 0) * kGsmBlockSamples;
  length_ = static_cast<std::int32_t>(std::min<std::int64_t>(frames, std::numeric_limits<std::int32_t>::max()));
}

const unsigned char* GsmWaveSource::NextBlockBytes() {
  if (readAheadNext_ == readAheadCount_) {
    // A part of a block at the end of the file is no block: it reads as silence.
    const ssize_t got = file_.valid() ? file_.ReadFully(readAhead_, sizeof readAhead_) : 0;
    readAheadCount_ = got > 0 ? static_cast<int>(got / kGsmBlockBytes) : 0;
    readAheadNext_ = 0;
    if (readAheadCount_ == 0) return nullptr;
  }
  return readAhead_ + kGsmBlockBytes * readAheadNext_++;
}

bool GsmWaveSource::DecodeNext(Sample* samples) {
  const unsigned char* block = NextBlockBytes();
  if (block == nullptr) {
    std::fill_n(samples, kGsmBlockSamples, 0);
    return false;
  }
  DecodeBlock(decoder_, block, samples);
  // Loud parameters drive the de-emphasis far past full scale on valid streams; the
  // stages after this one rely on the declared bound.
  for (int i = 0; i < kGsmBlockSamples; ++i) samples[i] = std::clamp(samples[i], -kPeakBound, kPeakBound);
  return true;
}

void GsmWaveSource::read(Sample* frames, int count) {
  const ReadWindow window = AdvanceRead(position_, count, length_);
  std::fill_n(frames, window.lead, 0);
  Sample* out = frames + window.lead;
  int left = window.inside;
  // Samples left over from a block decoded earlier.
  const int pending = std::min(left, kGsmBlockSamples - blockIndex_);
  std::copy_n(block_ + blockIndex_, pending, out);
  blockIndex_ += pending;
  out += pending;
  left -= pending;
  // Whole blocks straight into the output.
  for (; left >= kGsmBlockSamples; left -= kGsmBlockSamples, out += kGsmBlockSamples) DecodeNext(out);
  // A final part of a block; the rest of it stays pending.
  if (left > 0) {
    DecodeNext(block_);
    std::copy_n(block_, left, out);
    blockIndex_ = left;
    out += left;
  }
  std::fill(out, frames + count, 0);
}

void GsmWaveSource::seek(std::int32_t frame) {
  decoder_.Reset();
  readAheadNext_ = readAheadCount_ = 0;
  position_ = frame;
  blockIndex_ = kGsmBlockSamples;
  if (!file_.valid()) return;
  if (frame > 0 && frame <= length_) {
    file_.Seek(dataStart_ + std::int64_t{frame / kGsmBlockSamples} * kGsmBlockBytes);
    DecodeNext(block_);
    blockIndex_ = frame % kGsmBlockSamples;
  } else if (frame <= 0) {
    file_.Seek(dataStart_);
  } else {
    file_.Seek(dataStart_ + std::int64_t{length_ / kGsmBlockSamples} * kGsmBlockBytes);
  }
}

}  // namespace quillo
