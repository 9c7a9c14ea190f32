// Cases for the shared text routines: the documented tables plus the edges callers hit
// (zero, negatives, empty texts, widths shorter than the text).
#include "common/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace common {
namespace {

TEST(NumberText, WholeValuesHaveAllDigitsAndNoBlank) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {39, "39"},
      {1000000, "1000000"},
      {-5, "-5"},
      {-1234, "-1234"},
      {123456789012345, "123456789012345"},
      {999999999999999, "999999999999999"},
      {-999999999999999, "-999999999999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, FractionsReadBackAsTheSameValue) {
  for (double v : {0.5, -0.25, 1.125, 12345.678, 1e-7, 1e20}) {
    std::string text = numberText(v);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text[0], ' ');
    EXPECT_EQ(std::stod(text), v) << text;
  }
}

TEST(SignedNumberText, BlankBeforeZeroAndPositive) {
  EXPECT_EQ(signedNumberText(45), " 45");
  EXPECT_EQ(signedNumberText(0), " 0");
  EXPECT_EQ(signedNumberText(-0.0), " 0");
  EXPECT_EQ(signedNumberText(-1), "-1");
}

TEST(CentreText, BlanksByLength) {
  struct Case {
    int length;
    int blanks;
  } cases[] = {{0, 40}, {1, 40}, {2, 39},  {3, 38},  {4, 38}, {5, 38},
               {6, 37}, {7, 36}, {49, 16}, {55, 12}, {77, 2}, {78, 1}};
  for (const auto& c : cases) {
    std::string text(c.length, 'x');
    EXPECT_EQ(centreText(text), std::string(c.blanks, ' ') + text) << "length " << c.length;
  }
}

TEST(CentreText, LongTextsUnchanged) {
  for (int length : {79, 80, 120}) {
    std::string text(length, 'y');
    EXPECT_EQ(centreText(text), text);
  }
  std::string title = "Set-up Program for ScamperQuarryChaser door game.";
  EXPECT_EQ(centreText(title), std::string(16, ' ') + title);
}

TEST(Pad, AddsBlanksUpToTheWidthAndNeverCuts) {
  EXPECT_EQ(padRight("Ann", 8), "Ann     ");
  EXPECT_EQ(padLeft("Ann", 8), "     Ann");
  EXPECT_EQ(padRight("", 3), "   ");
  EXPECT_EQ(padLeft("", 3), "   ");
  std::string name(25, 'n');
  EXPECT_EQ(padRight(name, 20), name);
  EXPECT_EQ(padLeft(name, 20), name);
  EXPECT_EQ(padRight("12345678", 8), "12345678");
  EXPECT_EQ(padRight("abc", 0), "abc");
  EXPECT_EQ(padLeft("abc", -4), "abc");
}

TEST(StripCommas, RemovesEveryComma) {
  EXPECT_EQ(stripCommas("1,000,000"), "1000000");
  EXPECT_EQ(stripCommas("1000"), "1000");
  EXPECT_EQ(stripCommas(""), "");
  EXPECT_EQ(stripCommas(",,a,,b,"), "ab");
}

TEST(GroupThousands, CommaBeforeEachGroupOfThree) {
  struct Case {
    const char* digits;
    const char* grouped;
  } cases[] = {
      {"", ""},
      {"0", "0"},
      {"999", "999"},
      {"1000", "1,000"},
      {"9999", "9,999"},
      {"12345", "12,345"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
      {"1000000", "1,000,000"},
      {"1234567890", "1,234,567,890"},
      {"123456789012345", "123,456,789,012,345"},
  };
  for (const auto& c : cases) EXPECT_EQ(groupThousands(c.digits), c.grouped) << c.digits;
}

TEST(GroupThousands, AmountChainReadsLikeMoney) {
  EXPECT_EQ('$' + groupThousands(numberText(1234567)), "$1,234,567");
  EXPECT_EQ(stripCommas(groupThousands("1234567890")), "1234567890");
}

TEST(GroupThousands, OddInputStillEnds) {
  // Callers pass digits only, but a stray comma must not make the loop run away.
  EXPECT_FALSE(groupThousands("1234,,,,,,,,,,,,").empty());
  EXPECT_EQ(groupThousands("-1234567"), "-1,234,567");
}

TEST(LeadingNumber, ReadsLikeVal) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},     {"abc", 0},   {"45 min", 45},   {"  45", 45},   {"-12", -12},
      {"+7x", 7},  {"3.5", 3.5}, {".25", 0.25},    {"-", 0},       {"- 5", 0},
      {"12.", 12}, {"007", 7},   {"19200", 19200}, {"1.2.3", 1.2},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

