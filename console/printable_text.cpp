// Escaping of outside bytes for the terminal: ASCII by a fixed rule, other
// characters by the locale's own decoding and printability.
#include "console/printable_text.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace quelt {

namespace {

void AppendEscaped(std::string& shown, unsigned char byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  shown += escape;
}

// Unicode's format characters (general category Cf): invisible, and some
// of them reorder or hide the text around them (bidi controls, zero-width
// characters, U+FEFF, the tags). The locale may call them printable.
struct Range {
  char32_t first, last;
};
constexpr Range kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool IsFormatCharacter(char32_t character) {
  for (const Range& range : kFormatCharacters) {
    if (character >= range.first && character <= range.last) return true;
  }
  return false;
}

// The length of the printable character of the locale at the start of
// `rest`, or 0 when it starts with none. A byte from 80h to 9Fh standing
// alone is a C1 control to a terminal whatever the locale says of it (an
// 8-bit locale may call it a letter), and so is U+0080 to U+009F.
size_t PrintableCharacter(std::string_view rest) {
  std::mbstate_t state{};
  wchar_t character = 0;
  const size_t length = std::mbrtowc(&character, rest.data(), rest.size(), &state);
  if (length == 0 || length > rest.size()) return 0;  // NUL, invalid or cut short
  const auto first = static_cast<unsigned char>(rest[0]);
  if (length == 1 && first >= 0x80 && first <= 0x9F) return 0;
  // glibc's wide characters are Unicode code points in every locale.
  const auto code = static_cast<char32_t>(character);
  if ((code >= 0x80 && code <= 0x9F) || IsFormatCharacter(code)) return 0;
  return std::iswprint(static_cast<wint_t>(character)) ? length : 0;
}

}  // namespace

std::string PrintableText(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
        shown += static_cast<char>(byte);
      } else {
        AppendEscaped(shown, byte);
      }
      ++at;
      continue;
    }
    const size_t length = PrintableCharacter(bytes.substr(at));
    if (length == 0) {
      AppendEscaped(shown, byte);
      ++at;
      continue;
    }
    shown.append(bytes.substr(at, length));
    at += length;
  }
  return shown;
}

}  // namespace quelt
