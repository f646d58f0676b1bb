/*
 * Every line goes through Write, which escapes control characters and stops writing once a write
 * has failed. Labels are padded to fixed columns, and an empty or absent value falls back to None,
 * which prints the label with "-". A metric block formats one line per map entry, sorts the lines
 * by text, and moves the "_total" entry to the end under the name "total".
 */
#include "formats/plain/printer.hpp"

#include <algorithm>
#include <variant>

#include "cli/must_write.hpp"
#include "core/numbers.hpp"
#include "util/metric.hpp"
#include "util/pad.hpp"
#include "util/terminal.hpp"

namespace velquarin::formats::plain {
namespace {

namespace v1alpha2 = service::v1alpha2;

constexpr std::string_view kNone = "-";
constexpr std::string_view kTotalKey = "_total";

// Each rate line begins with a newline, so a block's lines can be joined straight after its
// heading. The name is padded to 20, and every number goes through util::MetricPrefix.
std::string formatRates(std::string_view name, double recordsPerSecond, double bytesPerSecond, double recordsTotal,
                        double bytesTotal) {
  return fmt::format("\n    {} {} records / {}B per second | {} records / {}B total", PlainPrinter::Pad(name, 20),
                     util::MetricPrefix(recordsPerSecond), util::MetricPrefix(bytesPerSecond),
                     util::MetricPrefix(recordsTotal), util::MetricPrefix(bytesTotal));
}

std::string formatSourceMetrics(std::string_view name, const v1alpha2::SourceMetrics& m) {
  return formatRates(name, m.RecordsInPerSecond, m.BytesInPerSecond, m.RecordsInTotal, m.BytesInTotal);
}

std::string formatSinkMetrics(std::string_view name, const v1alpha2::SinkMetrics& m) {
  return formatRates(name, m.RecordsOutPerSecond, m.BytesOutPerSecond, m.RecordsOutTotal, m.BytesOutTotal);
}

// Additional metrics are padded to 22 and print the value in core::FormatFloatG's form rather than
// with a metric prefix.
std::string formatAdditionalMetrics(std::string_view name, double value) {
  return fmt::format("\n    {} {}", PlainPrinter::Pad(name, 22), core::FormatFloatG(value));
}

// The lines of one or more metric maps; the "_total" entry, kept apart, is
// shown last under the name "total".
struct MetricLines {
  // The formatted lines of every entry except "_total", each beginning with a newline.
  std::vector<std::string> lines;
  // The formatted "_total" line, which stays empty when no added map had one.
  std::string total;

  template <class Entry>
  void Add(const std::map<std::string, Entry>& entries, std::string (*format)(std::string_view, const Entry&)) {
    for (const auto& [name, entry] : entries) {
      if (name == kTotalKey) {
        total = format("total", entry);
      } else {
        lines.push_back(format(name, entry));
      }
    }
  }

