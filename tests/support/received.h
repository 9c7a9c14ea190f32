// What a caller received, looked at by the tests: how often a text came, texts in their order,
// and the data a telnet caller got once the door's offer and its doubled 255s are undone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_support {

// The door's first bytes on a telnet line: WILL ECHO, WILL SUPPRESS-GO-AHEAD.
inline const std::string kTelnetOffer("\xFF\xFB\x01\xFF\xFB\x03", 6);

// Occurrences of part in text, overlapping ones included.
inline int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each text must appear after the one before it.
inline void expectInOrder(const std::string& seen, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& text : texts) {
    const std::size_t found = seen.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << text;
    at = found + text.size();
  }
}

// The caller's bytes with the offer taken off and 255 pairs made single again; a missing offer
// or a lone 255 fails the test.
inline std::string telnetData(const std::string& wire) {
  EXPECT_EQ(wire.substr(0, kTelnetOffer.size()), kTelnetOffer)
      << "the door's first bytes are its offer";
  std::string data;
  for (std::size_t i = kTelnetOffer.size(); i < wire.size(); ++i) {
    data += wire[i];
    if (wire[i] != '\xFF') continue;
    EXPECT_TRUE(i + 1 < wire.size() && wire[i + 1] == '\xFF') << "a lone 255 at " << i;
    ++i;
  }
  return data;
}

}  // namespace test_support
