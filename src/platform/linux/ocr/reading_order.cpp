/*
 * Groups boxes into rows by vertical overlap, then writes the rows out as text. Boxes are visited
 * by vertical centre, so the first box of a row fixes the extent that later ones are tested
 * against. The sorts are stable, so ties keep their earlier order.
 */
#include "platform/linux/ocr/reading_order.h"

#include <algorithm>

namespace vorlek::linux_platform {

namespace {

struct Row {
  int top = 0, bottom = 0;
  std::vector<TextBox> items;
  double centre() const { return (top + bottom) / 2.0; }
};

double centre_of(const TextBox& b) { return b.y + b.height / 2.0; }

}  // namespace

std::string text_in_reading_order(std::vector<TextBox> boxes) {
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const TextBox& a, const TextBox& b) { return centre_of(a) < centre_of(b); });
  std::vector<Row> rows;
  for (auto& box : boxes) {
    const int top = box.y, bottom = box.y + box.height;
    Row* home = nullptr;
    for (auto& row : rows) {
      const int overlap = std::min(bottom, row.bottom) - std::max(top, row.top);
      const int smaller = std::min(box.height, row.bottom - row.top);
      // For a row from 10 to 30, a box from 18 to 38 overlaps by 12 and joins, since 24 >= 20; one
      // from 22 to 42 overlaps by 8 and does not. The second test keeps out zero-height boxes that
      // overlap nothing.
      if (overlap * 2 >= smaller && overlap > 0) {
        home = &row;
        break;
      }
    }
    if (!home) {
      // A row keeps the extent of its first (topmost-centred) box, so rows never grow into
      // each other.
      rows.push_back(Row{top, bottom, {}});
      // Taken after push_back, which may move the rows.
      home = &rows.back();
    }
    home->items.push_back(std::move(box));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.centre() < b.centre(); });
  std::string text;
  for (auto& row : rows) {
    std::stable_sort(row.items.begin(), row.items.end(), [](const TextBox& a, const TextBox& b) { return a.x < b.x; });
    if (!text.empty()) text += '\n';
    for (size_t i = 0; i < row.items.size(); ++i) {
      if (i) text += ' ';
      text += row.items[i].text;
    }
  }
  return text;
}

}  // namespace vorlek::linux_platform
