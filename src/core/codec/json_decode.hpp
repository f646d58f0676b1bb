#pragma once
// The JSON decoder of the codec: reads a record's declared fields, the
// standard kinds of values and the types' own hooks from simdjson or from a
// parsed value. Use the entry points of core/codec/codec.hpp.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/codec/json_source.hpp"
#include "core/codec/messages.hpp"
#include "core/codec/types.hpp"
#include "core/error.hpp"

namespace velquarin::codec {

// The cause of the error that a null item of a list of records (or of maps)
// gives: the list has no record to put there, and inventing an empty one
// would hand on values nobody sent. A list whose null items are to be kept
// holds optional records, which take a null as an absent entry.
struct NullListItem {};

}  // namespace velquarin::codec

namespace velquarin::codec::detail {

// State of one decoding run: where in the document it is, for error texts, and
// the first type mismatch, which does not stop the run.
class JsonIn {
 public:
  void Mismatch(std::string value, std::string_view type);
  template <class Source>
  void Mismatch(const Source& value, std::string_view type) {
    Mismatch(std::string(value.describe()), type);
  }

  // While it lives, the run is inside the record field `key` of the record
  // type named `record_name`.
  class Scope {
   public:
    // Inlined: a scope is entered for every field read.
    [[gnu::always_inline]] Scope(JsonIn& in, std::string_view record_name, std::string_view key) : in_(in) {
      in.Push({record_name.data(), record_name.size(), key.data(), key.size()});
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    [[gnu::always_inline]] ~Scope() { in_.Pop(); }

   private:
    JsonIn& in_;
  };

  [[nodiscard]] core::Status Outcome() const;

  // A text read directly held something a parsed value reads differently (a
  // key twice in one object): the outcome does not count, the parsed value does.
  void Repeated() { repeated_ = true; }
  [[nodiscard]] bool repeated() const { return repeated_; }

 private:
  // Plain pointers and sizes, so that the fixed part below needs no
  // initialising: every run makes a JsonIn, many runs read small values.
  struct Level {
    const char* record;
    std::size_t record_size;
    const char* key;
    std::size_t key_size;
  };
  // The fields entered, outermost first: records rarely nest deeper than the
  // fixed part holds, so entering a field allocates nothing.
  static constexpr std::size_t kFixedLevels = 16;
  [[gnu::always_inline]] void Push(Level level) {
    if (depth_ < kFixedLevels) {
      fixed_[depth_] = level;
    } else {
      deeper_.push_back(level);
    }
    ++depth_;
  }
  [[gnu::always_inline]] void Pop() {
    --depth_;
    if (depth_ >= kFixedLevels) deeper_.pop_back();
  }
  [[nodiscard]] const Level& At(std::size_t i) const {
    return i < kFixedLevels ? fixed_[i] : deeper_[i - kFixedLevels];
  }

  std::array<Level, kFixedLevels> fixed_;
  std::vector<Level> deeper_;
  std::size_t depth_ = 0;
  std::optional<core::Error> first_;
  bool repeated_ = false;
};

template <class T, class Source>
core::Status ReadJson(JsonIn& in, Source& node, T& out, std::string_view type_name = {});

}  // namespace velquarin::codec::detail

namespace velquarin::codec {

template <class T>
core::Status DecodeJsonInto(std::string_view text, T& out);

// The JSON value a type's own decoder reads (its UnmarshalJSON hook), where
// the document has it: into a record of the decoder's choice (Read), as text
// (Text), or both. The first of them reads the value in the document; a Read
// after that reads its text again. What neither takes is passed over. Made by
// the codec only.
class JsonValue {
 public:
  // `exact_numbers`: integer literals beyond the range of a double are valid
  // in the value's text (a type that keeps its numbers as text).
  JsonValue(detail::JsonIn& in, detail::NodeValue& node, bool /*exact_numbers*/) : in_(in), node_(&node) {}
  JsonValue(detail::JsonIn& in, detail::TextValue& text, bool exact_numbers)
      : in_(in), text_(&text), start_(text.start()), depth_(text.depth()), exact_numbers_(exact_numbers) {}
  JsonValue(detail::JsonIn& in, detail::TapeValue& tape, bool /*exact_numbers*/) : in_(in), tape_(&tape) {}
  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;

  // Reads the value into `out` as DecodeJsonInto reads a document: the first
  // type mismatch is the outcome, an error that stops the read is returned.
  template <class T>
  core::Status Read(T& out);
  // The value's text as the document has it; valid JSON.
  std::string_view Text();

