// Open texts as the door builds them from the drop file and the configuration, good and bad.
#include "platform/open_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/failure.h"

namespace platform {
namespace {

// An open text as a test name: letters and digits kept, anything else an underscore.
std::string textName(const char* text) {
  // Empty text becomes "Empty" because a test name cannot be empty; any other character outside
  // letters and digits is replaced below.
  std::string name = *text ? text : "Empty";
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

struct GoodCase {
  const char* text;
  const char* device;
  long speed;
  char parity;
  int dataBits;
  int stopBits;
};

class GoodOpenText : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodOpenText, Parses) {
  const GoodCase& c = GetParam();
  const OpenText t = parseOpenText(c.text);
  EXPECT_EQ(t.device, c.device);
  EXPECT_EQ(t.speed, c.speed);
  EXPECT_EQ(t.parity, c.parity);
  EXPECT_EQ(t.dataBits, c.dataBits);
  EXPECT_EQ(t.stopBits, c.stopBits);
}

// From the table: COMn maps to /dev/ttyS(n-1), and missing fields default to speed 0 with N, 8, 1.
// The port name and parity are read without regard to case, leading zeros in the speed are
// accepted, and trailing options such as CS, DS or CD are ignored. A path may contain colons, as
// in the by-path case, where the device runs up to the colon before the speed.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodOpenText,
    testing::Values(GoodCase{"COM1:2400,N,8,1,CS,DS,CD", "/dev/ttyS0", 2400, 'N', 8, 1},
                    GoodCase{"COM2:19200,E,7,1,CS,DS,CD", "/dev/ttyS1", 19200, 'E', 7, 1},
                    GoodCase{"COM1:", "/dev/ttyS0", 0, 'N', 8, 1},
                    GoodCase{"COM1:,N,8,1,CS,DS,CD", "/dev/ttyS0", 0, 'N', 8, 1},
                    GoodCase{"com1:300", "/dev/ttyS0", 300, 'N', 8, 1},
                    GoodCase{"Com3:9600,o,7,2", "/dev/ttyS2", 9600, 'O', 7, 2},
                    GoodCase{"COM4:230400,,,", "/dev/ttyS3", 230400, 'N', 8, 1},
                    GoodCase{"COM1:50,S,5,1,RS,LF", "/dev/ttyS0", 50, 'S', 5, 1},
                    GoodCase{"COM1:02400", "/dev/ttyS0", 2400, 'N', 8, 1},
                    GoodCase{"/dev/pts/3:", "/dev/pts/3", 0, 'N', 8, 1},
                    GoodCase{"/dev/pts/3", "/dev/pts/3", 0, 'N', 8, 1},
                    GoodCase{"/dev/pts/3:1200,E,7,1,CS,DS,CD", "/dev/pts/3", 1200, 'E', 7, 1},
                    GoodCase{"/dev/serial/by-path/pci-0:1.0:9600", "/dev/serial/by-path/pci-0:1.0",
                             9600, 'N', 8, 1}),
    [](const testing::TestParamInfo<GoodCase>& info) { return textName(info.param.text); });

struct BadCase {
  const char* text;
  FailureKind kind;
};

class BadOpenText : public testing::TestWithParam<BadCase> {};

TEST_P(BadOpenText, IsRefusedWithItsKind) {
  const BadCase& c = GetParam();
  // FAIL() returns from the test body rather than throwing, so the catch below never swallows it.
  try {
    parseOpenText(c.text);
    FAIL() << "accepted: " << c.text;
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.kind, c.kind) << c.text;
  }
}

// Name problems (empty, COM0, COM5, LPT1, no colon, a relative path, no name) are BadFileName.
// Problems with the mode are BadMode: a non-standard speed such as 14400, overflow, a leading
// space, a bad parity letter, or data or stop bits out of range.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOpenText,
    testing::Values(
        BadCase{"", FailureKind::BadFileName}, BadCase{"COM0:", FailureKind::BadFileName},
        BadCase{"COM5:2400", FailureKind::BadFileName}, BadCase{"LPT1:", FailureKind::BadFileName},
        BadCase{"COM1", FailureKind::BadFileName}, BadCase{"dev/pts/3:", FailureKind::BadFileName},
        BadCase{":2400", FailureKind::BadFileName}, BadCase{",N,8,1", FailureKind::BadFileName},
        BadCase{"COM1:24OO,N,8,1", FailureKind::BadMode}, BadCase{"COM1:-1", FailureKind::BadMode},
        BadCase{"COM1:fast", FailureKind::BadMode}, BadCase{"COM1:14400", FailureKind::BadMode},
        BadCase{"COM1:99999999999999999999999", FailureKind::BadMode},
        BadCase{"COM1: 2400", FailureKind::BadMode},
        BadCase{"/dev/pts/3:fast", FailureKind::BadMode},
        BadCase{"COM1:2400,X,8,1", FailureKind::BadMode},
        BadCase{"COM1:2400,NE,8,1", FailureKind::BadMode},
        BadCase{"COM1:2400,N,9,1", FailureKind::BadMode},
        BadCase{"COM1:2400,N,4,1", FailureKind::BadMode},
        BadCase{"COM1:2400,N,8,3", FailureKind::BadMode},
        BadCase{"COM1:2400,N,8,1.5", FailureKind::BadMode}),
    [](const testing::TestParamInfo<BadCase>& info) { return textName(info.param.text); });

TEST(OpenTextFuzz, NoInputCrashes) {
  // Every short text over a small alphabet that reaches each branch: it parses or throws
  // PlatformError, nothing else.
  const std::string alphabet = "C1:,/N8";
  std::string text;
  int parsed = 0, refused = 0;
  // Lengths 0 to 6 over the 7 letters give 1+7+…+7^6 = 137257 texts.
  for (int len = 0; len <= 6; ++len) {
    std::size_t total = 1;
    for (int i = 0; i < len; ++i) total *= alphabet.size();
    for (std::size_t n = 0; n < total; ++n) {
      text.clear();
      // n is written in base 7, least significant digit first; for example, n=9 at length 2 gives
      // digits 2 then 1, the text ":1".
      for (std::size_t k = n, i = 0; i < static_cast<std::size_t>(len); ++i, k /= alphabet.size())
        text += alphabet[k % alphabet.size()];
      try {
        parseOpenText(text);
        ++parsed;
      } catch (const PlatformError&) {
        ++refused;
      }
    }
  }
  // Both counts must be nonzero, so the enumeration really reached both outcomes.
  EXPECT_GT(parsed, 0);
  EXPECT_GT(refused, 0);
  // The 13-byte text holds a NUL after "/dev/pts/3"; it must be refused rather than cut short at
  // the NUL.
  EXPECT_THROW(parseOpenText(std::string("/dev/pts/3\0x:", 13)), PlatformError);
}

}  // namespace
}  // namespace platform
