#pragma once
// The kinds of values the codec knows, the hooks through which a type encodes
// itself, and the type names that decode errors use.
//
// A type that encodes itself declares any of these next to it (found by
// argument-dependent lookup); each one replaces the codec's own handling:
//   std::string or core::Result<std::string> MarshalJSON(const T&)
//       its JSON text; kept as produced, only made compact (and HTML-escaped
//       when the enclosing encoder escapes)
//   std::string_view MarshalText(const T&)
//       a text it is written as, as a JSON string (a name, where a
//       marshalled JSON text would only be built to be checked again)
//   core::Status UnmarshalJSON(T&, codec::JsonValue&)
//       reads a JSON value (null included): into a record of its choice
//       (JsonValue::Read), or as its text (JsonValue::Text), or both
//   codec::Json or core::Result<codec::Json> MarshalYAML(const T&)
//       the generic value the YAML writer emits for it
//   core::Status UnmarshalYAML(T&, const YAML::Node&)
//       reads a YAML node (never a null one: null leaves the value as it is)
//   void UnmarshalText(T&, std::string_view)
//       reads a text: a JSON string or any YAML scalar; JSON null leaves the
//       value, other JSON values are type errors
//   static constexpr bool kJsonEscapesHtml = true (a record's member)
//       its texts are HTML-escaped in JSON even where the enclosing encoder
//       does not escape
//   static constexpr bool kExactNumbers = true (a member of a type with
//   UnmarshalJSON)
//       the JSON text it reads keeps its numbers as they are: an integer
//       literal beyond the range of a double is valid in it
//   static constexpr bool kSecret = true (a record's member)
//       its values may be credentials: YAML type errors about it or anything
//       inside it never show the value read
//   std::string_view CodecTypeName(const T*)
//       the type's name in decode errors

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <yaml-cpp/yaml.h>
#include <nlohmann/json.hpp>

#include "core/codec/containers.hpp"
#include "core/codec/json_syntax.hpp"
#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "core/time.hpp"

