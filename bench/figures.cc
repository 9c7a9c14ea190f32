// Medians, quantiles and the rows of the benchmark table.
#include "bench/figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

std::string number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string withUnit(const std::string& number, const std::string& unit) {
  // An empty unit gives the bare number with no trailing blank.
  return unit.empty() ? number : number + " " + unit;
}

}  // namespace

// Takes the values by copy, so sorting leaves the caller's vector as it was.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Linear interpolation between sorted neighbours. For {1,2,3,4} and q = 0.25, at = 0.75, so the
  // result is 1 + 0.75 × 1 = 1.75.
  const double at = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  // q = 1 or a single value lands on the last index, so the last value is returned without reading
  // past the end.
  if (below + 1 >= values.size()) return values.back();
  const double part = at - static_cast<double>(below);
  return values[below] + part * (values[below + 1] - values[below]);
}

double median(const std::vector<double>& values) {
  return quantile(values, 0.5);
}

void printHeader() {
  std::printf("| Figure | Median | Spread | Basis |\n");
  std::printf("|---|---:|---|---|\n");
}

void printRow(const Row& row) {
  // A row with no values prints "not measured" and no median or spread.
  if (row.values.empty()) {
    std::printf("| %s | not measured | | %s |\n", row.figure.c_str(), row.basis.c_str());
    std::fflush(stdout);
    return;
  }
  // Spread::None leaves the spread column empty.
  std::string spread;
  if (row.spread == Spread::MinMax) {
    const auto [low, high] = std::minmax_element(row.values.begin(), row.values.end());
    spread = withUnit(number(*low, row.decimals) + "–" + number(*high, row.decimals), row.unit) +
             " (min–max)";
  } else if (row.spread == Spread::Interquartile) {
    spread = withUnit(number(quantile(row.values, 0.25), row.decimals) + "–" +
                          number(quantile(row.values, 0.75), row.decimals),
                      row.unit) +
             " (IQR)";
  }
  std::printf("| %s | %s | %s | %s |\n", row.figure.c_str(),
              withUnit(number(median(row.values), row.decimals), row.unit).c_str(), spread.c_str(),
              row.basis.c_str());
  // The script gathers rows from several programs; each row goes out as soon as it is known.
  std::fflush(stdout);
}

std::string counted(long n, const std::string& noun) {
  // Only exactly 1 stays singular: 0 gives "0 runs".
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

int intOption(int argc, char** argv, const std::string& name, int fallback) {
  // The first occurrence wins. A flag that is the last word has no value and is ignored. atoi
  // gives 0 for text that is not a number.
  for (int i = 1; i + 1 < argc; ++i)
    if (name == argv[i]) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace bench
