// Rounding a double to a whole number as <cmath>'s floor, ceil, trunc and nearbyint (in the
// default rounding mode: halves to even) do, for every value, the sign of a zero included. These
// four are all the programs take from the maths library, which would otherwise be one more
// shared library mapped into every door; the compiler does not inline them for the baseline
// x86-64 processor.
#pragma once

#include <cmath>

namespace common {

namespace whole_number_detail {
// From 2^52 up every double is whole.
inline constexpr double kAllWhole = 4503599627370496.0;
inline double withSignOf(double whole, double value) {
  return whole == 0 ? std::copysign(0.0, value) : whole;
}
}  // namespace whole_number_detail

inline double truncOf(double value) {
  if (!(std::fabs(value) < whole_number_detail::kAllWhole)) return value;  // NaN, inf, huge
  return whole_number_detail::withSignOf(static_cast<double>(static_cast<long long>(value)), value);
}

inline double floorOf(double value) {
  const double t = truncOf(value);
  return t > value ? t - 1 : t;
}

inline double ceilOf(double value) {
  const double t = truncOf(value);
  return t < value ? whole_number_detail::withSignOf(t + 1, value) : t;
}

// Halves to the even neighbour, as nearbyint does in the default rounding mode.
inline double nearestEvenOf(double value) {
  if (!(std::fabs(value) < whole_number_detail::kAllWhole)) return value;
  // Adding 2^52 leaves no bits for a fraction: the addition itself rounds, halves to even.
  const double shift = std::copysign(whole_number_detail::kAllWhole, value);
  return whole_number_detail::withSignOf((value + shift) - shift, value);
}

}  // namespace common
