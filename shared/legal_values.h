// What the attribute editors take as a value: the renditions each
// monochrome kind knows, the colour editor's two ranges and the pair it
// refuses, and the whole number a typed text stands for. The editors and
// quelt --set judge values through these alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/display_kind.h"

namespace quelt {

constexpr int16_t kHighestForeground = 15;
constexpr int16_t kHighestBackground = 7;

// The renditions of a monochrome kind (the adapter, or a single-colour
// monitor), in ascending order.
std::span<const int16_t> LegalRenditions(DisplayKind kind);
bool LegalRendition(DisplayKind kind, int16_t value);

bool LegalForeground(int16_t value);
bool LegalBackground(int16_t value);
// 0 on 0 would be written as 0, which a reading does not take back.
bool LegalColourPair(int16_t foreground, int16_t background);
// The attribute byte of a pair: background x 16 + foreground.
int16_t ColourAttribute(int16_t foreground, int16_t background);

// The whole number a field holding `text` gives: the number check, then
// rounding to the nearest integer, halves away from zero. Empty when the
// check refuses the text, when it is blank, or when the number does not fit
// a 16-bit integer.
std::optional<int16_t> TypedNumber(std::string_view text);

// What a kind takes, for messages: "7, 15, 112 or 120", or for the
// multi-colour monitor "a foreground 0-15 and a background 0-7, not 0 on 0".
std::string LegalValuesText(DisplayKind kind);

}  // namespace quelt
