#pragma once
// The writer of the plain detail views: a title line, then one line per
// attribute with its label padded to a fixed column ("  %-24s %s"), "-" for an
// empty or absent value, indented sub-lists for lists, maps and schemas, and
// fixed blocks for states, runtime errors and metrics. A command's plain
// format wraps its writer (PlainPrinter{out}) and calls the operations in the
// order of its layout.
//
// Widths count Unicode code points and never cut a longer text. Control
// characters of the texts are written as visible escapes (util/terminal.hpp),
// so that text from the platform cannot drive the terminal. A failed write
// ends the run: the operations return nothing, the printer writes nothing
// more after it, and Status() gives the failure (cli::MustWrite) for the
// caller to return.
//
// Lists may hold their entries by value or through optionals and pointers; an
// absent entry prints no line, but the indexes still count it.

#include <concepts>
#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/codec/types.hpp"
#include "core/error.hpp"
#include "core/time.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/runtime_error.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"
#include "sdk/service/v1alpha2/states.hpp"
#include "util/pad.hpp"

namespace velquarin::formats::plain {

namespace detail {

// What v refers to, or nullptr when it is an absent optional or a null pointer.
template <class T>
const auto* Deref(const T& v) {
  if constexpr (std::is_pointer_v<T>) {
    return v;
  } else if constexpr (codec::IsOptional<T>) {
    return v ? &*v : nullptr;
  } else {
    return &v;
  }
}

}  // namespace detail

class PlainPrinter {
 public:
  explicit PlainPrinter(std::ostream& out) : w(out) {}

  std::ostream& w;

  // The first failed write, or success.
  [[nodiscard]] core::Status Status() const;

  // text padded to width code points, its control characters escaped first so
  // that columns stay aligned: for tables built with Printf.
  [[nodiscard]] static std::string Pad(std::string_view text, std::size_t width);
  // As Pad, for a cell of a list table: CR and LF escaped too, as \r and \n,
  // so that no text ends its row early.
  [[nodiscard]] static std::string Cell(std::string_view text, std::size_t width);

  // The formatted text ({fmt} syntax), in one write.
  template <class... Args>
  void Printf(fmt::format_string<Args...> format, Args&&... args) const {
    Write(fmt::format(format, std::forward<Args>(args)...));
  }

  // "%s\n"
  void Name(std::string_view title) const;
  // The label and "-".
  void None(std::string_view label) const;
  // The label and the text, "-" when it is empty.
  void String(std::string_view label, std::string_view text) const;
  // As String; "-" also when the text is absent.
  void StringPtr(std::string_view label, const std::optional<std::string>& text) const;
  void Bool(std::string_view label, bool value) const;

  template <class I>
  requires(std::integral<I> && !std::same_as<I, bool>) void Int(std::string_view label, I value) const {
    Printf("  {} {}\n", Pad(label, kLabelWidth), value);
  }
  // As Int; the label and "-" when absent.
  template <class I>
  void IntPtr(std::string_view label, const std::optional<I>& value) const {
    if (!value) return None(label);
    Int(label, *value);
  }

  // The label, then one line per item with its index; "-" for an empty list.
  void StringSlice(std::string_view label, const std::vector<std::string>& items) const;

  // The label, then one line per field with index, name and type; an empty
  // list gives the label alone. fields: a list of flat schema fields.
  template <class Fields>
  void Schema(std::string_view label, const Fields& fields) const {
    Title(label);
    std::size_t index = 0;
    for (const auto& entry : fields) {
      if (const auto* field = detail::Deref(entry)) IndexedLine(index, field->Name, field->Type);
      ++index;
    }
  }

  // The label, then one line per field by its kind; an empty list gives the
  // label alone. fields: a list of schema::FieldV2.
  template <class Fields>
  void SchemaV2Fields(std::string_view label, const Fields& fields) const {
    Title(label);
    std::size_t index = 0;
    for (const auto& entry : fields) {
      if (const auto* field = detail::Deref(entry)) FieldV2Line(index, *field);
      ++index;
    }
  }

  // The label, then one line per watermark with index, name and expression;
  // "-" for an empty or absent list.
  template <class Watermarks>
  void SchemaV2Watermarks(std::string_view label, const Watermarks& watermarks) const {
    const auto* list = detail::Deref(watermarks);
    if (list == nullptr || list->empty()) return None(label);
    Title(label);
    std::size_t index = 0;
    for (const auto& entry : *list) {
      if (const auto* watermark = detail::Deref(entry)) IndexedLine(index, watermark->Name, watermark->Expression);
      ++index;
    }
  }

  // The time with whole seconds in its own zone; "-" for the zero time.
  void Time(std::string_view label, const core::Time& time) const;

  // The label, then one line per entry in ascending key order; "-" when empty.
  void Properties(std::string_view label, const std::map<std::string, std::string>& properties) const;

  // The label, then per mapping its stream id and its external resource
  // specifier entries, mappings separated by an empty line; an empty list
  // gives the label alone. mappings: a list of records with StreamID and
  // ExternalResourceSpecifier (a map of texts).
  template <class Mappings>
  void StreamMappings(std::string_view label, const Mappings& mappings) const {
    Title(label);
    std::size_t index = 0;
    for (const auto& entry : mappings) {
      if (const auto* mapping = detail::Deref(entry)) {
        if (index > 0) Printf("\n");
        StreamMappingLines(mapping->StreamID, mapping->ExternalResourceSpecifier);
      }
      ++index;
    }
  }

  // The state's name.
  void TargetState(std::string_view label, service::v1alpha2::TargetObjectState state) const;
  void ActualState(std::string_view label, service::v1alpha2::ActualObjectState state) const;

  // error: a v1alpha2::RuntimeError, optional or by pointer. "-" when absent
  // or when it holds neither a message nor a time.
  template <class E>
  void RuntimeError(std::string_view label, const E& error) const {
    RuntimeErrorBlock(label, detail::Deref(error));
  }

  // metrics: a v1alpha2::Metrics, optional or by pointer. The "metrics" block
  // of a connection; "-" when absent.
  template <class M>
  void ConnectionMetrics(const M& metrics) const {
    ConnectionMetricsBlock(detail::Deref(metrics));
  }
  // The "input metrics" and "output metrics" blocks of a pipeline; "-" for
  // both when absent.
  template <class M>
  void PipelineMetrics(const M& metrics) const {
    PipelineMetricsBlock(detail::Deref(metrics));
  }

 private:
  static constexpr std::size_t kLabelWidth = 24;

  void Write(std::string_view text) const;
  void Title(std::string_view label) const;
  // "    %-02d %-19s %s\n"
  void IndexedLine(std::size_t index, std::string_view name, std::string_view value) const;
  void FieldV2Line(std::size_t index, const service::v1alpha2::schema::FieldV2& field) const;
  void StreamMappingLines(std::string_view streamID, const std::map<std::string, std::string>& specifier) const;
  void RuntimeErrorBlock(std::string_view label, const service::v1alpha2::RuntimeError* error) const;
  void ConnectionMetricsBlock(const service::v1alpha2::Metrics* metrics) const;
  void PipelineMetricsBlock(const service::v1alpha2::Metrics* metrics) const;
  void AdditionalMetrics(const std::map<std::string, double>& additional) const;

  mutable core::Status status_;
};

}  // namespace velquarin::formats::plain
