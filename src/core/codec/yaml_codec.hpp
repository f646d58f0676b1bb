/*
 * Builds YAML output from values and reads YAML nodes back into them, choosing a branch per type
 * at compile time. ToYaml turns a value into a YamlOut tree, with a type's MarshalYAML hook first,
 * and RecordToYaml writes fields in declaration order while honouring their omit marks. ReadYaml
 * walks a node into a value: a null node clears or keeps it, a node of the wrong shape is recorded
 * in the YamlIn and skipped, and only hard errors such as a hook's failure, a bad time or a
 * non-text generic key stop the run. A run needs one YamlIn passed to every ReadYaml call, and
 * Outcome is read once they are done.
 */
#pragma once
// The YAML half of the codec: records, standard values and the types' own
// hooks to YAML output, and YAML nodes back into them, with the reading rules
// of the platform's YAML reader (any scalar reads as a text, duplicate keys
// and type mismatches are reported together with their lines).
// Use the entry points of core/codec/codec.hpp.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/codec/messages.hpp"
#include "core/codec/types.hpp"
#include "core/codec/yaml_emit.hpp"
#include "core/codec/yaml_scalar.hpp"
#include "core/error.hpp"
#include "core/numbers.hpp"

namespace velquarin::codec {

// A YAML node as a generic value: mappings with text keys become objects,
// scalars keep the type the reader resolves (timestamps stay texts). A mapping
// key that is not a text cannot be carried and is an error.
core::Result<Json> YamlToJson(const YAML::Node& node);

}  // namespace velquarin::codec

namespace velquarin::codec::detail {

core::Status GenericToYaml(const Json& value, YamlOut& out);
void NodeToYaml(const YAML::Node& node, YamlOut& out);

// Declared ahead so that RecordToYaml can recurse into its field types.
template <class T>
core::Status ToYaml(const T& value, YamlOut& out);

// The shared status stops the writing of later fields once one fails, because ForEachField cannot
// break out of its loop. Constants are always written.
template <IsRecord T>
core::Status RecordToYaml(const T& record, YamlOut& out) {
  out = YamlOut::Mapping();
  core::Status status;
  ForEachField<T>([&](const auto& spec) {
    if (!status) return;
    if constexpr (std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
      out.entries.emplace_back(std::string(spec.key), YamlOut::Text(std::string(spec.text)));
    } else {
      const auto& value = record.*(spec.member);
      if (spec.omit == Omit::Empty && IsEmptyYaml(value)) return;
      if (spec.omit == Omit::Absent && IsAbsent(value)) return;
      YamlOut item;
      status = ToYaml(value, item);
      out.entries.emplace_back(std::string(spec.key), std::move(item));
    }
  });
  return status;
}

// The MarshalYAML hook wins over every other branch. Its result is taken as a Result<Json>, so a
// hook that returns plain Json fits as well. An absent optional writes null, and a variant writes
// the alternative it holds.
template <class T>
core::Status ToYaml(const T& value, YamlOut& out) {
  if constexpr (HasMarshalYAML<T>) {
    core::Result<Json> generic = MarshalYAML(value);
    if (!generic) return core::Fail(generic.error());
    return GenericToYaml(*generic, out);
  } else if constexpr (IsOptional<T>) {
    if (!value) {
      out = YamlOut::Null();
      return core::Ok();
    }
    return ToYaml(*value, out);
  } else if constexpr (std::same_as<T, Json>) {
    return GenericToYaml(value, out);
  } else if constexpr (std::same_as<T, YAML::Node>) {
    NodeToYaml(value, out);
  } else if constexpr (std::same_as<T, std::string> || std::same_as<T, std::string_view>) {
    out = YamlOut::Text(std::string(value));
  } else if constexpr (std::same_as<T, bool>) {
    out = YamlOut::Plain(value ? "true" : "false");
  } else if constexpr (IsInteger<T>) {
    out = YamlOut::Plain(std::to_string(value));
  } else if constexpr (std::is_enum_v<T>) {
    // An enum is written as its underlying integer, matching how ReadYaml reads it back.
    out = YamlOut::Plain(std::to_string(static_cast<std::underlying_type_t<T>>(value)));
  } else if constexpr (std::floating_point<T>) {
    out = YamlOut::Plain(core::FormatFloatYAML(static_cast<double>(value)));
  } else if constexpr (std::same_as<T, core::Time>) {
    out = YamlOut::Plain(value.FormatRFC3339Nano());
  } else if constexpr (IsList<T>) {
    out = YamlOut::Sequence();
    for (const auto& item : value) {
      out.items.emplace_back();
      if (auto status = ToYaml(item, out.items.back()); !status) return status;
    }
  } else if constexpr (IsStringMap<T>) {
    std::vector<const typename T::value_type*> entries;
    for (const auto& entry : value) entries.push_back(&entry);
    // Entries are sorted through pointers, so YamlKeyLess order replaces the map's own ordering
    // without copying the values.
    std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return YamlKeyLess(a->first, b->first); });
    out = YamlOut::Mapping();
    for (const auto* entry : entries) {
      out.entries.emplace_back(entry->first, YamlOut());
      if (auto status = ToYaml(entry->second, out.entries.back().second); !status) return status;
    }
  } else if constexpr (IsVariant<T>) {
    return std::visit([&](const auto& alternative) { return ToYaml(alternative, out); }, value);
  } else if constexpr (IsRecord<T>) {
    return RecordToYaml(value, out);
  } else {
    // The condition depends on T, so the assertion fires only for a type that is actually
    // instantiated here.
    static_assert(sizeof(T) == 0, "no YAML encoding for this type");
  }
  return core::Ok();
}

