// The shortest round-trip digits: the correctly rounded n-digit decimal for the smallest n at
// which one of the n-digit decimals next to the value reads back as it. The correctly rounded
// one is the nearest, so it is taken when it reads back; only beside a power of two, where the
// gap below the value is half the gap above, can the nearest fall outside while the next one up
// is still inside, and then that one is taken.
#include "common/decimal_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/whole_number.h"

namespace common {

namespace {

struct Decimal {
  std::string digits;  // no leading or trailing zero
  int exponent = 0;    // of the first digit: value = d.ddd x 10^exponent
};

double readBack(const std::string& digits, int exponent) {
  std::string text = digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  text += "e" + std::to_string(exponent);
  return std::strtod(text.c_str(), nullptr);
}

// The next decimal up with as many digits (or fewer, once trailing zeros go), keeping the
// exponent of the first digit.
Decimal nextUp(Decimal d) {
  int i = static_cast<int>(d.digits.size()) - 1;
  while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
  if (i < 0) {
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.exponent;
  } else {
    ++d.digits[i];
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Positive and finite.
Decimal shortest(double value) {
  char buffer[40];
  for (int n = 1;; ++n) {
    std::snprintf(buffer, sizeof buffer, "%.*e", n - 1, value);
    Decimal d;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
      if (*p != '.') d.digits += *p;
    d.exponent = std::atoi(p + 1);
    if (std::strtod(buffer, nullptr) == value || n == 17) {
      while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
      return d;
    }
    // The nearest lies below the value, outside the narrow gap there; the next one up may be
    // inside the wide gap above.
    const Decimal up = nextUp(d);
    if (readBack(up.digits, up.exponent) == value) return up;
  }
}

// Every digit of a whole value, as printf's %.0f writes it.
std::string wholeText(double value) {
  char buffer[320];
  std::snprintf(buffer, sizeof buffer, "%.0f", value);
  return buffer;
}

// A whole value's shortest digits are always a whole number too, written in full; only a
// fraction's decide how many places follow the point.
std::string fixedText(const Decimal& d, double value) {
  const int count = static_cast<int>(d.digits.size());
  if (d.exponent >= count - 1) return wholeText(value);
  if (d.exponent >= 0)
    return d.digits.substr(0, d.exponent + 1) + "." + d.digits.substr(d.exponent + 1);
  return "0." + std::string(-d.exponent - 1, '0') + d.digits;
}

std::string scientificText(const Decimal& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int magnitude = std::abs(d.exponent);
  text += d.exponent < 0 ? "e-" : "e+";
  if (magnitude < 10) text += '0';
  return text + std::to_string(magnitude);
}

}  // namespace

std::string shortestDecimalText(double value, DecimalForm form) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return sign + "inf";
  if (value == 0) return sign + "0";
  // A score written back to the file: whole, and in full without the search for digits.
  if (form == DecimalForm::Fixed && value == truncOf(value))
    return sign + wholeText(std::fabs(value));
  const Decimal d = shortest(std::fabs(value));
  const std::string fixed = fixedText(d, std::fabs(value));
  if (form == DecimalForm::Fixed) return sign + fixed;
  const std::string scientific = scientificText(d);
  return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

}  // namespace common
