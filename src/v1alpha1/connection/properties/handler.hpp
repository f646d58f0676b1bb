#pragma once
// What a connection type does to the properties of a new or changed
// connection before they are sent.

#include <map>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "sdk/service/v1alpha1/connection/connection.hpp"

namespace velquarin::v1alpha1::connection::properties {

// Name to text; an entry without a text asks for the property's removal, and
// a name not in the map is not touched.
using Properties = std::map<std::string, std::optional<std::string>>;

class Handler {
 public:
  virtual ~Handler() = default;
  virtual core::Result<Properties> HandleCreate(Properties props) = 0;
  // stored: the connection as the platform holds it now.
  virtual core::Result<Properties> HandleUpdate(const service::v1alpha1::connection::Connection& stored,
                                                Properties props) = 0;
};

}  // namespace velquarin::v1alpha1::connection::properties
