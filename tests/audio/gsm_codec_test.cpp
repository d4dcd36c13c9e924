/*
 * Tests the GSM codec at three levels: packing two frames into one 65-byte block, the separate
 * coding sections, and whole encoder-to-decoder round trips. The section tests cover the block
 * maximum's exponent and mantissa, APCM pulse quantisation, LAR decoding, reflection coefficients
 * and autocorrelation scaling. RandomFrame and SameFrame serve the packing round trip, which must
 * give back every field unchanged. The codec tests feed whole 320-sample blocks through one
 * encoder and one decoder in turn, so state carries from block to block.
 */
#include <gtest/gtest.h>

#include <random>

#include "audio/gsm/gsm_codec.h"
#include "audio/gsm/sections.h"
#include "audio/peak.h"

#include <cmath>
#include <cstring>
#include "tests/audio/audio_test_support.h"

namespace quillo {
namespace {

using gsm::Word;

// Fills each field with a random value that fits its bit width. The LARs take 6, 6, 5, 5, 4, 4, 3
// and 3 bits, the lag 7, gain and grid 2 each, the block maximum 6 and each pulse 3. A lossless
// pack and unpack must therefore return them exactly.
GsmFrame RandomFrame(std::mt19937& random) {
  GsmFrame frame{};
  const int larBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};
  for (int i = 0; i < 8; ++i) frame.larc[i] = static_cast<Word>(random() % (1u << larBits[i]));
  for (int j = 0; j < 4; ++j) {
    frame.lag[j] = static_cast<Word>(random() % 128);
    frame.gain[j] = static_cast<Word>(random() % 4);
    frame.grid[j] = static_cast<Word>(random() % 4);
    frame.blockMax[j] = static_cast<Word>(random() % 64);
    for (Word& pulse : frame.pulses[j]) pulse = static_cast<Word>(random() % 8);
  }
  return frame;
}

// Compares the raw bytes of the whole struct. Both sides are value-initialised with {}, so fields
// that RandomFrame does not set are compared as well.
bool SameFrame(const GsmFrame& a, const GsmFrame& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(GsmPackingTest, TwoFramesFillSixtyFiveBytesLeastSignificantBitFirst) {
  GsmFrame first{};
  GsmFrame second{};
  first.larc[0] = 0x21;       // bits 0-5
  first.larc[1] = 0x3f;       // bits 6-11
  first.pulses[3][12] = 5;    // bits 257-259: the low nibble of byte 32
  second.larc[0] = 0x2d;      // bits 260-265: from the high nibble of byte 32
  second.pulses[3][12] = 7;   // bits 517-519: the top of byte 64
  unsigned char block[kGsmBlockBytes];
  PackBlock(first, second, block);
  // The first 12 bits hold 0x21 | 0x3f << 6 = 0xFE1: the low byte is 0xE1 and the next byte
  // carries 0x0F.
  EXPECT_EQ(block[0], 0xE1);          // 0x21 | (0x3f << 6) & 0xff
  EXPECT_EQ(block[1], 0x0F);
  // Byte 32 covers bits 256-263. The pulse 5 sits at offset 1 (0x0A), and the low nibble 0xD of
  // 0x2d sits at offset 4 (0xD0). The remaining two bits of 0x2d, 0x2d >> 4 = 2, start byte 33.
  EXPECT_EQ(block[32], 0xD0 | 0x05 << 1);  // 5 at bits 1-3, 0x2d's low nibble above
  EXPECT_EQ(block[33], 0x02);
  // Bits 517-519 are the top three bits of byte 64, so 7 << 5 = 0xE0. Two 260-bit frames fill
  // exactly 520 bits, or 65 bytes.
  EXPECT_EQ(block[64], 0xE0);

  // A fixed seed keeps the 50 random rounds the same on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    const GsmFrame a = RandomFrame(random);
    const GsmFrame b = RandomFrame(random);
    PackBlock(a, b, block);
    GsmFrame a2{};
    GsmFrame b2{};
    UnpackBlock(block, a2, b2);
    ASSERT_TRUE(SameFrame(a, a2));
    ASSERT_TRUE(SameFrame(b, b2));
  }
}

TEST(GsmSectionsTest, BlockMaximumExponentAndMantissa) {
  struct Case {
    Word code;
    int exponent;
    int mantissa;
  };
  // From code 8 upward, the exponent is (code >> 3) - 1 and the mantissa is code & 7. For example,
  // 23 gives 2 - 1 = 1 and 7. Codes below 8 all keep mantissa 7 with negative exponents.
  const Case cases[] = {{0, -4, 7}, {1, -3, 7}, {7, -1, 7}, {8, 0, 0}, {15, 0, 7}, {16, 1, 0}, {23, 1, 7}, {63, 6, 7}};
  for (const Case& c : cases) {
    int exponent = 0;
    int mantissa = 0;
    gsm::ExponentMantissa(c.code, exponent, mantissa);
    EXPECT_EQ(exponent, c.exponent) << c.code;
    EXPECT_EQ(mantissa, c.mantissa) << c.code;
  }
}

TEST(GsmSectionsTest, ApcmQuantisationRoundTripsThePulses) {
  // Pulses come back on the nearest of eight levels; the block maximum at the top.
  const Word xm[13] = {12000, -12000, 0, 6000, -6000, 3000, 0, 0, 0, 0, 0, 0, 100};
  Word code = 0;
  Word pulses[13];
  gsm::QuantiseApcm(xm, code, pulses);
  EXPECT_EQ(code, 51);  // exponent 5: (12000 >> 10) + 40
  EXPECT_EQ(pulses[0], 7);
  // The most negative input lands on the lowest of the eight levels.
  EXPECT_EQ(pulses[1], 0);
  Word excitation[40];
  gsm::DecodeRpe(code, 2, pulses, excitation);
  for (int i = 0; i < 13; ++i) {
    EXPECT_NEAR(excitation[2 + 3 * i], xm[i], 1600) << i;  // eight levels: within 1/8 of the maximum
    // Grid 2 places the 13 pulses at 2, 5, ..., 38, so the positions 3i in between must stay zero.
    EXPECT_EQ(excitation[3 * i], 0);
  }
}

TEST(GsmSectionsTest, BlockMaximumOfMinus32768StaysWithinSixBits) {
  Word xm[13] = {};
  xm[4] = -32768;
  xm[9] = 32767;
  Word code = 0;
  Word pulses[13];
  gsm::QuantiseApcm(xm, code, pulses);
  // A magnitude of 32768 must still give the top 6-bit code 63 and not overflow to 64.
  EXPECT_EQ(code, 63);
  EXPECT_EQ(pulses[4], 0);
  EXPECT_EQ(pulses[9], 7);
  // A zero input is not exactly on a level, so it is coded as 4 rather than 3.
  EXPECT_EQ(pulses[0], 4) << "zero sits just above the middle level";
}

TEST(GsmSectionsTest, CodedLarsDecodeByExactDivision) {
  // LARc 0-based: the middle code of each coefficient maps back near zero.
  const Word larc[8] = {32, 32, 16, 16, 8, 8, 4, 4};
  Word larpp[8];
  gsm::DecodeLars(larc, larpp);
  EXPECT_EQ(larpp[0], 0);
  EXPECT_EQ(larpp[2], -3276);  // (0 - 2048) x 32768 / 20480
  EXPECT_EQ(larpp[3], 4096);   // (0 + 2560) x 32768 / 20480
  const Word top[8] = {63, 63, 31, 31, 15, 15, 7, 7};
  gsm::DecodeLars(top, larpp);
  EXPECT_EQ(larpp[0], 25395);  // 31 x 512 x 32768 / 20480
  EXPECT_EQ(larpp[7], 9718);   // (3 x 512 + 1144) x 32768 / 9036
}

TEST(GsmSectionsTest, ReflectionCoefficientsOfAFirstOrderProcess) {
  // acf[k] = 0.8^k gives r1 = -0.8 and the rest 0, whatever the scale.
  for (const std::int32_t scale : {1 << 12, 1 << 20, 0x3ff00000}) {
    std::int32_t acf[9];
    double value = scale;
    for (int k = 0; k <= 8; ++k, value *= 0.8) acf[k] = static_cast<std::int32_t>(value);
    Word r[8];
    gsm::ReflectionCoefficients(acf, r);
    // -0.8 in Q15 is about -26214, with 40 units allowed for rounding in the fixed-point
    // recursion.
    EXPECT_NEAR(r[0], -0.8 * 32768, 40) << scale;
    for (int i = 1; i < 8; ++i) EXPECT_NEAR(r[i], 0, 40) << scale << " r" << i;
  }
  const std::int32_t silence[9] = {};
  // r starts at 1, so the check proves that all-zero correlations write 0 into every coefficient.
  Word r[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  gsm::ReflectionCoefficients(silence, r);
  for (const Word v : r) EXPECT_EQ(v, 0);
}

TEST(GsmSectionsTest, AutocorrelationScaleFollowsTheLoudness) {
  // The same shape quiet and loud: the lags keep their ratios after rescaling.
  Word quiet[160];
  Word loud[160];
  for (int i = 0; i < 160; ++i) {
    quiet[i] = static_cast<Word>(200 * std::sin(i * 0.3));
    loud[i] = static_cast<Word>(32000 * std::sin(i * 0.3));
  }
  std::int32_t a[9];
  std::int32_t b[9];
  gsm::AutoCorrelation(quiet, a);
  gsm::AutoCorrelation(loud, b);
  EXPECT_LT(b[0], 0x3fffffff);
  // 0x1fffffff / 2 is about 2^28, so the loud frame's lag-0 sum must lie between about 2^28 and
  // 2^30.
  EXPECT_GT(b[0], 0x1fffffff / 2) << "a loud frame uses most of the range";
  for (int k = 1; k <= 8; ++k) EXPECT_NEAR(static_cast<double>(a[k]) / a[0], static_cast<double>(b[k]) / b[0], 0.01) << k;
}

TEST(GsmCodecTest, SpeechLikeSignalSurvivesTheRoundTrip) {
  // A voiced sound: a 120 Hz pulse train through a resonance, at speech level.
  std::vector<Sample> input(8000);
  double y1 = 0;
  double y2 = 0;
  for (std::size_t n = 0; n < input.size(); ++n) {
    // One pulse every 67 samples is about 119 Hz at 8000 Hz.
    const double pulse = n % 67 == 0 ? 30000.0 : 0.0;
    // A two-pole resonance: each output adds 1.6 times the last output and subtracts 0.8 times the
    // one before.
    const double y = pulse + 1.6 * y1 - 0.8 * y2;
    y2 = y1;
    y1 = y;
    input[n] = static_cast<Sample>(y * 2);
  }
  const int peak = PeakOf(input.data(), 8000, 1);
  // Rescales so the peak becomes half of full scale. The 64-bit product keeps s times the scale
  // from overflowing before the division.
  for (Sample& s : input) s = static_cast<Sample>(static_cast<std::int64_t>(s) * (kPcmFullScale / 2) / peak);

  GsmEncoder encoder;
  GsmDecoder decoder;
  std::vector<Sample> output(input.size());
  // 8000 samples make exactly 25 blocks of 320, so every sample is coded.
  for (std::size_t k = 0; k + kGsmBlockSamples <= input.size(); k += kGsmBlockSamples) {
    unsigned char block[kGsmBlockBytes];
    EncodeBlock(encoder, input.data() + k, block);
    DecodeBlock(decoder, block, output.data() + k);
  }
  // The SNR leaves out the first 800 samples and the last block of 320.
  std::vector<double> expected(input.begin() + 800, input.begin() + 7680);
  std::vector<double> actual(output.begin() + 800, output.begin() + 7680);
  EXPECT_GT(test::SnrDb(expected, actual), 8);

  // Encoding is deterministic from a reset state.
  GsmEncoder again;
  unsigned char first[kGsmBlockBytes];
  unsigned char second[kGsmBlockBytes];
  // Both encoders are new and each codes the same first block once, so their bytes must agree.
  GsmEncoder fresh;
  EncodeBlock(fresh, input.data(), first);
  EncodeBlock(again, input.data(), second);
  EXPECT_EQ(std::memcmp(first, second, kGsmBlockBytes), 0);
}

TEST(GsmCodecTest, ExtremeInputNeverLeavesTheCodecRange) {
  // Full-scale square waves and clicks saturate inside the codec rather than wrap.
  std::vector<Sample> input(3200);
  // A square wave at plus and minus full scale, switching every 7 samples; 3200 samples make
  // exactly 10 blocks.
  for (std::size_t n = 0; n < input.size(); ++n) input[n] = (n / 7) % 2 ? kPcmFullScale : -kPcmFullScale;
  GsmEncoder encoder;
  GsmDecoder decoder;
  std::vector<Sample> output(input.size());
  for (std::size_t k = 0; k < input.size(); k += kGsmBlockSamples) {
    unsigned char block[kGsmBlockBytes];
    EncodeBlock(encoder, input.data() + k, block);
    DecodeBlock(decoder, block, output.data() + k);
  }
  // 0xfffe0 is the decoder peak bound that the wave source reports, plus 0x1000 of margin.
  for (const Sample s : output) ASSERT_LE(std::abs(s), 0xfffe0 + 0x1000);
}

}  // namespace
}  // namespace quillo
