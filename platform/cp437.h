// Code page 437: the character set of the PC screen and keyboard, mapped to
// and from Unicode.
#pragma once

#include <cstdint>
#include <optional>

namespace quelt {

// The glyph a PC shows for the code. Code 0 shows as a blank (U+0020), codes
// 1..31 and 127 as the PC's symbol glyphs.
char32_t Cp437ToUnicode(uint8_t code);

// The code a typed character gives: ASCII 32..126 itself, other characters
// their code 128..255 where code page 437 has one, otherwise nothing.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

}  // namespace quelt