// State of one decoding run: the type mismatches found so far, each with its line.
class YamlIn {
 public:
  // Leaves the values read out of type errors while it lives, when secret.
  class Secrecy {
   public:
    // Counts nested secret records, so values stay hidden until the outermost secret scope ends.
    // Copying is deleted so that one scope cannot lower the count twice.
    Secrecy(YamlIn& in, bool secret) : in_(in), secret_(secret) { in_.secret_depth_ += secret_ ? 1 : 0; }
    ~Secrecy() { in_.secret_depth_ -= secret_ ? 1 : 0; }
    Secrecy(const Secrecy&) = delete;
    Secrecy& operator=(const Secrecy&) = delete;

   private:
    YamlIn& in_;
    bool secret_;
  };

  void Mismatch(const YAML::Node& node, std::string_view type);
  // Reports keys that occur twice in a mapping; true when there were none.
  bool CheckUniqueKeys(const YAML::Node& mapping);
  [[nodiscard]] core::Status Outcome() const;

 private:
  // Formatted messages, in the order the mismatches were found.
  std::vector<std::string> errors_;
  // The number of live secret Secrecy scopes. Mismatch hides values while it is above 0.
  int secret_depth_ = 0;
};

// Declared ahead for ReadYamlRecord. An empty type_name means the type's own name is used.
template <class T>
core::Status ReadYaml(YamlIn& in, const YAML::Node& node, T& out, std::string_view type_name = {});

// Only the value a field names directly gets its .As name: list elements and map values are read
// with an empty name.
template <class T>
std::string YamlNameFor(std::string_view override_name) {
  return override_name.empty() ? TypeName<T>() : std::string(override_name);
}

