// Code page 437, the PC's character set, as Unicode: the glyph each byte shows on a PC screen
// (the control range too: 1 and 2 are the faces the board draws pieces with), and UTF-8 for
// the terminals of today. The sysop's console and the translated caller's line both use it.
#pragma once

#include <optional>
#include <string>

namespace common {

// The character byte b shows on a PC screen: 0 a blank, 1 and 2 the faces, 127 a house.
char32_t cp437Glyph(unsigned char b);

// Whether a terminal acts on byte b rather than showing its glyph: NUL, bell, backspace, tab,
// line feed, vertical tab, form feed, carriage return, escape and delete. These pass a
// translation unchanged; every other byte is sent as its glyph.
bool cp437PassesAsControl(unsigned char b);

// The byte whose glyph is c among those translated as glyphs (ASCII maps to itself), or none:
// typed text never turns into a control the terminal acts on.
std::optional<unsigned char> cp437ByteFor(char32_t c);

// c appended to out in UTF-8 (c below 0x110000).
void appendUtf8(std::string& out, char32_t c);

}  // namespace common
