#pragma once
// Puts recognised text boxes into reading order: rows top to bottom, items left to right.
#include <string>
#include <vector>

namespace vorlek::linux_platform {

struct TextBox {
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
};

/// A box joins a row when its vertical overlap with the row is at least half the smaller of
/// the two heights. Items of a row are joined by one space, rows by a line feed.
std::string text_in_reading_order(std::vector<TextBox> boxes);

}  // namespace vorlek::linux_platform
