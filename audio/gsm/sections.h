// The steps of the GSM 06.10 encoder and decoder, one file per section of the
// standard. Internal to the codec.
#pragma once

#include <cstdint>

#include "audio/gsm/fixed_point.h"
#include "audio/gsm/gsm_codec.h"

namespace quillo::gsm {

// preprocess.cpp: DC removal and pre-emphasis down to the 13-bit input scale.
void Preprocess(GsmEncoder& encoder, const Sample* input, Word* output);
// De-emphasis back to internal scale; `emphasis` is the previous output.
void Postprocess(std::int32_t& emphasis, const Word* input, Sample* output);

// lpc_analysis.cpp (clauses 4.2.4-4.2.7): the coded LARs of 160 samples.
void AutoCorrelation(const Word* s, std::int32_t acf[9]);
void ReflectionCoefficients(const std::int32_t acf[9], Word r[8]);
void AnalyseLpc(const Word* s, Word larc[8]);

// short_term.cpp (clauses 4.2.8-4.2.10, 4.3.4).
void DecodeLars(const Word larc[8], Word larpp[8]);
// The reflection coefficients of one of the four interpolation segments.
void SegmentCoefficients(const Word previous[8], const Word current[8], int segment, Word rp[8]);
// Filters the frame in place into the short-term residual.
void ShortTermAnalysis(GsmEncoder& encoder, const Word larpp[8], Word* s);
// Synthesises 160 samples from the reconstructed residual and de-emphasises
// them to internal scale.
void ShortTermSynthesis(GsmDecoder& decoder, const Word larpp[8], const Word* residual, Sample* output);

// long_term.cpp (clauses 4.2.11-4.2.12, 4.3.2). `history` points at the
// sub-frame's first sample with the 120 samples before it valid.
void LtpParameters(const Word* d, const Word* history, Word& lag, Word& gain);
void LongTermAnalysis(Word lag, Word gain, const Word* d, const Word* history, Word* e, Word* predicted);
void LongTermSynthesis(GsmDecoder& decoder, Word lag, Word gain, const Word* excitation, Word* history);

// rpe.cpp (clauses 4.2.13-4.2.17, 4.3.1).
void WeightingFilter(const Word* e, Word* x);
int GridSelection(const Word* x, Word xm[13]);
void ExponentMantissa(Word blockMaxCode, int& exponent, int& mantissa);
void QuantiseApcm(const Word xm[13], Word& blockMaxCode, Word pulses[13]);
// Zeroes 40 samples of `excitation` and places the 13 decoded pulses on the grid.
void DecodeRpe(Word blockMaxCode, Word grid, const Word pulses[13], Word* excitation);
// Encodes one sub-frame's long-term residual; gives back the decoded excitation.
void EncodeRpe(const Word* e, Word& grid, Word& blockMaxCode, Word pulses[13], Word* excitation);

}  // namespace quillo::gsm
