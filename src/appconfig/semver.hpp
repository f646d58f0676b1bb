#pragma once
// A version text compared by semantic-version rules, as the auth file's
// version is checked; a "v" is put in front unless the text starts with one.

#include <string>
#include <string_view>

namespace velquarin::appconfig {

class Semver {
 public:
  explicit Semver(std::string_view text);

  [[nodiscard]] const std::string& String() const { return text_; }
  [[nodiscard]] bool IsValid() const;
  // "v" and the major number; "" for an invalid version.
  [[nodiscard]] std::string Major() const;
  // -1, 0 or +1 by precedence; an invalid version sorts below every valid one.
  [[nodiscard]] int CompareTo(const Semver& other) const;

 private:
  std::string text_;
};

}  // namespace velquarin::appconfig
