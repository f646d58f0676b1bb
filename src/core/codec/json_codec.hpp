/*
 * Picks at compile time, for each C++ type, how WriteJson appends it to a JsonOut and how ReadJson
 * fills it from a parsed Json node; records go through their declared field specs in both
 * directions. Writing stops at the first failing status. Reading records type mismatches in JsonIn
 * and carries on, and returns an error status only when a type's own hook or a time read fails. A
 * JsonIn::Scope must stay alive while its field is read, because its destructor pops the key path
 * and restores the record name.
 */
#pragma once
// The JSON half of the codec: one encoder and one decoder that walk a record's
// declared fields, the standard kinds of values and the types' own hooks.
// Use the entry points of core/codec/codec.hpp.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/codec/json_text.hpp"
#include "core/codec/messages.hpp"
#include "core/codec/types.hpp"
#include "core/error.hpp"

namespace velquarin::codec::detail {

// Output of one encoding run.
struct JsonOut {
  std::string text;
  // Controls whether '<', '>' and '&' in texts are escaped; it is passed to every string and
  // foreign text that is written.
  bool escape_html = true;

  void String(std::string_view s) { AppendJsonString(text, s, escape_html); }
  core::Status Float(double x);
  core::Status Time(const core::Time& t);
  core::Status Generic(const Json& value);
};

template <class T>
core::Status WriteJson(JsonOut& out, const T& value);

// Writes a record as an object with its keys in field declaration order. After a field fails, the
// remaining specs are skipped but the closing brace is still appended, and the failing status is
// returned.
template <IsRecord T>
core::Status WriteJsonFields(JsonOut& out, const T& record) {
  core::Status status;
  bool first = true;
  out.text += '{';
  const auto key = [&](std::string_view k) {
    if (!first) out.text += ',';
    first = false;
    out.String(k);
    out.text += ':';
  };
  ForEachField<T>([&](const auto& spec) {
    if (!status) return;
    if constexpr (std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
      key(spec.key);
      out.String(spec.text);
    } else {
      const auto& value = record.*(spec.member);
      // Omit::Empty tests IsEmptyJson and Omit::Absent tests IsAbsent; a field left out by either
      // gets no key at all.
      if (spec.omit == Omit::Empty && IsEmptyJson(value)) return;
      if (spec.omit == Omit::Absent && IsAbsent(value)) return;
      key(spec.key);
      status = WriteJson(out, value);
    }
  });
  out.text += '}';
  return status;
}

template <class T>
core::Status WriteJson(JsonOut& out, const T& value) {
  // The text from a type's own MarshalJSON is compacted, and HTML-escaped when that is on, before
  // it is appended; either failure is wrapped in a marshaler error that names the type.
  if constexpr (HasMarshalJSON<T>) {
    core::Result<std::string> text = MarshalJSON(value);
    if (!text) return core::Fail(messages::JsonMarshalerError(TypeName<T>(), text.error().message()));
    if (auto status = AppendCompactJson(out.text, *text, out.escape_html); !status) {
      return core::Fail(messages::JsonMarshalerError(TypeName<T>(), status.error().message()));
    }
    return core::Ok();
  } else if constexpr (IsOptional<T>) {
    if (!value) {
      out.text += "null";
      return core::Ok();
    }
    // An engaged optional that holds an empty container writes [] or {}, while a bare empty
    // container below writes null, so only the optional form tells a present-empty value from an
    // absent one.
    if constexpr (IsContainer<PointeeOf<T>>) {
      // Present but empty: unlike an absent one, not null.
      if (value->empty()) {
        out.text += IsList<PointeeOf<T>> ? "[]" : "{}";
        return core::Ok();
      }
    }
    return WriteJson(out, *value);
  } else if constexpr (std::same_as<T, Json>) {
    return out.Generic(value);
  } else if constexpr (std::same_as<T, std::string> || std::same_as<T, std::string_view>) {
    out.String(value);
    return core::Ok();
  } else if constexpr (std::same_as<T, bool>) {
    out.text += value ? "true" : "false";
    return core::Ok();
  } else if constexpr (IsInteger<T>) {
    out.text += std::to_string(value);
    return core::Ok();
  } else if constexpr (std::floating_point<T>) {
    return out.Float(static_cast<double>(value));
  } else if constexpr (std::same_as<T, core::Time>) {
    return out.Time(value);
  } else if constexpr (IsList<T> || IsStringMap<T>) {
    // An empty list or map is written as null, the same as an absent one.
    if (value.empty()) {
      out.text += "null";
      return core::Ok();
    }
    out.text += IsList<T> ? '[' : '{';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out.text += ',';
      first = false;
      if constexpr (IsList<T>) {
        if (auto status = WriteJson(out, item); !status) return status;
      } else {
        out.String(item.first);
        out.text += ':';
        if (auto status = WriteJson(out, item.second); !status) return status;
      }
    }
    out.text += IsList<T> ? ']' : '}';
    return core::Ok();
  } else if constexpr (IsVariant<T>) {
    // A variant writes only the alternative it holds, with nothing to mark which one it was.
    return std::visit([&](const auto& alternative) { return WriteJson(out, alternative); }, value);
  } else if constexpr (IsRecord<T>) {
    return WriteJsonFields(out, value);
  } else if constexpr (std::is_enum_v<T>) {
    out.text += std::to_string(static_cast<std::underlying_type_t<T>>(value));
    return core::Ok();
  } else {
    static_assert(sizeof(T) == 0, "no JSON encoding for this type");
  }
}

