// Bytes from outside the program (a file's content, a link's text, a file
// name) made fit to be shown on a terminal: nothing in them may reach it as
// a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace quelt {

// `bytes` with every byte that is not printable written as \xNN (two
// upper-case hex digits), the backslash itself included, so that the text
// shown always tells which bytes were there. Printable ASCII passes; so does
// a character of the locale's character set that the locale calls printable
// (UTF-8 text under a UTF-8 locale, as ls shows names). Controls (C0, DEL,
// C1, in any encoding: a lone byte 80h-9Fh even where an 8-bit locale calls
// it a letter), Unicode's invisible format characters (bidi controls,
// zero-width characters, U+FEFF, tags) and bytes that are no character are
// escaped, every byte of them; under the C locale that is every byte
// outside printable ASCII.
std::string PrintableText(std::string_view bytes);

}  // namespace quelt
