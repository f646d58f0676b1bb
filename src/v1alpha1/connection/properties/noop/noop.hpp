#pragma once
// The handler of every connection type without one of its own: the properties
// go out as given.

#include "v1alpha1/connection/properties/handler.hpp"

namespace velquarin::v1alpha1::connection::properties::noop {

class NoopPropertiesHandler final : public Handler {
 public:
  core::Result<Properties> HandleCreate(Properties props) override { return props; }
  core::Result<Properties> HandleUpdate(const service::v1alpha1::connection::Connection& /*stored*/,
                                        Properties props) override {
    return props;
  }
};

}  // namespace velquarin::v1alpha1::connection::properties::noop
