/*
 * Builds and queries the flag sets that commands own. Each registration creates a shared Flag over
 * a value object and appends it to the set in definition order. The first naming conflict is
 * recorded as a build error rather than failing at once. The typed helpers allocate their variable
 * through Owned and keep it alive in the flag's Storage, so the reference they return stays valid
 * while the flag exists. Lookups scan the list from the front, visiting copies pointers and sorts
 * them by name, and FlagUsages pads every visible flag's head to the widest one so usage texts
 * share a column.
 */
#include "cli/flag.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/gotext.hpp"

namespace velquarin::cli {

std::string Flag::DisplayName() const {
  // With shorthand "c" and name "count" this gives "-c, --count"; without a shorthand it gives
  // "--count".
  if (!Shorthand.empty()) return fmt::format("-{}, --{}", Shorthand, Name);
  return "--" + Name;
}

namespace {

// Wording of the error recorded when a shorthand is already taken in the named set; both Var and
// AddFlag use it.
std::string ShorthandRedefined(const Flag& flag, const Flag& used, const std::string& set) {
  return fmt::format("unable to redefine '{}' shorthand in {} flagset: it's already used for {} flag", flag.Shorthand,
                     core::Quote(set), core::Quote(used.Name));
}

}  // namespace

void FlagSet::RecordBuildError(std::string message) {
  // Keeps only the first message, so later conflicts are dropped and BuildError reports the
  // earliest mistake.
  if (!buildError_) buildError_ = core::Error(std::move(message));
}

Flag& FlagSet::Var(FlagValuePtr value, std::string name, std::string shorthand, std::string usage) {
  auto flag = std::make_shared<Flag>();
  flag->Name = std::move(name);
  flag->Shorthand = std::move(shorthand);
  flag->Usage = std::move(usage);
  // The default text is captured once, from the value's String() at registration, before any
  // parsing can change the value.
  flag->DefValue = value->String();
  flag->Value = std::move(value);
  // Boolean flags get "true" as their no-option value, so "--verbose" alone sets them without an
  // argument.
  if (flag->Value->Type() == "bool") flag->NoOptDefVal = "true";
  // Checks run in order and only the first that fails is recorded: duplicate name, then a
  // shorthand longer than one byte, then a shorthand already in use. An empty shorthand never
  // conflicts, because ShorthandLookup returns null for it.
  if (Lookup(flag->Name) != nullptr) {
    RecordBuildError(fmt::format("{} flag redefined: {}", name_, flag->Name));
  } else if (flag->Shorthand.size() > 1) {
    RecordBuildError(fmt::format("{} shorthand is more than one ASCII character", core::Quote(flag->Shorthand)));
  } else if (const Flag* used = ShorthandLookup(flag->Shorthand)) {
    RecordBuildError(ShorthandRedefined(*flag, *used, name_));
  }
  // The flag is appended even after an error is recorded, so a duplicate name stays in the list;
  // Lookup still returns the earlier flag because it scans from the front.
  flags_.push_back(flag);
  return *flags_.back();
}

template <class T>
T& FlagSet::Owned(T defaultValue, FlagValuePtr (*make)(T&), std::string name, std::string shorthand,
                  std::string usage) {
  // The variable lives on the heap so its address stays fixed; make binds the value object to that
  // address, and Storage keeps the variable alive after this function returns.
  auto variable = std::make_shared<T>(std::move(defaultValue));
  Flag& flag = Var(make(*variable), std::move(name), std::move(shorthand), std::move(usage));
  flag.Storage = variable;
  return *variable;
}

std::string& FlagSet::String(std::string name, std::string shorthand, std::string defaultValue, std::string usage) {
  return Owned<std::string>(std::move(defaultValue), NewStringValue, std::move(name), std::move(shorthand),
                            std::move(usage));
}

bool& FlagSet::Bool(std::string name, std::string shorthand, bool defaultValue, std::string usage) {
  return Owned<bool>(defaultValue, NewBoolValue, std::move(name), std::move(shorthand), std::move(usage));
}

std::int64_t& FlagSet::Int(std::string name, std::string shorthand, std::int64_t defaultValue, std::string usage) {
  return Owned<std::int64_t>(defaultValue, NewIntValue, std::move(name), std::move(shorthand), std::move(usage));
}

std::uint64_t& FlagSet::Uint(std::string name, std::string shorthand, std::uint64_t defaultValue, std::string usage) {
  return Owned<std::uint64_t>(defaultValue, NewUintValue, std::move(name), std::move(shorthand), std::move(usage));
}

std::vector<std::string>& FlagSet::StringArray(std::string name, std::string shorthand,
                                               std::vector<std::string> defaultValue, std::string usage) {
  return Owned<std::vector<std::string>>(std::move(defaultValue), NewStringArrayValue, std::move(name),
                                         std::move(shorthand), std::move(usage));
}

std::vector<std::string>& FlagSet::StringSlice(std::string name, std::string shorthand,
                                               std::vector<std::string> defaultValue, std::string usage) {
  return Owned<std::vector<std::string>>(std::move(defaultValue), NewStringSliceValue, std::move(name),
                                         std::move(shorthand), std::move(usage));
}

std::map<std::string, std::string>& FlagSet::StringToString(std::string name, std::string shorthand,
                                                            std::map<std::string, std::string> defaultValue,
                                                            std::string usage) {
  return Owned<std::map<std::string, std::string>>(std::move(defaultValue), NewStringToStringValue, std::move(name),
                                                   std::move(shorthand), std::move(usage));
}

// Unlike Var, this does not check the shorthand's length. A conflict is recorded, but the flag is
// still appended.
void FlagSet::AddFlag(FlagPtr flag) {
  if (Lookup(flag->Name) != nullptr) {
    RecordBuildError(fmt::format("{} flag redefined: {}", name_, flag->Name));
  } else if (const Flag* used = ShorthandLookup(flag->Shorthand)) {
    RecordBuildError(ShorthandRedefined(*flag, *used, name_));
  }
  flags_.push_back(std::move(flag));
}

void FlagSet::AddFlagSet(const FlagSet& other) {
  for (const FlagPtr& flag : other.flags_) {
    // Name clashes are skipped silently here, so AddFlag's duplicate-name error cannot come from
    // this path; a clash of shorthand alone still records an error.
    if (Lookup(flag->Name) == nullptr) AddFlag(flag);
  }
}

Flag* FlagSet::Lookup(std::string_view name) const {
  for (const FlagPtr& flag : flags_) {
    if (flag->Name == name) return flag.get();
  }
  return nullptr;
}

Flag* FlagSet::ShorthandLookup(std::string_view shorthand) const {
  // An empty shorthand means none, so flags without one never match each other.
  if (shorthand.empty()) return nullptr;
  for (const FlagPtr& flag : flags_) {
    if (flag->Shorthand == shorthand) return flag.get();
  }
  return nullptr;
}

bool FlagSet::Changed(std::string_view name) const {
  const Flag* flag = Lookup(name);
  return flag != nullptr && flag->Changed;
}

core::Status FlagSet::MarkHidden(std::string_view name) {
  Flag* flag = Lookup(name);
  if (flag == nullptr) return core::Failf("flag {} does not exist", core::Quote(name));
  flag->Hidden = true;
  return core::Ok();
}

core::Status FlagSet::MarkRequired(std::string_view name) {
  Flag* flag = Lookup(name);
  // Worded differently from MarkHidden's error: "no such flag -name", with the name unquoted.
  if (flag == nullptr) return core::Failf("no such flag -{}", name);
  flag->Required = true;
  return core::Ok();
}

void FlagSet::VisitAll(const std::function<void(const Flag&)>& visit) const {
  std::vector<const Flag*> sorted;
  sorted.reserve(flags_.size());
  for (const FlagPtr& flag : flags_) sorted.push_back(flag.get());
  // The stable sort keeps insertion order among equal names, which can occur after a redefinition
  // has been recorded.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  for (const Flag* flag : sorted) visit(*flag);
}

void FlagSet::Visit(const std::function<void(const Flag&)>& visit) const {
  VisitAll([&](const Flag& flag) {
    if (flag.Changed) visit(flag);
  });
}

bool FlagSet::HasAvailableFlags() const {
  // True when at least one flag is not hidden; an empty set gives false.
  return std::any_of(flags_.begin(), flags_.end(), [](const FlagPtr& flag) { return !flag->Hidden; });
}

namespace {

// The placeholder after the flag's name: a `quoted` word of the usage text
// (taken out of its quotes), else the kind's name in short.
std::pair<std::string, std::string> UnquoteUsage(const Flag& flag) {
  const std::string& usage = flag.Usage;
  if (const auto open = usage.find('`'); open != std::string::npos) {
    if (const auto close = usage.find('`', open + 1); close != std::string::npos) {
      std::string name = usage.substr(open + 1, close - open - 1);
      // The backticks are dropped from the text: for the usage "read from `file` now", the
      // placeholder is "file" and the text becomes "read from file now". Only the first pair
      // counts; an unmatched backtick falls through to the type name.
      return {name, usage.substr(0, open) + name + usage.substr(close + 1)};
    }
  }
  std::string name = flag.Value->Type();
  static const std::map<std::string, std::string, std::less<>> kShort{
      {"bool", ""},           {"float64", "float"},       {"int64", "int"},
      {"uint64", "uint"},     {"stringSlice", "strings"}, {"intSlice", "ints"},
      {"uintSlice", "uints"}, {"boolSlice", "bools"}};
  // Booleans map to an empty name, so no placeholder is printed for them; types missing from the
  // table keep their full name, such as "string".
  if (auto it = kShort.find(name); it != kShort.end()) name = it->second;
  return {name, usage};
}

// Continuation lines of a usage text start under its first line.
std::string IndentContinuation(std::string_view text, std::size_t indent) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    // Spaces follow every newline, including a trailing one.
    if (c == '\n') out.append(indent, ' ');
  }
  return out;
}

}  // namespace

