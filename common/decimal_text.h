// A double as the shortest decimal text that reads back as the same double, in the forms
// std::to_chars writes, built on the C library's correctly rounded printf and strtod instead of
// libstdc++'s own converter, whose tables alone would be a third of the door's code.
#pragma once

#include <string>

namespace common {

enum class DecimalForm {
  Plain,  // fixed or scientific, whichever is shorter (fixed on a tie): "0.5", "1e+20"
  Fixed,  // never an exponent: "100000000000000000000"
};

// "inf", "-inf" and "nan" for values that are not finite; "0" and "-0" for zeros.
std::string shortestDecimalText(double value, DecimalForm form);

}  // namespace common
