#pragma once
// The last error a running connection or pipeline reported.

#include <string>

#include "core/codec/record.hpp"
#include "core/time.hpp"

namespace velquarin::service::v1alpha2 {

struct RuntimeError {
  std::string Message;
  core::Time Timestamp;

  static constexpr auto Codec() {
    return codec::Record("v1alpha2.RuntimeError", codec::Field("message", &RuntimeError::Message),
                         codec::Field("timestamp", &RuntimeError::Timestamp));
  }
};

}  // namespace velquarin::service::v1alpha2
