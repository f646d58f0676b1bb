#pragma once
// How a record declares its wire form, once, next to its fields:
//
//   struct RuntimeError {
//     std::string Message;
//     core::Time Timestamp;
//     static constexpr auto Codec() {
//       return codec::Record("v1alpha2.RuntimeError",
//                            codec::Field("message", &RuntimeError::Message),
//                            codec::Field("timestamp", &RuntimeError::Timestamp));
//     }
//   };
//
// Fields are written in the order given. The first argument names the type in
// decode errors ("package.Type"). A field is always written unless marked:
//   .OmitEmpty()   left out when empty: "", 0, false, an empty list or map, an
//                  absent optional (or one holding an empty list or map), a null
//                  generic value. Times and nested records are never empty in
//                  JSON; in YAML a zero time or a record whose fields are all
//                  empty is.
//   .OmitAbsent()  left out only when an optional is absent (a present empty
//                  list is still written, as []).
//   .As("schema.Type")  the type name that decode errors give for this field.
// Constant("kind", "physical") writes a fixed text and is ignored when reading.
// Lists and maps of records are codec::List / codec::Map (containers.hpp),
// which tell an absent list or map from an empty one.
// A member named like its type needs the qualified type name:
//   std::optional<schema::SchemaV2> SchemaV2;

#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/codec/containers.hpp"

namespace velquarin::codec {

enum class Omit { Never, Empty, Absent };

template <class Owner, class Member>
struct FieldSpec {
  using owner_type = Owner;
  using member_type = Member;

  std::string_view key;
  Member Owner::*member;
  Omit omit = Omit::Never;
  std::string_view type_name = {};

  [[nodiscard]] constexpr FieldSpec OmitEmpty() const {
    FieldSpec f = *this;
    f.omit = Omit::Empty;
    return f;
  }
  [[nodiscard]] constexpr FieldSpec OmitAbsent() const {
    FieldSpec f = *this;
    f.omit = Omit::Absent;
    return f;
  }
  [[nodiscard]] constexpr FieldSpec As(std::string_view name) const {
    FieldSpec f = *this;
    f.type_name = name;
    return f;
  }
};

struct ConstantSpec {
  std::string_view key;
  std::string_view text;
};

template <class... Specs>
struct RecordSpec {
  std::string_view name;
  std::tuple<Specs...> fields;
};

template <class T>
inline constexpr bool kIsPlainContainer = false;
template <class... Args>
inline constexpr bool kIsPlainContainer<std::vector<Args...>> = true;
template <class... Args>
inline constexpr bool kIsPlainContainer<std::map<Args...>> = true;

template <class Owner, class Member>
constexpr FieldSpec<Owner, Member> Field(std::string_view key, Member Owner::*member) {
  static_assert(!kIsPlainContainer<Member>, "a record's list or map is a codec::List or codec::Map");
  return {key, member};
}

constexpr ConstantSpec Constant(std::string_view key, std::string_view text) { return {key, text}; }

template <class... Specs>
constexpr RecordSpec<Specs...> Record(std::string_view name, Specs... specs) {
  return {name, std::tuple<Specs...>(specs...)};
}

template <class T>
concept IsRecord = requires {
  T::Codec();
};

template <IsRecord T>
inline constexpr auto kRecordOf = T::Codec();

template <IsRecord T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(kRecordOf<T>.fields)>;

// Calls fn(spec) for every field and constant of T, in declaration order.
template <IsRecord T, class Fn>
constexpr void ForEachField(Fn&& fn) {
  std::apply([&](const auto&... spec) { (fn(spec), ...); }, kRecordOf<T>.fields);
}

}  // namespace velquarin::codec
