// Test doubles and fixtures shared by the audio tests.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "audio/stream.h"

namespace quillo::test {

// A new stream object together with a handle that keeps it alive, so that a
// test can look at the object after handing copies of the handle around.
template <class T>
struct Held {
  using Base = std::conditional_t<std::is_base_of_v<AudioSource, T>, AudioSource, AudioSink>;
  template <class... Args>
  explicit Held(Args&&... args) : object(new T(std::forward<Args>(args)...)), ref(object) {}
  T* operator->() const { return object; }
  T* object;
  StreamRef<Base> ref;
};

// A source over samples held in memory, with the usual position rules:
// frames outside 0 .. length read as silence.
class VectorSource final : public AudioSource {
 public:
  VectorSource(std::vector<Sample> samples, std::int32_t rate, int channels, std::int32_t peakBound = kPcmFullScale);

  void read(Sample* frames, int count) override;
  std::int32_t position() const override { return position_; }
  std::int32_t length() const override;
  void seek(std::int32_t frame) override { position_ = frame; }

  int reads() const { return reads_; }

 private:
  std::vector<Sample> samples_;
  std::int32_t position_ = 0;
  int reads_ = 0;
};

// A sink that keeps everything written to it.
class RecordingSink final : public AudioSink {
 public:
  RecordingSink(std::int32_t rate, int channels) : AudioSink(rate, channels) {}

  void write(Sample* frames, int count) override;
  void truncate(FrameCount frame) override;

  std::vector<Sample> samples;
  int writes = 0;
};

// A sine of `frames` frames at `amplitude` (internal scale), the same in every channel.
std::vector<Sample> Sine(double frequency, std::int32_t rate, int frames, double amplitude, int channels = 1);

// Signal-to-noise ratio in dB of `actual` against `expected` over the given range.
double SnrDb(const std::vector<double>& expected, const std::vector<double>& actual);

// One channel of interleaved samples.
std::vector<Sample> Channel(const std::vector<Sample>& samples, int channel, int channels);

// Builders for WAV file fixtures, little-endian.
std::string Le16(std::uint32_t value);
std::string Le32(std::uint32_t value);
std::string Chunk(const std::string& id, const std::string& body);  // adds the pad byte of odd bodies
std::string FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       int size = 16);
// "RIFF" size "WAVE" followed by the chunks.
std::string RiffWave(const std::string& chunks);
std::string PcmWave(const std::vector<std::int16_t>& samples, std::uint32_t rate = 8000, int channels = 1);

// The file read back, a little-endian field of it.
std::uint32_t FieldAt(const std::string& bytes, std::size_t offset, int size);

}  // namespace quillo::test
