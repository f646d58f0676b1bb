/*
 * Prints the shared id, name and times table one row per call, writing the header just before the
 * first row the caller's counter records.
 */
#include "v1alpha2/plain_table.hpp"

namespace velquarin::v1alpha2 {
namespace {

using formats::plain::PlainPrinter;

void Line(const PlainPrinter& p, std::string_view id, std::string_view name, std::string_view createTime,
          std::string_view updateTime) {
  // The columns are 10, 24 and 29 wide, and the last one is unpadded.
  p.Printf("{} {} {} {}\n", PlainPrinter::Cell(id, 10), PlainPrinter::Cell(name, 24),
           PlainPrinter::Cell(createTime, 29), PlainPrinter::Cell(updateTime, 0));
}

}  // namespace

void NameTimesRow(const PlainPrinter& p, int& rows, std::string_view id, std::string_view name,
                  const core::Time& createTime, const core::Time& updateTime) {
  if (rows == 0) Line(p, "id", "name", "create time", "update time");
  ++rows;
  Line(p, id, name, createTime.FormatRFC3339(), updateTime.FormatRFC3339());
}

}  // namespace velquarin::v1alpha2
