#pragma once
// The property handler of each connection type, with a default for the rest.

#include <map>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha1/connection/properties/handler.hpp"

namespace velquarin::v1alpha1::connection::properties {

class HandlerRegistry {
 public:
  // A later registration for the same type replaces the earlier one.
  void Register(const std::string& connectionType, std::shared_ptr<Handler> handler);
  void SetDefault(std::shared_ptr<Handler> handler);
  // The handler of exactly this type (letter case included), else the default.
  [[nodiscard]] core::Result<std::shared_ptr<Handler>> Get(const std::string& connectionType) const;

 private:
  std::shared_ptr<Handler> defaultHandler;
  std::map<std::string, std::shared_ptr<Handler>> handlersByType;
};

// No handlers and no default.
std::unique_ptr<HandlerRegistry> NewHandlerRegistry();

// Kafka's handler, reading certificate files through fs, for "kafka"; the
// no-op handler for every other type.
std::unique_ptr<HandlerRegistry> BuildHandlerRegistry(util::fs::FileSystemPtr fs);

}  // namespace velquarin::v1alpha1::connection::properties
