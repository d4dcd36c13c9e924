// GSM 06.10 full-rate speech coding (13 kbit/s RPE-LTP) of 8000 Hz mono, as
// stored in WAV files of format tag 49: two 160-sample frames packed into one
// 65-byte block, least significant bit first.
#pragma once

#include <cstdint>

#include "audio/gsm/fixed_point.h"
#include "audio/sample.h"

namespace quillo {

inline constexpr int kGsmFrameSamples = 160;
inline constexpr int kGsmSubframeSamples = 40;
inline constexpr int kGsmBlockSamples = 320;
inline constexpr int kGsmBlockBytes = 65;

// The 260 bits of one frame, unpacked.
struct GsmFrame {
  gsm::Word larc[8];       // coded log-area ratios (0-based, 6,6,5,5,4,4,3,3 bits)
  gsm::Word lag[4];        // Nc: long-term lag 40..120 per sub-frame
  gsm::Word gain[4];       // bc: long-term gain index 0..3
  gsm::Word grid[4];       // Mc: RPE grid position 0..3
  gsm::Word blockMax[4];   // xmaxc: coded block maximum 0..63
  gsm::Word pulses[4][13]; // xMc: coded RPE pulses 0..7
};

struct GsmEncoder {
  std::int32_t offsetInput = 0;     // previous input sample of the DC filter, internal scale
  std::int32_t offsetState = 0;     // the DC filter's accumulator, 1024 x its output
  std::int32_t emphasisInput = 0;   // previous DC-filtered sample, for pre-emphasis
  gsm::Word analysisMemory[8] = {};  // short-term analysis lattice state
  gsm::Word residualHistory[120] = {};  // reconstructed short-term residual dp of the last 120 samples
  gsm::Word previousLars[8] = {};   // decoded LARs of the previous frame, for interpolation

  void Reset() { *this = GsmEncoder(); }
};

struct GsmDecoder {
  gsm::Word synthesisMemory[9] = {};    // short-term synthesis lattice state
  gsm::Word residualHistory[120] = {};  // reconstructed residual drp of the last 120 samples
  gsm::Word previousLag = 40;           // last valid lag, used when a frame carries an invalid one
  gsm::Word previousLars[8] = {};       // decoded LARs of the previous frame
  std::int32_t emphasisOutput = 0;      // previous de-emphasised output, internal scale

  void Reset() { *this = GsmDecoder(); }
};

// Encodes 160 internal-scale samples into one frame's parameters.
void EncodeFrame(GsmEncoder& encoder, const Sample* samples, GsmFrame& frame);
// Encodes 320 samples into one 65-byte block.
void EncodeBlock(GsmEncoder& encoder, const Sample* samples, unsigned char* block);

// Decodes one frame into 160 internal-scale samples (not clipped: up to about
// twice 16-bit full scale).
void DecodeFrame(GsmDecoder& decoder, const GsmFrame& frame, Sample* samples);
// Decodes one 65-byte block into 320 samples.
void DecodeBlock(GsmDecoder& decoder, const unsigned char* block, Sample* samples);

// The bit layout of a block.
void PackBlock(const GsmFrame& first, const GsmFrame& second, unsigned char* block);
void UnpackBlock(const unsigned char* block, GsmFrame& first, GsmFrame& second);

}  // namespace quillo
