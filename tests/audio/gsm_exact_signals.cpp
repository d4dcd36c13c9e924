/*
 * Builds the fixed inputs and helpers for the bit-exactness tests. The signals are speech from a
 * raw 16-bit little-endian fixture, a louder clipped copy, silence, square waves (one at four
 * times full scale), clipped noise, and steps with clicks. Each signal is zero-padded to whole
 * blocks. The file also supplies pseudo-random block bytes, whole-signal encoding and decoding
 * through fresh codec state, and 64-bit FNV-1a checksums of bytes or samples. All random sources
 * use fixed seeds, so every run gives the same signals, which the pinned checksums need.
 */
#include "tests/audio/gsm_exact_signals.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "audio/gsm/gsm_codec.h"

namespace quillo::test {

namespace {

std::vector<Sample> Speech() {
  const std::string path = std::string(QUILLO_TEST_DATA_DIR) + "/speech_8k_s16le.raw";
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A missing or short file reads as fewer than 16000 bytes and throws, rather than giving
  // checksums of an empty signal. An odd last byte is dropped by the division below.
  if (bytes.size() < 2 * 8000) throw std::runtime_error("missing speech fixture " + path);
  std::vector<Sample> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto low = static_cast<unsigned char>(bytes[2 * i]);
    const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    // Rebuilds each signed 16-bit little-endian value and multiplies it by 16 to reach the
    // internal sample scale.
    samples[i] = static_cast<std::int16_t>(low | high << 8) * 16;
  }
  return samples;
}

std::vector<Sample> Square(int halfPeriod, Sample level, int count) {
  std::vector<Sample> samples(static_cast<std::size_t>(count));
  // The first halfPeriod samples are at -level, the next at +level, and so on.
  for (int n = 0; n < count; ++n) samples[static_cast<std::size_t>(n)] = (n / halfPeriod) % 2 ? level : -level;
  return samples;
}

// Clamps in 64 bits, so scaled products such as the sixfold gain below are limited without
// wrapping.
Sample Clip(std::int64_t value) { return static_cast<Sample>(std::clamp<std::int64_t>(value, -kPcmFullScale, kPcmFullScale)); }

std::vector<Sample> PadToBlocks(std::vector<Sample> samples) {
  // Rounds the length up to a multiple of kGsmBlockSamples with zeros. For example, 321 samples
  // become 640, and exact multiples are unchanged.
  samples.resize((samples.size() + kGsmBlockSamples - 1) / kGsmBlockSamples * kGsmBlockSamples, 0);
  return samples;
}

}  // namespace

std::vector<GsmSignal> GsmExactSignals() {
  std::vector<GsmSignal> signals;
  const std::vector<Sample> speech = Speech();
  signals.push_back({"speech", speech});
  std::vector<Sample> loud(speech);
  for (Sample& s : loud) s = Clip(std::int64_t{s} * 6);
  signals.push_back({"loud speech", loud});
  // 3200 samples make 10 blocks of silence.
  signals.push_back({"silence", std::vector<Sample>(3200, 0)});
  signals.push_back({"square 7", Square(7, kPcmFullScale, 4800)});
  signals.push_back({"square 40", Square(40, kPcmFullScale, 4800)});
  // Beyond 16 bits, as a gain stage can deliver before the limiter.
  signals.push_back({"square beyond full scale", Square(23, 4 * kPcmFullScale, 4800)});
  std::mt19937 random(19);
  std::vector<Sample> noise(16000);
  // The draws cover plus or minus 3,000,000, scaled to three times full scale, so about two thirds
  // of the samples are clipped to plus or minus full scale.
  for (Sample& s : noise) s = Clip((static_cast<std::int64_t>(random() % 6000001) - 3000000) * kPcmFullScale / 1000000);
  signals.push_back({"clipped noise", noise});
  std::vector<Sample> steps(6400, 0);
  for (std::size_t n = 0; n < steps.size(); ++n) {
    // In each 800 samples, the first 400 sit at full scale divided by 1 to 4 in turn. For example,
    // n = 1700 gives (1700 / 800) % 4 + 1 = 3.
    if (n % 800 < 400) steps[n] = kPcmFullScale / ((n / 800) % 4 + 1);
    // Every 331st sample, from n = 0, becomes a negative full-scale click that overrides the step.
    if (n % 331 == 0) steps[n] = -kPcmFullScale;
  }
  signals.push_back({"steps and clicks", steps});
  for (GsmSignal& signal : signals) signal.samples = PadToBlocks(std::move(signal.samples));
  return signals;
}

std::vector<unsigned char> RandomBlocks() {
  std::mt19937 random(61);
  std::vector<unsigned char> blocks(400 * kGsmBlockBytes);
  // Keeps the top 8 bits of each 32-bit draw.
  for (unsigned char& b : blocks) b = static_cast<unsigned char>(random() >> 24);
  return blocks;
}

std::vector<unsigned char> EncodeAll(const std::vector<Sample>& samples) {
  GsmEncoder encoder;
  // Integer division drops any partial block at the end. The encoder is fresh, so the result does
  // not depend on earlier calls.
  std::vector<unsigned char> blocks(samples.size() / kGsmBlockSamples * kGsmBlockBytes);
  for (std::size_t b = 0; b < samples.size() / kGsmBlockSamples; ++b) {
    EncodeBlock(encoder, samples.data() + b * kGsmBlockSamples, blocks.data() + b * kGsmBlockBytes);
  }
  return blocks;
}

std::vector<Sample> DecodeAll(const std::vector<unsigned char>& blocks) {
  GsmDecoder decoder;
  std::vector<Sample> samples(blocks.size() / kGsmBlockBytes * kGsmBlockSamples);
  for (std::size_t b = 0; b < blocks.size() / kGsmBlockBytes; ++b) {
    DecodeBlock(decoder, blocks.data() + b * kGsmBlockBytes, samples.data() + b * kGsmBlockSamples);
  }
  return samples;
}

std::uint64_t Fnv1a(const std::vector<unsigned char>& bytes) {
  // The standard 64-bit FNV-1a offset basis and prime.
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

std::uint64_t Fnv1a(const std::vector<Sample>& samples) {
  std::vector<unsigned char> bytes;
  bytes.reserve(samples.size() * 4);
  for (const Sample s : samples) {
    // Each sample is taken as its 32-bit two's-complement pattern, with the bytes pushed low
    // first, so the hash does not depend on the host byte order.
    const auto u = static_cast<std::uint32_t>(s);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(u >> shift));
  }
  return Fnv1a(bytes);
}

}  // namespace quillo::test
