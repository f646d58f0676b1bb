/*
 * Writes the two row shapes the legacy plain views share: a label padded to 24 beside its escaped
 * value, and a five-column table row of fixed-width cells.
 */
#include "v1alpha1/plain.hpp"

#include "util/terminal.hpp"

namespace velquarin::v1alpha1 {

using formats::plain::PlainPrinter;

void LabelLine(const PlainPrinter& p, std::string_view label, std::string_view value, std::string_view indent) {
  // Only the value goes through EscapeControls; the label is padded as given.
  p.Printf("{}{} {}\n", indent, PlainPrinter::Pad(label, 24), util::EscapeControls(value));
}

void ResourceRow(const PlainPrinter& p, std::string_view id, std::string_view name, std::string_view type,
                 std::string_view createTime, std::string_view updateTime) {
  // The last column gets width 0 because it ends the row.
  p.Printf("{} {} {} {} {}\n", PlainPrinter::Cell(id, 10), PlainPrinter::Cell(name, 24), PlainPrinter::Cell(type, 12),
           PlainPrinter::Cell(createTime, 29), PlainPrinter::Cell(updateTime, 0));
}

}  // namespace velquarin::v1alpha1
