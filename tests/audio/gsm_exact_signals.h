// Inputs and checksums shared by the GSM bit-exactness tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sample.h"

namespace quillo::test {

struct GsmSignal {
  std::string name;
  std::vector<Sample> samples;  // internal scale, a whole number of blocks
};

// Speech from tests/audio/data and edge signals: silence, full-scale square
// waves, clipped noise, steps and clicks.
std::vector<GsmSignal> GsmExactSignals();
// 400 blocks of pseudo-random bytes.
std::vector<unsigned char> RandomBlocks();

// The whole signal through a fresh encoder, and blocks through a fresh decoder.
std::vector<unsigned char> EncodeAll(const std::vector<Sample>& samples);
std::vector<Sample> DecodeAll(const std::vector<unsigned char>& blocks);

std::uint64_t Fnv1a(const std::vector<unsigned char>& bytes);
std::uint64_t Fnv1a(const std::vector<Sample>& samples);  // of each sample's 4 bytes, little-endian

}  // namespace quillo::test
