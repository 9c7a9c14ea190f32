// Small text routines shared by both programs and the platform layer. Every routine is pure:
// the result depends only on the arguments.
#include "common/text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/decimal_text.h"
#include "common/whole_number.h"

namespace common {

std::string numberText(double value) {
  if (value == 0) return "0";  // also for -0, which must not show a sign
  if (std::isfinite(value) && value == truncOf(value) && std::fabs(value) < 1e15) {
    // Whole values below 1e15 are exact in a double and in a long long: every digit, no
    // exponent. Written as an integer, without printf's floating-point machinery, which is
    // large and which every cursor position would otherwise run.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    return std::string(buffer, end.ptr);
  }
  // Fractions and huge values: the shortest text that reads back as the same value.
  return shortestDecimalText(value, DecimalForm::Plain);
}

std::string signedNumberText(double value) {
  std::string text = numberText(value);
  return text[0] == '-' ? text : " " + text;
}

std::string centreText(const std::string& text) {
  if (text.size() >= 79) return text;
  // (80 - length) / 2 with halves to the even neighbour; 80 - length is a whole number, so
  // only odd differences have a half.
  int twice = 80 - static_cast<int>(text.size());
  int n = twice / 2;
  if (twice % 2 != 0 && n % 2 != 0) ++n;
  return std::string(n, ' ') + text;
}

std::string padLeft(const std::string& text, int width) {
  if (static_cast<long>(text.size()) >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, int width) {
  if (static_cast<long>(text.size()) >= width) return text;
  return text + std::string(width - text.size(), ' ');
}

std::string stripCommas(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != ',') result += c;
  return result;
}

std::string groupThousands(const std::string& digits) {
  std::string text = digits;
  if (text.size() <= 3) return text;
  std::size_t k = 3;
  while (k < text.size()) {
    text = text.substr(0, text.size() - k) + "," + text.substr(text.size() - k);
    std::size_t c = text.find(',');
    if (c <= 3) break;
    k += 4;
  }
  return text;
}

namespace {

// The leading number's text, in the form strtod reads; empty when there are no digits.
std::string numberPrefix(const std::string& text, bool withExponent) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      number += text[i++];
      digits = true;
    }
  }
  if (!digits) return {};
  if (withExponent && i < text.size() && std::strchr("EeDd", text[i]) != nullptr) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) exponent += text[j++];
    const std::size_t firstDigit = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') exponent += text[j++];
    if (j > firstDigit) number += exponent;
  }
  return number;
}

}  // namespace

double leadingNumber(const std::string& text) {
  const std::string number = numberPrefix(text, false);
  if (number.empty()) return 0;
  // Up to 15 digits and no fraction (every number a drop file holds) are exact when summed
  // as digits; the rest goes to strtod, which rounds correctly.
  const bool negative = number[0] == '-';
  const std::size_t first = number[0] == '-' || number[0] == '+' ? 1 : 0;
  if (number.size() - first <= 15 && number.find('.') == std::string::npos) {
    double value = 0;
    for (std::size_t i = first; i < number.size(); ++i) value = value * 10 + (number[i] - '0');
    return negative ? -value : value;
  }
  return std::strtod(number.c_str(), nullptr);
}

double leadingDecimal(const std::string& text) {
  const std::string number = numberPrefix(text, true);
  return number.empty() ? 0 : std::strtod(number.c_str(), nullptr);
}

char upperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCase(std::string text) {
  for (char& c : text) c = upperCase(c);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperCase(a[i]) != upperCase(b[i])) return false;
  return true;
}

std::string trimBlanks(std::string_view text, Ends ends) {
  if (ends != Ends::Trailing) {
    const std::size_t first = text.find_first_not_of(' ');
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  }
  if (ends != Ends::Leading) {
    const std::size_t last = text.find_last_not_of(' ');
    text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
  }
  return std::string(text);
}

}  // namespace common