// State of one decoding run: where in the document it is, for error texts, and
// the first type mismatch, which does not stop the run.
class JsonIn {
 public:
  // "string", "number", "bool", "array", "object" or "null".
  static std::string Describe(const Json& node);

  void Mismatch(std::string value, std::string_view type);
  void Mismatch(const Json& node, std::string_view type) { Mismatch(Describe(node), type); }

  // Enters the record field `key` of the record type named `record_name`.
  struct Scope {
    JsonIn& in;
    std::string_view saved_struct;
    ~Scope() {
      in.path_.pop_back();
      in.struct_ = saved_struct;
    }
  };
  [[nodiscard]] Scope Enter(std::string_view record_name, std::string_view key);

  [[nodiscard]] core::Status Outcome() const;

 private:
  std::vector<std::string_view> path_;
  std::string_view struct_;
  std::optional<core::Error> first_;
};

template <class T>
core::Status ReadJson(JsonIn& in, const Json& node, T& out, std::string_view type_name = {});

template <class T>
std::string NameFor(std::string_view override_name) {
  return override_name.empty() ? TypeName<T>() : std::string(override_name);
}

bool EqualFoldAscii(std::string_view a, std::string_view b);

template <IsRecord T>
core::Status ReadJsonMember(JsonIn& in, std::string_view key, const Json& value, T& out) {
  // Matching runs twice, exact first and then ignoring ASCII case, so an exact key wins over a
  // case-folded one. In each pass the first field in declaration order that matches is taken. A
  // key that matches no field leaves match at -1 and is ignored.
  int match = -1;
  for (const bool fold : {false, true}) {
    int index = 0;
    ForEachField<T>([&](const auto& spec) {
      if constexpr (!std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
        if (match < 0 && (fold ? EqualFoldAscii(spec.key, key) : spec.key == key)) match = index;
      }
      // Constant specs still count, so an index names the same field in the matching pass and in
      // the reading pass.
      ++index;
    });
    if (match >= 0) break;
  }
  core::Status status;
  int index = 0;
  ForEachField<T>([&](const auto& spec) {
    if constexpr (!std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
      if (index == match) {
        // The scope stays open during the read, so a mismatch deep inside names this record and
        // key.
        auto scope = in.Enter(kRecordOf<T>.name, spec.key);
        status = ReadJson(in, value, out.*(spec.member), spec.type_name);
      }
    }
    ++index;
  });
  return status;
}

// A parsed number as the document could have written it.
std::string NumberText(const Json& node);

template <class T>
core::Status ReadJsonNumber(JsonIn& in, const Json& node, T& out, std::string_view type_name) {
  // Null leaves the target unchanged and is no error; any other value that is not a number is a
  // mismatch, which also leaves the target unchanged.
  if (!node.is_number()) {
    if (!node.is_null()) in.Mismatch(node, NameFor<T>(type_name));
    return core::Ok();
  }
  if constexpr (std::floating_point<T>) {
    const double v = node.get<double>();
    // A double too large for T becomes an infinity when narrowed, as 1e300 does into a float; that
    // is recorded as a mismatch instead of being stored.
    if (std::isinf(static_cast<T>(v))) {
      in.Mismatch("number " + NumberText(node), NameFor<T>(type_name));
    } else {
      out = static_cast<T>(v);
    }
  } else if (node.is_number_unsigned()) {
    const auto v = node.get<std::uint64_t>();
    // Integers out of range are refused, not wrapped: 300 read into a uint8_t records a mismatch
    // that names number 300.
    if (std::in_range<T>(v)) {
      out = static_cast<T>(v);
    } else {
      in.Mismatch("number " + std::to_string(v), NameFor<T>(type_name));
    }
  } else if (node.is_number_integer()) {
    const auto v = node.get<std::int64_t>();
    if (std::in_range<T>(v)) {
      out = static_cast<T>(v);
    } else {
      in.Mismatch("number " + std::to_string(v), NameFor<T>(type_name));
    }
  } else {
    // A floating number such as 1.5, read into an integer type, is a mismatch that quotes its
    // text.
    in.Mismatch("number " + NumberText(node), NameFor<T>(type_name));
  }
  return core::Ok();
}

