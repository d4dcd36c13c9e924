// 16/32-bit fixed-point operations of the GSM 06.10 arithmetic. Words are
// 16-bit values that saturate instead of wrapping.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quillo::gsm {

using Word = std::int16_t;

inline constexpr std::int32_t kMinWord = -32768;
inline constexpr std::int32_t kMaxWord = 32767;

// Written with min and max so that it compiles to conditional moves: the
// codec's inner loops are long chains of these.
inline Word Saturate(std::int32_t value) { return static_cast<Word>(std::min(std::max(value, kMinWord), kMaxWord)); }

inline Word AddSat(Word a, Word b) { return Saturate(std::int32_t{a} + b); }
inline Word SubSat(Word a, Word b) { return Saturate(std::int32_t{a} - b); }

// a x b / 2^15, truncated (the standard's "mult").
inline Word Mult(Word a, Word b) { return Saturate((std::int32_t{a} * b) >> 15); }

// a x b / 2^15, rounded (the standard's "mult_r"); -1 x -1 saturates, which
// is the only result that can leave 16 bits.
inline Word MultRound(Word a, Word b) { return static_cast<Word>(std::min((std::int32_t{a} * b + 16384) >> 15, kMaxWord)); }

// |a|, with -32768 saturating to 32767.
inline Word AbsSat(Word a) { return a == kMinWord ? static_cast<Word>(kMaxWord) : static_cast<Word>(a < 0 ? -a : a); }

// num / den as a 15-bit fraction for 0 <= num <= den: (num x 32768) / den,
// capped at 32767.
inline Word DivideFraction(Word num, Word den) {
  if (num <= 0 || den <= 0) return 0;
  if (num >= den) return static_cast<Word>(kMaxWord);
  return static_cast<Word>((std::int32_t{num} << 15) / den);
}

}  // namespace quillo::gsm
