// The eight screen elements a start-up file sets: numbered 1..8 in menu
// order, lettered A..H in the file's lines, the reports and on the command
// line, and the one table of their names.
#pragma once

#include <array>
#include <optional>

namespace quelt {

constexpr int kItems = 8;

// The screen elements' names, in menu order.
constexpr std::array<const char*, kItems> kScreenItemNames = {
    "Display utility: screen", "Display utility: fields", "Cmd window: frame", "Cmd window: interior",
    "Main screen: menu",       "Message stripe",          "Col headings stripe", "Output window",
};

class Item {
 public:
  // Item `number`, 1..kItems.
  constexpr explicit Item(int number) : number_(number) {}
  constexpr int number() const { return number_; }
  // 'A' for item 1.
  constexpr char letter() const { return static_cast<char>('A' - 1 + number_); }
  constexpr const char* name() const { return kScreenItemNames.at(static_cast<size_t>(number_ - 1)); }
  constexpr bool operator==(const Item&) const = default;

 private:
  int number_;
};

// Every item, in menu order.
constexpr std::array<Item, kItems> kAllItems = {Item(1), Item(2), Item(3), Item(4),
                                                Item(5), Item(6), Item(7), Item(8)};

// The item a capital letter A..H stands for; empty for any other byte.
constexpr std::optional<Item> ItemLettered(char letter) {
  if (letter < 'A' || letter >= 'A' + kItems) return std::nullopt;
  return Item(letter - 'A' + 1);
}

}  // namespace quelt
