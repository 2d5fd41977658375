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

// The length of the printable character of the locale at the start of
// `rest`, or 0 when it starts with none.
size_t PrintableCharacter(std::string_view rest) {
  std::mbstate_t state{};
  wchar_t character = 0;
  const size_t length = std::mbrtowc(&character, rest.data(), rest.size(), &state);
  if (length == 0 || length > rest.size()) return 0;  // NUL, invalid or cut short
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
