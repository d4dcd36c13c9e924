// The codec's output pinned bit for bit: encoded blocks and decoded samples
// of speech and of edge signals are compared with checksums recorded from the
// straightforward scalar codec. Any faster form of the codec must reproduce
// them exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <iterator>
#include <vector>

#include "audio/gsm/gsm_codec.h"
#include "audio/gsm/gsm_tables.h"
#include "audio/gsm/kernels.h"
#include "audio/gsm/sections.h"
#include "tests/audio/gsm_exact_signals.h"

namespace quillo {
namespace {

using gsm::Word;

struct Pinned {
  const char* signal;
  std::uint64_t encoded;  // FNV-1a of all blocks
  std::uint64_t decoded;  // FNV-1a of the samples decoded from those blocks
};

// Recorded from the scalar codec; see gsm_exact_signals.h for the signals.
// The two signals that drive the weighting filter to -32768 were recorded
// again once the block maximum counted -32768 as 32767: before, it reached
// code 64, which does not fit its 6 bits, and the pulses were scaled by a
// negative shift.
constexpr Pinned kPinned[] = {
    {"speech", 0x9097aae52d0d1446ull, 0x4bbf1e94eb5b2da6ull},
    {"loud speech", 0x55f4c4a2ed9bd19cull, 0x2758f0545127c2bcull},
    {"silence", 0x9cde0efb7994a703ull, 0x2a837473c6750a3bull},
    {"square 7", 0xfa7bcef8f2d97ed3ull, 0x6b1d339dd6c35cb2ull},
    {"square 40", 0x9dbe0dcbf642c8fdull, 0x5b10a8b4edba8b5aull},
    {"square beyond full scale", 0x7d6f1b1397c9cda7ull, 0x0de5bf87d76deb97ull},
    {"clipped noise", 0x9e79c14f816e3857ull, 0x03f18f81d8aef2c0ull},
    {"steps and clicks", 0xb06e58e9c4e04575ull, 0x111cb9c02b3c8336ull},
};
// Blocks of random bytes: every lag, gain and pulse code, valid or not.
constexpr std::uint64_t kRandomBlocksDecoded = 0xa772c59da790730dull;

void ExpectPinnedOutput() {
  const std::vector<test::GsmSignal> signals = test::GsmExactSignals();
  ASSERT_EQ(signals.size(), std::size(kPinned));
  for (std::size_t i = 0; i < signals.size(); ++i) {
    ASSERT_EQ(signals[i].name, kPinned[i].signal);
    const std::vector<unsigned char> blocks = test::EncodeAll(signals[i].samples);
    const std::vector<Sample> decoded = test::DecodeAll(blocks);
    EXPECT_EQ(test::Fnv1a(blocks), kPinned[i].encoded) << signals[i].name;
    EXPECT_EQ(test::Fnv1a(decoded), kPinned[i].decoded) << signals[i].name;
  }
  EXPECT_EQ(test::Fnv1a(test::DecodeAll(test::RandomBlocks())), kRandomBlocksDecoded);
}

TEST(GsmExactTest, EncodedBlocksAndDecodedSamplesMatchThePinnedOutput) { ExpectPinnedOutput(); }

// Restores the form chosen for the process when a test is done with another.
class KernelPathTest : public ::testing::Test {
 protected:
  void SetUp() override { chosen_ = gsm::ActiveKernels().path; }
  void TearDown() override { gsm::UseKernels(chosen_); }

  static std::vector<const gsm::Kernels*> Available() {
    const gsm::Kernels* found[3];
    const int count = gsm::AvailableKernels(found);
    return {found, found + count};
  }