core::Status ReadJsonTime(const Json& node, core::Time& out);

template <class T>
core::Status ReadJson(JsonIn& in, const Json& node, T& out, std::string_view type_name) {
  if constexpr (HasUnmarshalJSON<T>) {
    return UnmarshalJSON(out, node);
  } else if constexpr (IsOptional<T>) {
    if (node.is_null()) {
      // Null resets an optional to empty; any other value engages it and is read into the held
      // value.
      out = T{};
      return core::Ok();
    }
    return ReadJson(in, node, Engage(out), type_name);
  } else if constexpr (HasUnmarshalText<T>) {
    if (node.is_string()) {
      UnmarshalText(out, node.get_ref<const std::string&>());
    } else if (!node.is_null()) {
      in.Mismatch(node, NameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (std::same_as<T, Json>) {
    out = node;
    return core::Ok();
  } else if constexpr (std::same_as<T, std::string>) {
    if (node.is_string()) {
      out = node.get_ref<const std::string&>();
    } else if (!node.is_null()) {
      in.Mismatch(node, NameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (std::same_as<T, bool>) {
    if (node.is_boolean()) {
      out = node.get<bool>();
    } else if (!node.is_null()) {
      in.Mismatch(node, NameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (IsInteger<T> || std::floating_point<T>) {
    return ReadJsonNumber(in, node, out, type_name);
  } else if constexpr (std::is_enum_v<T>) {
    // The read through the underlying type starts from the current value, so a null or a mismatch
    // leaves the enum unchanged.
    std::underlying_type_t<T> raw = static_cast<std::underlying_type_t<T>>(out);
    const std::string name = NameFor<T>(type_name);
    auto status = ReadJsonNumber(in, node, raw, name);
    out = static_cast<T>(raw);
    return status;
  } else if constexpr (std::same_as<T, core::Time>) {
    return ReadJsonTime(node, out);
  } else if constexpr (IsList<T>) {
    // Null clears a list; a value that is not an array is a mismatch and keeps the old list.
    if (node.is_null()) {
      out.clear();
      return core::Ok();
    }
    if (!node.is_array()) {
      in.Mismatch(node, NameFor<T>(type_name));
      return core::Ok();
    }
    // Entries go into a fresh list that replaces the old one only after every entry has been read,
    // so a failing entry leaves `out` unchanged; reading [1,2] over a list of five gives a list of
    // two.
    T fresh(node.size());
    for (std::size_t i = 0; i < node.size(); ++i) {
      if (auto status = ReadJson(in, node[i], fresh[i]); !status) return status;
    }
    out = std::move(fresh);
    return core::Ok();
  } else if constexpr (IsStringMap<T>) {
    if (node.is_null()) {
      out.clear();
      return core::Ok();
    }
    if (!node.is_object()) {
      in.Mismatch(node, NameFor<T>(type_name));
      return core::Ok();
    }
    // Entries are added to what the map holds; an entry of the same key is replaced.
    for (const auto& [key, item] : node.items()) {
      // Each entry is read into a default value, not merged into the entry that already has that
      // key.
      typename T::mapped_type fresh{};
      if (auto status = ReadJson(in, item, fresh); !status) return status;
      out.insert_or_assign(key, std::move(fresh));
    }
    return core::Ok();
  } else if constexpr (IsRecord<T>) {
    if (node.is_null()) return core::Ok();
    if (!node.is_object()) {
      in.Mismatch(node, NameFor<T>(type_name));
      return core::Ok();
    }
    // Members are read in document order, so a field named twice is read twice, the later read on
    // top of the earlier; fields the document does not mention keep their values.
    for (const auto& [key, item] : node.items()) {
      if (auto status = ReadJsonMember(in, key, item, out); !status) return status;
    }
    return core::Ok();
  } else {
    static_assert(sizeof(T) == 0, "no JSON decoding for this type");
  }
}

}  // namespace velquarin::codec::detail
