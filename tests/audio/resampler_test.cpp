/*
 * Tests sample-rate conversion end to end. DesignPolyphase picks a ratio of phases to step and
 * fills a 63-tap table whose coefficients are scaled by 65536, shaped by a cut-off and a beta used
 * through BesselI0. ResampleStageFactory wraps a source in one ResamplerSource stage, or in two
 * stages through 16000 for 44100 to 8000. ResamplerSink converts frames on the write side. The
 * checks cover lengths, seeking, sine fidelity, tone rejection, the headroom shift, the vectorised
 * dot product and bit-exact output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/adapt.h"
#include "audio/polyphase.h"
#include "audio/resampler_dot.h"
#include "audio/resampler_sink.h"
#include "audio/resampler_source.h"
#include "tests/audio/audio_test_support.h"

namespace quillo {
namespace {

using test::RecordingSink;
using test::VectorSource;

// The ratio is the first phases/step pair found within 0.001 of out/in: 44100 to 8000 gives
// 39/215, 0.181395 against 0.181406. When nothing lies that close, the best pair is kept, as 8000
// to 8001 shows.
TEST(PolyphaseTest, FirstCloseRatioWinsAndCutoffFollowsTheDirection) {
  struct Case {
    std::int32_t in;
    std::int32_t out;
    bool firstOfTwo;
    std::int32_t phases;
    std::int32_t step;
    double cutoff;
    double beta;
  };
  const Case cases[] = {
      {44100, 8000, false, 39, 215, 8000.0 / 44100 - 0.046875, 4.538},  // 80/441 would be exact
      {44100, 16000, true, 37, 102, 16000.0 / 44100 - 0.09375, 4.538},
      {16000, 8000, false, 1, 2, 0.453125, 4.538},
      {11025, 8000, false, 37, 51, 8000.0 / 11025 - 0.046875, 4.538},
      {22050, 8000, false, 37, 102, 8000.0 / 22050 - 0.046875, 4.538},
      {8000, 44100, false, 11, 2, 0.975, 2.12},
      {8000, 8001, false, 1, 1, 0.975, 2.12},  // nothing within 0.001: the best n found
  };
  for (const Case& c : cases) {
    PolyphaseTable table;
    DesignPolyphase(table, c.in, c.out, 63, c.firstOfTwo);
    EXPECT_EQ(table.phases, c.phases) << c.in << " -> " << c.out;
    EXPECT_EQ(table.step, c.step) << c.in << " -> " << c.out;
    // Going down, the cut-off is out/in less 0.046875 (less 0.09375 for the first of two stages)
    // with beta 4.538, e.g. 16000 to 8000 gives 0.5 - 0.046875 = 0.453125. Going up, it is 0.975
    // with beta 2.12.
    const FilterShape shape = ChooseFilterShape(c.in, c.out, c.firstOfTwo);
    EXPECT_DOUBLE_EQ(shape.cutoff, c.cutoff);
    EXPECT_DOUBLE_EQ(shape.beta, c.beta);
    // Row 0 is centred on tap 31 with the cut-off as its value; every row sums to about unity.
    EXPECT_EQ(table.row(0)[31], static_cast<std::int32_t>(c.cutoff * 65536 + 0.5));
    for (std::int32_t p = 0; p < table.phases; ++p) {
      double sum = 0;
      for (int t = 0; t < 63; ++t) sum += table.row(p)[t];
      // Each phase row passes DC at close to unit gain, within 3%, whatever the ratio.
      EXPECT_NEAR(sum / 65536, 1.0, 0.03) << c.in << " -> " << c.out << " phase " << p;
    }
  }
}

// BesselI0 is the zeroth-order modified Bessel function, summed as a short series, so large
// arguments lose precision.
TEST(PolyphaseTest, BesselSeriesMatchesKnownValues) {
  EXPECT_DOUBLE_EQ(BesselI0(0), 1.0);
  EXPECT_NEAR(BesselI0(1.0), 1.2660659, 1e-6);
  EXPECT_NEAR(BesselI0(2.12), 2.4815245, 1e-5);
  EXPECT_NEAR(BesselI0(4.538), 18.0798, 0.01);  // seven terms fall a little short
}

// 441000 frames at 44100 become floor(441000 · 37/102) = 159970 at 16000, then 79985 at 8000 with
// step 2 and one phase.
TEST(ResamplerSourceTest, FactoryBuildsOneOrTwoStages) {
  SourceRef fast = MakeStream<VectorSource>(std::vector<Sample>(441000, 0), 44100, 1);
  ResampleStageFactory(16000).apply(fast, fast);
  EXPECT_EQ(fast->length(), 159970);
  ResampleStageFactory(8000).apply(fast, fast);
  EXPECT_EQ(fast->length(), 79985);

  SourceRef direct = MakeStream<VectorSource>(std::vector<Sample>(441000, 0), 44100, 1);
  ResampleStageFactory(8000).apply(direct, direct);
  // A direct request for 8000 builds the same two stages, so its outer stage is the 2:1 one.
  EXPECT_EQ(direct->length(), 79985) << "44100 -> 8000 goes through 16000";
  EXPECT_EQ(dynamic_cast<ResamplerSource&>(*direct).table().step, 2);

  SourceRef slow = MakeStream<VectorSource>(std::vector<Sample>(11025, 0), 11025, 1);
  ResampleStageFactory(8000).apply(slow, slow);
  EXPECT_EQ(dynamic_cast<ResamplerSource&>(*slow).table().phases, 37);

  // A source that cannot be converted passes straight through: the destination handle ends up
  // holding the very same object.
  const SourceRef bad = MakeStream<SilentSource>(kStreamUnsupported, 44100);
  SourceRef same;
  ResampleStageFactory(8000).apply(same, bad);
  EXPECT_EQ(same.get(), bad.get());

  // A pcm upstream's bound doubles to 2 · kPcmFullScale, while the silent source's 0x200000 is
  // kept as is.
  EXPECT_EQ(MakeStream<ResamplerSource>(bad, 8000, false)->peak_bound(), 0x200000) << "beyond 0x100000: kept";
  const SourceRef pcm = MakeStream<VectorSource>(std::vector<Sample>{}, 8000, 1);
  EXPECT_EQ(MakeStream<ResamplerSource>(pcm, 16000, false)->peak_bound(), 2 * kPcmFullScale);
  // A target rate of 0 falls back to 44100 and marks the stage as bad input, like the base stream
  // constructors.
  const SourceRef noRate = MakeStream<ResamplerSource>(pcm, 0, false);
  EXPECT_EQ(noRate->rate(), 44100);
  EXPECT_EQ(noRate->status(), kStreamBadInput);
}

// Silence of any length, without holding it.
class LongSilence final : public AudioSource {
 public:
  // Holds only a length and a position, so millions of frames cost no memory; read fills zeros and
  // advances the position.
  LongSilence(std::int32_t length, std::int32_t rate) : AudioSource(rate, 1, kPcmFullScale), length_(length) {}
  void read(Sample* frames, int count) override {
    std::fill_n(frames, count, 0);
    position_ += count;
  }
  std::int32_t position() const override { return position_; }
  std::int32_t length() const override { return length_; }
  void seek(std::int32_t frame) override { position_ = frame; }

 private:
  std::int32_t length_;
  std::int32_t position_ = 0;
};

TEST(ResamplerSourceTest, LengthsOfLongLowRateInputsDoNotWrap) {
  PolyphaseTable table;
  // 8,500,000 · 255 = 2,167,500,000 exceeds INT32_MAX, so OutputFrames and its inverse InputFrame
  // must work in 64 bits.
  table.phases = 255;
  EXPECT_EQ(table.OutputFrames(8'500'000), 2'167'500'000LL);
  EXPECT_EQ(table.InputFrame(2'167'500'000LL), 8'500'000);

  // 8,500,000 frames at 16 Hz are more 8000 Hz frames than 32 bits count: the length saturates.
  SourceRef slow = MakeStream<LongSilence>(8'500'000, 16);
  ResampleStageFactory(8000).apply(slow, slow);
  EXPECT_EQ(slow->length(), INT32_MAX);
  // Seeking and reading near that clamped end must still map back to a valid input position.
  slow->seek(INT32_MAX - 100);
  EXPECT_GT(slow->position(), 0);
  Sample frames[64];
  slow->read(frames, 64);
  EXPECT_EQ(frames[63], 0);
}

// The SNR of a converted in-band sine against the ideal sine at the effective
// output rate, away from the edges.
struct Conversion {
  std::int32_t in;
  std::int32_t out;
  int channels;
  std::int32_t expectedLength;  // of one second of input
  // The rate the chosen ratios actually give, e.g. 44100 · 37/102 / 2 ≈ 7998.5 for the two-stage
  // path. It is used so that the reference sine does not drift against the nominal rate.
  double effectiveRate;         // in x L / M of each stage
  double minSnrDb;
};

const Conversion kConversions[] = {
    {44100, 8000, 1, 7998, 44100.0 * 37 / 102 / 2, 58},
    {44100, 8000, 2, 7998, 44100.0 * 37 / 102 / 2, 58},
    {22050, 8000, 1, 7998, 22050.0 * 37 / 102, 55},
    {11025, 8000, 1, 7998, 11025.0 * 37 / 51, 62},
    {16000, 8000, 1, 8000, 8000.0, 58},
    {8000, 44100, 1, 44000, 44000.0, 50},
};

TEST(ResamplerSourceTest, ConversionsKeepAnInBandSine) {
  const double frequency = 1000;
  const double amplitude = 0.5 * kPcmFullScale;
  for (const Conversion& c : kConversions) {
    SourceRef source = MakeStream<VectorSource>(test::Sine(frequency, c.in, c.in, amplitude, c.channels), c.in, c.channels);
    AdaptSourceTo(c.out, c.channels, source);
    ASSERT_EQ(source->length(), c.expectedLength) << c.in << " -> " << c.out;
    std::vector<Sample> out(static_cast<std::size_t>(source->length()) * c.channels);
    // Reads go in blocks of at most kMaxBlockFrames, the largest a single read is given here.
    for (int done = 0; done < source->length(); done += kMaxBlockFrames) {
      const int count = std::min(kMaxBlockFrames, source->length() - done);
      source->read(out.data() + static_cast<std::ptrdiff_t>(done) * c.channels, count);
    }
    for (int channel = 0; channel < c.channels; ++channel) {
      std::vector<double> expected;
      std::vector<double> actual;
      // 200 frames at each end are skipped, where the filter is still filling or running out of
      // input.
      for (int j = 200; j < source->length() - 200; ++j) {
        expected.push_back(amplitude * std::sin(2 * std::numbers::pi * frequency * j / c.effectiveRate));
        actual.push_back(out[static_cast<std::size_t>(j) * c.channels + channel]);
      }
      EXPECT_GE(test::SnrDb(expected, actual), c.minSnrDb) << c.in << " -> " << c.out << " channel " << channel;
    }
  }
}

// 5 kHz lies above the 4 kHz band of an 8000 Hz output, so whatever survives is aliasing. Its RMS
// must sit 50 dB below the RMS of a full-scale sine.
TEST(ResamplerSourceTest, TonesAboveTheNewBandAreRemoved) {
  // 5 kHz would fold back to 3 kHz at 8000 Hz.
  SourceRef source = MakeStream<VectorSource>(test::Sine(5000, 44100, 44100, kPcmFullScale), 44100, 1);
  AdaptSourceTo(8000, 1, source);
  const int frames = source->length();
  std::vector<Sample> out(static_cast<std::size_t>(frames));
  source->read(out.data(), frames);
  double energy = 0;
  for (int j = 200; j < frames; ++j) energy += std::pow(out[static_cast<std::size_t>(j)], 2);
  const double rms = std::sqrt(energy / (frames - 200));
  EXPECT_LT(20 * std::log10(rms / (kPcmFullScale / std::sqrt(2.0))), -50);
}

// The shift is the smallest one that brings the peak within 16 bits: 65535 >> 1 = 32767,
// kPcmFullScale >> 4 = 32767, and 0x200000 needs 7, since >> 6 still gives 32768.
TEST(ResamplerSourceTest, HeadroomShiftKeepsSamplesWithinSixteenBits) {
  struct Case {
    Sample peak;
    int shift;
  };
  for (const Case c : {Case{32767, 0}, Case{65535, 1}, Case{kPcmFullScale, 4}, Case{0x200000, 7}}) {
    SourceRef source = MakeStream<ResamplerSource>(
        MakeStream<VectorSource>(std::vector<Sample>(1000, c.peak), 16000, 1, 0x200000), 8000, false);
    Sample out[100];
    source->read(out, 100);
    EXPECT_EQ(dynamic_cast<ResamplerSource&>(*source).headroom_shift(), c.shift) << c.peak;
    // A constant comes through at its own level once the filter is full.
    EXPECT_NEAR(out[60], c.peak, c.peak * 0.02 + 2) << c.peak;
  }
}

// Reading the same 3000 frames after seek(0) must give identical samples, so seek has to reset all
// filter history.
TEST(ResamplerSourceTest, SeekingRestartsLikeAFreshStage) {
  const std::vector<Sample> samples = test::Sine(700, 11025, 30000, 0x40000);
  SourceRef single = MakeStream<VectorSource>(samples, 11025, 1);
  ResampleStageFactory(8000).apply(single, single);
  std::vector<Sample> first(3000);
  single->read(first.data(), 3000);
  single->seek(0);
  EXPECT_EQ(single->position(), 0);
  std::vector<Sample> again(3000);
  single->read(again.data(), 3000);
  EXPECT_EQ(again, first);

  // From the middle: close to what a continuous run delivers there.
  single->seek(2000);
  std::vector<Sample> middle(500);
  single->read(middle.data(), 500);
  for (int j = 0; j < 500; ++j) {
    // Mid-stream seeks may differ slightly from a continuous run, so 1% of the amplitude is
    // allowed.
    ASSERT_NEAR(middle[static_cast<std::size_t>(j)], first[static_cast<std::size_t>(2000 + j)], 0x40000 / 100) << j;
  }
}

TEST(ResamplerSourceTest, SeekingBeforeTheStartOfAChainIsSafe) {
  // The outer stage of 44100 -> 16000 -> 8000 seeks the inner one to a
  // negative frame: the phase must stay within the table.
  const std::vector<Sample> samples = test::Sine(700, 44100, 30000, 0x40000);
  SourceRef chain = MakeStream<VectorSource>(samples, 44100, 1);
  ResampleStageFactory(8000).apply(chain, chain);
  std::vector<Sample> fresh(3000);
  chain->read(fresh.data(), 3000);
  for (const std::int32_t frame : {0, -1, -37, -500}) {
    chain->seek(frame);
    std::vector<Sample> out(3000);
    chain->read(out.data(), 3000);
    // After seek(frame) with frame negative, output frame -frame lines up with fresh[0]. 20 more
    // frames are skipped while the filter fills.
    const int start = -frame;  // the frame that lines up with fresh[0]
    for (int j = std::max(start, 0) + 20; j < 3000; ++j) {
      ASSERT_NEAR(out[static_cast<std::size_t>(j)], fresh[static_cast<std::size_t>(j - start)], 0x40000 / 100)
          << "seek " << frame << " frame " << j;
    }
    // Frames more than 40 before that point lie wholly before the input and must be exact zeros.
    for (int j = 0; j < start - 40 && j < 3000; ++j) ASSERT_EQ(out[static_cast<std::size_t>(j)], 0) << frame;
  }
}

TEST(ResamplerSourceTest, NarrowDotMatchesThePlainSum) {
  // Random rows and windows, then the extremes where the 32-bit sums wrap.
  std::uint32_t seed = 99;
  // A linear congruential generator; the top 16 bits become the int16 values, so every run is
  // repeatable.
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int16_t>(seed >> 16);
  };
  std::int16_t window[kNarrowTaps];
  std::int16_t row[kNarrowTaps];
  for (int n = 0; n < 2000; ++n) {
    for (int t = 0; t < kNarrowTaps; ++t) {
      window[t] = next();
      row[t] = next();
    }
    ASSERT_EQ(NarrowDot(window, row), PortableNarrowDot(window, row)) << n;
  }
  // All four sign combinations at the rails give the largest products, where 32-bit partial sums
  // wrap.
  for (const std::int16_t w : {INT16_MIN, INT16_MAX}) {
    for (const std::int16_t r : {INT16_MIN, INT16_MAX}) {
      std::fill_n(window, kNarrowTaps, w);
      std::fill_n(row, kNarrowTaps, r);
      EXPECT_EQ(NarrowDot(window, row), PortableNarrowDot(window, row)) << w << " x " << r;
    }
  }
  // One half summing to exactly 2^31 wraps to INT32_MIN before it is halved.
  std::fill_n(window, kNarrowTaps, std::int16_t{0});
  std::fill_n(row, kNarrowTaps, std::int16_t{0});
  // Two INT16_MIN products of 2^30 each add up to 2^31, the case where the wrap order matters.
  for (int t = 0; t < 2; ++t) window[t] = row[t] = INT16_MIN;
  EXPECT_EQ(PortableNarrowDot(window, row), INT32_MIN / 2);
  EXPECT_EQ(NarrowDot(window, row), INT32_MIN / 2);
}

// Every conversion gives exactly the samples it gave before its inner loop was
// vectorised: the hashes below were taken from the plain loop. The cases
// cover both stages of 44100 -> 8000, a stage whose coefficients exceed 16
// bits (upsampling, 11025 -> 8000), the headroom shifts, a block whose
// rounded samples reach +32768 after the shift, and output after a seek.
TEST(ResamplerSourceTest, OutputStaysBitForBitTheSame) {
  // The hash is 64-bit FNV-1a over each sample's 32-bit pattern. Any change in rounding, shifting
  // or tap order changes it.
  struct Case {
    const char* name;
    std::int32_t in;
    std::int32_t out;
    int channels;
    Sample amplitude;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"44100 stereo -> 8000, full scale", 44100, 8000, 2, kPcmFullScale, 0xcf9df90aaf37c0c0},
      {"48000 mono -> 16000, quiet", 48000, 16000, 1, 3000, 0x15c7b12a675fa680},
      {"11025 mono -> 8000", 11025, 8000, 1, 0x40000, 0xbaeee17c9baefbe7},
      {"8000 stereo -> 44100", 8000, 44100, 2, 0x20000, 0x2b000b6944b91d7c},
      {"16000 mono -> 8000, rail at 65535", 16000, 8000, 1, 65535, 0xa3ebeac492182bbd},
      {"22050 stereo -> 8000, beyond full scale", 22050, 8000, 2, 0x1fffff, 0xb9cd7854b44c1e1a},
  };
  for (const Case& c : cases) {
    // Noise and a tone, with runs held at either rail.
    const int frames = 3 * c.in;
    std::vector<Sample> samples(static_cast<std::size_t>(frames) * c.channels);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits of the generator state, taken as signed, give noise in [-1, 1).
      const double noise = static_cast<double>(static_cast<std::int32_t>(seed) >> 8) / (1 << 23);
      const double tone = std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i / c.channels) / c.in);
      double value = c.amplitude * (0.5 * noise + 0.5 * tone);
      // In every 4000 frames, frames 0–299 are held at +amplitude and frames 2000–2299 at
      // -amplitude, to drive the rails.
      const std::size_t run = (i / c.channels) % 4000;
      if (run < 300) value = c.amplitude;
      if (run >= 2000 && run < 2300) value = -c.amplitude;
      samples[i] = static_cast<Sample>(std::lround(value));
    }
    // The declared bound is the larger of the amplitude and full scale, so the beyond-full-scale
    // case reaches the stage through its upstream bound.
    SourceRef chain = MakeStream<VectorSource>(samples, c.in, c.channels, std::max(c.amplitude, kPcmFullScale));
    ResampleStageFactory(c.out).apply(chain, chain);
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](const std::vector<Sample>& block) {
      for (const Sample s : block) {
        hash = (hash ^ static_cast<std::uint32_t>(s)) * 1099511628211ull;
      }
    };
    std::vector<Sample> block(static_cast<std::size_t>(1000) * c.channels);
    // Two seconds of output in 1000-frame blocks, then one more block after seeking to a third of
    // a second.
    for (int n = 0; n < 2 * c.out / 1000; ++n) {
      chain->read(block.data(), 1000);
      mix(block);
    }
    chain->seek(c.out / 3);
    chain->read(block.data(), 1000);
    mix(block);
    EXPECT_EQ(hash, c.hash) << c.name << ": 0x" << std::hex << hash;
  }
}

// AdaptSinkTo puts conversion ahead of an 8000 Hz mono file so that it accepts 44100 Hz stereo.
// The single stage uses 39/215.
TEST(ResamplerSinkTest, ConvertsACaptureToTheFileRate) {
  test::Held<RecordingSink> file(8000, 1);
  SinkRef sink = file.ref;
  AdaptSinkTo(44100, 2, sink);
  const double amplitude = 0.5 * kPcmFullScale;
  std::vector<Sample> capture = test::Sine(1000, 44100, 44100, amplitude, 2);
  // In uneven pieces, as a capture arrives.
  int done = 0;
  // The pieces add up to exactly one second, with a one-frame piece among them, so input held
  // between writes is exercised.
  for (const int piece : {4410, 8192, 1, 777, 8192, 8192, 8192, 6144}) {
    sink->write(capture.data() + static_cast<std::ptrdiff_t>(done) * 2, piece);
    done += piece;
  }
  ASSERT_EQ(done, 44100);
  EXPECT_EQ(sink->frames_written(), 44100);
  // Releasing the last handle is what pushes the held input through to the file.
  sink = SinkRef();  // flushes

  const double effectiveRate = 44100.0 * 39 / 215;
  EXPECT_NEAR(static_cast<double>(file->samples.size()), 44100 * 39.0 / 215, 2);
  std::vector<double> expected;
  std::vector<double> actual;
  for (std::size_t j = 100; j + 100 < file->samples.size(); ++j) {
    expected.push_back(amplitude * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(j) / effectiveRate));
    actual.push_back(file->samples[j]);
  }
  // The short filter's pass band sits a little below unity at this ratio
  // (its main lobe is wider than 15 taps): compare the shape at the best gain.
  double cross = 0;
  double power = 0;
  for (std::size_t j = 0; j < expected.size(); ++j) {
    cross += expected[j] * actual[j];
    power += expected[j] * expected[j];
  }
  // The least-squares gain of actual against expected. The SNR is then taken against the expected
  // sine scaled by it.
  const double gain = cross / power;
  EXPECT_GT(gain, 0.8);
  EXPECT_LT(gain, 1.0);
  for (double& e : expected) e *= gain;
  EXPECT_GE(test::SnrDb(expected, actual), 40);
}

// Sink frames map to file frames by the 2:1 ratio: 3001 input frames leave 1500 in the file. A
// later truncate past the end changes nothing.
TEST(ResamplerSinkTest, TruncateCutsTheFileAtTheMatchingFrame) {
  test::Held<RecordingSink> file(8000, 1);
  SinkRef sink = MakeStream<ResamplerSink>(16000, file.ref);
  std::vector<Sample> capture = test::Sine(500, 16000, 8000, 0x40000);
  sink->write(capture.data(), 8000);
  sink->truncate(3001);
  EXPECT_EQ(sink->frames_written(), 3001);
  EXPECT_EQ(file->frames_written(), 1500);
  sink->truncate(5000);  // beyond what is left: nothing changes
  EXPECT_EQ(sink->frames_written(), 3001);
  // 3001 + 2000 = 5001 input frames give 2500 file frames once the sink is released.
  sink->write(capture.data(), 2000);
  sink = SinkRef();
  EXPECT_EQ(file->frames_written(), 2500);
}

// Each output frame moves about 24.5 input frames ahead, more than a write's worth at times, yet
// 81920 input frames must still give about 81920 / 24.5 ≈ 3344 outputs.
TEST(ResamplerSinkTest, LargeStepsNeverReadBehindTheHeldInput) {
  // 196000 -> 8000 advances about 25 input frames per output frame.
  test::Held<RecordingSink> file(8000, 1);
  SinkRef sink = MakeStream<ResamplerSink>(196000, file.ref);
  std::vector<Sample> capture = test::Sine(300, 196000, 8192, 0x40000);
  for (int i = 0; i < 10; ++i) sink->write(capture.data(), 8192);
  sink = SinkRef();
  EXPECT_NEAR(static_cast<double>(file->samples.size()), 81920 / 24.5, 3);
}

}  // namespace
}  // namespace quillo