 private:
  gsm::KernelPath chosen_ = gsm::KernelPath::kPortable;
};

TEST_F(KernelPathTest, EveryPathGivesThePinnedOutput) {
  const std::vector<const gsm::Kernels*> paths = Available();
  ASSERT_EQ(paths.front()->path, gsm::KernelPath::kPortable);
#if defined(__x86_64__)
  ASSERT_GE(paths.size(), 2u) << "SSE2 is part of x86-64";
#endif
  for (const gsm::Kernels* kernels : paths) {
    SCOPED_TRACE(kernels->name);
    ASSERT_TRUE(gsm::UseKernels(kernels->path));
    ASSERT_EQ(&gsm::ActiveKernels(), kernels);
    ExpectPinnedOutput();
  }
}

// Frames that reach the edges of each loop: silence, full-scale squares and
// alternations, clipped and quiet noise, lone clicks.
std::vector<std::vector<Word>> EdgeFrames(std::size_t length) {
  std::mt19937 random(5);
  std::vector<std::vector<Word>> frames;
  const auto make = [&](auto value) {
    std::vector<Word> frame(length);
    for (std::size_t n = 0; n < length; ++n) frame[n] = static_cast<Word>(value(n));
    frames.push_back(frame);
  };
  make([](std::size_t) { return 0; });
  make([](std::size_t) { return -32768; });
  make([](std::size_t n) { return n % 2 ? 32767 : -32768; });
  make([](std::size_t n) { return (n / 5) % 2 ? 32767 : -32768; });
  make([](std::size_t n) { return n == 77 ? -32768 : 0; });
  for (int round = 0; round < 60; ++round) {
    const int range = round % 3 == 0 ? 65536 : round % 3 == 1 ? 4096 : 300;
    make([&](std::size_t) { return std::clamp<int>(static_cast<int>(random() % (2 * range)) - range, -32768, 32767); });
  }
  return frames;
}

TEST_F(KernelPathTest, EachLoopMatchesThePortableFormOnEdgeInput) {
  const std::vector<const gsm::Kernels*> paths = Available();
  const std::vector<std::vector<Word>> frames = EdgeFrames(kGsmFrameSamples + 120);
  std::mt19937 random(11);
  for (const std::vector<Word>& frame : frames) {
    const Word* s = frame.data() + 120;
    Word rp[4][8];
    // Reflection coefficients span -32767..32767 (see the test below), often at the ends.
    for (auto& segment : rp) {
      for (Word& r : segment) {
        const int pick = static_cast<int>(random() % 4);
        r = static_cast<Word>(pick == 0 ? -32767 : pick == 1 ? 32767 : static_cast<int>(random() % 65535) - 32767);
      }
    }
    Word state[9];
    for (Word& v : state) v = static_cast<Word>(static_cast<int>(random() % 65536) - 32768);
    // The lag search sees residuals scaled to below 2^15 / 120 and the full history.
    Word scaled[kGsmSubframeSamples];
    for (int k = 0; k < kGsmSubframeSamples; ++k) scaled[k] = static_cast<Word>(s[k] / 64);

    std::int32_t acf[9];
    gsm::PortableAutoCorrelation(s, acf);
    Word analysed[kGsmFrameSamples];
    std::copy_n(s, kGsmFrameSamples, analysed);
    Word u[8];
    std::copy_n(state, 8, u);
    gsm::PortableShortTermAnalysis(u, rp, analysed);
    std::int32_t sums[gsm::kLtpLags];
    gsm::PortableCrossCorrelations(scaled, s, sums);
    Sample synthesised[kGsmFrameSamples];
    Word v[9];
    std::copy_n(state, 9, v);
    std::int32_t emphasis = state[0] * 100;
    gsm::PortableShortTermSynthesis(v, rp, s, emphasis, synthesised);

    // The long-term filters, at every gain: the past ends where the output starts (lag 40).
    const Word* past = s + 20;
    const Word* excitation = s + 70;
    Word longTerm[4][3][kGsmSubframeSamples];
    for (int gain = 0; gain < 4; ++gain) {
      gsm::PortableLongTermSynthesis(gsm::kLtpGains[gain], past, excitation, longTerm[gain][0]);
      gsm::PortableLongTermAnalysis(gsm::kLtpGains[gain], past, excitation, longTerm[gain][1], longTerm[gain][2]);
    }

    Word weighted[4][kGsmSubframeSamples];
    for (int j = 0; j < 4; ++j) gsm::PortableWeightingFilter(s + j * kGsmSubframeSamples, weighted[j]);

    for (const gsm::Kernels* kernels : paths) {
      SCOPED_TRACE(kernels->name);
      for (int j = 0; j < 4; ++j) {
        Word x[kGsmSubframeSamples];
        kernels->weightingFilter(s + j * kGsmSubframeSamples, x);
        ASSERT_TRUE(std::equal(x, x + kGsmSubframeSamples, weighted[j])) << "sub-frame " << j;
      }
      for (int gain = 0; gain < 4; ++gain) {
        Word history[kGsmSubframeSamples * 2];
        std::copy_n(past, kGsmSubframeSamples, history);
        kernels->longTermSynthesis(gsm::kLtpGains[gain], history, excitation, history + kGsmSubframeSamples);
        ASSERT_TRUE(std::equal(history + kGsmSubframeSamples, history + 2 * kGsmSubframeSamples, longTerm[gain][0]));
        Word e[kGsmSubframeSamples];
        Word predicted[kGsmSubframeSamples];
        kernels->longTermAnalysis(gsm::kLtpGains[gain], past, excitation, e, predicted);
        ASSERT_TRUE(std::equal(e, e + kGsmSubframeSamples, longTerm[gain][1]));
        ASSERT_TRUE(std::equal(predicted, predicted + kGsmSubframeSamples, longTerm[gain][2]));
      }
      std::int32_t acf2[9];
      kernels->autoCorrelation(s, acf2);
      ASSERT_TRUE(std::equal(acf, acf + 9, acf2));
      Word analysed2[kGsmFrameSamples];
      std::copy_n(s, kGsmFrameSamples, analysed2);
      Word u2[8];
      std::copy_n(state, 8, u2);
      kernels->shortTermAnalysis(u2, rp, analysed2);
      ASSERT_TRUE(std::equal(analysed, analysed + kGsmFrameSamples, analysed2));
      ASSERT_TRUE(std::equal(u, u + 8, u2));
      std::int32_t sums2[gsm::kLtpLags];
      kernels->crossCorrelations(scaled, s, sums2);
      ASSERT_TRUE(std::equal(sums, sums + gsm::kLtpLags, sums2));
      Sample synthesised2[kGsmFrameSamples];
      Word v2[9];
      std::copy_n(state, 9, v2);
      std::int32_t emphasis2 = state[0] * 100;
      kernels->shortTermSynthesis(v2, rp, s, emphasis2, synthesised2);
      ASSERT_TRUE(std::equal(synthesised, synthesised + kGsmFrameSamples, synthesised2));
      ASSERT_TRUE(std::equal(v, v + 9, v2));
      ASSERT_EQ(emphasis, emphasis2);
    }
  }
}

TEST_F(KernelPathTest, SegmentCoefficientsMatchThePortableFormForEveryLar) {
  const std::vector<const gsm::Kernels*> paths = Available();
  std::mt19937 random(3);
  for (int lar = -32768; lar <= 32767; lar += 7) {
    Word previous[8];
    Word current[8];
    for (int i = 0; i < 8; ++i) {
      previous[i] = static_cast<Word>(lar);
      current[i] = static_cast<Word>(i % 2 ? -1 - lar : static_cast<int>(random() % 65536) - 32768);
    }
    Word expected[4][8];
    gsm::PortableSegmentCoefficients(previous, current, expected);
    for (const gsm::Kernels* kernels : paths) {
      Word rp[4][8];
      kernels->segmentCoefficients(previous, current, rp);
      for (int segment = 0; segment < 4; ++segment) {
        ASSERT_TRUE(std::equal(rp[segment], rp[segment] + 8, expected[segment])) << kernels->name << " " << lar;
      }
    }
  }
}

TEST(GsmExactTest, ReflectionCoefficientsNeverReachMinus32768) {
  // The vector forms rely on it: only -32768 x -32768 overflows MultRound.
  Word previous[8];
  Word current[8];
  Word rp[8];
  for (int lar = -32768; lar <= 32767; ++lar) {
    std::fill_n(previous, 8, static_cast<Word>(lar));
    std::fill_n(current, 8, static_cast<Word>(-1 - lar));
    for (int segment = 0; segment < 4; ++segment) {
      gsm::SegmentCoefficients(previous, current, segment, rp);
      ASSERT_GT(rp[0], -32768) << lar << " segment " << segment;
    }
  }
}

TEST_F(KernelPathTest, PathsCanBeForcedButNotBeyondTheProcessor) {
  EXPECT_TRUE(gsm::UseKernels(gsm::KernelPath::kPortable));
  EXPECT_STREQ(gsm::ActiveKernels().name, "portable");
#if !defined(__x86_64__)
  EXPECT_FALSE(gsm::UseKernels(gsm::KernelPath::kSse2));
#else
  EXPECT_TRUE(gsm::UseKernels(gsm::KernelPath::kSse2));
  EXPECT_EQ(gsm::UseKernels(gsm::KernelPath::kAvx2), static_cast<bool>(__builtin_cpu_supports("avx2")));
#endif
}

}  // namespace
}  // namespace quillo
