// What quelt --set ITEM=VALUE asks for: the screen item by its letter or its
// name, and the value by the editors' own rules for one display kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/display_kind.h"
#include "shared/item.h"

namespace quelt {

// The item a word names: its letter A-H in either case, or its name in
// any case with blanks, colons, hyphens or underscores between the words
// ("cmd-window-frame", "Cmd window: frame"). Empty for anything else.
std::optional<Item> ItemNamed(std::string_view word);

// An item's name as the command line writes it: "cmd-window-frame".
std::string ItemWord(Item item);

// "C (Cmd window: frame)"
std::string ItemShown(Item item);

// A word of the command line between single quotes, its bytes as they
// are: the message that holds it is made printable on its way out.
std::string Quoted(std::string_view word);

// The attribute `text` asks for on display kind `kind`: a rendition of the
// kind's list on the monochrome kinds; on the multi-colour monitor a
// foreground and a background written "14/1", "14,1" or "14 on 1"; or
// "default" for the built-in value. Each number goes through the editors'
// number check and rounding and must be legal there. When refused: empty,
// and `error` names the item, the text and what is legal.
std::optional<int16_t> AttributeFromText(DisplayKind kind, Item item, std::string_view text, std::string& error);

// `attribute` of display kind `kind` in the form --set takes back: on the
// multi-colour monitor its foreground and background, "15/1"; else the
// rendition's number.
std::string ValueWord(DisplayKind kind, int16_t attribute);

}  // namespace quelt
