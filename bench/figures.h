// Figures of repeated measurements and the table they are printed in: one Markdown row per
// figure with its median, its spread and how many runs or samples it stands on.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The q-quantile (0..1) of the values, interpolated between neighbours; 0 for no values.
double quantile(std::vector<double> values, double q);
double median(const std::vector<double>& values);

enum class Spread { MinMax, Interquartile, None };

struct Row {
  std::string figure;
  std::vector<double> values;
  std::string unit;
  int decimals = 1;
  std::string basis;  // "5 runs", "1000 keys", ...
  Spread spread = Spread::MinMax;
};

// "| figure | median unit | low–high unit (min–max) | basis |"
void printRow(const Row& row);

// The header of the table the rows go in.
void printHeader();

// "1 run", "5 runs".
std::string counted(long n, const std::string& noun);

// Reads "--runs N" (and any "--name N") from the command line, or gives the default.
int intOption(int argc, char** argv, const std::string& name, int fallback);

}  // namespace bench
