#pragma once
// A machine whose runs choose the older API, with the fake's older resources
// at hand.

#include <string>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {

class LegacyMachine : public Machine {
 public:
  using Kind = testing::LegacyService::Kind;

  LegacyMachine() : Machine({}, "v1alpha1") {}

  std::string Insert(Kind kind, const Json& fields) { return platform.Legacy().Insert(kind, fields); }

  // The body of each request of the given method, in order.
  [[nodiscard]] std::vector<std::string> Bodies(const std::string& method) const {
    std::vector<std::string> bodies;
    for (const auto& r : Requests()) {
      if (r.method == method) bodies.push_back(r.body);
    }
    return bodies;
  }
};

}  // namespace velquarin::e2e
