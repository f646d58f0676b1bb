#pragma once
// The list table that streams and secrets share.

#include <string_view>

#include "core/time.hpp"
#include "formats/plain/printer.hpp"

namespace velquarin::v1alpha2 {

// One row "%-10s %-24s %-29s %s\n" (padded by code points) of id, name,
// create and update time; the header line comes before the first row, which
// `rows` counts, so that an empty listing writes nothing.
void NameTimesRow(const formats::plain::PlainPrinter& p, int& rows, std::string_view id, std::string_view name,
                  const core::Time& createTime, const core::Time& updateTime);

}  // namespace velquarin::v1alpha2
