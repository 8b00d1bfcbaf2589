#pragma once
// Small text helpers shared by the readers of settings, answers and recognised text.
#include <string>

namespace vorlek {

/// The text without white space (space, tab, line breaks, form feed, vertical tab) at either end.
inline std::string trim_white_space(const std::string& text) {
  constexpr const char* kWhiteSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace vorlek