// Always returns Ok and leaves out unchanged on a mismatch. A float target takes ints and floats.
// An integer target takes ints within range, and finite floats in [min, max), truncated toward
// zero, so 3.7 gives 3. The upper bound is strict because max converts to a double that may round
// above it: for int64 it becomes 2^63, which the cast could not hold.
template <class T>
core::Status ReadYamlNumber(YamlIn& in, const YAML::Node& node, T& out, std::string_view type_name) {
  const YamlScalar s = node.IsScalar() ? ResolveNode(node) : YamlScalar{};
  bool ok = false;
  if constexpr (std::floating_point<T>) {
    if (s.tag == YamlTag::Int) {
      out = s.is_unsigned ? static_cast<T>(s.unsigned_integer) : static_cast<T>(s.integer);
      ok = true;
    } else if (s.tag == YamlTag::Float) {
      out = static_cast<T>(s.real);
      ok = true;
    }
  } else {
    if (s.tag == YamlTag::Int && s.is_unsigned && std::in_range<T>(s.unsigned_integer)) {
      out = static_cast<T>(s.unsigned_integer);
      ok = true;
    } else if (s.tag == YamlTag::Int && !s.is_unsigned && std::in_range<T>(s.integer)) {
      out = static_cast<T>(s.integer);
      ok = true;
    } else if (s.tag == YamlTag::Float && std::isfinite(s.real) &&
               s.real >= static_cast<double>(std::numeric_limits<T>::min()) &&
               s.real < static_cast<double>(std::numeric_limits<T>::max())) {
      out = static_cast<T>(s.real);
      ok = true;
    }
  }
  if (!ok) in.Mismatch(node, YamlNameFor<T>(type_name));
  return core::Ok();
}

bool YamlOldBool(std::string_view text, bool& value);
core::Status ReadYamlTime(YamlIn& in, const YAML::Node& node, core::Time& out);

// Only optionals, containers, generic values and nodes are reset by null. Records, strings,
// numbers and times keep what they held.
template <class T>
void ClearOnNull(T& out) {
  if constexpr (IsOptional<T>) {
    out = T{};
  } else if constexpr (IsContainer<T>) {
    out = T{};
  } else if constexpr (std::same_as<T, Json>) {
    out = nullptr;
  } else if constexpr (std::same_as<T, YAML::Node>) {
    out = YAML::Node();
  }
}

// Duplicate keys are reported but each occurrence is still read, so a later value lands over an
// earlier one. Non-scalar keys and keys that no field names are skipped silently. Each key is
// compared with every field, so a key shared by two fields fills both.
template <IsRecord T>
core::Status ReadYamlRecord(YamlIn& in, const YAML::Node& node, T& out) {
  in.CheckUniqueKeys(node);
  for (const auto& entry : node) {
    // yaml-cpp's iterator hands out temporaries: keep copies of the nodes.
    const YAML::Node key_node = entry.first, value = entry.second;
    if (!key_node.IsScalar()) continue;
    const std::string key = key_node.Scalar();
    core::Status status;
    ForEachField<T>([&](const auto& spec) {
      if constexpr (!std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
        if (status && spec.key == key) status = ReadYaml(in, value, out.*(spec.member), spec.type_name);
      }
    });
    if (!status) return status;
  }
  return core::Ok();
}

