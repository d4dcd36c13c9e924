// The encoder of one frame: preprocessing, LPC analysis, short-term analysis
// filtering, then per 40-sample sub-frame long-term prediction and RPE
// coding, with the decoder's reconstruction of the residual kept as history.

#include <algorithm>

#include "audio/gsm/sections.h"

namespace quillo {

using gsm::Word;

void EncodeFrame(GsmEncoder& encoder, const Sample* samples, GsmFrame& frame) {
  Word s[kGsmFrameSamples];
  gsm::Preprocess(encoder, samples, s);
  gsm::AnalyseLpc(s, frame.larc);
  Word larpp[8];
  gsm::DecodeLars(frame.larc, larpp);
  gsm::ShortTermAnalysis(encoder, larpp, s);

  // The reconstructed residual: 120 samples of history, then this frame.
  Word residual[120 + kGsmFrameSamples];
  std::copy_n(encoder.residualHistory, 120, residual);
  for (int j = 0; j < 4; ++j) {
    const Word* d = s + j * kGsmSubframeSamples;
    Word* reconstructed = residual + 120 + j * kGsmSubframeSamples;
    gsm::LtpParameters(d, reconstructed, frame.lag[j], frame.gain[j]);
    Word e[kGsmSubframeSamples];
    Word predicted[kGsmSubframeSamples];
    gsm::LongTermAnalysis(frame.lag[j], frame.gain[j], d, reconstructed, e, predicted);
    Word excitation[kGsmSubframeSamples];
    gsm::EncodeRpe(e, frame.grid[j], frame.blockMax[j], frame.pulses[j], excitation);
    for (int k = 0; k < kGsmSubframeSamples; ++k) reconstructed[k] = gsm::AddSat(excitation[k], predicted[k]);
  }
  std::copy_n(residual + kGsmFrameSamples, 120, encoder.residualHistory);
}

void EncodeBlock(GsmEncoder& encoder, const Sample* samples, unsigned char* block) {
  GsmFrame first;
  GsmFrame second;
  EncodeFrame(encoder, samples, first);
  EncodeFrame(encoder, samples + kGsmFrameSamples, second);
  PackBlock(first, second, block);
}

}  // namespace quillo
