/*
 * Built-in flag values, each a small class holding a reference to the caller's variable: Set
 * parses text and writes straight into it, String reads it back and Type gives the help word. The
 * list and map kinds keep a changed_ flag, so the first successful Set drops the variable's
 * default and later ones add to it. Outside code reaches these classes only through the factories
 * at the end, each returning a shared pointer.
 */
#include <algorithm>

#include <fmt/format.h>

#include "cli/value.hpp"
#include "util/csv.hpp"
#include "util/strconv.hpp"

namespace velquarin::cli {

// Ignores defValue and asks String() for what the value holds now, so it matches a zero default
// only while called before any Set; a kind whose String() gives "0" yields true.
bool FlagValue::IsZeroDefault(const std::string& /*defValue*/) const {
  const std::string now = String();
  return now.empty() || now == "0" || now == "false" || now == "<nil>";
}

namespace {

// Strips ASCII white space (space, and tab through carriage return) from both ends, back first and
// then front by index, so " a b\n" gives "a b".
std::string TrimSpace(std::string s) {
  const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && isSpace(s.back())) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && isSpace(s[start])) ++start;
  return s.substr(start);
}

// "[a,b]" with the entries written as one CSV record.
std::string Bracketed(const std::vector<std::string>& entries) {
  return "[" + TrimSpace(util::WriteCSVRecord(entries)) + "]";
}

class StringValue final : public FlagValue {
 public:
  explicit StringValue(std::string& target) : target_(target) {}
  core::Status Set(const std::string& text) override {
    target_ = text;
    return core::Ok();
  }
  [[nodiscard]] std::string String() const override { return target_; }
  [[nodiscard]] std::string Type() const override { return "string"; }
  // Compares the default text given, not the current value, so "" is the only default help leaves
  // out.
  [[nodiscard]] bool IsZeroDefault(const std::string& defValue) const override { return defValue.empty(); }

 private:
  std::string& target_;
};

class BoolValue final : public FlagValue {
 public:
  explicit BoolValue(bool& target) : target_(target) {}
  // On a parse failure ParseBool's error is passed up and the target keeps its old value.
  core::Status Set(const std::string& text) override {
    auto parsed = util::ParseBool(text);
    if (!parsed) return std::unexpected(parsed.error());
    target_ = *parsed;
    return core::Ok();
  }
  [[nodiscard]] std::string String() const override { return target_ ? "true" : "false"; }
  [[nodiscard]] std::string Type() const override { return "bool"; }
  [[nodiscard]] bool IsZeroDefault(const std::string& defValue) const override { return defValue == "false"; }

 private:
  bool& target_;
};

class IntValue final : public FlagValue {
 public:
  explicit IntValue(std::int64_t& target) : target_(target) {}
  core::Status Set(const std::string& text) override {
    // Base 0 lets the prefix pick the base and bit size 64 bounds the result to std::int64_t; any
    // reported error leaves the target as it was.
    auto parsed = util::ParseInt(text, 0, 64);
    if (!parsed) return std::unexpected(parsed.error());
    target_ = *parsed;
    return core::Ok();
  }
  [[nodiscard]] std::string String() const override { return std::to_string(target_); }
  [[nodiscard]] std::string Type() const override { return "int"; }
  [[nodiscard]] bool IsZeroDefault(const std::string& defValue) const override { return defValue == "0"; }

 private:
  std::int64_t& target_;
};

class UintValue final : public FlagValue {
 public:
  explicit UintValue(std::uint64_t& target) : target_(target) {}
  core::Status Set(const std::string& text) override {
    auto parsed = util::ParseUint(text, 0, 64);
    if (!parsed) return std::unexpected(parsed.error());
    target_ = *parsed;
    return core::Ok();
  }
  [[nodiscard]] std::string String() const override { return std::to_string(target_); }
  [[nodiscard]] std::string Type() const override { return "uint"; }
  [[nodiscard]] bool IsZeroDefault(const std::string& defValue) const override { return defValue == "0"; }

 private:
  std::uint64_t& target_;
};

class StringArrayValue final : public FlagValue {
 public:
  explicit StringArrayValue(std::vector<std::string>& target) : target_(target) {}
  // With a default {"x"}, --a p --a q leaves {"p", "q"}: the first Set clears "x" and each appends
  // its text whole, commas included.
  core::Status Set(const std::string& text) override {
    if (!changed_) target_.clear();
    changed_ = true;
    target_.push_back(text);
    return core::Ok();
  }
  [[nodiscard]] std::string String() const override { return Bracketed(target_); }
  [[nodiscard]] std::string Type() const override { return "stringArray"; }
  [[nodiscard]] bool IsZeroDefault(const std::string& defValue) const override { return defValue == "[]"; }

