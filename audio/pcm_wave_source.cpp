/*
 * Decodes the data chunk of a WAV file into internal samples. The constructor records where the
 * data starts and how many whole frames it holds. read fills each request from a position that may
 * lie before or past the data, padding with silence, and Convert turns the stored bytes into
 * samples according to their width and type. seek moves both the logical position and the file
 * offset.
 */
#include "audio/pcm_wave_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/read_window.h"
#include "audio/riff.h"

namespace quillo {

PcmWaveSource::PcmWaveSource(File file, std::uint32_t dataSize, std::int32_t rate, int channels, int bytesPerSample,
                             bool isFloat)
    : AudioSource(rate, channels, kPcmFullScale),
      file_(std::move(file)),
      bytesPerSample_(isFloat ? 4 : std::clamp(bytesPerSample, 1, 4)),
      float_(isFloat),
      bytesPerFrame_(this->channels() * bytesPerSample_),
      bytes_(new unsigned char[static_cast<std::size_t>(kMaxBlockFrames) * bytesPerFrame_]) {
  if (!file_.valid()) {
    set_status(kStreamCannotOpen);
    return;
  }
  dataStart_ = file_.Position();
  // The unfinished size mark means the data runs to the end of the file. The division drops a
  // partial trailing frame, and the count is held within int32.
  const std::int64_t bytes = dataSize == kUnfinishedSize ? file_.Size() - dataStart_ : std::int64_t{dataSize};
  length_ = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(bytes / bytesPerFrame_, 0, std::numeric_limits<std::int32_t>::max()));
}

namespace {

// Wider samples keep 20 bits; the top is held at 16-bit full scale, as the declared bound says.
inline Sample FromWide(std::int32_t value, int shift) { return std::min(value >> shift, kPcmFullScale); }

// Maps ±1.0 onto the 20-bit internal scale. NaN becomes silence and out-of-range values saturate:
// 1.5 gives kPcmFullScale and -2.0 gives -524288.
inline Sample FromFloat(const unsigned char* p) {
  float value;
  const std::uint32_t bits = GetLe32(p);
  std::memcpy(&value, &bits, sizeof value);
  // NaN is the only value that is unequal to itself.
  if (!(value == value)) return 0;  // NaN
  const float scaled = value * 524288.0f;
  if (scaled >= static_cast<float>(kPcmFullScale)) return kPcmFullScale;
  if (scaled <= -524288.0f) return -524288;
  return static_cast<Sample>(std::lrint(scaled));
}

}  // namespace

void PcmWaveSource::Convert(const unsigned char* bytes, Sample* frames, int count) const {
  const int samples = count * channels();
  if (float_) {
    for (int i = 0; i < samples; ++i) frames[i] = FromFloat(bytes + 4 * i);
    return;
  }
  switch (bytesPerSample_) {
    case 1:
      for (int i = 0; i < samples; ++i) frames[i] = FromPcm8(bytes[i]);
      break;
    case 2:
      for (int i = 0; i < samples; ++i) frames[i] = FromPcm16(static_cast<std::int16_t>(GetLe16(bytes + 2 * i)));
      break;
    case 3:
      for (int i = 0; i < samples; ++i, bytes += 3) {
        // The three bytes go into the top of a 32-bit word so that the sign comes from the top
        // byte. The shift by 12 then leaves 20 bits: 0x7FFFFF becomes 0x7FFFF, which FromWide
        // holds at most at kPcmFullScale.
        const auto value = static_cast<std::int32_t>((std::uint32_t{bytes[0]} << 8) | (std::uint32_t{bytes[1]} << 16) |
                                                     (std::uint32_t{bytes[2]} << 24));
        frames[i] = FromWide(value, 12);
      }
      break;
    default:
      // Only 4 bytes per sample reach this case, since the constructor's clamp allows nothing
      // above 4; these take the same 12-bit shift.
      for (int i = 0; i < samples; ++i) frames[i] = FromWide(static_cast<std::int32_t>(GetLe32(bytes + 4 * i)), 12);
      break;
  }
}

void PcmWaveSource::read(Sample* frames, int count) {
  const int width = channels();
  const ReadWindow window = AdvanceRead(position_, count, length_);
  // Frames that the window puts before the data, while the position is negative, are silent.
  std::fill_n(frames, window.lead * width, 0);
  Sample* out = frames + static_cast<std::ptrdiff_t>(window.lead) * width;
  int got = 0;
  if (window.inside > 0 && file_.valid()) {
    const ssize_t bytes = file_.ReadFully(bytes_.get(), static_cast<std::size_t>(window.inside) * bytesPerFrame_);
    // A short read keeps only whole frames; an error or the end of the file gives none.
    got = bytes > 0 ? static_cast<int>(bytes / bytesPerFrame_) : 0;
    Convert(bytes_.get(), out, got);
  }
  // Short files read as silence past their end.
  std::fill(out + static_cast<std::ptrdiff_t>(got) * width, frames + static_cast<std::ptrdiff_t>(count) * width, 0);
}

void PcmWaveSource::seek(std::int32_t frame) {
  position_ = frame;
  if (!file_.valid()) return;
  // The file offset is clamped into the data, while position_ keeps the requested frame so that
  // read can pad before or after it.
  const std::int64_t frames = frame > 0 ? std::min(length_, frame) : 0;
  file_.Seek(dataStart_ + frames * bytesPerFrame_);
}

}  // namespace quillo
