// Rounding to whole numbers without the maths library, checked against <cmath> on the edges
// (zeros, halves, the 2^52 boundary, infinities, NaN) and on random values of every size.
#include "common/whole_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace common {
namespace {

// Same value and same sign (so -0 differs from 0), or both NaN.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

void expectAsCmath(double v) {
  EXPECT_TRUE(same(truncOf(v), std::trunc(v))) << std::hexfloat << v;
  EXPECT_TRUE(same(floorOf(v), std::floor(v))) << std::hexfloat << v;
  EXPECT_TRUE(same(ceilOf(v), std::ceil(v))) << std::hexfloat << v;
  EXPECT_TRUE(same(nearestEvenOf(v), std::nearbyint(v))) << std::hexfloat << v;
}

TEST(WholeNumber, Edges) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {0.0,
                   -0.0,
                   0.5,
                   -0.5,
                   1.5,
                   -1.5,
                   2.5,
                   -2.5,
                   0.49999999999999994,
                   -0.3,
                   0.7,
                   1.0,
                   -1.0,
                   4503599627370495.5,
                   -4503599627370495.5,
                   4503599627370496.0,
                   9007199254740993.0,
                   1e300,
                   -1e300,
                   5e-324,
                   -5e-324,
                   inf,
                   -inf,
                   std::numeric_limits<double>::quiet_NaN()})
    expectAsCmath(v);
}

TEST(WholeNumber, RandomValuesOfEverySize) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> small(-1000, 1000);
  for (int i = 0; i < 100000; ++i) {
    expectAsCmath(std::bit_cast<double>(random()));
    const double v = small(random);
    expectAsCmath(v);
    expectAsCmath(std::round(v * 2) / 2);  // halves
  }
}

}  // namespace
}  // namespace common
