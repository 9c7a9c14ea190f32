// The code page 437 table: the glyphs the door's screens draw with, checked against the C
// library's own CP437 converter in both directions, and UTF-8 encoding.
#include "common/code_page_437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

namespace common {
namespace {

// What iconv makes of text between two character sets; nullopt when it refuses.
std::optional<std::string> convert(const char* to, const char* from, std::string text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) ADD_FAILURE() << "no iconv " << from << " -> " << to;
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char out[16];
  char* in = text.data();
  std::size_t inLeft = text.size();
  char* o = out;
  std::size_t outLeft = sizeof out;
  const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  return std::string(out, o);
}

std::string utf8(char32_t c) {
  std::string s;
  appendUtf8(s, c);
  return s;
}

struct Glyph {
  unsigned char byte;
  char32_t shown;
};

TEST(CodePage437, KnownPoints) {
  const Glyph table[] = {
      {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},
      {12, U'\u2640'},  {13, U'\u266A'},  {27, U'\u2190'},  {29, U'\u2194'},  {31, U'\u25BC'},
      {' ', U' '},      {'A', U'A'},      {'~', U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
      {130, U'\u00E9'}, {156, U'\u00A3'}, {174, U'\u00AB'}, {175, U'\u00BB'}, {176, U'\u2591'},
      {177, U'\u2592'}, {178, U'\u2593'}, {179, U'\u2502'}, {186, U'\u2551'}, {187, U'\u2557'},
      {188, U'\u255D'}, {200, U'\u255A'}, {201, U'\u2554'}, {205, U'\u2550'}, {219, U'\u2588'},
      {220, U'\u2584'}, {223, U'\u2580'}, {224, U'\u03B1'}, {225, U'\u00DF'}, {254, U'\u25A0'},
      {255, U'\u00A0'},
  };
  for (const Glyph& g : table)
    EXPECT_EQ(static_cast<unsigned>(cp437Glyph(g.byte)), static_cast<unsigned>(g.shown))
        << "byte " << static_cast<int>(g.byte);
}

// Every byte shows something printable and distinct, so no cell can turn into a control
// character on the sysop's terminal or two bytes look alike (0 and 32 both show a blank).
TEST(CodePage437, PrintableAndDistinct) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    char32_t u = cp437Glyph(static_cast<unsigned char>(b));
    EXPECT_TRUE(u >= 0x20 && !(u >= 0x7F && u < 0xA0)) << b;
    EXPECT_TRUE(seen.insert(u).second)
        << "byte " << b << " repeats U+" << std::hex << static_cast<unsigned>(u);
  }
}

// All 256 bytes against the C library's converter: every byte it gives a printable character
// has the same one here, in UTF-8, and converts back to the same byte both there and here; the
// controls it passes unchanged (which a terminal acts on, or which show the PC's glyph) never
// come back from typed text as a control a terminal acts on.
TEST(CodePage437, AgreesWithTheSystemConverterOnAll256Bytes) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const std::string text(1, static_cast<char>(byte));
    const auto theirs = convert("UTF-8", "CP437", text);
    ASSERT_TRUE(theirs) << "byte " << b;
    if (b < 32 || b == 127) {
      EXPECT_EQ(*theirs, text) << "byte " << b;
      if (cp437PassesAsControl(byte)) {
        EXPECT_NE(cp437ByteFor(cp437Glyph(byte)), byte) << "byte " << b;
      }
      continue;
    }
    EXPECT_FALSE(cp437PassesAsControl(byte)) << "byte " << b;
    EXPECT_EQ(utf8(cp437Glyph(byte)), *theirs) << "byte " << b;
    EXPECT_EQ(convert("CP437", "UTF-8", *theirs), text) << "byte " << b;
    EXPECT_EQ(cp437ByteFor(cp437Glyph(byte)), byte) << "byte " << b;
  }
}

// Typed characters: ASCII is itself, the faces and arrows are their glyph bytes, and what the
// PC cannot show (or shows only for a control the terminal acts on) has no byte.
TEST(CodePage437, BytesForTypedCharacters) {
  struct Case {
    char32_t typed;
    std::optional<unsigned char> byte;
  } cases[] = {
      {U'a', 'a'},
      {U'\x7f', 127},
      {U'\r', '\r'},
      {U'\u00E9', 130},
      {U'\u00C4', 142},
      {U'\u263A', 1},
      {U'\u2190', std::nullopt},
      {U'\u2192', 26},
      {U'\u2022', std::nullopt},
      {U'\u25D8', std::nullopt},
      {U'\u2302', std::nullopt},
      {U'\u20AC', std::nullopt},
      {U'\U0001F600', std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp437ByteFor(c.typed), c.byte) << "U+" << std::hex << static_cast<unsigned>(c.typed);
}

TEST(CodePage437, Utf8Lengths) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'\u2554'), "\xE2\x95\x94");
  EXPECT_EQ(utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace common