std::string FlagSet::FlagUsages() const {
  struct Line {
    std::string head;
    std::string usage;
  };
  std::vector<Line> lines;
  std::size_t width = 0;
  // The first pass builds each line and finds the widest head; the loop below pads against that
  // width, so it must run after all heads are known.
  VisitAll([&](const Flag& flag) {
    if (flag.Hidden) return;
    Line line;
    // Flags without a shorthand get six spaces, the width of "  -x, ", so long names line up with
    // those that have one.
    line.head = flag.Shorthand.empty() ? "      --" + flag.Name : fmt::format("  -{}, --{}", flag.Shorthand, flag.Name);
    auto [placeholder, usage] = UnquoteUsage(flag);
    if (!placeholder.empty()) line.head += " " + placeholder;
    if (!flag.NoOptDefVal.empty()) {
      const std::string type = flag.Value->Type();
      if (type == "string") {
        line.head += fmt::format("[=\"{}\"]", flag.NoOptDefVal);
      } else if (type == "bool") {
        // A bool whose no-option value is the usual "true" shows no suffix; any other value shows,
        // for example, "[=false]".
        if (flag.NoOptDefVal != "true") line.head += fmt::format("[={}]", flag.NoOptDefVal);
      } else {
        line.head += fmt::format("[={}]", flag.NoOptDefVal);
      }
    }
    width = std::max(width, line.head.size() + 1);
    line.usage = std::move(usage);
    // The default is shown only when the value reports that the default text is not its zero;
    // string defaults are quoted.
    if (!flag.Value->IsZeroDefault(flag.DefValue)) {
      line.usage += flag.Value->Type() == "string" ? fmt::format(" (default {})", core::Quote(flag.DefValue))
                                                   : fmt::format(" (default {})", flag.DefValue);
    }
    lines.push_back(std::move(line));
  });
  std::string out;
  for (const Line& line : lines) {
    out += line.head;
    // Each head is padded to width plus two. For width 20 and a 15-character head, 7 spaces
    // follow, so the usage starts at column 22, the same indent that continuation lines get.
    out.append(width - line.head.size() + 2, ' ');
    out += IndentContinuation(line.usage, width + 2);
    out.push_back('\n');
  }
  return out;
}

}  // namespace velquarin::cli
