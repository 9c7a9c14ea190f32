// Telnet framing: what the door keeps of the bytes a telnet client sends, and how its own bytes
// go out.
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// What the filter passes on of a stream, fed one byte at a time as the line reads it.
std::string filtered(TelnetFilter& filter, const std::string& wire) {
  std::string data;
  for (char c : wire) {
    const int byte = filter.take(static_cast<unsigned char>(c));
    if (byte >= 0) data += static_cast<char>(byte);
  }
  return data;
}

struct InboundCase {
  const char* what;
  std::string wire;
  std::string data;
};

const InboundCase kInbound[] = {
    {"plain text", "abc 123", "abc 123"},
    {"IAC IAC is one 255",
     std::string("a\xFF\xFF"
                 "b",
                 4),
     "a\xFF"
     "b"},
    {"a command without option",
     std::string("1\xFF\xF1"
                 "2",
                 4),
     "12"},
    {"an option request", std::string("\xFF\xFD\x01Y", 4), "Y"},
    {"each verb takes its option byte", std::string("\xFF\xFB\x18\xFF\xFC\x01\xFF\xFE\x03Z", 10),
     "Z"},
    {"an option byte that looks like IAC", std::string("\xFF\xFD\xFFq", 4), "q"},
    {"a window-size subnegotiation",
     std::string("4\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
                 "5",
                 11),
     "45"},
    {"255 escaped inside a subnegotiation",
     std::string("\xFF\xFA\x18\x00\xFF\xFFxy\xFF\xF0"
                 "ok",
                 12),
     "ok"},
    {"a subnegotiation cut short by another command",
     std::string("\xFF\xFA\x18 vt\xFF\xFD\x01"
                 "ab",
                 11),
     "ab"},
    {"CR NUL is one Enter",
     std::string("5\r\0"
                 "6",
                 4),
     "5\r6"},
    {"CR LF is one Enter", "5\r\n6", "5\r6"},
    {"CR CR is two", "\r\r", "\r\r"},
    {"CR then a key keeps the key", "\rQ", "\rQ"},
    {"a lone LF is passed on", "a\nb", "a\nb"},
    {"a NUL not after CR is passed on", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"a command between CR and LF",
     std::string("\r\xFF\xF1\n"
                 "x",
                 5),
     "\rx"},
    {"255 right after CR is data", std::string("\r\xFF\xFF\n", 4), "\r\xFF\n"},
    {"an incomplete command holds back nothing after it", std::string("z\xFF", 2), "z"},
};

TEST(TelnetInbound, KeepsOnlyTheCallersData) {
  for (const InboundCase& c : kInbound) {
    TelnetFilter filter;
    EXPECT_EQ(filtered(filter, c.wire), c.data) << c.what;
  }
}

// A read can stop anywhere; the filter's state carries the rest over.
TEST(TelnetInbound, ACommandSplitAcrossReadsIsStillTakenOut) {
  TelnetFilter filter;
  EXPECT_EQ(filtered(filter, std::string("a\xFF\xFA\x1F\x00", 5)), "a");
  EXPECT_EQ(filtered(filter, std::string("\x50\x00\x18\xFF", 4)), "");
  EXPECT_EQ(filtered(filter, std::string("\xF0"
                                         "b\r",
                                         3)),
            "b\r");
  EXPECT_EQ(filtered(filter, std::string("\0"
                                         "c",
                                         2)),
            "c");
}

// Where a stream stops: whether the caller is still part way through an Enter or a command.
TEST(TelnetInbound, KnowsWhenTheCallerStoppedMidSequence) {
  const struct {
    const char* what;
    std::string wire;
    bool mid;
  } cases[] = {
      {"nothing yet", "", false},
      {"a key", "Y", false},
      {"an Enter's CR", "Y\r", true},
      {"CR LF", "Y\r\n", false},
      {"CR NUL", std::string("Y\r\0", 3), false},
      {"a key after CR", "\rQ", false},
      {"IAC", std::string("\xFF", 1), true},
      {"a verb without its option", std::string("\xFF\xFD", 2), true},
      {"a whole option request", std::string("\xFF\xFD\x01", 3), false},
      {"inside a subnegotiation", std::string("\xFF\xFA\x1F\x00\x50", 5), true},
      {"a whole subnegotiation", std::string("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0", 9), false},
      {"a command between CR and LF", std::string("\r\xFF\xF1", 3), true},
  };
  for (const auto& c : cases) {
    TelnetFilter filter;
    filtered(filter, c.wire);
    EXPECT_EQ(filter.midSequence(), c.mid) << c.what;
  }
}

TEST(TelnetOutbound, DoublesEvery255) {
  const struct {
    std::string in, wire;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {std::string("Ann\xFF"
                   "Lee",
                   7),
       std::string("Ann\xFF\xFF"
                   "Lee",
                   8)},
      {std::string("\xFF\xFF", 2), std::string(4, '\xFF')},
      {std::string("\xFE\x00\xFF", 3), std::string("\xFE\x00\xFF\xFF", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(TelnetFilter::escape(c.in), c.wire);
}

// WILL ECHO and WILL SUPPRESS-GO-AHEAD: the client neither echoes nor waits for a line.
TEST(TelnetOutbound, TheOfferIsEchoAndSuppressGoAhead) {
  EXPECT_EQ(TelnetFilter::offer(), std::string("\xFF\xFB\x01\xFF\xFB\x03", 6));
}

}  // namespace
}  // namespace platform
