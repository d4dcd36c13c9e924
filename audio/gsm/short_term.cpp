// Short-term (LPC) filtering: decoding of the coded LARs (clause 4.2.8),
// their interpolation over four segments of the frame and conversion to
// reflection coefficients (4.2.9), the analysis lattice of the encoder
// (4.2.10) and the synthesis lattice of the decoder (4.3.4).

#include <algorithm>

#include "audio/gsm/gsm_tables.h"
#include "audio/gsm/kernels.h"
#include "audio/gsm/sections.h"

namespace quillo::gsm {

namespace {

// Clause 4.2.9.2: log-area ratio back to a reflection coefficient.
Word ReflectionOf(Word lar) {
  // The magnitude is mapped by three linear pieces and the sign is restored at the end. For
  // example, 5000 doubles to 10000, 15000 gains 11059 to give 26059, and 25000 becomes 6250 +
  // 26112 = 32362.
  std::int32_t magnitude = AbsSat(lar);
  if (magnitude < 11059) {
    magnitude <<= 1;
  } else if (magnitude < 20070) {
    magnitude += 11059;
  } else {
    magnitude = AddSat(static_cast<Word>(magnitude >> 2), 26112);
  }
  return static_cast<Word>(lar < 0 ? -magnitude : magnitude);
}

}  // namespace

void DecodeLars(const Word larc[8], Word larpp[8]) {
  // An exact division stands in for the standard's multiplication by 1/A.
  for (int i = 0; i < 8; ++i) {
    // The code is shifted back by kLarMin, scaled by 512, reduced by kLarB and scaled by 32768, so
    // dividing by kLarA gives the decoded LAR directly. The division truncates toward zero.
    const std::int32_t centred = ((std::int32_t{larc[i]} + kLarMin[i]) * 512 - kLarB[i]) * 32768;
    larpp[i] = static_cast<Word>(centred / kLarA[i]);
  }
}

void SegmentCoefficients(const Word previous[8], const Word current[8], int segment, Word rp[8]) {
  for (int i = 0; i < 8; ++i) {
    Word lar;
    // Each term is shifted separately, so every part rounds down. With previous 800 and current
    // 400, segment 0 gives 200 + 100 + 400 = 700 and segment 2 gives 200 + 100 + 200 = 500. Any
    // segment other than 0 to 2 uses the current LARs unchanged.
    switch (segment) {
      case 0:  // 3/4 previous + 1/4 current
        lar = AddSat(AddSat(static_cast<Word>(previous[i] >> 2), static_cast<Word>(current[i] >> 2)),
                     static_cast<Word>(previous[i] >> 1));
        break;
      case 1:  // halfway
        lar = AddSat(static_cast<Word>(previous[i] >> 1), static_cast<Word>(current[i] >> 1));
        break;
      case 2:  // 1/4 previous + 3/4 current
        lar = AddSat(AddSat(static_cast<Word>(previous[i] >> 2), static_cast<Word>(current[i] >> 2)),
                     static_cast<Word>(current[i] >> 1));
        break;
      default:
        lar = current[i];
        break;
    }
    rp[i] = ReflectionOf(lar);
  }
}

void ShortTermAnalysis(GsmEncoder& encoder, const Word larpp[8], Word* s) {
  const Kernels& kernels = ActiveKernels();
  Word rp[4][8];
  // previousLars must still hold the last frame's LARs here; they are replaced only after
  // filtering, so the next frame interpolates from this one.
  kernels.segmentCoefficients(encoder.previousLars, larpp, rp);
  kernels.shortTermAnalysis(encoder.analysisMemory, rp, s);
  std::copy_n(larpp, 8, encoder.previousLars);
}

// Mirrors the analysis path with the decoder's own LAR history. The filter state and de-emphasis
// state persist across frames.
void ShortTermSynthesis(GsmDecoder& decoder, const Word larpp[8], const Word* residual, Sample* output) {
  const Kernels& kernels = ActiveKernels();
  Word rrp[4][8];
  kernels.segmentCoefficients(decoder.previousLars, larpp, rrp);
  kernels.shortTermSynthesis(decoder.synthesisMemory, rrp, residual, decoder.emphasisOutput, output);
  std::copy_n(larpp, 8, decoder.previousLars);
}

void PortableSegmentCoefficients(const Word previous[8], const Word current[8], Word rp[4][8]) {
  for (int segment = 0; segment < 4; ++segment) SegmentCoefficients(previous, current, segment, rp[segment]);
}

// u holds the eight backward states of the lattice, kept between frames. Each sample of s is
// replaced in place by its residual, segment by segment, over the bounds in kSegmentStart.
void PortableShortTermAnalysis(Word u[8], const Word rp[4][8], Word* s) {
  for (int segment = 0; segment < 4; ++segment) {
    const Word* r = rp[segment];
    for (int k = kSegmentStart[segment]; k < kSegmentStart[segment + 1]; ++k) {
      Word di = s[k];
      Word sav = di;
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) {
        const Word ui = u[i];
        u[i] = sav;
        // Both updates use ui, the value u[i] had before it was overwritten. sav becomes the next
        // stage's backward input and di the forward error.
        sav = AddSat(ui, MultRound(r[i], di));
        di = AddSat(di, MultRound(r[i], ui));
      }
      s[k] = di;
    }
  }
}

// v needs nine entries because the stage loop writes v[i + 1] up to v[8]. emphasis carries the
// de-emphasis state from frame to frame.
void PortableShortTermSynthesis(Word v[9], const Word rrp[4][8], const Word* residual, std::int32_t& emphasis,
                                Sample* output) {
  Word synthesised[kGsmFrameSamples];
  for (int segment = 0; segment < 4; ++segment) {
    const Word* r = rrp[segment];
    for (int k = kSegmentStart[segment]; k < kSegmentStart[segment + 1]; ++k) {
      Word sri = residual[k];
#pragma GCC unroll 8
      // Synthesis runs the stages from 7 down to 0, undoing the analysis order.
      for (int i = 7; i >= 0; --i) {
        sri = SubSat(sri, MultRound(r[i], v[i]));
        v[i + 1] = AddSat(v[i], MultRound(r[i], sri));
      }
      // The output sample becomes the new v[0], which the next sample's stage 0 reads.
      synthesised[k] = v[0] = sri;
    }
  }
  Postprocess(emphasis, synthesised, output);
}

}  // namespace quillo::gsm