 private:
  detail::JsonIn& in_;  // the read of the document around the value
  detail::NodeValue* node_ = nullptr;
  detail::TextValue* text_ = nullptr;
  detail::TapeValue* tape_ = nullptr;  // has no text: asking for it sends the run back to the text
  const char* start_ = nullptr;        // of the value in the document's text
  std::size_t depth_ = 0;              // of the reader at the value
  bool exact_numbers_ = false;
  bool read_ = false;
  std::string dumped_;  // the text of a parsed value
};

}  // namespace velquarin::codec

namespace velquarin::codec::detail {

template <class T>
std::string NameFor(std::string_view override_name) {
  return override_name.empty() ? TypeName<T>() : std::string(override_name);
}

// The keys a record reads, by field position; constants read none.
template <IsRecord T>
inline constexpr auto kReadKeys = [] {
  std::array<JsonFieldKey, kFieldCount<T>> keys{};
  std::size_t index = 0;
  ForEachField<T>([&](const auto& spec) {
    if constexpr (!std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) keys[index] = {spec.key, true};
    ++index;
  });
  for (const JsonFieldKey& key : keys) {
    // A key compared as it stands in a text must not hold what ends or escapes one there.
    if (key.key.find_first_of("\"\\") != std::string_view::npos) throw "a record's key holds '\"' or '\\'";
  }
  return keys;
}();

template <IsRecord T, class Source, std::size_t I>
core::Status ReadJsonFieldAt(JsonIn& in, Source& value, T& out) {
  const auto& spec = std::get<I>(kRecordOf<T>.fields);
  if constexpr (std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
    return core::Ok();
  } else {
    const JsonIn::Scope scope(in, kRecordOf<T>.name, spec.key);
    return ReadJson(in, value, out.*(spec.member), spec.type_name);
  }
}

template <IsRecord T, class Source, std::size_t... I>
constexpr auto JsonFieldReaders(std::index_sequence<I...>) {
  return std::array{&ReadJsonFieldAt<T, Source, I>...};
}

// Reads `value` into the field of T at position `index`.
template <IsRecord T, class Source>
core::Status ReadJsonField(JsonIn& in, int index, Source& value, T& out) {
  static constexpr auto kReaders = JsonFieldReaders<T, Source>(std::make_index_sequence<kFieldCount<T>>());
  return kReaders[static_cast<std::size_t>(index)](in, value, out);
}

// A number as the document could have written it.
std::string NumberText(const JsonNumber& number);

// Reads a number into `out`; one that T does not hold is a type error that
// names the number as the document wrote it.
template <class T, class Source>
core::Status ReadJsonNumber(JsonIn& in, Source& source, T& out, std::string_view type_name) {
  if (!source.is_number()) {
    if (!source.is_null()) in.Mismatch(source, NameFor<T>(type_name));
    return core::Ok();
  }
  const JsonNumber number = source.number();
  bool held = false;
  if constexpr (std::floating_point<T>) {
    const double v = JsonNumberAsDouble(number);
    if constexpr (requires { source.integer_zero_read_as_float(); }) {
      if (v == 0 && !std::holds_alternative<double>(number)) source.integer_zero_read_as_float();
    }
    held = !std::isinf(static_cast<T>(v));
    if (held) out = static_cast<T>(v);
  } else {
    std::visit(
        [&](auto v) {
          if constexpr (!std::same_as<decltype(v), double>) {
            held = std::in_range<T>(v);
            if (held) out = static_cast<T>(v);
          }
        },
        number);
  }
  if (!held) in.Mismatch(messages::NumberValue(source.number_literal()), NameFor<T>(type_name));
  return core::Ok();
}

// Reads the RFC 3339 text of a JSON string; null leaves the time as it is.
template <class Source>
core::Status ReadJsonTime(Source& node, core::Time& out) {
  if (node.is_null()) return core::Ok();
  if (!node.is_string()) return core::Fail(std::string(messages::kTimeNotJsonString));
  auto parsed = core::Time::ParseRFC3339(node.get_string_view());
  if (!parsed) return core::Fail(parsed.error());
  out = *parsed;
  return core::Ok();
}

template <class T, class Source>
core::Status ReadJson(JsonIn& in, Source& node, T& out, std::string_view type_name) {
  if constexpr (HasUnmarshalJSON<T>) {
    JsonValue value(in, node, KeepsExactNumbers<T>);
    return UnmarshalJSON(out, value);
  } else if constexpr (std::same_as<T, RawJson>) {
    out = RawJson(std::string(node.text()));
    return core::Ok();
  } else if constexpr (IsOptional<T>) {
    if (node.is_null()) {
      out = T{};
      return core::Ok();
    }
    return ReadJson(in, node, Engage(out), type_name);
  } else if constexpr (HasUnmarshalText<T>) {
    if (node.is_string()) {
      UnmarshalText(out, node.get_string_view());
    } else if (!node.is_null()) {
      in.Mismatch(node, NameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (std::same_as<T, Json>) {
    return node.with_json([&](const Json& value) {
      out = value;
      return core::Ok();
    });
  } else if constexpr (std::same_as<T, std::string>) {
    if (node.is_string()) {
      node.read_string(out);
    } else if (!node.is_null()) {
      in.Mismatch(node, NameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (std::same_as<T, bool>) {
    if (node.is_boolean()) {
      out = node.get_bool();
    } else if (!node.is_null()) {
      in.Mismatch(node, NameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (IsInteger<T> || std::floating_point<T>) {
    return ReadJsonNumber(in, node, out, type_name);
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw = static_cast<std::underlying_type_t<T>>(out);
    const std::string name = NameFor<T>(type_name);
    auto status = ReadJsonNumber(in, node, raw, name);
    out = static_cast<T>(raw);
    return status;
  } else if constexpr (std::same_as<T, core::Time>) {
    return ReadJsonTime(node, out);
  } else if constexpr (IsList<T>) {
    if (node.is_null()) {
      out = T{};
      return core::Ok();
    }
    if (!node.is_array()) {
      in.Mismatch(node, NameFor<T>(type_name));
      return core::Ok();
    }
    T fresh;
    // A source that knows the count makes room for the items at once: a
    // list of records grown an item at a time moves them each time it grows.
    if constexpr (requires { node.size_hint(); }) fresh.reserve(node.size_hint());
    if (auto status = node.for_each_element([&](Source& element) -> core::Status {
          using Item = typename T::value_type;
          if constexpr (!HasUnmarshalJSON<Item> && (IsRecord<Item> || IsStringMap<Item>)) {
            if (element.is_null()) {
              return core::Fail(core::Error::Of(NullListItem{}, messages::JsonNullListItem(NameFor<T>(type_name))));
            }
          }
          // Lists of one to four records are common; growing from one would move them twice.
          if (fresh.capacity() == 0) fresh.reserve(4);
          fresh.emplace_back();
          return ReadJson(in, element, fresh.back());
        });
        !status) {
      return status;
    }
    if constexpr (HasPresence<T>) fresh.MarkPresent();
    out = std::move(fresh);
    return core::Ok();
  } else if constexpr (IsStringMap<T>) {
    if (node.is_null()) {
      out = T{};
      return core::Ok();
    }
    if (!node.is_object()) {
      in.Mismatch(node, NameFor<T>(type_name));
      return core::Ok();
    }
    if constexpr (HasPresence<T>) out.MarkPresent();
    // Entries are added to what the map holds; an entry of the same key is replaced.
    return node.for_each_member([&](std::string_view key, Source& item) -> core::Status {
      typename T::mapped_type fresh{};
      if (auto status = ReadJson(in, item, fresh); !status) return status;
      const bool added = out.insert_or_assign(std::string(key), std::move(fresh)).second;
      // A key met twice (or one the map held before) is left to the parsed value.
      if (Source::kMayRepeatKeys && !added) in.Repeated();
      return core::Ok();
    });
  } else if constexpr (IsRecord<T>) {
    if (node.is_null()) return core::Ok();
    if (!node.is_object()) {
      in.Mismatch(node, NameFor<T>(type_name));
      return core::Ok();
    }
    [[maybe_unused]] std::uint64_t seen = 0;
    return node.for_each_field(kReadKeys<T>, [&](int match, Source& item) -> core::Status {
      if constexpr (Source::kMayRepeatKeys) {
        // A field named twice (also in two spellings) is left to the parsed value.
        const std::uint64_t bit = std::uint64_t{1} << (match % 64);
        if ((seen & bit) != 0) in.Repeated();
        seen |= bit;
      }
      return ReadJsonField(in, match, item, out);
    });
  } else {
    static_assert(sizeof(T) == 0, "no JSON decoding for this type");
  }
}

}  // namespace velquarin::codec::detail

namespace velquarin::codec {

template <class T>
core::Status JsonValue::Read(T& out) {
  if (read_) return DecodeJsonInto(Text(), out);
  read_ = true;
  detail::JsonIn in;
  core::Status status = text_ != nullptr   ? detail::ReadJson(in, *text_, out)
                        : tape_ != nullptr ? detail::ReadJson(in, *tape_, out)
                                           : detail::ReadJson(in, *node_, out);
  if (text_ != nullptr) {
    // A read that stopped inside the value leaves the rest of it, whose text
    // a Read after this one reads.
    if (!status) text_->leave_to(depth_);
    text_->SkipUntaken();
  }
  // A key given twice is left to the parsed value, for the whole document.
  if (in.repeated()) in_.Repeated();
  if (!status) return status;
  return in.Outcome();
}

inline std::string_view JsonValue::Text() {
  if (tape_ != nullptr) return tape_->text();
  if (node_ != nullptr) {
    if (dumped_.empty()) dumped_ = node_->text();
    read_ = true;
    return dumped_;
  }
  if (!read_) {
    read_ = true;
    return text_->text(exact_numbers_);
  }
  return text_->text_since(start_);
}

}  // namespace velquarin::codec
