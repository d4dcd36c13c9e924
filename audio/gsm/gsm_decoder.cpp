// The decoder of one frame: RPE decoding and long-term synthesis per
// sub-frame, short-term synthesis filtering, then de-emphasis.

#include <algorithm>

#include "audio/gsm/sections.h"

namespace quillo {

using gsm::Word;

void DecodeFrame(GsmDecoder& decoder, const GsmFrame& frame, Sample* samples) {
  // Holds 120 samples of history followed by this frame's 160, so long-term synthesis at any lag
  // up to 120 can reach back into the previous frame.
  Word residual[120 + kGsmFrameSamples];
  std::copy_n(decoder.residualHistory, 120, residual);
  for (int j = 0; j < 4; ++j) {
    Word excitation[kGsmSubframeSamples];
    gsm::DecodeRpe(frame.blockMax[j], frame.grid[j], frame.pulses[j], excitation);
    gsm::LongTermSynthesis(decoder, frame.lag[j], frame.gain[j], excitation,
                           residual + 120 + j * kGsmSubframeSamples);
  }
  // Samples 160..279 of the buffer, the last 120 reconstructed ones, become the history the next
  // frame's lags read.
  std::copy_n(residual + kGsmFrameSamples, 120, decoder.residualHistory);

  Word larpp[8];
  gsm::DecodeLars(frame.larc, larpp);
  // Only this frame's 160 residual samples go through the synthesis lattice and de-emphasis.
  gsm::ShortTermSynthesis(decoder, larpp, residual + 120, samples);
}

void DecodeBlock(GsmDecoder& decoder, const unsigned char* block, Sample* samples) {
  GsmFrame first;
  GsmFrame second;
  UnpackBlock(block, first, second);
  // The frames must be decoded in this order, since each one updates the decoder's history, lag
  // and lattice state that the next one reads.
  DecodeFrame(decoder, first, samples);
  DecodeFrame(decoder, second, samples + kGsmFrameSamples);
}

}  // namespace quillo
