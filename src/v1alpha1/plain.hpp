#pragma once
// Lines the legacy plain views share. Unlike the current API's views they
// print an empty value as nothing; outside text is escaped all the same.

#include <string_view>

#include "formats/plain/printer.hpp"

namespace velquarin::v1alpha1 {

// "<indent>%-24s %s\n"; entries of a list are indented by four blanks.
void LabelLine(const formats::plain::PlainPrinter& p, std::string_view label, std::string_view value,
               std::string_view indent = "  ");

// "%-10s %-24s %-12s %-29s %s\n", the table of connections and streams.
void ResourceRow(const formats::plain::PlainPrinter& p, std::string_view id, std::string_view name,
                 std::string_view type, std::string_view createTime, std::string_view updateTime);

}  // namespace velquarin::v1alpha1
