#pragma once
// Names for the cases of parameterized tests, so that test lists and ctest
// show what a case is about rather than a dump of its bytes.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velquarin::testing {

// The case's index, then the text with each run of characters other than
// ASCII letters and digits as one underscore: "3_get_f_id_yaml".
inline std::string CaseName(std::size_t index, std::string_view text) {
  std::string name = std::to_string(index);
  bool gap = true;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

inline std::string CaseName(std::size_t index, const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word + " ";
  return CaseName(index, text);
}

// Name generator for cases that are a command line, or hold one in `line`.
struct NameByLine {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    if constexpr (requires { info.param.line; }) {
      return CaseName(info.index, info.param.line);
    } else {
      return CaseName(info.index, info.param);
    }
  }
};

}  // namespace velquarin::testing
