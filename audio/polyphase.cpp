/*
 * Builds the coefficient table of a polyphase resampler: DesignPolyphase approximates the rate
 * ratio by a fraction L/M, takes the cut-off and Kaiser beta from ChooseFilterShape and fills L
 * rows of windowed-sinc taps in 16.16.
 */
#include "audio/polyphase.h"

#include <cmath>
#include <numbers>

namespace quillo {

double BesselI0(double x) {
  const double q = x * x / 4;
  double term = 1;
  double sum = 1;
  // Each term (x²/4)^k/(k!)² is made from the one before it.
  for (int k = 1; k <= 6; ++k) {
    term = term * q / (k * k);
    sum += term;
  }
  return sum;
}

FilterShape ChooseFilterShape(std::int32_t inRate, std::int32_t outRate, bool firstOfTwo) {
  if (outRate > inRate) return {0.975, 2.12};
  // Downward, the cut-off lies below the output's share of the input Nyquist, twice as far below
  // for the first of two stages.
  const double margin = firstOfTwo ? 0.09375 : 0.046875;
  return {static_cast<double>(outRate) / inRate - margin, 4.538};
}

void DesignPolyphase(PolyphaseTable& table, std::int32_t inRate, std::int32_t outRate, int taps, bool firstOfTwo) {
  const double ratio = static_cast<double>(inRate) / outRate;

  // The first small n that approximates the ratio well enough wins, even if a
  // larger one would be exact: fewer phases, smaller table.
  double best = ratio;
  std::int32_t phases = 1;
  for (int n = 1; n <= 255; ++n) {
    const auto k = static_cast<std::uint32_t>(n * ratio + 0.5) % 65536u;
    const double error = std::fabs(ratio - static_cast<double>(k) / n);
    // Example 8000 -> 16000, ratio 0.5: n = 1 gives error 0.5, which is not below the starting
    // best; n = 2 gives 1/2 exactly, so L = 2 and M = 1.
    if (error < best) {
      phases = n;
      if (error < 0.001) break;
      best = error;
    }
  }
  std::int32_t step = static_cast<std::int32_t>(phases * ratio + 0.5);
  if (step == 0) step = 1;

  const FilterShape shape = ChooseFilterShape(inRate, outRate, firstOfTwo);
  const double scale = shape.cutoff * 65536 / BesselI0(shape.beta);
  const int half = taps / 2;
  // Every |x| is below half + 1, so the square root's argument stays positive.
  const double windowHalf = half + 1;

  table.phases = phases;
  table.step = step;
  table.taps = taps;
  table.coefficients.assign(static_cast<std::size_t>(phases) * taps, 0);
  for (std::int32_t p = 0; p < phases; ++p) {
    const double frac = static_cast<double>(p) / phases;
    std::int32_t* row = table.coefficients.data() + static_cast<std::ptrdiff_t>(p) * taps;
    for (int j = -half; j < taps - half; ++j) {
      const double x = j - frac;
      double c;
      if (x != 0) {
        const double a = x * shape.cutoff * std::numbers::pi;
        const double window = BesselI0(shape.beta * std::sqrt(1 - x * x / (windowHalf * windowHalf)));
        c = std::round(std::sin(a) / a * window * scale);  // half away from zero
      } else {
        // Both the sinc and the window are 1 at x = 0, which leaves only the cut-off gain.
        c = std::trunc(shape.cutoff * 65536 + 0.5);
      }
      row[j + half] = static_cast<std::int32_t>(c);
    }
  }
}

}  // namespace quillo