// Short whole numbers are summed digit by digit, longer ones read by strtod: both must give
// strtod's value to the last bit, on either side of the switch and with signs and zeros.
TEST(LeadingNumber, SameBitsAsStrtodAtEveryLength) {
  std::string digits = "98765432109876543210987";
  for (std::size_t length = 1; length <= digits.size(); ++length)
    for (const char* sign : {"", "-", "+"})
      for (const std::string& text :
           {std::string(sign) + digits.substr(0, length),
            std::string(sign) + std::string(length, '9'),
            std::string(sign) + "0" + digits.substr(0, length - 1) + " min"}) {
        const double expected = std::strtod(text.c_str(), nullptr);
        const double value = leadingNumber(text);
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
      }
  const double negativeZero = leadingNumber("-0");
  EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(UpperCase, AsciiLettersOnly) {
  EXPECT_EQ(upperCase("d:\\wildcat\\bull12"), "D:\\WILDCAT\\BULL12");
  EXPECT_EQ(upperCase("Mixed 123 !?"), "MIXED 123 !?");
  std::string high = "\x81\x84\xe1z";  // code page 437 accented letters stay as they are
  EXPECT_EQ(upperCase(high), "\x81\x84\xe1Z");
  EXPECT_EQ(upperCase(""), "");
}

TEST(UpperCase, OneCharacterChangesOnlyAsciiLetters) {
  struct Case {
    char in;
    char out;
  } cases[] = {
      {'a', 'A'},       {'m', 'M'},       {'z', 'Z'},       {'A', 'A'},
      {'Z', 'Z'},       {'`', '`'},       {'{', '{'},       {'@', '@'},
      {'[', '['},       {'1', '1'},       {' ', ' '},       {'\0', '\0'},
      {'\x81', '\x81'}, {'\x9a', '\x9a'}, {'\xe1', '\xe1'}, {'\xff', '\xff'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(upperCase(c.in), c.out) << static_cast<int>(static_cast<unsigned char>(c.in));
}

TEST(UpperCase, TextAgreesWithItsCharacters) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string upper = upperCase(every);
  ASSERT_EQ(upper.size(), every.size());
  for (std::size_t i = 0; i < every.size(); ++i) EXPECT_EQ(upper[i], upperCase(every[i])) << i;
}

TEST(EqualsIgnoringCase, AsciiLettersMatchInEitherCase) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"COM1:", "com1:", true},
      {"CoM2:", "cOm2:", true},
      {"door.sys", "DOOR.SYS", true},
      {"SKAMP.SCO", "skamp.sco", true},
      {"COM1:", "COM2:", false},
      {"", "a", false},
      {"COM1", "COM1:", false},  // a prefix is not the name
      {"door.sys", "door.sys.bak", false},
      {"@", "`", false},  // one bit apart, but not letters
      {"[", "{", false},
      {"]", "}", false},
      {"\x81", "\x9a", false},  // code page 437's u and U with dots: not ASCII
      {"\xe1", "\xe1", true},
      {"a\0b"sv, "A\0B"sv, true},  // the whole text counts, not a C string's part
      {"a\0b"sv, "A"sv, false},
      {"a\0b"sv, "a\0c"sv, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.equal) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

TEST(TrimBlanks, TakesBlanksFromTheChosenEnds) {
  struct Case {
    const char* text;
    Ends ends;
    const char* trimmed;
  } cases[] = {
      {"  a b  ", Ends::Both, "a b"},
      {"  a b  ", Ends::Leading, "a b  "},
      {"  a b  ", Ends::Trailing, "  a b"},
      {"", Ends::Both, ""},
      {"", Ends::Leading, ""},
      {"", Ends::Trailing, ""},
      {"   ", Ends::Both, ""},
      {"   ", Ends::Leading, ""},
      {"   ", Ends::Trailing, ""},
      {"x", Ends::Both, "x"},
      {" x", Ends::Trailing, " x"},
      {"x ", Ends::Leading, "x "},
      {" 2 ", Ends::Both, "2"},
      {"\tx\t", Ends::Both, "\tx\t"},  // blanks only: a tab is kept
      {" \r\n", Ends::Both, "\r\n"},
      {"\xff ", Ends::Both, "\xff"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trimBlanks(c.text, c.ends), c.trimmed)
        << '"' << c.text << "\" ends " << static_cast<int>(c.ends);
}

TEST(TrimBlanks, BothEndsUnlessTold) {
  EXPECT_EQ(trimBlanks("  COM1  "), "COM1");
}

}  // namespace
}  // namespace common