 private:
  std::vector<std::string>& target_;
  bool changed_ = false;
};

// Each occurrence is one CSV record of items; "" is no item.
class StringSliceValue final : public FlagValue {
 public:
  explicit StringSliceValue(std::vector<std::string>& target) : target_(target) {}
  core::Status Set(const std::string& text) override {
    std::vector<std::string> items;
    // Empty text skips the CSV reader and gives no items, yet still counts as an occurrence: with
    // a default {"x"}, --s "" leaves {}.
    if (!text.empty()) {
      auto record = util::ReadCSVRecord(text);
      // A malformed record fails before the default is cleared, so the target and changed_ stay as
      // they were.
      if (!record) return std::unexpected(record.error());
      items = std::move(*record);
    }
    if (!changed_) target_.clear();
    changed_ = true;
    target_.insert(target_.end(), items.begin(), items.end());
    return core::Ok();
  }
  [[nodiscard]] std::string String() const override { return Bracketed(target_); }
  [[nodiscard]] std::string Type() const override { return "strings"; }
  [[nodiscard]] bool IsZeroDefault(const std::string& defValue) const override { return defValue == "[]"; }

 private:
  std::vector<std::string>& target_;
  bool changed_ = false;
};

class StringToStringValue final : public FlagValue {
 public:
  explicit StringToStringValue(std::map<std::string, std::string>& target) : target_(target) {}

  core::Status Set(const std::string& text) override {
    std::vector<std::string> pairs;
    // The count of "=" picks the form: "a=1,b" has one and is the single pair a → "1,b", while
    // "a=1,b=2" has two and is read as a CSV list of two pairs.
    const auto equals = std::count(text.begin(), text.end(), '=');
    if (equals == 0) return core::Failf("{} must be formatted as key=value", text);
    if (equals == 1) {
      // Leading and trailing double quotes are stripped, so "\"a=b,c\"" gives the pair a=b,c.
      const auto first = text.find_first_not_of('"');
      const auto last = text.find_last_not_of('"');
      pairs.push_back(first == std::string::npos ? "" : text.substr(first, last - first + 1));
    } else {
      auto record = util::ReadCSVRecord(text);
      if (!record) return std::unexpected(record.error());
      pairs = std::move(*record);
    }
    std::map<std::string, std::string> parsed;
    for (const std::string& pair : pairs) {
      const auto eq = pair.find('=');
      // Each pair splits at its first "=", so "a=b=c" gives key a with value "b=c"; an entry with
      // none, like c in "a=1,b=2,c", fails the whole occurrence.
      if (eq == std::string::npos) return core::Failf("{} must be formatted as key=value", pair);
      parsed.insert_or_assign(pair.substr(0, eq), pair.substr(eq + 1));
    }
    // The target is touched only after every pair parsed, so a failing occurrence changes nothing;
    // the first success drops the default and later ones overwrite repeated keys.
    if (!changed_) target_.clear();
    changed_ = true;
    for (auto& [key, value] : parsed) target_.insert_or_assign(key, std::move(value));
    return core::Ok();
  }

  [[nodiscard]] std::string String() const override {
    std::vector<std::string> records;
    // std::map walks keys in sorted order, so {b=2, a=1} renders as [a=1,b=2].
    for (const auto& [key, value] : target_) records.push_back(key + "=" + value);
    return Bracketed(records);
  }
  [[nodiscard]] std::string Type() const override { return "stringToString"; }

 private:
  std::map<std::string, std::string>& target_;
  bool changed_ = false;
};

}  // namespace

FlagValuePtr NewStringValue(std::string& target) { return std::make_shared<StringValue>(target); }
FlagValuePtr NewBoolValue(bool& target) { return std::make_shared<BoolValue>(target); }
FlagValuePtr NewIntValue(std::int64_t& target) { return std::make_shared<IntValue>(target); }
FlagValuePtr NewUintValue(std::uint64_t& target) { return std::make_shared<UintValue>(target); }
FlagValuePtr NewStringArrayValue(std::vector<std::string>& target) {
  return std::make_shared<StringArrayValue>(target);
}
FlagValuePtr NewStringSliceValue(std::vector<std::string>& target) {
  return std::make_shared<StringSliceValue>(target);
}
FlagValuePtr NewStringToStringValue(std::map<std::string, std::string>& target) {
  return std::make_shared<StringToStringValue>(target);
}

}  // namespace velquarin::cli