  // The lines in ascending byte order, then the total line.
  [[nodiscard]] std::string Text() {
    // Every line starts with a newline, four spaces and the padded name, so sorting whole lines
    // orders them by name.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line;
    return text + total;
  }
};

}  // namespace

void PlainPrinter::Write(std::string_view text) const {
  // After the first failure nothing more is written, so status_ keeps that first failure.
  if (!status_) return;
  status_ = cli::MustWrite(w, util::EscapeControls(text));
}

core::Status PlainPrinter::Status() const { return status_; }

std::string PlainPrinter::Pad(std::string_view text, std::size_t width) {
  return util::PadRight(util::EscapeControls(text), width);
}

std::string PlainPrinter::Cell(std::string_view text, std::size_t width) {
  return util::PadRight(util::EscapeCell(text), width);
}

void PlainPrinter::Title(std::string_view label) const { Printf("  {}\n", label); }

void PlainPrinter::Name(std::string_view title) const { Printf("{}\n", title); }

void PlainPrinter::None(std::string_view label) const { String(label, kNone); }

void PlainPrinter::String(std::string_view label, std::string_view text) const {
  // An empty text prints "-", so String(label, "") and None(label) give the same line.
  Printf("  {} {}\n", Pad(label, kLabelWidth), text.empty() ? kNone : text);
}

void PlainPrinter::StringPtr(std::string_view label, const std::optional<std::string>& text) const {
  String(label, text ? std::string_view(*text) : std::string_view());
}

void PlainPrinter::Bool(std::string_view label, bool value) const {
  Printf("  {} {}\n", Pad(label, kLabelWidth), value);
}

void PlainPrinter::StringSlice(std::string_view label, const std::vector<std::string>& items) const {
  // None returns void, so return None(label) both prints "-" and ends the call.
  if (items.empty()) return None(label);
  Title(label);
  // Indexes start at 0 and are left-aligned in a 22-wide column, so items line up with the values
  // Properties prints.
  for (std::size_t index = 0; index < items.size(); ++index) Printf("    {:<22} {}\n", index, items[index]);
}

void PlainPrinter::IndexedLine(std::size_t index, std::string_view name, std::string_view value) const {
  Printf("    {:<2} {} {}\n", index, Pad(name, 19), value);
}

void PlainPrinter::FieldV2Line(std::size_t index, const v1alpha2::schema::FieldV2& field) const {
  namespace schema = v1alpha2::schema;
  // Physical fields show their type, computed fields their expression, and metadata fields their
  // type plus the key they come from.
  if (const auto* physical = std::get_if<schema::PhysicalField>(&field)) {
    IndexedLine(index, physical->Name, physical->Type);
  } else if (const auto* computed = std::get_if<schema::ComputedField>(&field)) {
    IndexedLine(index, computed->Name, computed->Expression);
  } else if (const auto* metadata = std::get_if<schema::MetadataField>(&field)) {
    Printf("    {:<2} {} {} (from {})\n", index, Pad(metadata->Name, 19), metadata->Type, metadata->Key);
  }
}

void PlainPrinter::Time(std::string_view label, const core::Time& time) const {
  // The zero time counts as unset and prints "-".
  if (time.IsZero()) return None(label);
  String(label, time.FormatRFC3339());
}

void PlainPrinter::Properties(std::string_view label, const std::map<std::string, std::string>& properties) const {
  if (properties.empty()) return None(label);
  Title(label);
  for (const auto& [key, value] : properties) Printf("    {} {}\n", Pad(key, 22), value);
}

void PlainPrinter::StreamMappingLines(std::string_view streamID,
                                      const std::map<std::string, std::string>& specifier) const {
  Printf("    {} {}\n", Pad("stream id", 22), streamID);
  Printf("    {}\n", Pad("external resource specifier", 22));
  for (const auto& [key, value] : specifier) Printf("      {} {}\n", Pad(key, 20), value);
}

void PlainPrinter::TargetState(std::string_view label, v1alpha2::TargetObjectState state) const {
  String(label, v1alpha2::String(state));
}

void PlainPrinter::ActualState(std::string_view label, v1alpha2::ActualObjectState state) const {
  String(label, v1alpha2::String(state));
}

void PlainPrinter::RuntimeErrorBlock(std::string_view label, const v1alpha2::RuntimeError* error) const {
  // An error that is present but has an empty message and a zero timestamp counts as absent. One
  // with only a timestamp still prints, with an empty message.
  if (error == nullptr || (error->Message.empty() && error->Timestamp.IsZero())) return None(label);
  Printf("  {}\n    {} {}\n    {} {}\n", label, Pad("message", 22), error->Message, Pad("timestamp", 22),
         error->Timestamp.FormatRFC3339());
}

void PlainPrinter::ConnectionMetricsBlock(const v1alpha2::Metrics* metrics) const {
  if (metrics == nullptr) return None("metrics");
  MetricLines lines;
  lines.Add(metrics->Sources, formatSourceMetrics);
  lines.Add(metrics->Sinks, formatSinkMetrics);
  // Sources and sinks share one MetricLines, so their lines are sorted together and only one total
  // line appears: the sinks' total when both maps have one, since it is added last.
  Printf("  metrics{}\n", lines.Text());
  AdditionalMetrics(metrics->Additional);
}

void PlainPrinter::PipelineMetricsBlock(const v1alpha2::Metrics* metrics) const {
  // Without metrics, both pipeline headings still print, each with "-".
  if (metrics == nullptr) {
    None("input metrics");
    return None("output metrics");
  }
  MetricLines input;
  input.Add(metrics->Sources, formatSourceMetrics);
  MetricLines output;
  output.Add(metrics->Sinks, formatSinkMetrics);
  // Input takes only the sources and output only the sinks, and each is sorted with its own total
  // line.
  Printf("  input metrics{}\n  output metrics{}\n", input.Text(), output.Text());
  AdditionalMetrics(metrics->Additional);
}

void PlainPrinter::AdditionalMetrics(const std::map<std::string, double>& additional) const {
  // Unlike the other blocks, an empty additional map prints nothing at all, not even "-".
  if (additional.empty()) return;
  std::vector<std::string> lines;
  lines.reserve(additional.size());
  for (const auto& [name, value] : additional) lines.push_back(formatAdditionalMetrics(name, value));
  std::sort(lines.begin(), lines.end());
  Printf("  additional metrics{}\n", fmt::join(lines, ""));
}

}  // namespace velquarin::formats::plain
