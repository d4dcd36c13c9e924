/*
 * Implements the audio test doubles and the WAV fixture builders. VectorSource serves interleaved
 * samples from memory and counts its reads. RecordingSink keeps every sample it is given and
 * counts its writes. The free functions build tones, compare signals and assemble little-endian
 * RIFF/WAVE bytes chunk by chunk.
 */
#include "tests/audio/audio_test_support.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillo::test {

VectorSource::VectorSource(std::vector<Sample> samples, std::int32_t rate, int channels, std::int32_t peakBound)
    : AudioSource(rate, channels, peakBound), samples_(std::move(samples)) {}

std::int32_t VectorSource::length() const {
  // A trailing partial frame is dropped, so 5 samples in 2 channels give a length of 2.
  return static_cast<std::int32_t>(samples_.size() / static_cast<std::size_t>(channels()));
}

void VectorSource::read(Sample* frames, int count) {
  // Counted once per call, whatever `count` is, so tests can tell how many blocks were pulled.
  ++reads_;
  for (int k = 0; k < count; ++k, ++position_) {
    for (int c = 0; c < channels(); ++c) {
      // The position advances even outside 0 .. length, and every channel of those frames reads as
      // 0.
      const bool inside = position_ >= 0 && position_ < length();
      *frames++ = inside ? samples_[static_cast<std::size_t>(position_) * channels() + c] : 0;
    }
  }
}

void RecordingSink::write(Sample* frames, int count) {
  ++writes;
  add_frames_written(count);
  samples.insert(samples.end(), frames, frames + static_cast<std::ptrdiff_t>(count) * channels());
}

void RecordingSink::truncate(FrameCount frame) {
  // Asking for a frame beyond what was written leaves the sink unchanged; a negative frame empties
  // it.
  if (frame > frames_written()) return;
  set_frames_written(std::max<FrameCount>(frame, 0));
  samples.resize(static_cast<std::size_t>(frames_written()) * channels());
}

std::vector<Sample> Sine(double frequency, std::int32_t rate, int frames, double amplitude, int channels) {
  std::vector<Sample> out;
  out.reserve(static_cast<std::size_t>(frames) * channels);
  for (int k = 0; k < frames; ++k) {
    // The value is rounded to the nearest integer and then written identically into each channel.
    const auto value = static_cast<Sample>(std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * k / rate)));
    for (int c = 0; c < channels; ++c) out.push_back(value);
  }
  return out;
}

double SnrDb(const std::vector<double>& expected, const std::vector<double>& actual) {
  double signal = 0;
  double noise = 0;
  // Only the common prefix is compared, so extra samples in the longer vector are ignored.
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    signal += expected[i] * expected[i];
    noise += (expected[i] - actual[i]) * (expected[i] - actual[i]);
  }
  // With identical inputs there is no noise, so 200 dB is returned in place of an infinite ratio.
  return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

std::vector<Sample> Channel(const std::vector<Sample>& samples, int channel, int channels) {
  std::vector<Sample> out;
  // Starts at the channel's own offset and steps by the channel count through the interleaved
  // samples.
  for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size(); i += static_cast<std::size_t>(channels)) {
    out.push_back(samples[i]);
  }
  return out;
}

std::string Le16(std::uint32_t value) {
  return std::string{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
}

std::string Le32(std::uint32_t value) { return Le16(value) + Le16(value >> 16); }

std::string Chunk(const std::string& id, const std::string& body) {
  std::string out = id + Le32(static_cast<std::uint32_t>(body.size())) + body;
  if (body.size() % 2 != 0) out.push_back('\0');
  return out;
}

std::string FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, int size) {
  // The block align rounds bits up to whole bytes per channel: 12-bit stereo gives 2 × 2 = 4.
  const std::uint32_t align = channels * ((bits + 7u) / 8u);
  std::string body = Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
  // A `size` above 16 pads the body with zero bytes; a smaller size cuts it short.
  body.resize(static_cast<std::size_t>(size), '\0');
  return body;
}

std::string RiffWave(const std::string& chunks) {
  // The RIFF size counts the "WAVE" tag as well as the chunks, hence the extra 4.
  return "RIFF" + Le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

std::string PcmWave(const std::vector<std::int16_t>& samples, std::uint32_t rate, int channels) {
  std::string data;
  for (const std::int16_t s : samples) data += Le16(static_cast<std::uint16_t>(s));
  return RiffWave(Chunk("fmt ", FormatBody(1, static_cast<std::uint16_t>(channels), rate, 16)) + Chunk("data", data));
}

std::uint32_t FieldAt(const std::string& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  // Bytes are combined from the highest offset down, so the lowest byte ends up least significant;
  // at() throws if the field runs past the end.
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(i)));
  return value;
}

}  // namespace quillo::test