namespace velquarin::codec {

// A generic JSON value; objects keep the order they were read in, and the
// writers put their keys in ascending order.
using Json = nlohmann::ordered_json;

// The JSON value a type's own decoder reads (core/codec/json_decode.hpp).
class JsonValue;

// A JSON value kept as text, to be decoded later (Go's json.RawMessage).
class RawJson {
 public:
  RawJson() = default;
  explicit RawJson(std::string text) : text_(std::move(text)) {}

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
};

template <class T, template <class...> class Template>
inline constexpr bool kIsInstance = false;
template <template <class...> class Template, class... Args>
inline constexpr bool kIsInstance<Template<Args...>, Template> = true;

template <class T>
concept IsOptional =
    kIsInstance<T, std::optional> || kIsInstance<T, std::shared_ptr> || kIsInstance<T, std::unique_ptr>;
// A list or map that tells absent from empty (core/codec/containers.hpp).
template <class T>
concept HasPresence = kIsInstance<T, Presence>;
template <class T>
struct ContainerOf {
  using type = T;
};
template <HasPresence T>
struct ContainerOf<T> {
  using type = typename T::container_type;
};
template <class T>
concept IsList = kIsInstance<typename ContainerOf<T>::type, std::vector> && !std::same_as<T, std::vector<char>>;
template <class T>
concept IsStringMap = kIsInstance<typename ContainerOf<T>::type, std::map> &&
    std::same_as<typename ContainerOf<T>::type::key_type, std::string>;
template <class T>
concept IsVariant = kIsInstance<T, std::variant>;
template <class T>
concept IsContainer = IsList<T> || IsStringMap<T>;
template <class T>
concept IsInteger = std::integral<T> && !std::same_as<T, bool>;
template <class T>
concept IsText = std::same_as<T, std::string>;

template <class T>
concept AlwaysEscapesHtml = requires {
  requires T::kJsonEscapesHtml;
};
template <class T>
concept KeepsExactNumbers = requires {
  requires T::kExactNumbers;
};
template <class T>
concept IsSecret = requires {
  requires T::kSecret;
};
template <class T>
concept HasMarshalJSON = requires(const T& v) {
  MarshalJSON(v);
};
template <class T>
concept HasMarshalText = requires(const T& v) {
  { MarshalText(v) } -> std::same_as<std::string_view>;
};
template <class T>
concept HasUnmarshalJSON = requires(T& v, JsonValue& j) {
  { UnmarshalJSON(v, j) } -> std::same_as<core::Status>;
};
template <class T>
concept HasMarshalYAML = requires(const T& v) {
  MarshalYAML(v);
};
template <class T>
concept HasUnmarshalYAML = requires(T& v, const YAML::Node& n) {
  { UnmarshalYAML(v, n) } -> std::same_as<core::Status>;
};
template <class T>
concept HasUnmarshalText = requires(T& v, std::string_view s) {
  UnmarshalText(v, s);
};
template <class T>
concept HasTypeName = requires(const T* p) {
  { CodecTypeName(p) } -> std::convertible_to<std::string_view>;
};

template <class T>
struct Pointee {
  using type = typename T::element_type;
};
template <class T>
struct Pointee<std::optional<T>> {
  using type = T;
};
template <IsOptional T>
using PointeeOf = typename Pointee<T>::type;

// Builds an absent optional's value in place and returns it.
template <IsOptional T>
PointeeOf<T>& Engage(T& v) {
  if (!v) {
    if constexpr (kIsInstance<T, std::optional>) {
      v.emplace();
    } else if constexpr (kIsInstance<T, std::shared_ptr>) {
      v = std::make_shared<PointeeOf<T>>();
    } else {
      v = std::make_unique<PointeeOf<T>>();
    }
  }
  return *v;
}

// The value's type as decode errors name it ("string", "[]schema.Type", ...).
template <class T>
std::string TypeName() {
  if constexpr (HasTypeName<T>) {
    return std::string(CodecTypeName(static_cast<const T*>(nullptr)));
  } else if constexpr (IsRecord<T>) {
    return std::string(kRecordOf<T>.name);
  } else if constexpr (std::same_as<T, std::string>) {
    return "string";
  } else if constexpr (std::same_as<T, bool>) {
    return "bool";
  } else if constexpr (std::floating_point<T>) {
    return sizeof(T) == 4 ? "float32" : "float64";
  } else if constexpr (std::same_as<T, int>) {
    return "int";
  } else if constexpr (std::same_as<T, unsigned>) {
    return "uint";
  } else if constexpr (IsInteger<T>) {
    return (std::is_signed_v<T> ? "int" : "uint") + std::to_string(8 * sizeof(T));
  } else if constexpr (std::same_as<T, core::Time>) {
    return "time.Time";
  } else if constexpr (std::same_as<T, Json> || IsVariant<T> || std::same_as<T, YAML::Node>) {
    return "interface {}";
  } else if constexpr (std::same_as<T, RawJson>) {
    return "json.RawMessage";
  } else if constexpr (IsOptional<T>) {
    return std::string("*").append(TypeName<PointeeOf<T>>());
  } else if constexpr (IsList<T>) {
    return std::string("[]").append(TypeName<typename T::value_type>());
  } else if constexpr (IsStringMap<T>) {
    return std::string("map[string]").append(TypeName<typename T::mapped_type>());
  } else if constexpr (std::is_enum_v<T>) {
    return "int";
  } else {
    return "value";
  }
}

// Left out of JSON under OmitEmpty.
template <class T>
bool IsEmptyJson(const T& v) {
  if constexpr (std::same_as<T, Json>) {
    return v.is_null();
  } else if constexpr (IsText<T> || IsContainer<T>) {
    return v.empty();
  } else if constexpr (std::same_as<T, bool>) {
    return !v;
  } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    return v == T{};
  } else if constexpr (IsOptional<T>) {
    if (!v) return true;
    if constexpr (IsContainer<PointeeOf<T>>) return v->empty();
    return false;
  } else {
    return false;  // times, records, variants
  }
}

// Left out of YAML under OmitEmpty.
template <class T>
bool IsEmptyYaml(const T& v) {
  if constexpr (std::same_as<T, core::Time>) {
    return v.IsZero();
  } else if constexpr (IsRecord<T> && !HasMarshalYAML<T>) {
    bool all = true;
    ForEachField<T>([&](const auto& spec) {
      if constexpr (!std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
        all = all && IsEmptyYaml(v.*(spec.member));
      }
    });
    return all;
  } else {
    return IsEmptyJson(v);
  }
}

template <class T>
bool IsAbsent(const T& v) {
  if constexpr (IsOptional<T>) {
    return !v;
  } else if constexpr (HasPresence<T>) {
    return !v.present();
  } else {
    return IsEmptyJson(v);
  }
}

}  // namespace velquarin::codec
