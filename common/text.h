// Small text routines shared by the door, the set-up program and the platform layer: numbers
// as text, centring on the 80-column screen, padding to a column width, thousands grouping,
// blank trimming and ASCII case. Built as its own library that depends on nothing else of ours,
// so platform/ can use it too.
#pragma once

#include <string>
#include <string_view>

namespace common {

std::string numberText(double value);  // 0 -> "0", -5 -> "-5": no leading blank
std::string centreText(const std::string& text);
std::string padLeft(const std::string& text, int width);
std::string padRight(const std::string& text, int width);
std::string stripCommas(const std::string& text);
std::string groupThousands(const std::string& digits);  // "1234567" -> "1,234,567"

// The number's standard text: a leading blank for zero and positive values (" 45"), a minus
// sign otherwise ("-1"); what the door's messages and its status line show.
std::string signedNumberText(double value);
// The value of a text's leading number, 0 when it has none ("45 min" -> 45, "" -> 0).
double leadingNumber(const std::string& text);
// As leadingNumber, with an exponent after the digits taken too ("2.5E+07" -> 25000000; "D"
// marks one as "E" does).
double leadingDecimal(const std::string& text);

// Case as DOS knows it: ASCII letters only; code page 437's accented letters stay as they are.
char upperCase(char c);
std::string upperCase(std::string text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Which ends of a text trimBlanks takes blanks from.
enum class Ends { Leading, Trailing, Both };
// The text without its blanks (' ' only; tabs and other bytes are kept) at the given ends.
std::string trimBlanks(std::string_view text, Ends ends = Ends::Both);

}  // namespace common
