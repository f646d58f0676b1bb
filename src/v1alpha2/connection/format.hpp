#pragma once
// The plain layouts of a connection: the created and updated lines, the
// detail view (get, activate, deactivate, apply) and the list table.

#include "core/error.hpp"
#include "formats/plain/typed_format.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"

namespace velquarin::v1alpha2::connection {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for connection formatter");

using ConnectionFormat = formats::plain::TypedFormat<service::v1alpha2::connection::Connection, ErrWrongType>;

// Title, attributes, schema, properties, states, tasks, times, the last
// runtime error and the metrics; "-" for what is empty or absent.
class PlainConnectionGetFormat final : public ConnectionFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::connection::Connection& c) override;
};

// "Created connection <name> (<id>)".
class PlainConnectionCreatedFormat final : public ConnectionFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::connection::Connection& c) override;
};

// "Updated connection "<id>"".
class PlainConnectionUpdatedFormat final : public ConnectionFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::connection::Connection& c) override;
};

// One row per connection, after a header line that comes with the first row
// only, so that an empty listing writes nothing.
class PlainConnectionListFormat final : public ConnectionFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::connection::Connection& c) override;

  int count = 0;  // rows written
};

}  // namespace velquarin::v1alpha2::connection
