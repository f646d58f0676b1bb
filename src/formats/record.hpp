#pragma once
// AnyRecord: a record of any kind, handed to an output format. It refers to
// the caller's value for the length of one call, offers the value back to a
// format that knows its type (As), and encodes it to JSON or YAML for the
// formats that take every record alike.

#include <concepts>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "core/codec/codec.hpp"
#include "core/error.hpp"

namespace velquarin::formats {

class AnyRecord {
 public:
  // Implicit, so that any record can be passed where an AnyRecord is taken.
  template <class T>
  requires(!std::same_as<std::remove_cvref_t<T>, AnyRecord>)
      AnyRecord(const T& value)  // NOLINT(google-explicit-constructor)
      : value_(&value), type_(&typeid(T)), json_(&EncodeJsonOf<T>), yaml_(&EncodeYamlOf<T>) {}

  // The record when it is exactly a T, else nullptr.
  template <class T>
  [[nodiscard]] const T* As() const {
    return *type_ == typeid(T) ? static_cast<const T*>(value_) : nullptr;
  }

  // Appends the JSON document, without a trailing newline, to `text`.
  [[nodiscard]] core::Status EncodeJsonTo(std::string& text, codec::JsonOptions options) const {
    return json_(text, value_, options);
  }
  // One document ending in a newline, without "---".
  [[nodiscard]] core::Result<std::string> EncodeYaml() const { return yaml_(value_); }

 private:
  template <class T>
  static core::Status EncodeJsonOf(std::string& text, const void* value, codec::JsonOptions options) {
    return codec::EncodeJsonTo(text, *static_cast<const T*>(value), options);
  }
  template <class T>
  static core::Result<std::string> EncodeYamlOf(const void* value) {
    return codec::EncodeYaml(*static_cast<const T*>(value));
  }

  const void* value_;
  const std::type_info* type_;
  core::Status (*json_)(std::string&, const void*, codec::JsonOptions);
  core::Result<std::string> (*yaml_)(const void*);
};

}  // namespace velquarin::formats