template <class T>
core::Status ReadYaml(YamlIn& in, const YAML::Node& node, T& out, std::string_view type_name) {
  // Null is handled before any hook, so UnmarshalYAML never sees a null node.
  if (IsNullNode(node)) {
    ClearOnNull(out);
    return core::Ok();
  }
  // The order of branches sets precedence: a YAML hook beats an optional, which beats a text hook.
  // An optional is engaged before its value is read, so it holds a value even when that read only
  // records a mismatch.
  if constexpr (HasUnmarshalYAML<T>) {
    return UnmarshalYAML(out, node);
  } else if constexpr (IsOptional<T>) {
    return ReadYaml(in, node, Engage(out), type_name);
  } else if constexpr (HasUnmarshalText<T>) {
    if (node.IsScalar()) {
      UnmarshalText(out, node.Scalar());
    } else {
      in.Mismatch(node, YamlNameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (std::same_as<T, Json>) {
    auto generic = YamlToJson(node);
    if (!generic) return core::Fail(generic.error());
    out = std::move(*generic);
    return core::Ok();
  } else if constexpr (std::same_as<T, YAML::Node>) {
    // A copy of its own: the document's nodes go with the document.
    out = YAML::Clone(node);
    return core::Ok();
  } else if constexpr (std::same_as<T, std::string>) {
    if (node.IsScalar()) {
      // Any scalar reads as its text, whatever tag it resolves to: 42 and true become "42" and
      // "true".
      out = node.Scalar();
    } else {
      in.Mismatch(node, YamlNameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (std::same_as<T, bool>) {
    const YamlScalar s = node.IsScalar() ? ResolveNode(node) : YamlScalar{};
    if (s.tag == YamlTag::Bool) {
      out = s.boolean;
    } else if (!node.IsScalar() || !YamlOldBool(s.text, out)) {
      in.Mismatch(node, YamlNameFor<T>(type_name));
    }
    return core::Ok();
  } else if constexpr (IsInteger<T> || std::floating_point<T>) {
    return ReadYamlNumber(in, node, out, type_name);
  } else if constexpr (std::is_enum_v<T>) {
    // raw starts from the current value, so a mismatch leaves the enum as it was after the cast
    // back.
    std::underlying_type_t<T> raw = static_cast<std::underlying_type_t<T>>(out);
    const std::string name = YamlNameFor<T>(type_name);
    auto status = ReadYamlNumber(in, node, raw, name);
    out = static_cast<T>(raw);
    return status;
  } else if constexpr (std::same_as<T, core::Time>) {
    return ReadYamlTime(in, node, out);
  } else if constexpr (IsList<T>) {
    if (!node.IsSequence()) {
      in.Mismatch(node, YamlNameFor<T>(type_name));
      return core::Ok();
    }
    // The list is built fresh and replaces out only when no element fails hard. Elements that
    // merely mismatch keep their defaults, and on a hard failure out is untouched.
    T fresh(node.size());
    for (std::size_t i = 0; i < node.size(); ++i) {
      if (auto status = ReadYaml(in, node[i], fresh[i]); !status) return status;
    }
    if constexpr (HasPresence<T>) fresh.MarkPresent();
    out = std::move(fresh);
    return core::Ok();
  } else if constexpr (IsStringMap<T>) {
    if (!node.IsMap()) {
      in.Mismatch(node, YamlNameFor<T>(type_name));
      return core::Ok();
    }
    in.CheckUniqueKeys(node);
    // Marked present before any entry is read, so {} gives a present, empty map. Unlike lists,
    // entries are merged into what out already holds.
    if constexpr (HasPresence<T>) out.MarkPresent();
    // Entries are added to what the map holds; an entry of the same key is replaced.
    for (const auto& entry : node) {
      const YAML::Node key = entry.first, value = entry.second;
      // A null key reads as a null text does: the empty text.
      const bool null_key = !key.IsScalar() && IsNullNode(key);
      if (!key.IsScalar() && !null_key) {
        in.Mismatch(key, "string");
        continue;
      }
      // Each value is read into a fresh default, so an existing entry is replaced rather than
      // merged into.
      typename T::mapped_type fresh{};
      if (auto status = ReadYaml(in, value, fresh); !status) return status;
      out.insert_or_assign(null_key ? std::string() : key.Scalar(), std::move(fresh));
    }
    return core::Ok();
  } else if constexpr (IsRecord<T>) {
    // Created before the shape check, so a non-mapping given for a secret record also has its
    // value hidden.
    const YamlIn::Secrecy secrecy(in, IsSecret<T>);
    if (!node.IsMap()) {
      in.Mismatch(node, YamlNameFor<T>(type_name));
      return core::Ok();
    }
    return ReadYamlRecord(in, node, out);
  } else {
    static_assert(sizeof(T) == 0, "no YAML decoding for this type");
  }
}

}  // namespace velquarin::codec::detail
