#pragma once
// The plain layouts of a legacy connection. Values print as they are (an
// empty text as nothing, a missing time as the zero instant).

#include <cstdint>

#include "core/error.hpp"
#include "formats/plain/typed_format.hpp"
#include "sdk/service/v1alpha1/connection/connection.hpp"

namespace velquarin::v1alpha1::connection {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for connection formatter");

using ConnectionFormat = formats::plain::TypedFormat<service::v1alpha1::connection::Connection, ErrWrongType>;

// "Created connection <name> (<id>)"
class PlainConnectionCreatedFormat final : public ConnectionFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::connection::Connection& c) override;
};

// "Updated connection "<id>""
class PlainUpdateFormat final : public ConnectionFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::connection::Connection& c) override;
};

// Name, id, description, type, properties in ascending order, times.
class PlainConnectionFormat final : public ConnectionFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::connection::Connection& c) override;
};

// An empty line and the header before the first row only, so that an empty
// listing writes nothing.
class PlainConnectionListFormat final : public ConnectionFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::connection::Connection& c) override;

  std::int64_t count = 0;
};

}  // namespace velquarin::v1alpha1::connection
