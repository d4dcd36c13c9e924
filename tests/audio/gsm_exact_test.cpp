// The codec's output pinned bit for bit: encoded blocks and decoded samples
// of speech and of edge signals are compared with checksums recorded from the
// straightforward scalar codec. Any faster form of the codec must reproduce
// them exactly.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "audio/gsm/gsm_codec.h"
#include "tests/audio/gsm_exact_signals.h"

namespace quillo {
namespace {

struct Pinned {
  const char* signal;
  std::uint64_t encoded;  // FNV-1a of all blocks
  std::uint64_t decoded;  // FNV-1a of the samples decoded from those blocks
};

// Recorded from the scalar codec; see gsm_exact_signals.h for the signals.
constexpr Pinned kPinned[] = {
    {"speech", 0x9097aae52d0d1446ull, 0x4bbf1e94eb5b2da6ull},
    {"loud speech", 0x55f4c4a2ed9bd19cull, 0x2758f0545127c2bcull},
    {"silence", 0x9cde0efb7994a703ull, 0x2a837473c6750a3bull},
    {"square 7", 0xfa7bcef8f2d97ed3ull, 0x6b1d339dd6c35cb2ull},
    {"square 40", 0x9dbe0dcbf642c8fdull, 0x5b10a8b4edba8b5aull},
    {"square beyond full scale", 0x68964339825418e3ull, 0x34d4a17bfe0e05adull},
    {"clipped noise", 0x19e8a29b1e58a4fdull, 0x72ac6b0c5a8673c7ull},
    {"steps and clicks", 0xb06e58e9c4e04575ull, 0x111cb9c02b3c8336ull},
};
// Blocks of random bytes: every lag, gain and pulse code, valid or not.
constexpr std::uint64_t kRandomBlocksDecoded = 0xa772c59da790730dull;

TEST(GsmExactTest, EncodedBlocksAndDecodedSamplesMatchThePinnedOutput) {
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

}  // namespace
}  // namespace quillo
